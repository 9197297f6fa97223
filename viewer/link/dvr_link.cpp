// The link's window, its connection and what it sends.
#include "viewer/link/dvr_link.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/memory.h"
#include "platform/core/thread.h"

namespace viewer {

namespace {
constexpr int kSocketReceiveBuffer = 64512;
// Four helpers keep more pictures coming when the host is busy and cost
// nothing on a quiet one.
constexpr unsigned kLiveDecodeHelpers = 4;
}  // namespace

// --- socket ---------------------------------------------------------------

void CDvrSocket::OnConnect(int error) {
  if (error == 0) {
    SetReceiveBufferSize(kSocketReceiveBuffer);
    m_pLink->OnSocketConnected();
  } else {
    // The failure is stored and posted rather than handled here, because handling it destroys this
    // socket, which is still inside its own callback. The handle goes along so that OnSocketEvent
    // can tell a notice of an earlier socket.
    m_pLink->m_nConnectError = error;
    m_pLink->PostMessage(WM_SOCKET_EVENT, 1, plat::LPARAM(Handle()));
  }
}

void CDvrSocket::OnReceive(int error) {
  if (error == 0) m_pLink->OnSocketReceive();
}

// Every close, with or without an error, reaches the link.
void CDvrSocket::OnClose(int /*error*/) { m_pLink->PostMessage(WM_SOCKET_EVENT, 2, plat::LPARAM(Handle())); }

// --- window ---------------------------------------------------------------

CDvrLink::CDvrLink() {
  OnMessage(plat::WM_TIMER, &CDvrLink::OnTimer);
  OnMessage(WM_SOCKET_EVENT, &CDvrLink::OnSocketEvent);
  OnMessage(WM_LINK_LIVE_DECODED, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    // Inside a reply's handling the pictures wait until it is done.
    if (!m_inReply) FinishLivePictures(false);
    return 0;
  });
  OnMessage(plat::WM_SOCKET_NOTIFY, [this](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    // A notification may still be in the message queue after the socket is gone.
    if (m_pSocket) m_pSocket->Dispatch(w, l);
    return 0;
  });
  OnMessage(plat::WM_DESTROY, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    KillTimer(IDT_LINK_WATCHDOG);
    KillTimer(IDT_LINK_STOP_WAIT);
    KillTimer(IDT_LINK_EVENTLOG);
    KillTimer(IDT_LINK_LIVE_RETRY);
    m_pSocket.reset();
    m_chunk.reset();
    m_codestream.reset();
    m_decoded.reset();
    m_decoder.reset();
    m_liveQueue.reset();
    m_codestreamLen = 0;
    return 0;
  });
}

// The socket holds a plain pointer to the link and is declared ahead of the stream and decoding
// members, so left to itself it would be destroyed after them. Dropping it here ends it while they
// still exist.
CDvrLink::~CDvrLink() { m_pSocket.reset(); }

// Without a parent the window is a popup. The read buffer m_chunk is not made here but by
// AllocateBuffers, once a connection is up.
bool CDvrLink::Create(LinkView* view, plat::Window* parent) {
  m_pView = view;
  const std::uint32_t style = parent ? plat::WS_CHILD : plat::WS_POPUP;
  if (!plat::Window::Create(parent, plat::Rect{}, style, 0, {})) return false;
  m_codestream = plat::ZeroedBuffer(kPictureBufferSize);
  m_decoded = plat::ZeroedBuffer(kPictureBufferSize);
  m_decoder = std::make_unique<plat::J2kDecoder>(kLiveDecodeHelpers);
  m_codestreamLen = 0;
  return true;
}

// Makes just what is absent, so it can run on each connection: after ResetState that is m_chunk,
// after WM_DESTROY all four.
void CDvrLink::AllocateBuffers() {
  if (!m_chunk) m_chunk.reset(new std::uint8_t[kLinkReadSize]);
  if (!m_codestream) m_codestream = plat::ZeroedBuffer(kPictureBufferSize);
  if (!m_decoded) m_decoded = plat::ZeroedBuffer(kPictureBufferSize);
  if (!m_decoder) m_decoder = std::make_unique<plat::J2kDecoder>(kLiveDecodeHelpers);
}

std::span<const std::uint8_t> CDvrLink::DecodedPicture() const { return DecodedBytes(m_decoded, m_bmiDecoded); }

// The worker settings (m_nLiveWorkers, m_nLiveMostWorkers, m_bLiveAlwaysOnWorkers) are not touched
// and carry over to the next stream.
void CDvrLink::ResetState() {
  for (const std::uintptr_t id : {IDT_LINK_RESTART, IDT_LINK_RECONNECT, IDT_LINK_WATCHDOG, IDT_LINK_STOP_WAIT,
                                  IDT_LINK_EVENTLOG, IDT_LINK_LIVE_RETRY})
    KillTimer(id);
  m_pSocket.reset();
  m_pView = nullptr;
  m_pPlaybackDlg = nullptr;
  m_bConnected = 0;
  m_bRangeReceived = 0;
  m_nVersion = 0;
  m_nState = 0;
  m_nSavedState = 0;
  m_bActivity = 0;
  m_nChannelCount = 4;
  m_byChannel = 0;
  m_byDecodedChannel = 0;
  m_nRecordPos = 0;
  m_nReconnectCount = 0;
  m_nRetryCount = 0;
  m_nChannelStatus = 0;
  m_nNextPlayOp = 0;
  m_nPlayDate = m_nPlayTime = m_nPlayMode = 0;
  m_nPlayLimitCount = 0;
  m_bPlayLimitArmed = false;
  m_bShowScale = 0;
  m_bUseBodyMask = 1;
  m_bProtocol100 = 1;
  m_szBanner = {};
  m_lastBody = {};
  m_bmiDecoded = {};
  m_nWatchdogMs = kLinkWatchdogMs;
  m_nStopWaitMs = kLinkStopWaitMs;
  m_nLiveRetryMs = kLinkLiveRetryMs;
  m_eventLogPath = kEventLogFileName;
  m_nConnectError = 0;
  m_strConnectHost.clear();
  m_nConnectPort = 0;
  m_bLiveAsked = false;
  m_nRefusedLive = 0;
  m_bStopPending = false;
  m_framer.Reset();
  m_payload = {};
  m_collectPayload = false;
  m_inReply = false;
  m_bLiveRetryArmed = false;
  m_bEventLogWaiting = false;
  m_bInStrayBytes = false;
  m_pending.clear();
  m_pendingWork.clear();
  DropLivePictures();
  // Counted on, not set back to 0, so that a serial remembered from the stream before does not
  // match the new one.
  ++m_streamSerial;
  m_chunk.reset();
  m_codestreamLen = 0;
  std::fill(std::begin(m_headerCopy), std::end(m_headerCopy), std::uint8_t(0));
}

// --- connection -----------------------------------------------------------

bool CDvrLink::Connect(std::string_view host, unsigned port) {
  // One connection at a time: a caller that wants a new one has to disconnect first, as Reconnect
  // does.
  if (m_pSocket) return false;
  m_strConnectHost = std::string(host);
  m_nConnectPort = port;
  m_nConnectError = 0;
  m_pSocket = std::make_unique<CDvrSocket>(this);
  bool started = m_pSocket->Create(this);
  // WSAEWOULDBLOCK is the normal answer of a non-blocking connect: the attempt is under way and
  // its outcome comes through OnConnect.
  if (started) started = m_pSocket->Connect(host, port) || m_pSocket->GetLastError() == plat::WSAEWOULDBLOCK;
  if (!started) {
    // Read before the socket is dropped. A failure that left no code becomes WSAEINVAL, since 0 in
    // m_nConnectError means no failure.
    m_nConnectError = m_pSocket->GetLastError() ? m_pSocket->GetLastError() : plat::WSAEINVAL;
    m_pSocket.reset();
    return false;
  }
  ResetStream();
  if (m_pView) m_pView->ToggleActivityWheel();
  if (m_pPlaybackDlg) m_pPlaybackDlg->ToggleActivityWheel();
  // Set with the watchdog's start, so the first tick just clears it and the attempt gets a second
  // full period before it is closed.
  m_bActivity = 1;
  SetTimer(IDT_LINK_WATCHDOG, m_nWatchdogMs);
  return true;
}

void CDvrLink::OnSocketConnected() {
  if (m_pView) {
    m_pView->Shared().connState = kConnectionConnected;
    m_pView->ShowStatus(kStatusConnected);
  }
  // Must come before the login: SendPacket drops whatever is sent while this is 0.
  m_bConnected = 1;
  m_bRangeReceived = 0;
  m_nReconnectCount = 0;
  // The buffers have to be there before the login goes out, as replies may follow it.
  AllocateBuffers();
  SendRequest(LINK_OP_LOGIN);
}

void CDvrLink::Disconnect() {
  KillTimer(IDT_LINK_WATCHDOG);
  // Sent while m_bConnected is still set, or SendPacket would drop it. Without a socket
  // SendRequest returns at once, so a repeated Disconnect does little more than stop the timer.
  SendRequest(LINK_OP_LOGOUT);
  if (m_pSocket) {
    // The DVR may still be sending: the logout must reach it before an
    // orderly end, not be lost to a reset.
    m_pSocket->CloseGracefully(kLogoutCloseWaitMs);
    m_pSocket.reset();
    ResetStream();
    m_bConnected = 0;
    if (m_pView) {
      m_pView->Shared().keyLock = 0;
      m_pView->ResetActivityWheel();
    }
    if (m_pPlaybackDlg) m_pPlaybackDlg->ResetActivityWheel();
  }
}

void CDvrLink::CloseConnection() {
  if (m_pView) m_pView->Disconnect();
  // Tested after the view's call, so that a view which has already disconnected the link causes no
  // second logout.
  if (m_pSocket) Disconnect();
}

// Event 1 is a failed connect, 2 a close; both are posted by CDvrSocket.
void CDvrLink::OnSocketEvent(plat::WPARAM w, plat::LPARAM l) {
  // A notice of a socket closed since is stale.
  if (!m_pSocket || plat::LPARAM(m_pSocket->Handle()) != l) return;
  if (w == 1) {
    // Copied first, because a new Connect made during the disconnects would set the member back to
    // 0.
    const int error = m_nConnectError;
    if (m_pView) m_pView->Disconnect();
    if (m_pSocket) Disconnect();
    if (m_pView) m_pView->ReportConnectFailed(m_strConnectHost, m_nConnectPort, error);
  } else if (w == 2) {
    CloseConnection();
  }
}

void CDvrLink::OnTimer(std::uintptr_t id) {
  switch (id) {
    case IDT_LINK_WATCHDOG:
      // Each tick uses up the activity seen since the last one, and a tick that finds none closes.
      // With a period of 30 s, a silent connection therefore ends 30 to 60 s after its last
      // activity.
      if (m_bActivity)
        m_bActivity = 0;
      else
        CloseConnection();
      break;
    case IDT_LINK_RESTART:
      if (m_pView) {
        m_pView->Disconnect();
        plat::Sleep(100);
        m_pView->Connect();
      }
      break;
    case IDT_LINK_RECONNECT: Reconnect(); break;
    case IDT_LINK_STOP_WAIT:
      // The stop's reply has not come in time, so live is taken up again without it.
      if (m_bStopPending)
        ResumeLiveAfterStop();
      else
        KillTimer(IDT_LINK_STOP_WAIT);
      break;
    case IDT_LINK_EVENTLOG: HandOverEventLog(); break;
    case IDT_LINK_LIVE_RETRY: AskLiveAgain(); break;
    default: break;
  }
}

void CDvrLink::Reconnect() {
  // Connect refuses while a socket exists, so the old one goes first.
  Disconnect();
  if (!m_pView) return;
  m_pView->ShowStatus(kStatusReconnecting);
  // The count rises when an attempt cannot even be started and returns to 0 once connected. With
  // reconnectCount 3, three such failures are allowed and the fourth call stops here.
  if (m_nReconnectCount >= m_pView->Shared().options.reconnectCount) return;
  if (Connect(m_pView->Shared().options.hostAddress, m_pView->Shared().options.port)) {
    m_pView->Shared().connState = kConnectionConnecting;
    m_pView->ShowStatus(kStatusConnecting);
  } else {
    ++m_nReconnectCount;
    m_pView->Disconnect();
  }
}

// --- sending --------------------------------------------------------------

void CDvrLink::SendPacket(std::span<const std::uint8_t> packet) {
  if (!CanSend() || packet.empty()) return;
  // Sending counts as activity for the watchdog too, not just receiving.
  m_bActivity = 1;
  m_pSocket->Send(packet.data(), int(packet.size()));
}

// An op that LookupLinkOp does not know changes nothing. For the others the table entry says which
// states the request touches, and all of that is settled before the packet goes out, so the reply
// meets the new state.
void CDvrLink::SendRequest(std::uint8_t op) {
  if (!m_pSocket) return;
  const auto entry = LookupLinkOp(op);
  if (!entry) return;
  LinkRequestValues v;
  if (m_pView) {
    v.userId = m_pView->Shared().options.userId;
    v.password = m_pView->Shared().options.password;
    v.liveScale = m_pView->Shared().scale;
  }
  v.playDate = m_nPlayDate;
  v.playTime = m_nPlayTime;
  v.playMode = m_nPlayMode;
  const auto packet = BuildLinkRequest(op, m_szBanner, v);
  // Stray bytes after a request sent from outside the replies answer it.
  if (!m_inReply) m_bInStrayBytes = false;
  // Has to precede the next line, which overwrites the state being saved.
  if (entry->savesState) m_nSavedState = m_nState;
  if (entry->setsState) m_nState = op;
  if (entry->clearsPayload) ClearPayload();
  if (op == LINK_OP_PLAY_FROM) {
    // The limit is armed when bits 8 to 15 of the play mode are zero: 0x0003 arms it and starts
    // the count at 1, 0x0103 gives 1 there and leaves it off with the count at 0.
    m_bPlayLimitArmed = ((m_nPlayMode >> 8) & 0xFFu) == 0;
    m_nPlayLimitCount = m_bPlayLimitArmed ? 1 : 0;
  }
  if (op == LINK_OP_LIVE) {
    m_nLiveAskedAt = plat::QueryPerformanceCounter();
    m_bLiveAsked = true;
    // This request takes the place of a retry still waiting, which would otherwise ask a second
    // time.
    EndLiveRetry();
  } else if (entry->setsState) {
    // Another exchange has taken over the state, so no live reply is awaited. Requests that leave
    // the state alone leave this flag alone as well.
    m_bLiveAsked = false;
  }
  if (op == LINK_OP_PLAY_STOP) {
    m_bStopPending = true;
    // If the DVR stays silent, this timer brings live back through OnTimer.
    SetTimer(IDT_LINK_STOP_WAIT, m_nStopWaitMs);
  }
  SendPacket(packet);
}

void CDvrLink::SendPtzBytes(const std::uint8_t* bytes, std::size_t n) {
  // A null pointer is accepted with a length of 0, refused with any other.
  if (!m_pSocket || (n > 0 && !bytes)) return;
  const std::uint32_t baud = m_pView ? m_pView->Shared().options.ptzBaudIndex : 0;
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
  // Both states become setup, so the state before this request is not kept to go back to.
  m_nSavedState = kLinkStateSetup;
  m_bLiveAsked = false;
  if (!m_inReply) m_bInStrayBytes = false;
  ClearPayload();
  SendPacket(packet);
}

std::string ConnectErrorText(int error) {
  switch (error) {
    case plat::WSAECONNREFUSED: return "the connection was refused";
    case plat::WSAEHOSTUNREACH: return "the address cannot be reached";
    case plat::WSAETIMEDOUT: return "no answer in time";
    case plat::WSAHOST_NOT_FOUND: return "the host name is not known";
    case plat::WSAEINVAL: return "the address is not valid";
    // Other codes show as their number, so 5 reads "error 5".
    default: return "error " + std::to_string(error);
  }
}

}  // namespace viewer
