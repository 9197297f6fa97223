// The viewer's connection to one DVR: a hidden child window that owns the
// socket, sends the requests, frames the replies by their header's length,
// drives the live loop, the event-log download and remote playback, decodes
// the pictures and calls the live view and the playback window back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/window.h"
#include "platform/media/j2k.h"
#include "platform/net/async_socket.h"
#include "viewer/common/frame_record.h"
#include "viewer/link/link_clients.h"
#include "viewer/link/link_framer.h"
#include "viewer/link/live_decode_queue.h"
#include "viewer/link/packets.h"

namespace viewer {

class CDvrLink;

constexpr plat::UINT WM_SOCKET_EVENT = 0x401;
// A live picture was decoded on a worker (posted from its thread).
constexpr plat::UINT WM_LINK_LIVE_DECODED = 0x402;
constexpr std::uintptr_t IDT_LINK_RESTART = 101;
constexpr std::uintptr_t IDT_LINK_RECONNECT = 104;
constexpr std::uintptr_t IDT_LINK_WATCHDOG = 10007;
constexpr unsigned kLinkWatchdogMs = 30000;
// A stop of remote playback that gets no answer still gives live back.
constexpr std::uintptr_t IDT_LINK_STOP_WAIT = 10008;
constexpr unsigned kLinkStopWaitMs = 3000;
// The event-log file is handed over this long after it was written.
constexpr std::uintptr_t IDT_LINK_EVENTLOG = 10009;
constexpr unsigned kEventLogHandOverMs = 500;
// A live request answered by nothing usable is asked again this much later.
constexpr std::uintptr_t IDT_LINK_LIVE_RETRY = 10010;
constexpr unsigned kLinkLiveRetryMs = 300;
// Live replies in a row that the link cannot use before it gives up.
constexpr std::uint8_t kMaxRefusedLiveReplies = 10;

constexpr std::size_t kLinkReadSize = 4096;
// How long a disconnect waits for the DVR to end its side after the logout.
constexpr int kLogoutCloseWaitMs = 250;
constexpr char kEventLogFileName[] = "AlarmEvent.am";

// LinkState of an exchange: the LinkOp that started it.
constexpr std::uint8_t kLinkStateLive = LINK_OP_LIVE;
constexpr std::uint8_t kLinkStateEventLog = LINK_OP_EVENTLOG;
constexpr std::uint8_t kLinkStatePlayNext = LINK_OP_PLAY_NEXT;
constexpr std::uint8_t kLinkStatePlayFrom = LINK_OP_PLAY_FROM;
constexpr std::uint8_t kLinkStatePlayStop = LINK_OP_PLAY_STOP;
constexpr bool IsPlaybackState(std::uint8_t s) { return s == kLinkStatePlayNext || s == kLinkStatePlayFrom; }

class CDvrSocket : public plat::AsyncSocket {
 public:
  explicit CDvrSocket(CDvrLink* link) : m_pLink(link) {}
  CDvrLink* m_pLink;

 protected:
  void OnConnect(int error) override;
  void OnReceive(int error) override;
  void OnClose(int error) override;
};

class CDvrLink : public plat::Window {
 public:
  CDvrLink();
  ~CDvrLink() override;

  // The hidden child of `parent` (the live view's window).
  bool Create(LinkView* view, plat::Window* parent);
  bool Connect(std::string_view host, unsigned port);
  void Disconnect();
  void SendRequest(std::uint8_t op);
  void SendPtzBytes(const std::uint8_t* bytes, std::size_t n);
  void SendPtzCommand(std::uint32_t cameraAddress, std::uint32_t action);
  void SendSetupRequest();

  // From the socket.
  void OnSocketConnected();
  void OnSocketReceive();

  // Handles received bytes as they come off the connection, in any split.
  // Bytes that arrive while a reply is being handled (a nested message loop)
  // wait until that reply is done.
  void OnBytes(std::span<const std::uint8_t> bytes);

  // Back to the state of a link just created, its window and decoding
  // buffers kept, its socket, timers and stream dropped: one link can take
  // stream after stream without the cost of a new window and buffers.
  void ResetState();

  LinkView* m_pView = nullptr;
  LinkPlayback* m_pPlaybackDlg = nullptr;
  std::unique_ptr<CDvrSocket> m_pSocket;
  int m_bConnected = 0;
  // The range of this connection has come: the login and the range are
  // through, and a play may be asked for.
  int m_bRangeReceived = 0;
  std::uint8_t m_nVersion = 0;
  std::uint8_t m_nState = 0;
  std::uint8_t m_nSavedState = 0;
  int m_bActivity = 0;
  std::uint32_t m_nChannelCount = 4;
  std::uint8_t m_byChannel = 0;
  std::uint8_t m_byDecodedChannel = 0;
  std::uint32_t m_nRecordPos = 0;
  std::uint8_t m_nReconnectCount = 0;
  std::uint8_t m_nRetryCount = 0;
  std::uint32_t m_nChannelStatus = 0;
  std::uint8_t m_nNextPlayOp = 0;
  std::uint32_t m_nPlayDate = 0, m_nPlayTime = 0, m_nPlayMode = 0;
  std::uint8_t m_nPlayLimitCount = 0;
  bool m_bPlayLimitArmed = false;
  int m_bShowScale = 0;
  int m_bUseBodyMask = 1;
  int m_bProtocol100 = 1;
  LinkBanner m_szBanner{};
  LinkPacketBody m_lastBody;
  plat::PictureFormat m_bmiDecoded;  // as the JPEG 2000 decoder last left it

  // Watchdog period; tests shorten it.
  unsigned m_nWatchdogMs = kLinkWatchdogMs;
  unsigned m_nStopWaitMs = kLinkStopWaitMs;
  unsigned m_nLiveRetryMs = kLinkLiveRetryMs;
  // Event-log file; relative paths are taken from the current folder.
  std::filesystem::path m_eventLogPath = kEventLogFileName;
  // Why the last connection attempt failed (WSAE... code), 0 when it did not.
  int m_nConnectError = 0;
  // The address of the last connection attempt.
  std::string m_strConnectHost;
  unsigned m_nConnectPort = 0;
  // A live request waits for its reply.
  bool m_bLiveAsked = false;
  // Live replies refused in a row.
  std::uint8_t m_nRefusedLive = 0;
  // A stop of remote playback waits for its reply.
  bool m_bStopPending = false;
  // Workers that decode live pictures while the next is asked for, started
  // with the first picture handed to them; 0: each picture is decoded and
  // drawn before the next is asked for.
  unsigned m_nLiveWorkers = 0;
  // Workers at most on a busy machine, where each gets part of a core.
  unsigned m_nLiveMostWorkers = 0;
  // Tests: every live picture goes to the workers, however slowly the DVR
  // answers.
  bool m_bLiveAlwaysOnWorkers = false;

  // Test and benchmark views of the decoding buffers and the live workers.
  unsigned LiveWorkersWorking() const { return m_liveQueue ? m_liveQueue->Working() : 0; }
  std::span<const std::uint8_t> Codestream() const { return {m_codestream.get(), m_codestreamLen}; }
  std::span<const std::uint8_t> DecodedPicture() const;
  // The header and picture sub-header of the frame record being handled.
  std::span<const std::uint8_t> HeaderCopy() const { return {m_headerCopy, sizeof m_headerCopy}; }

 private:
  void OnTimer(std::uintptr_t id);
  void OnSocketEvent(plat::WPARAM w, plat::LPARAM l);
  // A close the link notices itself: through the view's disconnect, so the
  // view stops showing a live connection.
  void CloseConnection();
  void Reconnect();
  void SendPacket(std::span<const std::uint8_t> packet);
  // Only on a connection the link has taken (its connect notice handled,
  // the login sent): the socket may be connected a little before, and a
  // request sent then would reach the DVR ahead of the login.
  bool CanSend() const { return m_pSocket && m_bConnected; }
  void AllocateBuffers();
  void ResetStream();
  void ClearPayload();
  void BeginPayload() { m_collectPayload = true; }
  bool PrepareJ2k(FrameRecordHeader& header);
  bool DecodeJ2k(std::uint32_t pictureLength);
  // The same, noting how long it took.
  bool TimedDecodeJ2k(std::uint32_t pictureLength);
  // Into `cs`, the codestream after the header copied into `headerCopy`.
  bool CopyFrameRecord(FrameRecordHeader& header, std::uint8_t* headerCopy, std::uint8_t* cs, std::size_t& csLen) const;

  // Replies.
  void Walk(std::span<const std::uint8_t> bytes);
  void OnPacket(std::span<const std::uint8_t> packet);
  // The reply's handler from kReplyTable.
  void OnReply(const LinkPacketHeader& h, const LinkPacketBody& body);
  using ReplyHandler = void (CDvrLink::*)(const LinkPacketHeader& h, const LinkPacketBody& body);
  struct ReplyRow {
    std::uint32_t command;
    ReplyHandler handler;  // null: taken, nothing to do
  };
  static const ReplyRow kReplyTable[];
  void OnLoginReply(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnLiveFrame(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnEventLogData(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnRangeReply(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnDvrDisconnected(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnPlayFrame(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnPlayFromReply(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnPlayStopReply(const LinkPacketHeader& h, const LinkPacketBody& body);
  void OnPayloadComplete();
  // A played frame's picture the workers may take while the next is asked
  // for: a frame record of an ordinary moment of the play, nothing of its
  // handling changing what is asked next.
  bool PlaysOnWorkers(const LinkPacketHeader& h, const LinkPacketBody& body,
                      std::span<const std::uint8_t> payload) const;
  void SendNextPlayOp();
  // Bytes or a packet the link cannot take: they still end the exchange
  // they answer.
  void OnUnusableReply();
  void EndStopWait();
  void EndLiveRetry();
  void ResumeLiveAfterStop();
  void AskLiveAgain();
  void HandOverEventLog();
  void ContinueLiveAfterJ2k();
  void ContinueLiveAfterJpeg();

  // Decoding.
  void OnFrameJ2k();
  // Live pictures through the workers: one handed in, those done drawn in
  // the order they came, all of them finished before anything else the DVR
  // sent is handled, all dropped with the stream.
  void QueueLiveJ2k();
  // A played frame's picture through the workers: the window hears of its
  // reply and sees it drawn when it is done, in order; the next is asked
  // for at once.
  void QueuePlayJ2k();
  // A picture to fill, the oldest one waited for while every one is taken.
  LiveDecodeQueue::Picture* FreePicture();
  // While the DVR takes longer to answer than a picture takes to decode, one
  // thread keeps up: the picture is decoded in place, costing no hand-over.
  bool DecodesLiveInPlace() const;
  // The pictures done, oldest first; `waitForOldest`: the oldest is waited
  // for. Then the live request that waited for a free picture goes out.
  void FinishLivePictures(bool waitForOldest);
  // The oldest picture once done (`wait`: waits for it), checked and drawn;
  // false when there was none, or the stream ended while it was drawn.
  bool FinishOldestLivePicture(bool wait);
  void FinishLivePicture(LiveDecodeQueue::Picture& p);
  void FinishPlayedPicture(LiveDecodeQueue::Picture& p);
  // A played picture decoded into `pixels`, drawn in the cell of its channel.
  void DrawPlayedPicture(LinkPlayback* pb, const FrameRecordHeader& header, const plat::PictureFormat& format,
                         PictureBuffer& pixels);
  void DrainLivePictures();
  void DropLivePictures();
  void OnFrameJpeg();
  void OnEventLog();
  bool FindJpegFrame(int mode);
  void DecodeJpeg(int mode);
  std::uint8_t ReadDecodedChannel(std::span<const std::uint8_t> picture) const;

  std::span<const std::uint8_t> Payload() const { return m_payload; }

  // Stream state.
  LinkFramer m_framer;
  std::span<const std::uint8_t> m_payload;  // of the reply being handled
  bool m_collectPayload = false;            // the reply's payload goes to the decoders
  bool m_inReply = false;                   // bytes are being walked: new ones wait
  bool m_bLiveRetryArmed = false;           // the live request is to be asked again
  bool m_bEventLogWaiting = false;          // the hand-over timer runs
  bool m_bInStrayBytes = false;             // the last bytes taken started no packet
  std::vector<std::uint8_t> m_pending;      // bytes that came meanwhile
  std::vector<std::uint8_t> m_pendingWork;  // the waiting bytes being walked
  std::uint32_t m_streamSerial = 0;         // changes when the connection's stream ends

  std::unique_ptr<std::uint8_t[]> m_chunk;
  std::unique_ptr<std::uint8_t[]> m_codestream;  // kPictureBufferSize
  std::size_t m_codestreamLen = 0;
  std::unique_ptr<std::uint8_t[]> m_decoded;  // kPictureBufferSize
  // Made with the link, used for every picture.
  std::unique_ptr<plat::J2kDecoder> m_decoder;
  std::uint8_t m_headerCopy[kFrameHeaderCopySize] = {};
  std::unique_ptr<LiveDecodeQueue> m_liveQueue;  // with m_nLiveWorkers, m_nLiveMostWorkers
  // The next live request waits for a picture to be free.
  bool m_bLiveAskWaits = false;
  // Set for each packet as it comes: it is a played frame for the workers;
  // and that frame's reply.
  bool m_bPlayOnWorkers = false;
  PlayFrameReply m_playReply;
  // When the last live request went out, and how long the last live picture
  // took to decode (performance-counter counts).
  std::int64_t m_nLiveAskedAt = 0;
  std::int64_t m_nLastDecodeCounts = 0;
};

// Writes the event-log file whole through a new file renamed over it.
bool WriteEventLogFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Short plain English for a connection failure code.
std::string ConnectErrorText(int error);

}  // namespace viewer
