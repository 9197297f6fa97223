// The view's handlers: grid, pages, channels, play buttons and lamps, the
// slider, speed and delay, the audio controls, keys, and the opening of a
// backup and of one of its parts.
#include <algorithm>
#include <iterator>

#include "platform/core/thread.h"
#include "platform/ui/file_dialog.h"
#include "player/engine/frame_stream.h"
#include "player/view/player_frame.h"
#include "player/view/player_rules.h"
#include "player/view/player_view.h"

namespace player {

// Turns button, mouse, keyboard and timer input into writes to m_controls, which the playback
// thread reads, and into matching changes of buttons, lamps and labels. Layout changes end in
// SetLayout, which computes the tiles and raises the change flag. Play buttons go through
// OnPlayControl, which lets the engine act first and otherwise follows a table. Opening a part
// stops the thread, resets the controls, sets the grid and only then starts the thread again.
// Methods the engine thread may call post themselves to the user-interface thread first.
void CRQZPlayerView::SetLayout(int n) {
  if (n < 1 || n > 4) return;
  if (const std::optional<bool> on = m_engine ? m_engine->ExportInLayout(n) : std::nullopt) {
    Button(IDC_BACKUP).EnableSkin(*on ? 1 : 0);
    Button(IDC_EDIT).EnableSkin(*on ? 1 : 0);
  }
  const bool half = m_controls.audioMode.load() || (m_dwLastFlags & 2u);
  m_rcTile = TileRects(n, m_videoOrigin, m_nVideoWidth, m_nVideoHeight, half);
  if (n == 4) m_btnNextPage.EnableSkin(0);
  m_controls.layout = n;
  m_bRepaintVideo = true;
  m_controls.change = 1;
  InvalidateRect(m_rcVideo, true);
}

// May be called from either thread: off the user-interface thread it posts WM_PLAYER_STANDARD,
// whose handler stores m_bPal and calls this again on the right thread.
void CRQZPlayerView::SetVideoStandard(bool pal) {
  if (!IsUiThread()) {
    PostMessage(WM_PLAYER_STANDARD, pal ? 1 : 0);
    return;
  }
  m_sizeWindow = pal ? m_sizePal : m_sizeNtsc;
  m_nVideoHeight = pal ? kPalVideoHeight : kNtscVideoHeight;
  m_rcVideo = {m_videoOrigin.x, m_videoOrigin.y, m_videoOrigin.x + m_nVideoWidth, m_videoOrigin.y + m_nVideoHeight};
  // Runs after the new height and video rectangle are set, because SetLayout computes the tiles
  // from them.
  SetLayout(m_controls.layout.load());
  if (m_pFrame) {
    m_pFrame->MoveWindow(CentredPlacement(MaxTrackSize(), m_sizeWindow.cx, m_sizeWindow.cy), true);
    MoveWindow(plat::Rect::XYWH(0, 0, m_sizeWindow.cx, m_sizeWindow.cy), true);
  }
  RelayoutControls(pal);
  Invalidate(false);
}

// Sets the state only; lamps and buttons stay as they are. OnPlayControl is the path that updates
// those too.
void CRQZPlayerView::SetPlayState(int s) {
  if (s == kPlayPause && IsExportRunning()) StopExport();
  m_controls.playState = std::uint8_t(s);
  m_controls.change = 1;
}

void CRQZPlayerView::SetSliderPos(int x) {
  if (x != m_slider.GetThumbX()) m_slider.SetThumbX(x);
}

// Without an open path the request is turned into off, whatever the caller asked. It switches all
// play buttons alike, so callers turn single ones off afterwards.
void CRQZPlayerView::EnablePlayButtons(bool on) {
  if (m_strPath.empty()) on = false;
  for (int id : kPlayButtonIds) Button(id).EnableSkin(on ? 1 : 0);
  m_slider.EnableWindow(on);
}

// At most one lamp is lit: the one at index k. A k outside 0 to kLampCount - 1 puts them all out.
void CRQZPlayerView::SetStateLamp(int k) {
  for (int i = 0; i < kLampCount; ++i) m_btnLamp[std::size_t(i)].EnableSkin(i == k ? 1 : 0);
}

void CRQZPlayerView::LimitPlayForAudio() {
  // Sound plays forward at normal speed only.
  if (m_controls.audioMode.load())
    for (int id : {IDC_NG_FFPLAY, IDC_NG_RWPLAY, IDC_NG_BPLAY}) Button(id).EnableSkin(0);
}

void CRQZPlayerView::ShowStartButtons() {
  if (!IsUiThread()) {
    // The post carries the thread's run number, so a request from a thread that has since been
    // replaced is dropped by the handler.
    PostFromEngine(WM_PLAYER_START_BUTTONS);
    return;
  }
  for (int id : {IDC_NG_START, IDC_NG_RWPLAY, IDC_NG_BPLAY, IDC_NG_PAUSE}) Button(id).EnableSkin(0);
  for (int id : {IDC_NG_FPLAY, IDC_NG_FFPLAY, IDC_NG_END}) Button(id).EnableSkin(1);
  m_checkAudio.EnableWindow(true);
  LimitPlayForAudio();
  m_slider.EnableWindow(true);
}

void CRQZPlayerView::ShowEndButtons() {
  if (!IsUiThread()) {
    PostFromEngine(WM_PLAYER_END_BUTTONS);
    return;
  }
  // Audio mode ends before the buttons are set. OnAudioModeCheck reads the check box, so that is
  // cleared first, and it switches IDC_NG_FFPLAY on again, which the loops below must then switch
  // off.
  if (m_controls.audioMode.load()) {
    m_checkAudio.SetCheck(plat::BST_UNCHECKED);
    OnAudioModeCheck();
  }
  for (int id : {IDC_NG_START, IDC_NG_RWPLAY, IDC_NG_BPLAY}) Button(id).EnableSkin(1);
  for (int id : {IDC_NG_PAUSE, IDC_NG_FPLAY, IDC_NG_FFPLAY, IDC_NG_END}) Button(id).EnableSkin(0);
  m_slider.EnableWindow(true);
}

void CRQZPlayerView::UpdatePageDisplay() {
  const int n = m_controls.layout.load();
  const PageDisplay d = ComputePageDisplay(n, m_controls.pageStart.load(), m_nChannelCount);
  // The computed start is written back, so a start that does not fit the current grid is corrected
  // here and not just in the label. Call this after the layout has changed.
  m_controls.pageStart = std::uint8_t(d.pageStart);
  m_nPageIndex = d.pageIndex;
  m_staticPage.SetWindowText(std::to_string(d.pageIndex + 1));
  m_btnPrevPage.EnableSkin(d.prevEnabled ? 1 : 0);
  m_btnNextPage.EnableSkin(d.nextEnabled ? 1 : 0);
}

void CRQZPlayerView::OnLayoutButton(int id) {
  if (PagesByPresentChannel()) FirstPresentChannelPage();
  // Remembered so that a double-click on a single picture can return to this grid, and so that
  // OpenPart can apply it to the next part.
  m_nLayoutButton = id;
  // The id less 1002 is the side of the grid: 1003 gives 1, one picture, and 1006 gives 4, sixteen
  // pictures. SetLayout ignores other results.
  SetLayout(id - 1002);
  if (m_bFirstLayout) {
    m_bFirstLayout = false;
    ResetPageDisplay();
  }
  m_btnEdit.EnableSkin(!m_strPath.empty() && id == IDC_MODE_1 && !IsExportRunning() ? 1 : 0);
  // A single picture of a channel not yet seen moves to the first seen one. When none has been
  // seen, first is negative and the page start stays.
  if (m_controls.layout.load() == 1 && IsChannelUnseen(m_controls.pageStart.load())) {
    const int first = FirstSeenChannel(m_controls.channelsSeen.load(), m_nChannelCount);
    if (first >= 0) m_controls.pageStart = std::uint8_t(first);
  }
  UpdatePageDisplay();
  m_pPictures->SetLastDecodedChannel(m_controls.pageStart.load());
}

// Shows one channel alone. m_nLayoutButton is left untouched, so a later double-click goes back to
// the grid chosen before.
void CRQZPlayerView::OnChannelButton(int id) {
  if (PagesByPresentChannel()) {
    PresentChannelButton(id);
    return;
  }
  const int k = id - IDC_CH_FIRST;
  if (IsChannelUnseen(k)) return;
  SetLayout(1);
  const ChannelPageButtons b = ChannelButtonPages(k, m_nChannelCount);
  if (b.change) {
    m_btnPrevPage.EnableSkin(b.prevEnabled ? 1 : 0);
    m_btnNextPage.EnableSkin(b.nextEnabled ? 1 : 0);
  }
  m_controls.pageStart = std::uint8_t(k);
  // With one picture to a page, page and channel index are the same: channel 5 is page index 5 and
  // is labelled 6.
  m_nPageIndex = k;
  m_staticPage.SetWindowText(std::to_string(k + 1));
  m_btnEdit.EnableSkin(!m_strPath.empty() && !IsExportRunning() && !m_controls.audioMode.load() ? 1 : 0);
  InvalidateRect(m_rcVideo, true);
}

void CRQZPlayerView::OnPrevPage() {
  if (PagesByPresentChannel()) {
    ShowNeighbourPresentChannel(-1);
    return;
  }
  const int n = m_controls.layout.load();
  if (n < 1 || n > 4 || m_nPageIndex <= 0) return;
  // Pages without a seen channel are passed over; a negative result means there is none further
  // back, and the view stays where it is.
  const int p = FindSeenPage(false, m_nPageIndex, n, m_controls.channelsSeen.load(), m_nChannelCount);
  if (p < 0) return;
  m_nPageIndex = p;
  // Each page holds n * n channels, so page 1 of the 3 by 3 grid starts at channel 9.
  m_controls.pageStart = std::uint8_t(p * n * n);
  m_staticPage.SetWindowText(std::to_string(p + 1));
  m_btnNextPage.EnableSkin(1);
  if (m_nPageIndex <= 0) m_btnPrevPage.EnableSkin(0);
  InvalidateRect(m_rcVideo, false);
}

void CRQZPlayerView::OnNextPage() {
  if (PagesByPresentChannel()) {
    ShowNeighbourPresentChannel(1);
    return;
  }
  const int n = m_controls.layout.load();
  if (n < 1 || n > 4) return;
  const int p = FindSeenPage(true, m_nPageIndex, n, m_controls.channelsSeen.load(), m_nChannelCount);
  if (p < 0) return;
  m_nPageIndex = p;
  m_controls.pageStart = std::uint8_t(p * n * n);
  m_staticPage.SetWindowText(std::to_string(p + 1));
  m_btnPrevPage.EnableSkin(1);
  // Applied again for its side effects: it raises the change flag and repaints. It comes before
  // the last-page test, which has the final say on the next button.
  SetLayout(n);
  if (m_nPageIndex >= LastPage(n, m_nChannelCount)) m_btnNextPage.EnableSkin(0);
  InvalidateRect(m_rcVideo, false);
}

void CRQZPlayerView::OnLButtonDblClk(plat::Point p) {
  if (m_controls.audioMode.load()) return;
  // The right and bottom edges do not belong to a rectangle, so a point on the border between two
  // adjoining tiles hits only one of them.
  const auto inside = [p](const plat::Rect& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  if (inside(m_rcLogo)) {
    if (m_onAbout) m_onAbout();
    return;
  }
  const int n = m_controls.layout.load();
  const int start = m_controls.pageStart.load();
  if (n == 1) {
    // A single picture uses the tile at its own channel's index; the mask keeps that index within
    // 0 to 15.
    if (inside(m_rcTile[std::size_t(start & 15)])) OnLayoutButton(m_nLayoutButton);
    return;
  }
  // The last page may be short: in a 3 by 3 grid starting at 9, only channels 9 to 15 are tested,
  // seven tiles instead of nine.
  for (int c = start; c < start + n * n && c <= 15; ++c) {
    if (inside(m_rcTile[std::size_t(c)])) {
      OnChannelButton(IDC_CH_FIRST + c);
      return;
    }
  }
}

void CRQZPlayerView::OnLButtonDown() {
  if (!IsExportRunning()) StartWindowMove();
}

void CRQZPlayerView::OnPlayControl(int id) {
  // Pause ends a running export as a pause from the engine does.
  if (id == IDC_NG_PAUSE && IsExportRunning()) StopExport();
  // All play buttons go on first, and the steps below switch off what the new state forbids. Run
  // later, this would undo them.
  EnablePlayButtons(true);
  m_controls.change = 1;
  // When the engine takes the command itself, the table is skipped, so play state and lamp are not
  // set here.
  if (m_engine && m_engine->Transport(id)) return;
  // What each play button does besides its play state and lamp.
  enum AudioCheck { kKeep, kOff, kOn, kOnUnlessExport };
  // openEnabled sets the open button, disableSelf turns off the pressed button, and audioLimits
  // applies LimitPlayForAudio.
  struct Row {
    int id;
    PlayState state;
    int lamp;
    AudioCheck audioCheck;
    bool openEnabled, disableSelf, audioLimits;
  };
  // For example, pause sets kPlayPause, lights lamp 3, allows opening a file and turns its own
  // button off; the audio check box is enabled unless an export is running.
  static constexpr Row kRows[] = {
      {IDC_NG_START, kPlayGoToStart, 0, kKeep, true, false, false},
      {IDC_NG_RWPLAY, kPlayFastBackward, 1, kOff, false, true, false},
      {IDC_NG_BPLAY, kPlayBackward, 2, kOff, false, true, false},
      {IDC_NG_PAUSE, kPlayPause, 3, kOnUnlessExport, true, true, true},
      {IDC_NG_FPLAY, kPlayForward, 4, kOn, false, true, true},
      {IDC_NG_FFPLAY, kPlayFastForward, 5, kOff, false, true, false},
      {IDC_NG_END, kPlayGoToEnd, 6, kKeep, true, false, false},
  };
  const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [id](const Row& r) { return r.id == id; });
  if (row == std::end(kRows)) return;
  m_controls.playState = row->state;
  SetStateLamp(row->lamp);
  if (row->audioCheck != kKeep)
    m_checkAudio.EnableWindow(row->audioCheck == kOn || (row->audioCheck == kOnUnlessExport && !IsExportRunning()));
  m_btnOpen.EnableSkin(row->openEnabled ? 1 : 0);
  if (row->disableSelf) Button(id).EnableSkin(0);
  if (row->audioLimits) LimitPlayForAudio();
  // The jumps to either end replace the button states set above with those fitting that end; the
  // jump to the end also leaves audio mode.
  if (id == IDC_NG_START || id == IDC_NG_END) {
    Invalidate(true);
    if (id == IDC_NG_START)
      ShowStartButtons();
    else
      ShowEndButtons();
  }
}

void CRQZPlayerView::OnPositionSlider() {
  if (m_engine && m_engine->Seek(m_slider.GetReleasedValue(), m_slider.Width()))
    SetSliderPos(m_slider.GetReleasedValue());
  m_controls.channelsSeen = 0;
  Invalidate(false);
  // In the engine's 0..710, where the thumb goes: the whole track seeks
  // evenly, not its last thumb's width all to the end.
  m_controls.seekPosition = SliderSeekPosition(m_slider.GetReleasedValue(), m_slider.Width(),
                                               kit::CStretchedSlider::kThumbWidth, kSliderRange);
  // The position is stored before the state, so that kPlaySeek is not announced with the previous
  // target.
  m_controls.playState = kPlaySeek;
  m_controls.change = 1;
  EnablePlayButtons(true);
  m_btnNav[3].EnableSkin(0);
  // Only the low two flag bits count: the values 0, 1 and 3 enable the check box, and 2 disables
  // it.
  m_checkAudio.EnableWindow((m_dwLastFlags & 3u) != 2u);
  LimitPlayForAudio();
  if (IsExportRunning()) m_btnBackup.SetState(kit::SKIN_STATE_NORMAL);
}

// The player's own keys come first and dialog keys second. Without an open path neither is handled
// here.
bool CRQZPlayerView::PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM /*l*/) {
  if (m_strPath.empty()) return false;
  return PreTranslateMessage(msg, w) || plat::TranslateDialogKey(*this, target, msg, w);
}

bool CRQZPlayerView::PreTranslateMessage(plat::UINT msg, plat::WPARAM w) {
  if (m_strPath.empty() || msg != plat::WM_KEYDOWN) return false;
  if (w == plat::VK_SPACE) {
    const SpaceAction a = SpaceBarAction(m_controls.playState.load(), m_nResumeButton);
    // The button to resume with is kept between presses, since the play state alone does not carry
    // it. The key counts as handled even when no button results.
    m_nResumeButton = a.resume;
    if (a.button) OnPlayControl(a.button);
    return true;
  }
  if (w == plat::VK_LEFT) {
    m_controls.playState = kPlayStepBack;
    return true;
  }
  if (w == plat::VK_RIGHT) {
    m_controls.playState = kPlayStepForward;
    return true;
  }
  return false;
}

void CRQZPlayerView::OnSpeedButton(int id) {
  m_controls.speedIndex = StepIndex(m_controls.speedIndex.load(), id == IDC_SPEED_UP, 0, kSpeedSteps - 1);
  m_staticSpeed.SetWindowText(SpeedText(m_controls.speedIndex.load()));
}

void CRQZPlayerView::OnDelayButton(int id) {
  const int lo = FirstDelayIndex();
  // The steps start at the engine's lowest index.
  const int cur = std::max(m_controls.delayIndex.load(), lo);
  // Up and down move within kDelaySteps entries counted from lo: with lo at 1, the range is 1 to
  // kDelaySteps.
  m_controls.delayIndex = StepIndex(cur, id == IDC_DELAY_UP, lo, lo + kDelaySteps - 1);
  m_staticDelay.SetWindowText(DelayText(m_controls.delayIndex.load(), lo));
}

void CRQZPlayerView::ResetAudioControls() {
  m_nAudioKind = -1;
  m_nAudioLaneMask = 0;
  m_nAudioChannel = 0;
  m_controls.audioMode = false;
  m_checkAudio.SetCheck(plat::BST_UNCHECKED);
  for (auto& r : m_radioAudio) r.SetCheck(plat::BST_UNCHECKED);
  // Makes the next switch to audio mode select the first radio button again. Channel 0 means none
  // chosen; the radio buttons stand for 1 to 4.
  m_bFirstAudio = true;
}

void CRQZPlayerView::ShowAudioControls(bool show) {
  m_bAudioControlsShown = show;
  for (plat::Window* w : {static_cast<plat::Window*>(&m_checkAudio), static_cast<plat::Window*>(&m_radioAudio[0]),
                          static_cast<plat::Window*>(&m_radioAudio[1]), static_cast<plat::Window*>(&m_radioAudio[2]),
                          static_cast<plat::Window*>(&m_radioAudio[3]), static_cast<plat::Window*>(&m_comboSkip)})
    w->ShowWindow(show ? plat::SW_SHOW : plat::SW_HIDE);
  // Only channels reported missing are opened, so showing the controls again does not reopen the
  // others.
  if (show)
    for (int i = 0; i < 4; ++i)
      if (IsAudioMissing(i)) OpenAudioChannel(i);
}

// Also called directly by ShowEndButtons and OpenPart. It takes the mode from the check box, so a
// caller must set that first.
void CRQZPlayerView::OnAudioModeCheck() {
  const bool on = m_checkAudio.GetCheck() == plat::BST_CHECKED;
  m_controls.audioMode = on;
  // The buttons audio mode switches off, and on again when it ends.
  static constexpr std::array<int, 12> kControlled = {IDC_BACKUP,   IDC_MODE_1,    IDC_MODE_4,    IDC_MODE_9,
                                                      IDC_MODE_16,  IDC_SPEED_UP,  IDC_SPEED_DN,  IDC_DELAY_UP,
                                                      IDC_DELAY_DN, IDC_NG_FFPLAY, IDC_NG_RWPLAY, IDC_NG_BPLAY};
  if (on) {
    // Only the first switch after a reset picks channel 1; later ones keep the channel last
    // chosen.
    if (m_bFirstAudio) {
      m_bFirstAudio = false;
      m_radioAudio[0].SetCheck(plat::BST_CHECKED);
      m_nAudioChannel = 1;
    }
    for (int id : kControlled) Button(id).EnableSkin(0);
    // Audio mode holds a single picture with fixed speed and delay, whose buttons were just turned
    // off. Leaving the mode does not bring back the earlier values.
    m_controls.layout = 1;
    m_controls.speedIndex = 2;
    m_controls.delayIndex = 1;
    m_staticSpeed.SetWindowText(SpeedText(2));
    m_staticDelay.SetWindowText(DelayText(1, 1));
    for (auto& r : m_radioAudio) r.EnableWindow(true);
    m_comboSkip.EnableWindow(true);
    StartAudioPreload();
    UpdatePageDisplay();
    m_btnEdit.EnableSkin(0);
    m_btnOpen.EnableSkin(0);
  } else {
    for (int id : kControlled) Button(id).EnableSkin(1);
    for (auto& r : m_radioAudio) r.EnableWindow(false);
    m_comboSkip.EnableWindow(false);
    StopAudioPreload();
    m_btnEdit.EnableSkin(1);
    m_btnOpen.EnableSkin(1);
  }
  // Needed in both cases, after audioMode is stored, because the tile rectangles depend on it.
  SetLayout(m_controls.layout.load());
}

void CRQZPlayerView::OnAudioChannelRadio(int c) {
  if (c < 1 || c > 4 || c == m_nAudioChannel) return;
  // Forward play is interrupted for half a second, during which the calling thread sleeps. Writing
  // the state directly leaves lamp and buttons showing forward play.
  if (m_controls.playState.load() == kPlayForward) {
    m_controls.playState = kPlayPause;
    plat::Sleep(500);
    m_controls.playState = kPlayForward;
  }
  m_nAudioChannel = c;
  for (int i = 0; i < 4; ++i)
    m_radioAudio[std::size_t(i)].SetCheck(i == c - 1 ? plat::BST_CHECKED : plat::BST_UNCHECKED);
}

void CRQZPlayerView::OnOpenFile() {
  FileListShow(false);
  plat::FileDialogRequest request;
  request.filter = std::string(kOpenFilter);
  request.flags = plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT;
  const std::optional<std::string> path = plat::GetFileName(this, request);
  // Cancelling, or choosing the path already open, leaves playback undisturbed.
  if (!path || path->empty() || *path == m_strPath) return;
  OpenChosenFile(*path);
}

void CRQZPlayerView::OnOpenPart(int index, int state) {
  if (index < 0) return;
  m_nCurPart = index;
  FileListSelect(index);
  // The playing part's thread ends first: until it has, it may still write
  // the play state, and the new part would start in the old part's state.
  StopPlayback();
  // OpenPart reads this state to choose where to map the part and which play button to apply, so
  // playback can carry on in the same direction.
  SetPlayState(state);
  OpenPart();
}

void CRQZPlayerView::OpenPart() {
  StopPlayback();
  ResetPlayback();
  m_btnEdit.EnableSkin(0);
  // An index outside the list ends here, with the previous playback already stopped and no thread
  // started.
  if (m_nCurPart < 0 || m_nCurPart >= int(m_parts.size())) return;
  const PartEntry& part = m_parts[std::size_t(m_nCurPart)];
  m_startTime = part.startTime;
  m_endTime = part.endTime;
  m_strPath = part.path.string();
  if (!SelectPart(m_parts, m_nCurPart, m_selection)) return;
  // A count of zero keeps the previous channel count, just as a zero layout button keeps the
  // previous grid.
  if (m_selection.channelCount > 0) m_nChannelCount = m_selection.channelCount;
  m_nLastRecordOffset = std::int64_t(m_selection.lastRecordOffset);
  if (m_selection.layoutButton) m_nLayoutButton = m_selection.layoutButton;
  ShowAudioControls(PartHasAudio(part));
  {
    const int st = m_controls.playState.load();
    // Backward play starts kEndBackOff before the last record, or at 0 when the part is shorter
    // than that; everything else starts at the first record.
    const std::int64_t at = st == kPlayBackward || st == kPlayFastBackward
                                ? std::max<std::int64_t>(m_nLastRecordOffset - kEndBackOff, 0)
                                : std::int64_t(m_selection.firstRecordOffset);
    if (m_engine) m_engine->MapPart(m_strPath, at);
  }
  for (int id : kPlayButtonIds) Button(id).EnableSkin(1);
  // Runs the button's handler for the state carried over, so that lamp and buttons match it. Pause
  // and other states need no button here.
  switch (m_controls.playState.load()) {
    case kPlayForward: OnPlayControl(IDC_NG_FPLAY); break;
    case kPlayBackward: OnPlayControl(IDC_NG_BPLAY); break;
    case kPlayFastForward: OnPlayControl(IDC_NG_FFPLAY); break;
    case kPlayFastBackward: OnPlayControl(IDC_NG_RWPLAY); break;
    case kPlayGoToStart: ShowStartButtons(); break;
    default: break;
  }
  DrawTimeLabels();
  for (int id : {IDC_BACKUP, IDC_MODE_1, IDC_MODE_4, IDC_MODE_9, IDC_MODE_16, IDC_SPEED_UP, IDC_SPEED_DN, IDC_DELAY_UP,
                 IDC_DELAY_DN})
    Button(id).EnableSkin(1);
  // The part's grid is set before its thread starts: a thread that met the
  // passing layout 0 would leave its first pictures out, and clearing the
  // seen channels after its start would forget the ones it read.
  m_controls.layout = 0;
  // Makes OnLayoutButton reset the page display once for the new part.
  m_bFirstLayout = true;
  m_controls.channelsSeen = 0;
  OnLayoutButton(m_nLayoutButton);
  StartPlayback();
  // The loop above switched on buttons that audio mode keeps off, so a mode still active is
  // applied again.
  if (m_controls.playState.load() == kPlayForward && m_controls.audioMode.load()) OnAudioModeCheck();
  Invalidate(true);
}

void CRQZPlayerView::OnExit() {
  KillTimer(IDT_PLAYER_CLOCK);
  // The thread must end before the engine it works with is closed. The frame's close is only
  // posted, so this handler returns first.
  StopPlayback();
  CloseEngine();
  if (m_pFrame) m_pFrame->PostMessage(plat::WM_CLOSE);
}

void CRQZPlayerView::OnTimer(std::uintptr_t id) {
  if (id != IDT_PLAYER_CLOCK) return;
  // Only the clock's area is redrawn, without erasing the background, so the pictures are not
  // repainted at each tick.
  InvalidateRect(ClockArea(m_rcClock), false);
}

}  // namespace player
