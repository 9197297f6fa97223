// The link's side of the DVR's replies: bytes off the socket through the
// framer, then what each reply does.
#include <optional>
#include <string>
#include <utility>

#include "viewer/link/dvr_link.h"

namespace viewer {

namespace {

// A played frame of time `t` ends the play: forward at or past the record's
// end, back at or before its start.
bool ReachesRecordEnd(const LinkPlaybackState& s, const FrameDateTime& t) {
  return MakeTime(s.recordEnd) <= MakeTime(t) && IsForwardTransport(s.transportMode);
}
bool ReachesRecordStart(const LinkPlaybackState& s, const FrameDateTime& t) {
  return MakeTime(s.recordStart) >= MakeTime(t) && IsBackwardTransport(s.transportMode);
}

}  // namespace

void CDvrLink::OnSocketReceive() {
  if (!m_pSocket || !m_chunk) return;
  m_bActivity = 1;
  if (m_inReply) {
    // A nested loop inside a reply's handling: the chunk buffer is still
    // being walked, so these bytes wait behind it.
    const std::size_t at = m_pending.size();
    m_pending.resize(at + kLinkReadSize);
    const int n = m_pSocket->Receive(m_pending.data() + at, int(kLinkReadSize));
    m_pending.resize(at + std::size_t(n > 0 ? n : 0));
    return;
  }
  const int n = m_pSocket->Receive(m_chunk.get(), int(kLinkReadSize));
  if (n <= 0) return;
  OnBytes({m_chunk.get(), std::size_t(n)});
}

void CDvrLink::ResetStream() {
  DropLivePictures();
  ++m_streamSerial;
  m_framer.Reset();
  m_pending.clear();
  m_bInStrayBytes = false;
  m_collectPayload = false;
  m_bLiveAsked = false;
  m_nRefusedLive = 0;
  EndLiveRetry();
  EndStopWait();
  if (m_bEventLogWaiting) {
    m_bEventLogWaiting = false;
    KillTimer(IDT_LINK_EVENTLOG);
  }
}

// A request that waits for a reply drops a payload still being gathered.
void CDvrLink::ClearPayload() {
  m_collectPayload = false;
  m_framer.DropCurrent();
}

void CDvrLink::OnBytes(std::span<const std::uint8_t> bytes) {
  if (m_inReply) {
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    return;
  }
  m_inReply = true;
  Walk(bytes);
  while (!m_pending.empty()) {
    m_pendingWork.clear();
    m_pendingWork.swap(m_pending);
    Walk(m_pendingWork);
  }
  m_inReply = false;
  FinishLivePictures(false);
}

void CDvrLink::Walk(std::span<const std::uint8_t> bytes) {
  const std::uint32_t serial = m_streamSerial;
  while (!bytes.empty()) {
    const FrameResult r = m_framer.Feed(bytes);
    bytes = bytes.subspan(r.frameSize);
    // A run of stray bytes is one unusable reply however the reads cut it.
    if (r.status == FrameStatus::Junk) {
      if (!std::exchange(m_bInStrayBytes, true)) OnUnusableReply();
    } else if (r.status != FrameStatus::NeedMore) {
      m_bInStrayBytes = false;
    }
    if (r.status == FrameStatus::Packet)
      OnPacket(r.packet);
    else if (r.status == FrameStatus::TooLong)
      CloseConnection();
    // The connection ended inside a handler: the rest belongs to no stream.
    if (serial != m_streamSerial) return;
  }
}

void CDvrLink::OnUnusableReply() {
  if (m_bStopPending) {
    ResumeLiveAfterStop();
    return;
  }
  // Stray bytes may also be the tail of an answer already taken: the request
  // is asked again only when no good answer follows shortly.
  if (m_nState == kLinkStateLive && m_bLiveAsked && !m_bLiveRetryArmed) {
    m_bLiveRetryArmed = true;
    SetTimer(IDT_LINK_LIVE_RETRY, m_nLiveRetryMs);
  }
}

void CDvrLink::EndLiveRetry() {
  if (!m_bLiveRetryArmed) return;
  m_bLiveRetryArmed = false;
  KillTimer(IDT_LINK_LIVE_RETRY);
}

void CDvrLink::EndStopWait() {
  if (!m_bStopPending) return;
  m_bStopPending = false;
  KillTimer(IDT_LINK_STOP_WAIT);
}

// The stop is over whatever came back: live goes on.
void CDvrLink::ResumeLiveAfterStop() {
  EndStopWait();
  const std::optional<PlayStatus> status = StopResultStatus(m_lastBody.words[0]);
  if (m_pPlaybackDlg && status) m_pPlaybackDlg->ShowPlayStatus(*status);
  SendRequest(LINK_OP_LIVE);
}

void CDvrLink::AskLiveAgain() {
  EndLiveRetry();
  if (!m_pSocket || !m_bLiveAsked || m_nState != kLinkStateLive) return;
  // An answer is still coming in: it is waited for.
  if (m_framer.InPacket()) {
    m_bLiveRetryArmed = true;
    SetTimer(IDT_LINK_LIVE_RETRY, m_nLiveRetryMs);
    return;
  }
  if (m_pPlaybackDlg && m_pPlaybackDlg->Shared().playbackActive) return;
  // A DVR that answers nothing usable is given up, as a silent one is.
  if (++m_nRefusedLive >= kMaxRefusedLiveReplies) {
    CloseConnection();
    return;
  }
  SendRequest(LINK_OP_LIVE);
}

void CDvrLink::OnPacket(std::span<const std::uint8_t> packet) {
  LinkPacketHeader h;
  LinkPacketBody body;
  const ReplyCheck check = CheckReply(packet, &h, &body);
  m_bPlayOnWorkers = check == ReplyCheck::Accepted && m_nState != kLinkStateSetup &&
                     PlaysOnWorkers(h, body, packet.subspan(kLinkPacketSize));
  // Live pictures, and played ones of an ordinary moment, may be decoded
  // while the next comes; anything else waits until they are drawn.
  if (!m_bPlayOnWorkers &&
      (check != ReplyCheck::Accepted || h.command != CMD_LIVE_FRAME || m_nState == kLinkStateSetup))
    DrainLivePictures();
  if (m_nState == kLinkStateSetup) {
    m_nState = kLinkStateLive;  // the setup reply is dropped unread, whatever it is
    return;
  }
  if (check != ReplyCheck::Accepted) {
    OnUnusableReply();
    return;
  }
  m_lastBody = body;
  m_collectPayload = false;
  const std::uint32_t serial = m_streamSerial;
  OnReply(h, body);
  if (serial != m_streamSerial || !m_collectPayload) return;
  m_payload = packet.subspan(kLinkPacketSize);
  // A live frame without a picture still lets the loop go on.
  if (!m_payload.empty() || h.command == CMD_LIVE_FRAME) OnPayloadComplete();
  m_payload = {};
}

bool CDvrLink::PlaysOnWorkers(const LinkPacketHeader& h, const LinkPacketBody& body,
                              std::span<const std::uint8_t> payload) const {
  LinkPlayback* pb = m_pPlaybackDlg;
  if (m_nLiveWorkers == 0 || h.command != CMD_PLAY_FRAME || !pb || !pb->Shared().playbackActive ||
      !HasFrameRecordMarker(payload))
    return false;
  const PlayFrameReply r = ReadPlayFrameReply(body);
  if (!r.hasFrame) return false;
  const std::optional<FrameDateTime> t = pb->PlainFrameTime(r.frameTime0, r.frameTime1);
  return t && !ReachesRecordEnd(pb->Shared(), *t) && !ReachesRecordStart(pb->Shared(), *t);
}

// One row per reply command the link takes; a reply of any other command is
// dropped.
const CDvrLink::ReplyRow CDvrLink::kReplyTable[] = {
    {CMD_LOGIN_REPLY, &CDvrLink::OnLoginReply},
    {CMD_LIVE_FRAME, &CDvrLink::OnLiveFrame},
    {CMD_EVENTLOG_DATA, &CDvrLink::OnEventLogData},
    {CMD_LOGOUT_REPLY, nullptr},
    {CMD_REPLY_1052, nullptr},
    {CMD_RANGE_REPLY, &CDvrLink::OnRangeReply},
    {CMD_DISCONNECTED, &CDvrLink::OnDvrDisconnected},
    {CMD_PLAY_FRAME, &CDvrLink::OnPlayFrame},
    {CMD_PLAY_FROM_REPLY, &CDvrLink::OnPlayFromReply},
    {CMD_PLAY_STOP_REPLY, &CDvrLink::OnPlayStopReply},
};

void CDvrLink::OnReply(const LinkPacketHeader& h, const LinkPacketBody& body) {
  for (const ReplyRow& row : kReplyTable) {
    if (row.command != h.command) continue;
    if (row.handler) (this->*row.handler)(h, body);
    return;
  }
}

void CDvrLink::OnLoginReply(const LinkPacketHeader& h, const LinkPacketBody& body) {
  m_szBanner = h.banner;
  m_nVersion = LinkVersionFromBanner(h.banner);
  const LoginReply r = ReadLoginReply(body);
  if (!r.accepted) {
    if (m_pView)
      m_pView->Disconnect();
    else
      Disconnect();
    return;
  }
  m_nChannelCount = r.channelCount;
  if (m_pView) {
    if (r.keyLock) m_pView->ShowStatus(kStatusKeyLock);
    m_pView->Shared().keyLock = r.keyLock ? 1 : 0;
  }
  m_bShowScale = 0;
  SendRequest(LINK_OP_RANGE);
}

void CDvrLink::OnLiveFrame(const LinkPacketHeader& /*unused*/, const LinkPacketBody& body) {
  m_nState = kLinkStateLive;
  m_bLiveAsked = false;
  m_nRefusedLive = 0;
  EndLiveRetry();
  const LiveFrameReply r = ReadLiveFrameReply(body);
  m_byChannel = r.channel;
  m_nRecordPos = r.recordPosition;
  if (m_pView) {
    m_pView->Shared().blockedMask = r.channelMask;
    m_pView->ShowRecordPlayPosition(r.recordPosition, r.playPosition);
  }
  BeginPayload();
}

void CDvrLink::OnEventLogData(const LinkPacketHeader& /*unused*/, const LinkPacketBody& /*unused*/) {
  m_nState = kLinkStateEventLog;
  BeginPayload();
}

void CDvrLink::OnRangeReply(const LinkPacketHeader& /*unused*/, const LinkPacketBody& body) {
  m_bRangeReceived = 1;
  LinkPlayback* pb = m_pPlaybackDlg;
  if (pb) {
    const RangeReply r = ReadRangeReply(body);
    pb->OnRecordRange(r.startDate, r.startTime, r.endDate, r.endTime);
    if (!pb->Shared().playbackActive)
      SendRequest(LINK_OP_LIVE);
    else if (pb->Shared().playDirection == kDirectionForward)
      SendRequest(LINK_OP_PLAY_FROM);
  } else {
    // Without a playback window nothing plays back: live pictures still start.
    SendRequest(LINK_OP_LIVE);
  }
}

void CDvrLink::OnDvrDisconnected(const LinkPacketHeader& /*unused*/, const LinkPacketBody& /*unused*/) {
  CloseConnection();
  // No box from inside the reply's handling: the view shows it later.
  if (m_pView) m_pView->ReportDvrDisconnected();
}

void CDvrLink::OnPlayFrame(const LinkPacketHeader& /*unused*/, const LinkPacketBody& body) {
  LinkPlayback* pb = m_pPlaybackDlg;
  m_nState = kLinkStatePlayNext;
  if (m_bPlayLimitArmed) {
    if (m_nPlayLimitCount >= 20) {
      m_bPlayLimitArmed = false;
      return;  // dropped: its payload is skipped
    }
    ++m_nPlayLimitCount;
  }
  const PlayFrameReply r = ReadPlayFrameReply(body);
  if (m_bPlayOnWorkers) {
    // The window hears of it when its picture is done.
    m_playReply = r;
    BeginPayload();
    return;
  }
  if (r.hasFrame) {
    if (pb && pb->Shared().playbackActive) {
      pb->OnFrameTime(r.frameTime0, r.frameTime1);
      pb->ShowPercents(r.playPosition);
      if (ReachesRecordEnd(pb->Shared(), pb->Shared().frameTime)) {
        pb->SetRecordEnd(pb->Shared().frameTime);
        pb->ShowPlayStatus(kPlayStatusEnd);
        pb->Shared().searching = 0;
      }
      if (ReachesRecordStart(pb->Shared(), pb->Shared().frameTime)) {
        pb->ShowPlayStatus(kPlayStatusStart);
        pb->Shared().searching = 0;
      }
    }
  } else if (pb) {
    if (m_pView && m_pView->Shared().modelCode == kDvrModelJpeg)
      pb->ShowPlayStatus(MakeTime(pb->Shared().recordEnd) > MakeTime(pb->Shared().frameTime) ? kPlayStatusNoImage
                                                                                             : kPlayStatusEnd);
    else
      pb->ShowPlayStatus(PlayStatus(r.status));
  }
  BeginPayload();
}

void CDvrLink::OnPlayFromReply(const LinkPacketHeader& /*unused*/, const LinkPacketBody& body) {
  LinkPlayback* pb = m_pPlaybackDlg;
  m_nState = kLinkStatePlayFrom;
  if (!pb) return;
  pb->Shared().searchPending = 0;
  if (PlayFromAccepted(body)) {
    pb->Shared().searchOk = 1;
    if (pb->Shared().searching) SendRequest(LINK_OP_PLAY_NEXT);
    pb->ShowStatusText(std::string(23, ' '));
  } else {
    pb->Shared().searchOk = 0;
  }
}

void CDvrLink::OnPlayStopReply(const LinkPacketHeader& /*unused*/, const LinkPacketBody& body) {
  LinkPlayback* pb = m_pPlaybackDlg;
  EndStopWait();
  m_nState = kLinkStatePlayStop;
  const std::uint32_t w0 = PlayStopResult(body);
  const std::optional<PlayStatus> status = StopResultStatus(w0);
  if (status && pb) pb->ShowPlayStatus(*status);
  if (w0 == kPlayStopPlayError && pb) pb->ReportPlayError();  // the window shows the box after this returns
  SendRequest(LINK_OP_LIVE);
}

}  // namespace viewer
