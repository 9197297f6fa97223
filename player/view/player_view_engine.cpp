// What the frame-stream engine hands the view from its thread. Each call
// only notes under a lock or posts; the user-interface thread does the
// rest, so the engine never waits for that thread except for its question,
// and that wait ends as soon as the view stops the thread.
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/ui/msgbox.h"
#include "platform/ui/tool_tip.h"
#include "player/view/player_frame.h"
#include "player/view/player_view.h"

namespace player {

void CRQZPlayerView::BindMessages() {
  const auto bind = [this](plat::UINT msg, std::function<void(plat::WPARAM, plat::LPARAM)> f) {
    OnMessage(msg, [f = std::move(f)](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
      f(w, l);
      return 0;
    });
  };
  bind(plat::WM_PAINT, [this](plat::WPARAM, plat::LPARAM) { OnPaint(); });
  bind(plat::WM_TIMER, [this](plat::WPARAM w, plat::LPARAM) { OnTimer(w); });
  bind(plat::WM_LBUTTONDOWN, [this](plat::WPARAM, plat::LPARAM) { OnLButtonDown(); });
  bind(plat::WM_LBUTTONDBLCLK, [this](plat::WPARAM, plat::LPARAM l) {
    OnLButtonDblClk({plat::GET_X_LPARAM(l), plat::GET_Y_LPARAM(l)});
  });
  bind(plat::WM_DESTROY, [this](plat::WPARAM, plat::LPARAM) {
    // However the window closes: the grid and the standard are written back,
    // and the threads end before anything they use goes.
    KillTimer(IDT_PLAYER_CLOCK);
    if (m_pFrame) m_pFrame->SetActiveView(nullptr);
    SaveSkinState();
    StopPlayback();
    CloseEngine();
    ReleaseExportWindows();
    ReleaseAudio();
    m_bDrawOpen = false;
  });
  OnMessage(plat::WM_NOTIFY, [this](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    auto* info = reinterpret_cast<plat::NMTTDISPINFO*>(l);
    if (!info || info->hdr.code != plat::TTN_NEEDTEXT) return 0;
    info->text = ToolTipFor(int(w));
    return 1;
  });
  bind(WM_OPEN_PART, [this](plat::WPARAM w, plat::LPARAM l) { OnOpenPart(int(std::intptr_t(w)), int(l)); });
  bind(WM_PLAYER_TILES, [this](plat::WPARAM, plat::LPARAM) { DrawPendingTiles(); });
  bind(WM_PLAYER_QUALITY, [this](plat::WPARAM w, plat::LPARAM) { UpdateQualityText(std::uint32_t(w)); });
  bind(WM_PLAYER_STANDARD, [this](plat::WPARAM w, plat::LPARAM) {
    m_bPal = w != 0;
    SetVideoStandard(m_bPal);
  });
  // What an ended thread posted does not reach the part opened after it.
  const auto current = [this](plat::LPARAM run) { return run == plat::LPARAM(m_nThreadRun.load()); };
  bind(WM_PLAYER_PLAYSTATE, [this, current](plat::WPARAM w, plat::LPARAM l) {
    if (current(l) && w == kPlayPause && IsExportRunning()) StopExport();
  });
  // The stop drops a stopped thread's slider value, so what is here is the
  // current thread's, whichever post finds it.
  bind(WM_PLAYER_SLIDER, [this](plat::WPARAM, plat::LPARAM) {
    const int x = m_postedSlider.exchange(-1);
    if (x >= 0) SetSliderPos(x);
  });
  bind(WM_PLAYER_START_BUTTONS, [this, current](plat::WPARAM, plat::LPARAM l) {
    if (current(l)) ShowStartButtons();
  });
  bind(WM_PLAYER_END_BUTTONS, [this, current](plat::WPARAM, plat::LPARAM l) {
    if (current(l)) ShowEndButtons();
  });
  bind(WM_PLAYER_AUDIO_ENABLE, [this, current](plat::WPARAM w, plat::LPARAM l) {
    if (current(l)) m_checkAudio.EnableWindow(w != 0);
  });
  bind(WM_PLAYER_FILE_LIST, [this](plat::WPARAM, plat::LPARAM) { FileListEnable(true); });
  bind(WM_PLAYER_MESSAGE, [this](plat::WPARAM, plat::LPARAM) { ShowPostedMessage(); });
  bind(WM_PLAYER_ASK, [this](plat::WPARAM w, plat::LPARAM) { AnswerQuestion(std::uint64_t(w)); });

  OnCommand(IDC_EXIT, &CRQZPlayerView::OnExit);
  OnCommand(IDC_OPEN, &CRQZPlayerView::OnOpenFile);
  OnCommand(IDC_SETTING, [](unsigned) {});
  OnCommand(IDC_PREV_PAGE, &CRQZPlayerView::OnPrevPage);
  OnCommand(IDC_NEXT_PAGE, &CRQZPlayerView::OnNextPage);
  OnCommand(IDC_AUDIO_FLAG, &CRQZPlayerView::OnAudioModeCheck);
  for (int i = 0; i < 4; ++i)
    OnCommand(kAudioRadioIds[std::size_t(i)], [this, i](unsigned) { OnAudioChannelRadio(i + 1); });
  OnCommand(IDC_SLIDER, &CRQZPlayerView::OnPositionSlider);
  // The engine skips sound by the list's entry.
  OnCommand(IDC_AUDIO_SKIP, [this](unsigned code) {
    if (code == plat::CBN_SELCHANGE) m_controls.audioSkipIndex = std::max(m_comboSkip.GetCurSel(), 0);
  });
  OnCommandRange(IDC_MODE_1, IDC_MODE_16, &CRQZPlayerView::OnLayoutButton);
  OnCommandRange(IDC_NG_END, IDC_NG_START, &CRQZPlayerView::OnPlayControl);
  OnCommandRange(IDC_CH_FIRST, IDC_CH_LAST, &CRQZPlayerView::OnChannelButton);
  OnCommandRange(IDC_SPEED_DN, IDC_SPEED_UP, &CRQZPlayerView::OnSpeedButton);
  // The audio radio 1036 lies inside the delay range and keeps its own handler.
  for (int id : {IDC_DELAY_DN, IDC_DELAY_UP}) OnCommand(id, [this, id](unsigned) { OnDelayButton(id); });
  OnCommand(IDC_BACKUP, &CRQZPlayerView::OnBackupButton);
  OnCommand(IDC_EDIT, &CRQZPlayerView::OnEditButton);
}

void CRQZPlayerView::TileReady(const TileDraw& draw) {
  if (draw.tile < 0 || draw.tile > 15) return;
  bool post = false;
  {
    std::lock_guard lock(m_postMutex);
    m_pendingTiles[std::size_t(draw.tile)] = draw;
    post = !std::exchange(m_bTilesPosted, true);
  }
  if (post) PostMessage(WM_PLAYER_TILES);
}

void CRQZPlayerView::QualityText(std::uint32_t flags) {
  // The caption, the clearing of the pictures and the new grid are the
  // user-interface thread's; only a change is posted.
  if (m_postedFlags.exchange(flags) != flags) PostMessage(WM_PLAYER_QUALITY, flags);
}

bool CRQZPlayerView::PostFromEngine(plat::UINT msg, plat::WPARAM w) {
  return PostMessage(msg, w, plat::LPARAM(m_nThreadRun.load()));
}

void CRQZPlayerView::PlayStateSet(PlayState s) { PostFromEngine(WM_PLAYER_PLAYSTATE, s); }

void CRQZPlayerView::SliderMoved(int x) {
  if (m_postedSlider.exchange(x) < 0) PostMessage(WM_PLAYER_SLIDER);
}

void CRQZPlayerView::EnableAudioControls(bool on) { PostFromEngine(WM_PLAYER_AUDIO_ENABLE, on ? 1 : 0); }

void CRQZPlayerView::EnableFileList() { PostMessage(WM_PLAYER_FILE_LIST); }

void CRQZPlayerView::AudioBlock(const AudioBlockRef& block) { PlayAudioBlock(block); }

void CRQZPlayerView::ExportFrame(int channel, const RecordTime& time, PictureRect crop, int fontSize,
                                 std::span<const std::uint8_t> pixels24, int width, int height) {
  WriteExportFrame(channel, time, crop, fontSize, pixels24, width, height);
}

void CRQZPlayerView::ShowMessage(std::string_view text) {
  {
    std::lock_guard lock(m_postMutex);
    m_messages.emplace_back(text);
  }
  PostMessage(WM_PLAYER_MESSAGE);
}

void CRQZPlayerView::ShowPostedMessage() {
  std::vector<std::string> texts;
  {
    std::lock_guard lock(m_postMutex);
    texts.swap(m_messages);
  }
  for (const std::string& t : texts) plat::MessageBox(this, t, kProgramName, plat::MB_OK);
}

bool CRQZPlayerView::AskNextPart(PlayState state) {
  std::unique_lock lock(m_askMutex);
  const std::uint64_t id = ++m_nextQuestion;
  m_question = Question{id, int(state), false, {}};
  lock.unlock();
  if (!PostMessage(WM_PLAYER_ASK, id)) return false;
  lock.lock();
  // Woken by the answer, or by the view stopping the thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nAskWaitMs.load());
  while (!(m_question.id == id && m_question.answered) && m_controls.run.load()) {
    if (m_askCv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                        std::chrono::milliseconds(20))) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline)
      break;
  }
  const bool open = m_question.id == id && m_question.answered && m_question.choice.open && m_controls.run.load();
  const NextPartChoice choice = m_question.choice;
  m_question.id = 0;  // a late answer finds no question
  lock.unlock();
  if (open) PostMessage(WM_OPEN_PART, plat::WPARAM(choice.index), state);
  return open;
}

void CRQZPlayerView::AnswerQuestion(std::uint64_t id) {
  int state;
  {
    std::lock_guard lock(m_askMutex);
    if (m_question.id != id) return;
    state = m_question.state;
  }
  const NextPartChoice choice = player::AskNextPart(state, m_nCurPart, m_nPartCount, [this](std::string_view q) {
    return plat::MessageBox(this, q, kProgramName, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
  });
  {
    std::lock_guard lock(m_askMutex);
    if (m_question.id != id) return;
    m_question.answered = true;
    m_question.choice = choice;
  }
  m_askCv.notify_all();
}

}  // namespace player
