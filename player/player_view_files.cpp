// The view's side of the file list window.
#include "player/player_view.h"

namespace player {

class CFileListDlg {};
void FileListDeleter::operator()(CFileListDlg* p) const { delete p; }

void CRQZPlayerView::FileListShow(bool) {}
void CRQZPlayerView::FileListFill() {}
void CRQZPlayerView::FileListSelect(int) {}
void CRQZPlayerView::FileListEnable(bool) {}

}  // namespace player
