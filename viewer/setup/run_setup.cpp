#include "viewer/setup/run_setup.h"

#include "viewer/live/corvane_view.h"
#include "viewer/setup/setup_dlg.h"

namespace viewer {

namespace {

class ViewTarget : public SetupTarget {
 public:
  explicit ViewTarget(CCorvaneView& view) : view_(view) {}
  ViewerOptions& Options() override { return view_.m_options; }
  void BuildPtzTable() override { view_.BuildPtzTable(); }
  void RelaySetupRequest() override { view_.RelaySetupRequest(); }

 private:
  CCorvaneView& view_;
};

}  // namespace

int RunSetupDialogOn(CCorvaneView& view) {
  ViewTarget target(view);
  CSetupDlg dlg;
  dlg.SetView(&target);
  return dlg.DoModal(nullptr);
}

}  // namespace viewer
