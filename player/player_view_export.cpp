// The view's AVI export panel and picture editor buttons. Minimal bodies
// until the export side fills them in.
#include "player/player_view.h"

namespace player {

struct ExportState {};

void ExportStateDeleter::operator()(ExportState* p) const { delete p; }

void CRQZPlayerView::OnBackupButton() {}
void CRQZPlayerView::OnEditButton() {}
bool CRQZPlayerView::IsExportRunning() const { return false; }
void CRQZPlayerView::StopExport() {}
void CRQZPlayerView::WriteExportFrame(int, const RecordTime&, PictureRect, int, std::span<const std::uint8_t>, int,
                                      int) {}
void CRQZPlayerView::ReleaseExportWindows() {}

}  // namespace player
