#include "player/view/player_frame.h"

#include "platform/core/app.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/ui/msgbox.h"
#include "player/view/player_ids.h"
#include "player/view/player_rules.h"

namespace player {

plat::Rect ReadFrameSkinRect(const std::filesystem::path& skinFile) {
  const std::string v = plat::GetProfileString(skinFile, "MAIN POS", "POS_SKIN", kEmptyValue);
  if (v == kEmptyValue) {
    plat::MessageBox(nullptr, kNeedsResource, kFrameCaption, plat::MB_OK);
    return {};
  }
  return ParsePlayerRect(v, false);
}

CMainFrame::CMainFrame(const std::filesystem::path& programFolder)
    : m_programFolder(programFolder.empty() ? plat::ProgramFolder() : programFolder),
      m_skinFile(m_programFolder / std::string(kSkinFileName)) {
  SetBackgroundColor(plat::RGB(0, 0, 0));
  // However the frame is closed, it goes with its view and the program ends.
  OnMessage(plat::WM_CLOSE, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    Destroy();
    plat::PostQuitMessage(0);
    return 0;
  });
}

bool CMainFrame::PreCreateAndCreate() {
  const plat::Rect r = ReadFrameSkinRect(m_skinFile);
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  m_nSkinWidth = r.Width();
  m_nSkinHeight = r.Height();
  return Create(nullptr, CentredPlacement(MaxTrackSize(), m_nSkinWidth, m_nSkinHeight), kPlayerFrameStyle, 0,
                kProgramName);
}

bool CMainFrame::PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
  // Keys for the frame or a window beside the view go through the view's
  // pre-translation too; the view and its children were offered them already.
  if (!m_pActiveView) return false;
  for (plat::Window* up = target; up; up = up->GetParent())
    if (up == m_pActiveView) return false;
  return m_pActiveView->PreTranslateMessage(target, msg, w, l);
}

}  // namespace player
