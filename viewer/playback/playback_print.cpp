// Printing one page of the image area and the times.
#include "viewer/playback/playback_dlg.h"

namespace viewer {

void CPlaybackDlg::OnPrint() {}

}  // namespace viewer
