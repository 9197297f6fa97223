// The group engine's posts to the view, the pages that step over the
// channels a file holds, the tiles drawn from an engine's own pictures, and
// the view's audio outputs. GroupPosts' calls come from the engine's threads
// and only post; the user-interface thread sets the buttons and lamps and
// draws the pictures the engine filed.
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "platform/ui/msgbox.h"
#include "player/engine/audio_out.h"
#include "player/engine/group_engine.h"
#include "player/view/player_view.h"

namespace player {

struct GroupPosts : GroupView {
  explicit GroupPosts(CRQZPlayerView& v) : view(v) {}

  void PlayModeSet(int oldMode, int newMode) override {
    view.PostMessage(WM_GROUP_MODE, plat::WPARAM(oldMode), plat::LPARAM(newMode));
  }
  // One repaint of the tiles for the pictures filed since the last one.
  void PictureStored(int channel, const RecordTime& time) override {
    view.Pictures().SetChannelTime(channel, time);
    if (!paintPosted.exchange(true)) view.PostMessage(WM_GROUP_PICTURE);
  }
  void SliderMoved(int x) override { view.SliderMoved(x); }
  void SetVideoStandard(bool pal) override {
    const int page = view.Controls().pageStart.load();
    view.SetVideoStandard(pal);
    view.PostMessage(WM_GROUP_PAGES, plat::WPARAM(page));
  }
  void ExportFrame(int channel, const RecordTime& time, PictureRect crop, int fontSize,
                   std::span<const std::uint8_t> pixels, const plat::PictureFormat& format) override {
    // Top-down 24-bit rows, each padded to 4 bytes as the export reads them.
    const int w = format.bmiHeader.biWidth, h = std::abs(format.bmiHeader.biHeight);
    const std::size_t stride = (std::size_t(std::max(w, 0)) * 3 + 3) & ~std::size_t(3);
    if (w <= 0 || h <= 0 || pixels.size() < stride * std::size_t(h)) return;
    rows.resize(stride * std::size_t(h));
    for (int y = 0; y < h; ++y)
      std::copy_n(pixels.begin() + std::ptrdiff_t(stride * std::size_t(h - 1 - y)), stride,
                  rows.begin() + std::ptrdiff_t(stride * std::size_t(y)));
    view.WriteExportFrame(channel, time, crop, fontSize, rows, w, h);
  }

  CRQZPlayerView& view;
  std::vector<std::uint8_t> rows;  // the export's picture, display thread only
  std::atomic<bool> paintPosted{false};
};

struct AudioState {
  std::array<std::unique_ptr<CAudioOut>, kAudioLanes> outs;
  AudioLanes lanes;  // the playback thread's
};

void GroupPostsDeleter::operator()(GroupPosts* p) const { delete p; }
void AudioStateDeleter::operator()(AudioState* p) const { delete p; }

GroupView& CRQZPlayerView::MakeGroupPosts() {
  if (m_pGroupPosts) return *m_pGroupPosts;
  m_pGroupPosts.reset(new GroupPosts(*this));
  OnMessage(WM_GROUP_MODE, [this](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    const ModeControls was = ControlsForMode(int(w)), now = ControlsForMode(int(l));
    if (was.button > 0) Button(was.button).EnableSkin(1);
    if (was.lamp >= 0) m_btnLamp[std::size_t(was.lamp)].EnableSkin(0);
    const bool moving = l >= kModePlay && l <= kModeFastReverse;
    Button(IDC_OPEN).EnableSkin(!moving && !IsExportRunning() ? 1 : 0);
    if (now.button > 0) Button(now.button).EnableSkin(0);
    if (now.lamp >= 0) m_btnLamp[std::size_t(now.lamp)].EnableSkin(1);
    return 0;
  });
  OnMessage(WM_GROUP_PAGES, [this](plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    if (!IsEngineOpen()) return 0;
    const int page = int(w);
    m_controls.pageStart = std::uint8_t(page);
    m_nPageIndex = page;
    UpdatePresentPageButtons(page);
    return 0;
  });
  OnMessage(WM_GROUP_PICTURE, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    m_pGroupPosts->paintPosted = false;
    plat::ClientDC dc(this);
    PaintEngineTiles(dc);
    return 0;
  });
  return *m_pGroupPosts;
}

namespace {

// The present channel after (step 1) or before (step -1) `from`; -1 for none.
int PresentChannel(std::uint32_t present, int from, int step, int count) {
  for (int k = from + step; k >= 0 && k < count; k += step)
    if (present & (1u << k)) return k;
  return -1;
}

}  // namespace

bool CRQZPlayerView::PagesByPresentChannel() const {
  return m_engine && m_engine->Pages() == PageRule::kPresentChannels;
}

bool CRQZPlayerView::IsEngineOpen() const { return m_engine && m_engine->IsOpen(); }

// Single layout: the page shows the channel, and the page buttons whether a
// present channel lies before or after it; other layouts: page 1, both off.
void CRQZPlayerView::UpdatePresentPageButtons(int channel) {
  const std::uint32_t present = m_engine ? m_engine->PresentChannels() : 0;
  const int count = m_engine ? m_engine->ChannelCount() : 0;
  const bool single = m_controls.layout.load() == 1;
  m_staticPage.SetWindowText(std::to_string(single ? channel + 1 : 1));
  m_btnPrevPage.EnableSkin(single && PresentChannel(present, channel, -1, count) >= 0 ? 1 : 0);
  m_btnNextPage.EnableSkin(single && PresentChannel(present, channel, 1, count) >= 0 ? 1 : 0);
}

// The present channel before (step -1) or after (step 1) the page index
// becomes the page, in the single layout.
void CRQZPlayerView::ShowNeighbourPresentChannel(int step) {
  if (!IsEngineOpen()) return;
  const int k = PresentChannel(m_engine->PresentChannels(), m_nPageIndex, step, m_engine->ChannelCount());
  if (k < 0) return;
  m_nPageIndex = k;
  m_controls.pageStart = std::uint8_t(k);
  SetLayout(1);
  UpdatePresentPageButtons(k);
}

void CRQZPlayerView::OpenWholeFile() {
  m_nChannelCount = m_engine->ChannelCount();
  int n = 1;
  while (n < 4 && n * n < m_nChannelCount) ++n;
  m_nLayoutButton = IDC_MODE_1 + n - 1;
  m_controls.pageStart = 0;
  m_nPageIndex = 0;
  m_startTime = m_engine->StartTime();
  m_endTime = m_engine->EndTime();
  DrawTimeLabels();
  EnablePlayButtons(true);
  for (auto& b : m_btnMode) b.EnableSkin(1);
  for (int id : {IDC_SPEED_UP, IDC_SPEED_DN, IDC_DELAY_UP, IDC_DELAY_DN, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_EXIT,
                 IDC_OPEN, IDC_BACKUP, IDC_EDIT})
    Button(id).EnableSkin(1);
  SetLayout(n);
  UpdatePresentPageButtons(0);
  m_engine->Start({});
  Invalidate(true);
}

void CRQZPlayerView::CloseEngine() {
  if (m_engine) m_engine->Close();
}

void CRQZPlayerView::FirstPresentChannelPage() {
  if (!IsEngineOpen()) return;
  const int first = PresentChannel(m_engine->PresentChannels(), -1, 1, m_engine->ChannelCount());
  if (first >= 0) m_controls.pageStart = std::uint8_t(first);
}

void CRQZPlayerView::PresentChannelButton(int id) {
  const int k = id - IDC_CH_FIRST;
  if (!IsEngineOpen() || k < 0 || k >= m_engine->ChannelCount() || !(m_engine->PresentChannels() & (1u << k))) return;
  SetLayout(1);
  // The page buttons go on from the channel shown.
  m_nPageIndex = k;
  m_controls.pageStart = std::uint8_t(k);
  UpdatePresentPageButtons(k);
}

void CRQZPlayerView::PaintEngineTiles(plat::DeviceContext& dc) {
  if (!m_engine || !m_engine->KeepsPictures() || !m_engine->IsOpen() || !m_bDrawOpen) return;
  const int n = std::clamp(m_controls.layout.load(), 1, 4), first = m_controls.pageStart.load();
  for (int i = 0; i < n * n; ++i) {
    const int ch = first + i;
    const plat::Rect tile = m_rcTile[std::size_t(i)];
    const int w = tile.Width(), h = tile.Height();
    if (ch >= m_engine->ChannelCount() || w <= 1 || h <= 1) continue;
    plat::Bitmap picture(w, h);
    bool drawn = false;
    {
      plat::DeviceContext mem(picture);
      {
        auto lock = m_engine->LockPictures();
        const GroupChannelPicture* c = m_engine->Picture(ch);
        if (c && c->valid) {
          mem.SetStretchBltMode(plat::HALFTONE);
          drawn = mem.StretchDIBits(0, 0, w, h, 0, 0, c->width, std::abs(c->height), c->pixels.data(), c->pixels.size(),
                                    c->format.bmiHeader);
        }
      }
      if (drawn) DrawTileOverlay(mem, ch, {m_rcVideo.left, m_rcVideo.top, m_rcVideo.left + w, m_rcVideo.top + h});
    }
    if (drawn) dc.BitBlt(tile.left + 1, tile.top + 1, w - 1, h - 1, picture, 0, 0);
  }
  DrawTileFrames(&dc);
}

bool CRQZPlayerView::IsAudioMissing(int channel) const {
  if (channel < 0 || channel >= kAudioLanes) return false;
  return !m_pAudio || !m_pAudio->outs[std::size_t(channel)];
}

void CRQZPlayerView::OpenAudioChannel(int channel) {
  if (channel < 0 || channel >= kAudioLanes) return;
  if (!m_pAudio) m_pAudio.reset(new AudioState);
  auto& out = m_pAudio->outs[std::size_t(channel)];
  out = std::make_unique<CAudioOut>();
  if (out->Open()) return;
  // Without a device the channel stays missing; the next showing tries again.
  out.reset();
  plat::MessageBox(this, kAudioInitFailed, "Error", plat::MB_OK);
}

void CRQZPlayerView::PlayAudioBlock(const AudioBlockRef& block) {
  if (!m_pAudio) return;
  AudioState& a = *m_pAudio;
  SplitAudioBlock(block.block, block.count, block.lanes, std::int32_t(block.kind), a.lanes);
  std::array<CAudioOut*, kAudioLanes> outs{};
  for (std::size_t k = 0; k < outs.size(); ++k) outs[k] = a.outs[k].get();
  PlayAudioChannel(a.lanes, m_controls.audioMode.load(), m_nAudioChannel, m_controls.playState.load(), outs);
}

void CRQZPlayerView::StartAudioPreload() {
  if (m_engine) m_engine->StartPreload();
}
void CRQZPlayerView::StopAudioPreload() {
  if (m_engine) m_engine->StopPreload();
}

void CRQZPlayerView::ReleaseAudio() {
  if (!m_pAudio) return;
  for (auto& out : m_pAudio->outs) out.reset();
}

}  // namespace player
