// The view's group-format branches and its audio outputs. Minimal bodies
// until the group engine and the audio side fill them in.
#include "player/player_view.h"

namespace player {

struct GroupState {};

void GroupStateDeleter::operator()(GroupState* p) const { delete p; }

void CRQZPlayerView::OpenGroupFile(const std::string&, int) { m_nPartType = kPartTypeGroup; }
void CRQZPlayerView::CloseGroupFile() {}
bool CRQZPlayerView::IsGroupOpen() const { return m_pGroup != nullptr; }
void CRQZPlayerView::GroupPlayControl(int) {}
void CRQZPlayerView::SeekToSliderPos() {}
void CRQZPlayerView::GroupLayoutButton(int) {}
void CRQZPlayerView::GroupChannelButton(int) {}
void CRQZPlayerView::GroupPrevPage() {}
void CRQZPlayerView::GroupNextPage() {}
void CRQZPlayerView::GroupLayoutChanged(int) {}
void CRQZPlayerView::GroupPaintTiles(plat::DeviceContext&) {}
void CRQZPlayerView::StopGroupEngine() {}

bool CRQZPlayerView::IsAudioMissing(int) const { return false; }
void CRQZPlayerView::OpenAudioChannel(int) {}
void CRQZPlayerView::PlayAudioBlock(const AudioBlockRef&) {}
void CRQZPlayerView::StartAudioPreload() { m_reader.StartPreload(); }
void CRQZPlayerView::StopAudioPreload() { m_reader.StopPreload(); }
void CRQZPlayerView::ReleaseAudio() {}

}  // namespace player
