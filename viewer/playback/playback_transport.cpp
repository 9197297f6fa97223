// The playback window's time model and transport: the recorded range, the
// request time from the calendar and the slider, the play buttons and the
// requests they hand to the link, end detection, keep-alive and idle
// watchdog, reconnecting and leaving.
#include <cstring>

#include "kit/lang.h"
#include "platform/core/thread.h"
#include "platform/ui/msgbox.h"
#include "viewer/playback/play_texts.h"
#include "viewer/playback/playback_dlg.h"

namespace viewer {

namespace {

// Keeps the day of the date and replaces its time with the one packed in playTime.
FrameDateTime WithTimeOf(FrameDateTime date, std::uint32_t playTime) {
  date.hour = std::uint8_t(PlayTimeHour(playTime));
  date.minute = std::uint8_t(PlayTimeMinute(playTime));
  date.second = std::uint8_t(PlayTimeSecond(playTime));
  return date;
}

}  // namespace

int CPlaybackDlg::FastSpeedNow() const {
  return FastSpeed(m_pHost != nullptr, m_pHost ? m_pHost->Options().requestSpeed : 0);
}

// Slider and calendar are switched together: off once a play is running, on again at Pause and at
// a new showing.
void CPlaybackDlg::EnableSeek(bool on) {
  m_slider.EnableWindow(on);
  if (m_pCalendar) m_pCalendar->EnableWindow(on);
}

void CPlaybackDlg::SetCalendarDate(const FrameDateTime& t) {
  if (!m_pCalendar) return;
  const kit::CalendarDate d{t.year, t.month, t.day};
  // Frames of the same day come through here one after another, so the control is set only when
  // the day really changes.
  if (m_pCalendar->GetDate() != d) m_pCalendar->SetDate(d);
}

// The day shown in the calendar, at midnight. Without a calendar it is a default date, so callers
// either check for the calendar first or validate the result.
FrameDateTime CPlaybackDlg::CalendarDay() const {
  const kit::CalendarDate d = m_pCalendar ? m_pCalendar->GetDate() : kit::CalendarDate{};
  return {std::uint16_t(d.year), std::uint8_t(d.month), std::uint8_t(d.day), 0, 0, 0};
}

void CPlaybackDlg::SetTransportRadio(int checkedId) {
  // Relies on the five transport buttons having consecutive ids from IDC_PB_RWPLAY on. An id
  // outside that run leaves all five unchecked.
  for (int k = 0; k < 5; ++k) m_btnTransport[std::size_t(k)].SetCheck(IDC_PB_RWPLAY + k == checkedId ? 1 : 0);
}

// Drops the pictures but keeps their buffers allocated. DrawPicture skips a cell whose flag is
// off, so nothing old is painted until KeepPicture sets the flag again.
void CPlaybackDlg::MarkPicturesEmpty() {
  bool any = false;
  for (int c = 0; c < kLinkChannels; ++c) {
    if (!m_bHasPicture[std::size_t(c)]) continue;
    m_bHasPicture[std::size_t(c)] = false;
    if (m_pFrameBuf[std::size_t(c)]) m_pFrameBuf[std::size_t(c)][0] = 0;
    any = true;
  }
  if (any) InvalidateRect(m_imageArea, false);
}

// --- the time ---------------------------------------------------------------

void CPlaybackDlg::SetPlayTime(std::uint32_t t, int force) {
  if (t == m_nPlayTime && !force) return;
  if (!IsValidTimeOfDay(PlayTimeHour(t), PlayTimeMinute(t), PlayTimeSecond(t))) return;
  // The slider counts seconds since midnight: 13:05:10 becomes 46800 + 300 + 10 = 47110. OnHScroll
  // does the reverse.
  m_slider.SetPosition(PlayTimeHour(t) * 3600 + PlayTimeMinute(t) * 60 + PlayTimeSecond(t));
  Invalidate(false);
  m_nPlayTime = t;
  DrawPlayTime(t, nullptr);
}

// Moves calendar, frame time, slider and time text together, or nothing if the time is not valid.
// It sends no request; the next play button does.
void CPlaybackDlg::GoToTime(const FrameDateTime& t) {
  if (!IsValidPlayDateTime(t)) return;
  SetCalendarDate(t);
  m_shared.frameTime = t;
  SetPlayTime(PackPlayTime(t), 0);
}

void CPlaybackDlg::OnRecordRange(std::uint32_t sd, std::uint32_t st, std::uint32_t ed, std::uint32_t et) {
  const RecordRange r = ReadRecordRange(sd, st, ed, et, LocalNow(), m_bEndKnown != 0);
  m_shared.recordStart = r.start;
  m_shared.recordEnd = r.end;
  m_bEndKnown = r.endKnown;
  m_bRangeValid = r.rangeValid;
  m_requestTime = r.request;
  // A play asked for while the connection was being made goes out now that
  // the login and the range are through; a forward play the link repeats itself.
  if (m_bPlayAfterRange) {
    // Cleared before sending, so one deferred play goes out at most once. Pause clears searching,
    // so a play given up while the connection was being made is not sent.
    m_bPlayAfterRange = false;
    if (m_pLink && m_shared.searching && m_shared.playbackActive && m_shared.playDirection != kDirectionForward)
      m_pLink->SendRequest(LINK_OP_PLAY_FROM);
  }
}

void CPlaybackDlg::SetRecordEnd(const FrameDateTime& t) {
  m_shared.recordEnd = t;
  DrawTimeInfo();
}

void CPlaybackDlg::StartPlayback(DisplayMode mode) {
  m_skip = {};
  m_dwPictureFlags = 0;
  m_byFps = 0;
  m_byFirstChannel = 0;
  m_bModalBusy = 0;
  m_shared.idle = 0;
  m_bPlayAfterRange = false;
  // A new showing starts without the texts of the last one.
  m_bStatusBlanked = false;
  m_statusTexts.clear();
  m_recPercentText.reset();
  m_playPercentText.reset();
  m_wPrevDisplayMode = kDisplay4;
  SetDisplayMode(mode);
  EnableSeek(true);
  SetTransportRadio(IDC_PB_PAUSE);
  // With no known end of the record, the present time stands in for it.
  if (m_pLink && m_pLink->m_nVersion > 1 && !m_bEndKnown) m_shared.recordEnd = LocalNow();
  SetTimer(IDT_PB_KEEPALIVE, m_nKeepAliveMs);
  // Without a valid range only the window state is reset and the keep-alive started; the times,
  // the buffers and the range query below are left alone.
  if (!m_bRangeValid) return;
  m_requestTime = RequestTimeBeforeEnd(m_shared.recordEnd, true);
  m_nPlayTime = PackPlayTime(m_requestTime);
  SetCalendarDate(m_requestTime);
  // Forced, because m_nPlayTime already holds this value and SetPlayTime would otherwise return
  // before moving the slider.
  SetPlayTime(m_nPlayTime, 1);
  DrawTimeInfo();
  Invalidate(true);
  for (auto& b : m_pFrameBuf)
    if (b) std::memset(b.get(), 0, kPictureBufferSize);
  m_bHasPicture.fill(false);
  m_lastRequestTime.reset();
  // Fires once: OnTimer kills this timer at its first tick and then asks the link for the range.
  SetTimer(IDT_PB_RANGE_QUERY, kRangeQueryDelayMs);
}

void CPlaybackDlg::PlayFrom() {
  m_shared.playDirection = kDirectionForward;
  m_nPlayTime = PackPlayTime(m_requestTime);
  if (!m_pLink) return;
  // Mode, date and time are stored in the link before the request is sent.
  m_pLink->m_nPlayMode = kPlayModeLiveRequest;
  m_pLink->m_nPlayDate = PackDate(m_requestTime);
  m_pLink->m_nPlayTime = m_nPlayTime;
  m_pLink->SendRequest(LINK_OP_PLAY_FROM);
}

// --- transport ----------------------------------------------------------------

void CPlaybackDlg::OnDirectionButton(int id) {
  const int k = id - IDC_PB_RWPLAY;
  if (k < kRwPlay || k > kFfPlay) return;
  kit::CSkinButton& pressed = m_btnTransport[std::size_t(k)];
  if (m_bModalBusy) {
    // A press while a modal box is up is undone by flipping the button's check back; nothing else
    // changes.
    pressed.SetCheck(pressed.GetCheck() ? 0 : 1);
    return;
  }
  m_btnEvent.EnableWindow(k == kPause);
  const TransportWords w = TransportFor(k, FastSpeedNow());
  if (m_pLink) m_pLink->m_nPlayMode = w.playMode;
  m_shared.playDirection = w.direction;
  m_shared.transportMode = w.transport;
  // Pause sends no request of its own. It closes a running AVI capture, clears searching and gives
  // the slider and calendar back; the link has already got the new play mode above.
  if (k == kPause) {
    if (m_bAviRecording) StopAviCapture(true);
    m_shared.searching = 0;
    EnableSeek(true);
  }
  if (w.jumpCheck) m_bJumpCheck = 1;
  if (k != kPause && m_pCalendar) SendPlayRequest(k);
  DrawTimeInfo();
  SetTransportRadio(id);
}

// Builds the request time from the calendar's day and the play time, hands it to the link, then
// has PlanPlayRequest decide between sending, redirecting a running play and doing neither. A send
// waits for OnRecordRange if the connection is not ready.
void CPlaybackDlg::SendPlayRequest(int button) {
  // A time the slider or a frame could not have set is not asked for.
  if (!IsValidTimeOfDay(PlayTimeHour(m_nPlayTime), PlayTimeMinute(m_nPlayTime), PlayTimeSecond(m_nPlayTime))) return;
  m_requestTime = WithTimeOf(CalendarDay(), m_nPlayTime);
  if (!IsValidPlayDateTime(m_requestTime)) return;
  // Set before the plan is made, since a redirected play sends nothing here and only changes the
  // link's next operation.
  if (m_pLink) {
    m_pLink->m_nPlayDate = PackDate(m_requestTime);
    m_pLink->m_nPlayTime = m_nPlayTime;
  }
  if (m_bJumpCheck) {
    // After a jump the cells would go on showing pictures of the old time, so they are emptied.
    // The flag stays set until a valid request has used it.
    if (IsJump(m_lastRequestTime, m_requestTime)) MarkPicturesEmpty();
    m_lastRequestTime = m_requestTime;
    m_bJumpCheck = 0;
  }
  if (!m_pLink || !m_bRangeValid) return;
  bool deferred = m_bPlayAfterRange;
  // Connecting may fail, so the socket is tested again afterwards. When it stands, the play still
  // has to wait for the login and the range, hence deferred.
  if (!m_pLink->m_pSocket) {
    // Nothing can be playing on a connection that is gone.
    m_shared.searching = 0;
    SetLinkConnected(1);
    if (!m_pLink->m_pSocket) return;
    deferred = true;
  } else if (!m_pLink->m_bConnected || !m_pLink->m_bRangeReceived) {
    deferred = true;  // still connecting, or the login and the range not through
  }
  const PlayRequestPlan plan = PlanPlayRequest(button, true, m_shared.searching != 0);
  // A play already under way is not sent a second request; its next operation becomes a play from
  // the new time.
  if (plan.redirect) {
    m_pLink->m_nNextPlayOp = LINK_OP_PLAY_FROM;
  } else if (plan.send) {
    if (deferred)
      m_bPlayAfterRange = true;
    else
      m_pLink->SendRequest(LINK_OP_PLAY_FROM);
    m_pLink->m_nNextPlayOp = LINK_OP_PLAY_NEXT;
  }
  if (plan.searching) {
    ShowStatusText(SearchingText());
    m_shared.searching = 1;
    EnableSeek(false);
  }
}

// Like OnEnd, only moves the window to that time; playing starts with a transport button.
void CPlaybackDlg::OnStart() {
  if (m_bModalBusy) return;
  m_requestTime = m_shared.recordStart;
  GoToTime(m_requestTime);
}

void CPlaybackDlg::OnEnd() {
  if (m_bModalBusy) return;
  m_requestTime = m_shared.recordEnd;
  GoToTime(m_requestTime);
}

void CPlaybackDlg::OnHourBack() {
  if (!m_pCalendar) return;
  // Only the hour of the play time is passed on, not its minutes and seconds.
  m_requestTime = HourBack(CalendarDay(), PlayTimeHour(m_nPlayTime));
  GoToTime(m_requestTime);
}

void CPlaybackDlg::OnHourForward() {
  if (!m_pCalendar) return;
  m_requestTime = HourForward(CalendarDay(), PlayTimeHour(m_nPlayTime));
  GoToTime(m_requestTime);
}

void CPlaybackDlg::OnHScroll() {
  const int pos = m_slider.GetPos();
  // Position 47110 gives hour 13, minute 785 % 60 = 5 and second 10.
  m_nPlayTime = PackPlayTime(pos / 3600, pos / 60 % 60, pos % 60);
  DrawPlayTime(m_nPlayTime, nullptr);
  // Moving the slider counts as activity for the idle watchdog in OnTimer.
  m_shared.idle = 0;
  MarkPicturesEmpty();
}

void CPlaybackDlg::OnFrameTime(std::uint32_t w1, std::uint32_t w2) {
  const std::optional<FrameDateTime> t = FrameTimeFromWords(w1, w2);
  if (!t) return;
  m_shared.frameTime = *t;
  SetCalendarDate(*t);
  SetPlayTime(PackPlayTime(*t), 0);
  // The boundary test reads the play direction out of m_nPlayMode, so it must come before that
  // mode is overwritten with pause.
  if (m_pLink && AtPlayBoundary(*t)) {
    m_pLink->m_nNextPlayOp = LINK_OP_PLAY_FROM;
    m_pLink->m_nPlayMode = kPlayModePause;
    m_shared.playDirection = kDirectionPausedOrFast;
  }
}

bool CPlaybackDlg::AtPlayBoundary(const FrameDateTime& t) const {
  // A non-zero top byte in the play mode means backward: 0x01000000 >> 24 is 1, so the frame is
  // compared with the start of the record. Otherwise, and without a link, the end is used.
  const bool backward = m_pLink && (m_pLink->m_nPlayMode >> 24) != 0;
  return AtRecordBoundary(t, backward ? m_shared.recordStart : m_shared.recordEnd);
}

// Changes no state. It gives a time only for a frame that OnFrameTime would not treat as the end
// of the play; an unreadable time gives nothing as well.
std::optional<FrameDateTime> CPlaybackDlg::PlainFrameTime(std::uint32_t w1, std::uint32_t w2) const {
  const std::optional<FrameDateTime> t = FrameTimeFromWords(w1, w2);
  if (!t || (m_pLink && AtPlayBoundary(*t))) return std::nullopt;
  return t;
}

void CPlaybackDlg::PlayFromEvent(std::uint32_t stamp) {
  // Pausing first ends the current play, so the forward press below is planned as a new one. This
  // happens even if the stamp turns out to be unusable.
  OnDirectionButton(IDC_PB_PAUSE);
  const std::optional<FrameDateTime> t = EventStampTime(stamp);
  if (!t) return;  // an event time that cannot be played is not asked for
  m_requestTime = *t;
  // Calendar and play time must both be set before the forward press, because SendPlayRequest
  // rebuilds m_requestTime from these two.
  SetCalendarDate(*t);
  m_nPlayTime = PackPlayTime(*t);
  OnDirectionButton(IDC_PB_FPLAY);
  // Blocks this thread, so the window handles no messages during the pause.
  plat::Sleep(m_nEventPauseMs);
  SetTransportRadio(IDC_PB_FPLAY);
}

// --- connection ---------------------------------------------------------------

void CPlaybackDlg::OnTimer(std::uintptr_t id) {
  if (id == IDT_PB_RANGE_QUERY) {
    KillTimer(IDT_PB_RANGE_QUERY);
    if (m_pLink) m_pLink->SendRequest(LINK_OP_RANGE);
  } else if (id == IDT_PB_AVI_FRAME) {
    CaptureAviFrame();
  } else if (id == IDT_PB_EVENT_WAIT) {
    OnEventWaitTimer();
  } else if (id == IDT_PB_KEEPALIVE) {
    // Each tick sets idle, and activity clears it. If nothing has cleared it by the next tick, the
    // link is disconnected: a tick sets 1, a slider move resets it to 0, and two ticks in a row
    // without such a reset end the connection.
    if (m_shared.idle) {
      KillTimer(IDT_PB_KEEPALIVE);
      SetLinkConnected(0);
      return;
    }
    // No keep-alive is sent while a play is running.
    if (!m_shared.searching && m_pLink) m_pLink->SendRequest(LINK_OP_KEEPALIVE);
    m_shared.idle = 1;
  }
}

void CPlaybackDlg::SetLinkConnected(int on) {
  if (!m_pLink) return;
  if (on) {
    // A missing host counts as a failed connection, as the address and port come from it.
    const bool ok = m_pHost && m_pLink->Connect(m_pHost->Options().hostAddress, m_pHost->Options().port);
    if (!ok) {
      ShowLinkStatus(kStatusConnectFailed);
      KillTimer(IDT_PB_KEEPALIVE);
      return;
    }
    // The link logs in once the connection stands.
    ShowLinkStatus(kStatusConnected);
    if (m_bRangeValid) {
      m_requestTime = m_shared.recordStart;
      m_nPlayTime = PackPlayTime(m_requestTime);
      SetCalendarDate(m_requestTime);
      SetPlayTime(m_nPlayTime, 0);
    }
    return;
  }
  CancelEventWait();
  // The stop request needs the connection, so it goes out before Disconnect.
  m_pLink->SendRequest(LINK_OP_PLAY_STOP);
  m_pLink->Disconnect();
  // The play state is cleared before the message box opens, because the box runs its own message
  // loop and other handlers may run meanwhile.
  m_shared.searching = 0;
  m_bPlayAfterRange = false;
  ShowLinkStatus(kStatusDisconnected);
  plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "MSG_003", "Disconnected a socket. "), "Message");
}

void CPlaybackDlg::OnExit() {
  if (m_bModalBusy) return;
  // Set before the pause, so that the link finds the stop as its next operation. The pause clears
  // searching, and that lets the second Exit pass the test below.
  if (m_pLink) m_pLink->m_nNextPlayOp = LINK_OP_PLAY_STOP;
  if (m_shared.searching) {
    // The link stops the play after its next frame; a second Exit leaves.
    OnDirectionButton(IDC_PB_PAUSE);
    return;
  }
  if (m_pLink) m_pLink->SendRequest(LINK_OP_PLAY_STOP);
  m_shared.searching = 0;
  m_bPlayAfterRange = false;
  KillTimer(IDT_PB_KEEPALIVE);
  // Comes last, after the timer is stopped and the play state cleared. Without a host, the stored
  // closer ends the program instead.
  if (m_pHost)
    m_pHost->LeavePlayback();
  else if (m_closeProgram)
    m_closeProgram();
}

// Posted, so the caller returns at once and the box opens later from the message loop.
void CPlaybackDlg::ReportPlayError() { PostMessage(WM_PB_PLAY_ERROR); }

void CPlaybackDlg::ShowPlayErrorBox() {
  plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "MSG_026", "play error"), "Message");
}

}  // namespace viewer
