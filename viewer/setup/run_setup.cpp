#include "viewer/setup/run_setup.h"

#include "viewer/live/corvane_view.h"
#include "viewer/setup/setup_dlg.h"

namespace viewer {

namespace {

class ViewTarget : public SetupTarget {
 public:
  explicit ViewTarget(CCorvaneView& view) : view_(view) {}
  ViewerOptions& Options() override { return view_.Shared().options; }
  void BuildPtzTable() override { view_.BuildPtzTable(); }
  void RelaySetupRequest() override { view_.RelaySetupRequest(); }
  std::string& PtzFile() override { return view_.m_strPtzFile; }

 private:
  CCorvaneView& view_;
};

}  // namespace

int RunSetupDialogOn(CCorvaneView& view) {
  ViewTarget target(view);
  CSetupDlg dlg;
  dlg.SetView(&target);
  // Modal over the main window, as a dialog without a parent is: the live
  // window takes no clicks (a second Setup) while it runs.
  return dlg.DoModal(view.GetTopLevel());
}

}  // namespace viewer
