#include "viewer/link/dvr_link.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "kit/lang.h"
#include "platform/core/thread.h"
#include "platform/media/jpeg.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/channel_code.h"

namespace viewer {

namespace {
constexpr int kSocketReceiveBuffer = 64512;
constexpr std::uint8_t kStateLive = LINK_OP_LIVE;
constexpr std::uint8_t kStateEventLog = LINK_OP_EVENTLOG;
constexpr std::uint8_t kStatePlayNext = LINK_OP_PLAY_NEXT;
constexpr std::uint8_t kStatePlayFrom = LINK_OP_PLAY_FROM;
constexpr std::uint8_t kStatePlayStop = LINK_OP_PLAY_STOP;
constexpr std::size_t kEocSearchWindow = 64;

bool IsPlaybackState(std::uint8_t s) { return s == kStatePlayNext || s == kStatePlayFrom; }
}  // namespace

// --- socket ---------------------------------------------------------------

void CDvrSocket::OnConnect(int error) {
  if (error == 0) {
    SetReceiveBufferSize(kSocketReceiveBuffer);
    m_pLink->OnSocketConnected();
  } else {
    m_pLink->PostMessage(WM_SOCKET_EVENT, 1, plat::LPARAM(Handle()));
  }
}

void CDvrSocket::OnReceive(int error) {
  if (error == 0) m_pLink->OnSocketReceive();
}

// Every close, with or without an error, reaches the link.
void CDvrSocket::OnClose(int) { m_pLink->PostMessage(WM_SOCKET_EVENT, 2, plat::LPARAM(Handle())); }

// --- window ---------------------------------------------------------------

CDvrLink::CDvrLink() {
  OnMessage(plat::WM_TIMER, [this](plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    OnTimer(w);
    return 0;
  });
  OnMessage(WM_SOCKET_EVENT, [this](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    OnSocketEvent(w, l);
    return 0;
  });
  OnMessage(plat::WM_SOCKET_NOTIFY, [this](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    if (m_pSocket) m_pSocket->Dispatch(w, l);
    return 0;
  });
  OnMessage(plat::WM_DESTROY, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    KillTimer(IDT_LINK_WATCHDOG);
    m_pSocket.reset();
    m_payload.reset();
    m_chunk.reset();
    m_codestream.reset();
    m_decoded.reset();
    m_payloadCapacity = 0;
    m_codestreamLen = 0;
    return 0;
  });
}

CDvrLink::~CDvrLink() { m_pSocket.reset(); }

bool CDvrLink::Create(LinkView* view, plat::Window* parent) {
  m_pView = view;
  const std::uint32_t style = parent ? plat::WS_CHILD : plat::WS_POPUP;
  if (!plat::Window::Create(parent, plat::Rect{}, style, 0, {})) return false;
  m_codestream.reset(new std::uint8_t[kPictureBufferSize]());
  m_decoded.reset(new std::uint8_t[kPictureBufferSize]());
  m_codestreamLen = 0;
  return true;
}

void CDvrLink::AllocateBuffers() {
  if (!m_chunk) m_chunk.reset(new std::uint8_t[kLinkReadSize]);
  if (!m_payload || m_payloadCapacity != kPayloadInitialCapacity) {
    m_payload.reset(new std::uint8_t[kPayloadInitialCapacity]);
    m_payloadCapacity = kPayloadInitialCapacity;
  }
  if (!m_codestream) m_codestream.reset(new std::uint8_t[kPictureBufferSize]());
  if (!m_decoded) m_decoded.reset(new std::uint8_t[kPictureBufferSize]());
}

std::span<const std::uint8_t> CDvrLink::DecodedPicture() const {
  if (!m_decoded) return {};
  return {m_decoded.get(), std::min<std::size_t>(m_bmiDecoded.bmiHeader.biSizeImage, kPictureBufferSize)};
}

// --- connection -----------------------------------------------------------

bool CDvrLink::Connect(std::string_view host, unsigned port) {
  if (m_pSocket) return false;
  m_pSocket = std::make_unique<CDvrSocket>(this);
  bool started = m_pSocket->Create(this);
  if (started) started = m_pSocket->Connect(host, port) || m_pSocket->GetLastError() == plat::WSAEWOULDBLOCK;
  if (!started) {
    m_pSocket.reset();
    return false;
  }
  ResetStream();
  if (m_pView) m_pView->ToggleActivityWheel();
  if (m_pPlaybackDlg) m_pPlaybackDlg->ToggleActivityWheel();
  m_bActivity = 1;
  SetTimer(IDT_LINK_WATCHDOG, m_nWatchdogMs);
  return true;
}

void CDvrLink::OnSocketConnected() {
  if (m_pView) {
    m_pView->m_nConnState = 1;
    m_pView->ShowStatus(1);
  }
  m_bConnected = 1;
  m_nReconnectCount = 0;
  AllocateBuffers();
  SendRequest(LINK_OP_LOGIN);
}

void CDvrLink::Disconnect() {
  KillTimer(IDT_LINK_WATCHDOG);
  SendRequest(LINK_OP_LOGOUT);
  plat::Sleep(10);
  if (m_pSocket) {
    m_pSocket->ShutDown();
    m_pSocket->Close();
    m_pSocket.reset();
    ResetStream();
    m_bConnected = 0;
    if (m_pView) {
      m_pView->m_bKeyLock = 0;
      m_pView->ResetActivityWheel();
    }
    if (m_pPlaybackDlg) m_pPlaybackDlg->ResetActivityWheel();
  }
}

void CDvrLink::CloseConnection() {
  if (m_pView) m_pView->Disconnect();
  if (m_pSocket) Disconnect();
}

void CDvrLink::OnSocketEvent(plat::WPARAM w, plat::LPARAM l) {
  // A notice of a socket closed since is stale.
  if (!m_pSocket || plat::LPARAM(m_pSocket->Handle()) != l) return;
  if (w == 1) {
    if (m_pView) m_pView->Disconnect();
    if (m_pSocket) Disconnect();
  } else if (w == 2) {
    CloseConnection();
  }
}

void CDvrLink::OnTimer(std::uintptr_t id) {
  switch (id) {
    case IDT_LINK_WATCHDOG:
      if (m_bActivity) m_bActivity = 0;
      else CloseConnection();
      break;
    case IDT_LINK_RESTART:
      if (m_pView) {
        m_pView->Disconnect();
        plat::Sleep(100);
        m_pView->Connect();
      }
      break;
    case IDT_LINK_RECONNECT: Reconnect(); break;
    default: break;
  }
}

void CDvrLink::Reconnect() {
  Disconnect();
  if (!m_pView) return;
  m_pView->ShowStatus(4);
  if (m_nReconnectCount >= m_pView->m_options.reconnectCount) return;
  if (Connect(m_pView->m_options.hostAddress, m_pView->m_options.port)) {
    m_pView->m_nConnState = 2;
    m_pView->ShowStatus(2);
  } else {
    ++m_nReconnectCount;
    m_pView->Disconnect();
  }
}

// --- sending --------------------------------------------------------------

void CDvrLink::SendPacket(std::span<const std::uint8_t> packet) {
  if (!m_pSocket || packet.empty()) return;
  m_bActivity = 1;
  m_pSocket->Send(packet.data(), int(packet.size()));
}

void CDvrLink::SendRequest(std::uint8_t op) {
  if (!m_pSocket) return;
  const auto entry = LookupLinkOp(op);
  if (!entry) return;
  LinkRequestValues v;
  if (m_pView) {
    v.userId = m_pView->m_options.userId;
    v.password = m_pView->m_options.password;
    v.liveScale = m_pView->m_nScale;
  }
  v.playDate = m_nPlayDate;
  v.playTime = m_nPlayTime;
  v.playMode = m_nPlayMode;
  const auto packet = BuildLinkRequest(op, m_szBanner, v);
  if (entry->savesState) m_nSavedState = m_nState;
  if (entry->setsState) m_nState = op;
  if (entry->clearsPayload) ClearPayload();
  if (op == LINK_OP_PLAY_FROM) {
    m_bPlayLimitArmed = ((m_nPlayMode >> 8) & 0xFFu) == 0;
    m_nPlayLimitCount = m_bPlayLimitArmed ? 1 : 0;
  }
  SendPacket(packet);
}

void CDvrLink::SendPtzBytes(const std::uint8_t* bytes, std::size_t n) {
  if (!m_pSocket || (n > 0 && !bytes)) return;
  const std::uint32_t baud = m_pView ? m_pView->m_options.ptzBaudIndex : 0;
  SendPacket(BuildPtzBytesRequest(m_szBanner, {bytes, n}, baud));
}

void CDvrLink::SendPtzCommand(std::uint32_t cameraAddress, std::uint32_t action) {
  if (!m_pSocket) return;
  SendPacket(BuildPtzCommandRequest(cameraAddress, action));
}

void CDvrLink::SendSetupRequest() {
  if (!m_pSocket) return;
  const auto packet = BuildSetupRequest(m_szBanner);
  m_nState = kLinkStateSetup;
  m_nSavedState = kLinkStateSetup;
  ClearPayload();
  SendPacket(packet);
}

// --- receiving ------------------------------------------------------------

void CDvrLink::OnSocketReceive() {
  if (!m_pSocket || !m_chunk) return;
  m_bActivity = 1;
  const int n = m_pSocket->Receive(m_chunk.get(), int(kLinkReadSize));
  if (n <= 0) return;
  OnBytes({m_chunk.get(), std::size_t(n)});
}

void CDvrLink::ResetStream() {
  ++m_streamSerial;
  m_headLen = 0;
  m_inPacket = false;
  m_payloadLen = m_payloadGot = 0;
  m_collectPayload = m_payloadDiscarded = false;
}

// A request that waits for a reply drops a payload still being assembled;
// its remaining bytes are still counted off the stream.
void CDvrLink::ClearPayload() {
  if (m_inPacket && m_collectPayload) m_payloadDiscarded = true;
}

void CDvrLink::BeginPayload() {
  if (m_payloadLen == 0) {
    m_collectPayload = true;
    return;
  }
  if (m_payloadLen > m_payloadCapacity || !m_payload) {
    m_payload.reset(new std::uint8_t[m_payloadLen + 1]);
    m_payloadCapacity = m_payloadLen + 1;
  }
  m_collectPayload = true;
}

void CDvrLink::OnBytes(std::span<const std::uint8_t> bytes) {
  const std::uint32_t serial = m_streamSerial;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!m_inPacket) {
      const std::size_t take = std::min(kLinkPacketSize - m_headLen, bytes.size() - i);
      std::memcpy(m_head + m_headLen, bytes.data() + i, take);
      m_headLen += take;
      i += take;
      if (m_headLen >= kLinkHeaderSize && !StartsLinkPacket({m_head, kLinkHeaderSize})) {
        // Not a packet start: move on to the next banner word, if any.
        std::size_t p = 1;
        while (p + 3 <= m_headLen && std::memcmp(m_head + p, kBannerFamilyStart.data(), 3) != 0) ++p;
        if (p + 3 > m_headLen) p = m_headLen - 2;
        std::memmove(m_head, m_head + p, m_headLen - p);
        m_headLen -= p;
        continue;
      }
      if (m_headLen < kLinkPacketSize) continue;
      if (!OnPacketHeader() || serial != m_streamSerial) return;
      continue;
    }
    const std::size_t take = std::min(m_payloadLen - m_payloadGot, bytes.size() - i);
    const bool keep = m_collectPayload && !m_payloadDiscarded;
    if (keep) std::memcpy(m_payload.get() + m_payloadGot, bytes.data() + i, take);
    m_payloadGot += take;
    i += take;
    if (m_payloadGot == m_payloadLen) {
      m_inPacket = false;
      m_headLen = 0;
      if (keep) {
        OnPayloadComplete();
        if (serial != m_streamSerial) return;
      }
    }
  }
}

bool CDvrLink::OnPacketHeader() {
  LinkPacketHeader h;
  LinkPacketBody body;
  ParseLinkHeader({m_head, kLinkPacketSize}, h);
  ParseLinkBody({m_head, kLinkPacketSize}, body);
  if (h.length > kMaxReplyLength) {
    CloseConnection();
    return false;
  }
  m_inPacket = true;
  m_payloadLen = PayloadLength(h);
  m_payloadGot = 0;
  m_collectPayload = false;
  m_payloadDiscarded = false;
  m_replyHeader = h;
  const std::uint32_t serial = m_streamSerial;
  if (m_nState == kLinkStateSetup) {
    m_nState = kStateLive;  // the setup reply is dropped unread, whatever its class
  } else if (h.packetClass >= 1 && h.packetClass <= 3) {
    m_lastBody = body;
    OnReply(h, body);
  }
  if (serial != m_streamSerial) return true;
  if (m_payloadLen == 0) {
    m_inPacket = false;
    m_headLen = 0;
    // A live frame without a picture still lets the loop go on.
    if (m_collectPayload && !m_payloadDiscarded && h.command == CMD_LIVE_FRAME) OnPayloadComplete();
  }
  return true;
}

void CDvrLink::OnReply(const LinkPacketHeader& h, const LinkPacketBody& body) {
  LinkPlayback* pb = m_pPlaybackDlg;
  switch (h.command) {
    case CMD_LOGIN_REPLY: {
      m_szBanner = h.banner;
      m_nVersion = LinkVersionFromBanner(h.banner);
      const LoginReply r = ReadLoginReply(body);
      if (!r.accepted) {
        if (m_pView) m_pView->Disconnect();
        else Disconnect();
        return;
      }
      m_nChannelCount = r.channelCount;
      if (m_pView) {
        if (r.keyLock) m_pView->ShowStatus(8);
        m_pView->m_bKeyLock = r.keyLock ? 1 : 0;
      }
      m_bShowScale = 0;
      SendRequest(LINK_OP_RANGE);
      break;
    }
    case CMD_LIVE_FRAME: {
      m_nState = kStateLive;
      const LiveFrameReply r = ReadLiveFrameReply(body);
      m_byChannel = r.channel;
      m_nRecordPos = r.recordPosition;
      if (m_pView) {
        m_pView->m_dwBlockedMask = r.channelMask;
        m_pView->ShowRecordPlayPosition(r.recordPosition, r.playPosition);
      }
      BeginPayload();
      break;
    }
    case CMD_EVENTLOG_DATA:
      m_nState = kStateEventLog;
      BeginPayload();
      break;
    case CMD_LOGOUT_REPLY:
    case CMD_REPLY_1052:
      break;
    case CMD_RANGE_REPLY:
      if (pb) {
        const RangeReply r = ReadRangeReply(body);
        pb->OnRecordRange(r.startDate, r.startTime, r.endDate, r.endTime);
        if (!pb->m_bPlaybackActive) SendRequest(LINK_OP_LIVE);
        else if (pb->m_wPlayDirection == 1) SendRequest(LINK_OP_PLAY_FROM);
      } else {
        // Without a playback window nothing plays back: live pictures still start.
        SendRequest(LINK_OP_LIVE);
      }
      break;
    case CMD_DISCONNECTED:
      CloseConnection();
      plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "disconnected.", "disconnected."), "Corvane");
      break;
    case CMD_PLAY_FRAME: {
      m_nState = kStatePlayNext;
      if (m_bPlayLimitArmed) {
        if (m_nPlayLimitCount >= 20) {
          m_bPlayLimitArmed = false;
          return;  // dropped: its payload is skipped
        }
        ++m_nPlayLimitCount;
      }
      const PlayFrameReply r = ReadPlayFrameReply(body);
      if (r.hasFrame) {
        if (pb && pb->m_bPlaybackActive) {
          pb->OnFrameTime(r.frameTime0, r.frameTime1);
          pb->ShowPercents(r.playPosition);
          const auto end = MakeTime(pb->m_recordEnd), start = MakeTime(pb->m_recordStart);
          const auto frame = MakeTime(pb->m_FrameTime);
          if (end <= frame && (pb->m_nTransportMode == 2 || pb->m_nTransportMode == 4)) {
            pb->SetRecordEnd(pb->m_FrameTime);
            pb->ShowPlayStatus(3);
            pb->m_bSearching = 0;
          }
          if (start >= frame && (pb->m_nTransportMode == 3 || pb->m_nTransportMode == 5)) {
            pb->ShowPlayStatus(5);
            pb->m_bSearching = 0;
          }
        }
      } else if (pb) {
        if (m_pView && m_pView->m_nModelCode == kDvrModelJpeg)
          pb->ShowPlayStatus(MakeTime(pb->m_recordEnd) > MakeTime(pb->m_FrameTime) ? 2 : 3);
        else
          pb->ShowPlayStatus(r.status);
      }
      BeginPayload();
      break;
    }
    case CMD_PLAY_FROM_REPLY:
      m_nState = kStatePlayFrom;
      if (pb) {
        pb->m_bSearchPending = 0;
        if (PlayFromAccepted(body)) {
          pb->m_bSearchOk = 1;
          if (pb->m_bSearching) SendRequest(LINK_OP_PLAY_NEXT);
          pb->ShowStatusText(std::string(23, ' '));
        } else {
          pb->m_bSearchOk = 0;
        }
      }
      break;
    case CMD_PLAY_STOP_REPLY: {
      m_nState = kStatePlayStop;
      const std::uint32_t w0 = PlayStopResult(body);
      if (w0 == 1 && pb) pb->ShowPlayStatus(1);
      if (w0 == 2) {
        if (pb) pb->ShowPlayStatus(2);
        plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "MSG_026", "play error"), "Message");
      }
      SendRequest(LINK_OP_LIVE);
      break;
    }
    default: break;
  }
}

// --- decoding -------------------------------------------------------------

void CDvrLink::OnPayloadComplete() {
  if (m_nState == kStateEventLog) OnEventLog();
  else if (HasFrameRecordMarker(Payload())) OnFrameJ2k();
  else OnFrameJpeg();
}

void CDvrLink::OnEventLog() {
  m_nState = m_nSavedState;
  bool written = false;
  {
    std::ofstream f(m_eventLogPath, std::ios::binary | std::ios::trunc);
    if (f) {
      f.write(reinterpret_cast<const char*>(m_payload.get()), std::streamsize(m_payloadLen));
      f.close();
      written = !f.fail();
    }
  }
  if (written) {
    plat::Sleep(500);
    if (m_pPlaybackDlg) m_pPlaybackDlg->OnEventLogReceived();
  } else if (m_pPlaybackDlg) {
    m_pPlaybackDlg->OnEventLogFailed();
  }
}

bool CDvrLink::PrepareJ2k(FrameRecordHeader& header) {
  const auto payload = Payload();
  const std::size_t n = std::min(payload.size(), kFrameHeaderCopySize);
  std::memset(m_headerCopy, 0, sizeof m_headerCopy);
  std::memcpy(m_headerCopy, payload.data(), n);
  header = ReadFrameRecordHeaderPadded({m_headerCopy, sizeof m_headerCopy});
  m_codestreamLen = 0;
  if (payload.size() <= kFrameHeaderCopySize) return true;
  const auto data = payload.subspan(kFrameHeaderCopySize);
  if (((data.size() + 3) & ~std::size_t(3)) > kPictureBufferSize) return false;  // too big: dropped
  m_codestreamLen = SwapWordBytesCopy(data, {m_codestream.get(), kPictureBufferSize});
  return true;
}

bool CDvrLink::DecodeJ2k(std::uint32_t pictureLength) {
  if (pictureLength < kEocSearchWindow || m_codestreamLen < 2) return false;
  std::uint8_t* cs = m_codestream.get();
  const std::size_t first = std::max<std::size_t>(pictureLength - kEocSearchWindow, 1);
  const std::size_t last = std::min<std::size_t>(pictureLength - 1, m_codestreamLen - 1);
  for (std::size_t i = first; i <= last; ++i) {
    if (cs[i - 1] == 0xFF && cs[i] == 0xD9) {
      const int ok = plat::J2K_DecodeBuf(cs, m_codestreamLen, m_decoded.get(), kPictureBufferSize, nullptr, nullptr,
                                         &m_bmiDecoded);
      cs[i - 1] = cs[i] = 0;
      return ok != 0;
    }
  }
  return false;
}

std::uint8_t CDvrLink::ReadDecodedChannel() const {
  const auto picture = DecodedPicture();
  if (m_pView && ViewerReadsCode27(m_pView->m_nModelCode)) return ReadViewerChannelCode27(picture, m_nChannelCount);
  return ReadChannelCode4(picture);
}

void CDvrLink::OnFrameJ2k() {
  if (!m_codestream || !m_decoded) return;
  FrameRecordHeader header;
  std::uint32_t pictureLength = 0;
  if (m_nState == kStateLive) {
    if (!m_pView) return;
    ++m_pView->m_byFpsCount;
    if (PrepareJ2k(header) && header.HasMarker() && m_pView->OnImageHeader(header, pictureLength) == 0 &&
        DecodeJ2k(pictureLength)) {
      const std::uint8_t ch = ReadDecodedChannel();
      m_byDecodedChannel = ch;
      const auto picture = DecodedPicture();
      if (ch < kLinkChannels && m_pView->m_pFrameBuf[ch]) {
        std::memcpy(m_pView->m_pFrameBuf[ch].get(), picture.data(), picture.size());
        m_pView->m_bmiFrame = m_bmiDecoded;
        m_pView->DrawChannelPicture(ch);
      }
    }
    // A picture that could not be decoded is dropped; the loop goes on.
    ContinueLiveAfterJ2k();
  } else if (IsPlaybackState(m_nState)) {
    LinkPlayback* pb = m_pPlaybackDlg;
    if (!pb || !pb->m_bPlaybackActive) return;
    if (m_pView) ++m_pView->m_byFpsCount;
    if (PrepareJ2k(header) && header.HasMarker() &&
        pb->UpdateFrameInfo(m_byDecodedChannel, header, pictureLength) == 0 && DecodeJ2k(pictureLength)) {
      const std::uint8_t c = ReadDecodedChannel();
      m_byDecodedChannel = c;
      std::uint8_t cell = c;
      if (header.pictureFlags & kPictureFlagPair) cell = std::uint8_t(c & ~1u);
      else if (header.pictureFlags & kPictureFlagQuad) cell = std::uint8_t(c & ~3u);
      const auto picture = DecodedPicture();
      if (cell < kLinkChannels && pb->m_pFrameBuf[cell]) {
        std::memcpy(pb->m_pFrameBuf[cell].get(), picture.data(), picture.size());
        pb->m_bmiImage = m_bmiDecoded;
        pb->m_bmiChannel[cell] = m_bmiDecoded.bmiHeader;
        pb->DrawChannel(cell);
        pb->ToggleActivityWheel();
        pb->m_bIdle = 0;
      }
    }
    SendNextPlayOp();
  }
}

void CDvrLink::ContinueLiveAfterJ2k() {
  if (m_pView && m_pView->m_nPtzPending) {
    m_pView->SendPendingPtz();
    plat::Sleep(5);
  }
  if (!(m_pPlaybackDlg && m_pPlaybackDlg->m_bPlaybackActive)) {
    SendRequest(LINK_OP_LIVE);
    if (m_pView) m_pView->ToggleActivityWheel();
  }
}

void CDvrLink::ContinueLiveAfterJpeg() {
  if (!(m_pPlaybackDlg && m_pPlaybackDlg->m_bPlaybackActive)) {
    SendRequest(LINK_OP_LIVE);
    if (m_pView) m_pView->ToggleActivityWheel();
  }
  if (m_pView && m_pView->m_nPtzPending) {
    m_pView->SendPendingPtz();
    plat::Sleep(5);
  }
}

void CDvrLink::SendNextPlayOp() {
  LinkPlayback* pb = m_pPlaybackDlg;
  if (!pb || !pb->m_bSearching) return;
  switch (m_nNextPlayOp) {
    case LINK_OP_PLAY_NEXT: SendRequest(LINK_OP_PLAY_NEXT); break;
    case LINK_OP_PLAY_FROM:
      SendRequest(LINK_OP_PLAY_FROM);
      m_nNextPlayOp = LINK_OP_PLAY_NEXT;
      break;
    case LINK_OP_PLAY_STOP:
      SendRequest(LINK_OP_PLAY_STOP);
      pb->m_bSearching = 0;
      break;
    default: break;
  }
}

void CDvrLink::OnFrameJpeg() {
  if (m_nState == kStateLive) {
    if (m_pView && FindJpegFrame(1)) {
      ++m_pView->m_byFpsCount;
      m_pView->m_nModelCode = kDvrModelJpeg;
      DecodeJpeg(1);
    }
    ContinueLiveAfterJpeg();
  } else if (IsPlaybackState(m_nState)) {
    if (m_pPlaybackDlg) {
      m_pPlaybackDlg->m_dwChannelMask = ReadLe32(Payload(), 108);
      if (FindJpegFrame(2)) {
        if (m_pView) ++m_pView->m_byFpsCount;
        DecodeJpeg(2);
      }
    }
    SendNextPlayOp();
  }
}

bool CDvrLink::FindJpegFrame(int mode) {
  const auto p = Payload();
  const auto at = [&](std::size_t k) -> std::uint8_t { return k < p.size() ? p[k] : 0; };
  std::uint8_t code = 0;
  bool end = false;
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (p[k] != 0xFF) continue;
    const std::uint8_t next = at(k + 1);
    if (next == 0xD8) code = at(k + 10) & 3u;
    else if (next == 0xD9) end = true;
  }
  if (mode == 1 && (!m_pView || (m_pView->m_dwShownMask & (1u << code)) == 0)) return false;
  m_byChannel = code;
  return end;
}

void CDvrLink::DecodeJpeg(int mode) {
  PictureBuffers* dest = mode == 1 ? (m_pView ? &m_pView->m_pFrameBuf : nullptr)
                                   : (m_pPlaybackDlg ? &m_pPlaybackDlg->m_pFrameBuf : nullptr);
  if (!dest || !(*dest)[m_byChannel]) return;
  plat::JpegProps props;
  if (plat::JpegInit(&props) != plat::JPEG_OK) return;
  props.jpegIn = m_payload.get();
  props.jpegSize = m_payloadLen;
  if (plat::JpegRead(&props, plat::JpegOp::ReadParams) == plat::JPEG_OK) {
    const int w = props.jpegWidth, h = props.jpegHeight;
    const std::size_t stride = plat::DibStride(w, 24);
    // A picture larger than the buffers of this DVR family is dropped.
    if (w > 0 && h > 0 && stride * std::size_t(h) <= kPictureBufferSize) {
      if (m_pView) {
        m_pView->m_nImageWidth = w;
        m_pView->m_nImageHeight = h;
      }
      props.pixels = (*dest)[m_byChannel].get();
      props.pixelsSize = kPictureBufferSize;
      props.width = w;
      props.height = h;  // rows top-down, padded as a DIB's
      props.channels = 3;
      props.order = plat::PixelOrder::Bgr;
      props.rowPadding = int(stride - std::size_t(w) * 3);
      if (plat::JpegRead(&props, plat::JpegOp::ReadImage) == plat::JPEG_OK) {
        if (mode == 1) {
          m_pView->m_bmiFrame = m_bmiDecoded;
          m_pView->DrawChannelPicture(m_byChannel);
        } else {
          LinkPlayback* pb = m_pPlaybackDlg;
          pb->m_bmiImage = m_bmiDecoded;
          pb->m_bmiChannel[m_byChannel] = m_bmiDecoded.bmiHeader;
          pb->DrawDecodedImage(m_byChannel);
          pb->ToggleActivityWheel();
          pb->m_bIdle = 0;
        }
      }
    }
  }
  plat::JpegFree(&props);
}

}  // namespace viewer
