// The Setup button: the setup dialog edits the options in place; after OK
// the view applies full-screen mode, the PTZ type and the rotation period.
#include "platform/ui/msgbox.h"
#include "viewer/live/corvane_view.h"

namespace viewer {

namespace {
SetupRunner g_setupRunner = nullptr;
}  // namespace

void SetSetupRunner(SetupRunner runner) { g_setupRunner = runner; }

void CCorvaneView::OnSetup() {
  if (!g_setupRunner || g_setupRunner(*this) != plat::IDOK) return;
  SetFullScreen(m_shared.options.fullScreen, 0);
  if (m_shared.options.ptzType != m_nPtzTypeApplied) {
    BuildPtzTable();
    m_nPtzTypeApplied = m_shared.options.ptzType;
  }
  if (m_bRotating) {
    m_byRotatePeriod = RotatePeriod(m_shared.options.rotateInterval);
    m_byRotateCounter = 0;
  }
}

void CCorvaneView::RelaySetupRequest() {
  if (m_pLink) m_pLink->SendSetupRequest();
}

}  // namespace viewer
