// The view's group-format branches and its audio outputs. The group engine
// reaches the view through GroupState, whose calls come from the engine's
// threads and only post; the user-interface thread sets the buttons and
// lamps and draws the pictures the engine filed.
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "platform/ui/msgbox.h"
#include "player/engine/audio_out.h"
#include "player/engine/group_engine.h"
#include "player/engine/jpeg_decoder.h"
#include "player/view/player_view.h"

namespace player {

struct GroupState : GroupView {
  explicit GroupState(CRQZPlayerView& v) : view(v) {
    GroupEngineParams p;
    p.controls = &v.Controls();
    p.view = this;
    p.decoder = &decoder;
    engine = std::make_unique<GroupEngine>(p);
  }
  ~GroupState() override { engine->CloseGroupFile(); }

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
  CJpegDecoder decoder;
  std::unique_ptr<GroupEngine> engine;
  std::vector<std::uint8_t> rows;  // the export's picture, display thread only
  std::atomic<bool> paintPosted{false};
  std::array<std::unique_ptr<CAudioOut>, kAudioLanes> audio;
  AudioLanes lanes;  // the playback thread's
};

void GroupStateDeleter::operator()(GroupState* p) const { delete p; }

GroupEngine* ViewGroupEngine(CRQZPlayerView& view) { return view.m_pGroup ? view.m_pGroup->engine.get() : nullptr; }

namespace {

void UpdateGroupPageButtons(CRQZPlayerView& v, int channel);

GroupState& State(CRQZPlayerView& v, std::unique_ptr<GroupState, GroupStateDeleter>& p) {
  if (!p) {
    p.reset(new GroupState(v));
    v.OnMessage(WM_GROUP_MODE, [&v](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
      const ModeControls was = ControlsForMode(int(w)), now = ControlsForMode(int(l));
      if (was.button > 0) v.Button(was.button).EnableSkin(1);
      if (was.lamp >= 0) v.m_btnLamp[std::size_t(was.lamp)].EnableSkin(0);
      const bool moving = l >= kModePlay && l <= kModeFastReverse;
      v.Button(IDC_OPEN).EnableSkin(!moving && !v.IsExportRunning() ? 1 : 0);
      if (now.button > 0) v.Button(now.button).EnableSkin(0);
      if (now.lamp >= 0) v.m_btnLamp[std::size_t(now.lamp)].EnableSkin(1);
      return 0;
    });
    v.OnMessage(WM_GROUP_PAGES, [&v](plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
      if (!v.IsGroupOpen()) return 0;
      const int page = int(w);
      v.Controls().pageStart = std::uint8_t(page);
      v.m_nPageIndex = page;
      UpdateGroupPageButtons(v, page);
      return 0;
    });
    v.OnMessage(WM_GROUP_PICTURE, [&v, &p](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
      if (p) p->paintPosted = false;
      plat::ClientDC dc(&v);
      v.GroupPaintTiles(dc);
      return 0;
    });
  }
  return *p;
}

// The present channel after (step 1) or before (step -1) `from`; -1 for none.
int PresentChannel(std::uint32_t present, int from, int step) {
  for (int k = from + step; k >= 0 && k < kGroupChannels; k += step)
    if (present & (1u << k)) return k;
  return -1;
}

// Single layout: the page shows the channel, and the page buttons whether a
// present channel lies before or after it; other layouts: page 1, both off.
void UpdateGroupPageButtons(CRQZPlayerView& v, int channel) {
  const std::uint32_t present = v.m_pGroup ? v.m_pGroup->engine->ChannelsPresent() : 0;
  const bool single = v.Controls().layout.load() == 1;
  v.m_staticPage.SetWindowText(std::to_string(single ? channel + 1 : 1));
  v.m_btnPrevPage.EnableSkin(single && PresentChannel(present, channel, -1) >= 0 ? 1 : 0);
  v.m_btnNextPage.EnableSkin(single && PresentChannel(present, channel, 1) >= 0 ? 1 : 0);
}

// The present channel before (step -1) or after (step 1) the page index
// becomes the page, in the single layout.
void ShowNeighbourChannel(CRQZPlayerView& v, int step) {
  if (!v.IsGroupOpen()) return;
  const int k = PresentChannel(v.m_pGroup->engine->ChannelsPresent(), v.m_nPageIndex, step);
  if (k < 0) return;
  v.m_nPageIndex = k;
  v.Controls().pageStart = std::uint8_t(k);
  v.SetLayout(1);
  UpdateGroupPageButtons(v, k);
}

}  // namespace

void CRQZPlayerView::OpenGroupFile(const std::string& path, int kind) {
  if (kind != 2) return;
  CloseGroupFile();
  GroupEngine& engine = *State(*this, m_pGroup).engine;
  if (!engine.OpenForSteps(path)) {
    m_nPartType = 0;
    return;
  }
  m_nPartType = kPartTypeGroup;
  m_nChannelCount = 4;
  m_nLayoutButton = IDC_MODE_4;
  m_controls.pageStart = 0;
  m_nPageIndex = 0;
  m_startTime = engine.Info().startTime;
  m_endTime = engine.Info().endTime;
  DrawTimeLabels();
  EnablePlayButtons(true);
  for (auto& b : m_btnMode) b.EnableSkin(1);
  for (int id : {IDC_SPEED_UP, IDC_SPEED_DN, IDC_DELAY_UP, IDC_DELAY_DN, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_EXIT, IDC_OPEN,
                 IDC_BACKUP, IDC_EDIT})
    Button(id).EnableSkin(1);
  SetLayout(2);
  UpdateGroupPageButtons(*this, 0);
  engine.StartThreads();
  Invalidate(true);
}

void CRQZPlayerView::CloseGroupFile() {
  if (m_nPartType == kPartTypeGroup) m_nPartType = 0;
  if (m_pGroup) m_pGroup->engine->CloseGroupFile();
  m_startTime.reset();
  m_endTime.reset();
}

bool CRQZPlayerView::IsGroupOpen() const { return m_pGroup && m_pGroup->engine->IsOpen(); }

void CRQZPlayerView::GroupPlayControl(int id) {
  if (IsGroupOpen()) m_pGroup->engine->GroupPlayControl(id);
}

void CRQZPlayerView::SeekToSliderPos() {
  if (!IsGroupOpen()) return;
  SetSliderPos(m_slider.GetReleasedValue());
  m_pGroup->engine->SeekToSliderPos(m_slider.GetReleasedValue(), m_slider.Width());
}

void CRQZPlayerView::GroupLayoutButton(int) {
  if (!IsGroupOpen()) return;
  const int first = PresentChannel(m_pGroup->engine->ChannelsPresent(), -1, 1);
  if (first >= 0) m_controls.pageStart = std::uint8_t(first);
}

void CRQZPlayerView::GroupChannelButton(int id) {
  const int k = id - IDC_CH_FIRST;
  if (!IsGroupOpen() || k < 0 || k >= kGroupChannels || !(m_pGroup->engine->ChannelsPresent() & (1u << k))) return;
  SetLayout(1);
  // The page buttons go on from the channel shown.
  m_nPageIndex = k;
  m_controls.pageStart = std::uint8_t(k);
  UpdateGroupPageButtons(*this, k);
}

void CRQZPlayerView::GroupPrevPage() { ShowNeighbourChannel(*this, -1); }
void CRQZPlayerView::GroupNextPage() { ShowNeighbourChannel(*this, 1); }

void CRQZPlayerView::GroupLayoutChanged(int n) {
  Button(IDC_BACKUP).EnableSkin(n == 1 ? 1 : 0);
  Button(IDC_EDIT).EnableSkin(n == 1 ? 1 : 0);
}

void CRQZPlayerView::GroupPaintTiles(plat::DeviceContext& dc) {
  if (!IsGroupOpen() || !m_bDrawOpen) return;
  const GroupEngine& engine = *m_pGroup->engine;
  const int n = std::clamp(m_controls.layout.load(), 1, 4), first = m_controls.pageStart.load();
  for (int i = 0; i < n * n; ++i) {
    const int ch = first + i;
    const plat::Rect tile = m_rcTile[std::size_t(i)];
    const int w = tile.Width(), h = tile.Height();
    if (ch >= kGroupChannels || w <= 1 || h <= 1) continue;
    plat::Bitmap picture(w, h);
    bool drawn = false;
    {
      plat::DeviceContext mem(picture);
      {
        auto lock = engine.Lock();
        const GroupChannelPicture& c = engine.Channel(ch);
        if (c.valid) {
          mem.SetStretchBltMode(plat::HALFTONE);
          drawn = mem.StretchDIBits(0, 0, w, h, 0, 0, c.width, std::abs(c.height), c.pixels.data(), c.pixels.size(),
                                    c.format.bmiHeader);
        }
      }
      if (drawn) DrawTileOverlay(mem, ch, {m_rcVideo.left, m_rcVideo.top, m_rcVideo.left + w, m_rcVideo.top + h});
    }
    if (drawn) dc.BitBlt(tile.left + 1, tile.top + 1, w - 1, h - 1, picture, 0, 0);
  }
  DrawTileFrames(&dc);
}

void CRQZPlayerView::StopGroupEngine() {
  if (m_pGroup) m_pGroup->engine->CloseGroupFile();
}

bool CRQZPlayerView::IsAudioMissing(int channel) const {
  if (channel < 0 || channel >= kAudioLanes) return false;
  return !m_pGroup || !m_pGroup->audio[std::size_t(channel)];
}

void CRQZPlayerView::OpenAudioChannel(int channel) {
  if (channel < 0 || channel >= kAudioLanes) return;
  auto& out = State(*this, m_pGroup).audio[std::size_t(channel)];
  out = std::make_unique<CAudioOut>();
  if (out->Open()) return;
  // Without a device the channel stays missing; the next showing tries again.
  out.reset();
  plat::MessageBox(this, kAudioInitFailed, "Error", plat::MB_OK);
}

void CRQZPlayerView::PlayAudioBlock(const AudioBlockRef& block) {
  if (!m_pGroup) return;
  GroupState& g = *m_pGroup;
  SplitAudioBlock(block.block, block.count, block.lanes, std::int32_t(block.kind), g.lanes);
  std::array<CAudioOut*, kAudioLanes> outs{};
  for (std::size_t k = 0; k < outs.size(); ++k) outs[k] = g.audio[k].get();
  PlayAudioChannel(g.lanes, m_controls.audioMode.load(), m_nAudioChannel, m_controls.playState.load(), outs);
}

void CRQZPlayerView::StartAudioPreload() { m_reader.StartPreload(); }
void CRQZPlayerView::StopAudioPreload() { m_reader.StopPreload(); }

void CRQZPlayerView::ReleaseAudio() {
  if (!m_pGroup) return;
  for (auto& out : m_pGroup->audio) out.reset();
}

}  // namespace player
