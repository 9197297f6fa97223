#include "viewer/live/main_frame.h"

#include "kit/skin_ini_reader.h"
#include "platform/core/app.h"
#include "viewer/settings/options.h"

namespace viewer {

CMainFrame::CMainFrame(const std::filesystem::path& resIni) {
  kit::CSkinIniReader skin;
  skin.Open(resIni.empty() ? BuildIniPaths().res : resIni);
  const plat::Rect r = skin.ReadRect("MAIN POS", "POS_LIVE_SKIN");
  m_nSkinWidth = r.Width();
  m_nSkinHeight = r.Height();
  SetBackgroundColor(plat::RGB(0, 0, 0));
  // Alt+F4 typed into the window arrives as the system menu's Close and is
  // refused: the Exit button is the orderly way out, saving the options.
  IgnoreMessage(plat::WM_SYSCOMMAND);
  // Any close of the frame (the desktop's, or Exit's own) ends the program
  // at once; whatever Exit did not do stays undone.
  OnMessage(plat::WM_CLOSE, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    Destroy();
    plat::PostQuitMessage(0);
    return 0;
  });
}

bool CMainFrame::CreateFrame() {
  return Create(nullptr, CentredPlacement(MaxTrackSize(), m_nSkinWidth, m_nSkinHeight), kMainFrameStyle, 0,
                kProgramTitle);
}

void CMainFrame::ResizeToSkin(int flag) {
  if (!flag) return;
  MoveWindow(plat::Rect::XYWH(0, 0, m_nSkinWidth, m_nSkinHeight), true);
  Invalidate(true);
}

}  // namespace viewer
