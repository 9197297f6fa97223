// The view's side of the file list window.
#include "player/view/player_view.h"

namespace player {

void CRQZPlayerView::FileListShow(bool show) {
  if (!m_pFileList) return;
  m_pFileList->ShowWindow(show ? plat::SW_SHOW : plat::SW_HIDE);
  // Shown over the player window, which would otherwise hide it.
  if (show) m_pFileList->BringToTop();
}

void CRQZPlayerView::FileListFill() {
  if (m_pFileList) m_pFileList->FillList(m_parts);
}

void CRQZPlayerView::FileListSelect(int index) {
  if (m_pFileList) m_pFileList->SelectItem(index);
}

void CRQZPlayerView::FileListEnable(bool on) {
  if (m_pFileList) m_pFileList->EnableList(on);
}

}  // namespace player
