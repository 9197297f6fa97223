// The link's reply handling on any bytes: the stream is fed as arriving reads
// into CDvrLink::OnBytes, with a live view and a playback window that record
// what they are called with, and between the reads the things that happen
// to a link besides bytes: its timers fall due, the socket tells of a
// connect or a close, the windows send requests or disconnect. The link
// never reads or writes outside its buffers, only ever draws into a channel
// that has a picture buffer, and does the same whether the stream comes in
// reads of a size the input chooses or in reads as large as the socket's.
// For half the inputs the stream goes once more through a link that decodes
// its live pictures on a worker.
//
// One link serves every input: ResetState takes it back to a fresh link's
// state, so no window or picture buffer is made per input, and the timers
// run on a clock of the target's own that fires them when the input says.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/app.h"
#include "platform/core/timer_driver.h"
#include "viewer/link/dvr_link.h"

using namespace viewer;
using fuzzing::Check;

namespace {

using Calls = std::vector<std::string>;

struct RecordingView : LinkView {
  LinkViewState m_shared;
  LinkViewState& Shared() override { return m_shared; }
  Calls* calls;
  CDvrLink* link = nullptr;
  explicit RecordingView(Calls* c) : calls(c) {}
  void Note(std::string s) { calls->push_back(std::move(s)); }
  void ShowStatus(StatusLineCode code) override { Note("status " + std::to_string(code)); }
  void Disconnect() override {
    Note("disconnect");
    if (link) link->Disconnect();
  }
  void Connect() override { Note("connect"); }
  void ShowRecordPlayPosition(std::uint32_t r, std::uint32_t p) override {
    Note("position " + std::to_string(r) + " " + std::to_string(p));
  }
  int OnImageHeader(const FrameRecordHeader& h, std::uint32_t& len) override {
    // As the live view does: the record names the model and its length.
    m_shared.modelCode = h.modelCode;
    len = h.pictureLength;
    Note("header " + std::to_string(len));
    return 0;
  }
  void DrawChannelPicture(ChannelPicture& p) override {
    const int ch = p.channel;
    Check(ch >= 0 && ch < kLinkChannels && p.KeepIn(m_pFrameBuf[std::size_t(ch)]));
    Note("draw " + std::to_string(ch));
  }
  PictureBuffers m_pFrameBuf;
  void SendPendingPtz() override {
    Note("ptz");
    m_shared.ptzPending = 0;
  }
  void ToggleActivityWheel() override { Note("wheel"); }
  void ResetActivityWheel() override { Note("wheel reset"); }
  void ReportDvrDisconnected() override { Note("dvr disconnected"); }
  void ReportConnectFailed(std::string_view host, unsigned port, int error) override {
    Note("connect failed " + std::string(host) + " " + std::to_string(port) + " " + ConnectErrorText(error));
  }
};

struct RecordingPlayback : LinkPlayback {
  LinkPlaybackState m_shared;
  LinkPlaybackState& Shared() override { return m_shared; }
  Calls* calls;
  explicit RecordingPlayback(Calls* c) : calls(c) {}
  void Note(std::string s) { calls->push_back(std::move(s)); }
  void OnRecordRange(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) override {
    Note("range " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
  }
  void SetRecordEnd(const FrameDateTime& t) override { m_shared.recordEnd = t; }
  void OnFrameTime(std::uint32_t a, std::uint32_t b) override {
    Note("time " + std::to_string(a) + " " + std::to_string(b));
  }
  // A frame's time as the window reads it, plain unless its month is 0: the
  // played pictures on the workers are reached too.
  std::optional<FrameDateTime> PlainFrameTime(std::uint32_t a, std::uint32_t b) const override {
    if ((a & 0xFF) == 0) return std::nullopt;
    return FrameDateTime{std::uint16_t((a >> 8) + 1996), std::uint8_t(a),      std::uint8_t(b >> 24),
                         std::uint8_t(b >> 16),          std::uint8_t(b >> 8), std::uint8_t(b)};
  }
  void ShowPlayStatus(PlayStatus status) override { Note("play status " + std::to_string(status)); }
  void ShowPercents(std::uint32_t p) override { Note("percents " + std::to_string(p)); }
  void ShowStatusText(std::string_view text) override { Note("text " + std::string(text)); }
  int UpdateFrameInfo(std::uint8_t ch, const FrameRecordHeader& h, std::uint32_t& len) override {
    len = h.pictureLength;
    Note("frame info " + std::to_string(ch) + " " + std::to_string(len));
    return 0;
  }
  bool DrawChannel(ChannelPicture& p) override {
    const int ch = p.channel;
    Check(ch >= 0 && ch < kLinkChannels && p.KeepIn(m_pFrameBuf[std::size_t(ch)]));
    Note("play draw " + std::to_string(ch));
    return true;
  }
  bool DrawDecodedImage(ChannelPicture& p) override {
    const int ch = p.channel;
    Check(ch >= 0 && ch < kLinkChannels && p.KeepIn(m_pFrameBuf[std::size_t(ch)]));
    Note("play jpeg " + std::to_string(ch));
    return true;
  }
  PictureBuffers m_pFrameBuf;
  void ToggleActivityWheel() override { Note("play wheel"); }
  void ResetActivityWheel() override { Note("play wheel reset"); }
  void OnEventLogReceived() override { Note("event log"); }
  void OnEventLogFailed() override { Note("event log failed"); }
  void ReportPlayError() override { Note("play error"); }
};

// The windows' timers as a list of the running ones, in the order they were
// set: a timer fires only when the input says, and only if it runs.
class InputClock : public plat::TimerDriver {
 public:
  void Start(plat::Window* w, std::uintptr_t id, unsigned /*ms*/) override {
    Stop(w, id);
    running_.push_back({w, id});
  }
  void Stop(plat::Window* w, std::uintptr_t id) override {
    std::erase_if(running_, [&](const Timer& t) { return t.window == w && t.id == id; });
  }
  // Fires the running timer `pick` chooses (periodic: it keeps running).
  bool Fire(std::size_t pick, Calls& calls) {
    if (running_.empty()) return false;
    const Timer t = running_[pick % running_.size()];
    calls.push_back("timer " + std::to_string(t.id));
    t.window->SendMessage(plat::WM_TIMER, t.id, 0);
    return true;
  }
  std::size_t Running() const { return running_.size(); }

 private:
  struct Timer {
    plat::Window* window;
    std::uintptr_t id;
  };
  std::vector<Timer> running_;
};

InputClock* g_clock = nullptr;
CDvrLink* g_link = nullptr;
// Picture buffers are large: one set for each window, lent to the fresh
// windows of every run.
PictureBuffers g_viewBuffers, g_playbackBuffers;

constexpr std::uint8_t kStates[] = {kLinkStateLive, kLinkStateEventLog, kLinkStatePlayNext, kLinkStatePlayFrom};
constexpr std::uint8_t kRequests[] = {LINK_OP_LIVE,      LINK_OP_EVENTLOG, LINK_OP_PLAY_NEXT, LINK_OP_PLAY_FROM,
                                      LINK_OP_PLAY_STOP, LINK_OP_RANGE,    LINK_OP_LOGIN,     LINK_OP_LOGOUT};
constexpr int kConnectErrors[] = {plat::WSAECONNREFUSED,   plat::WSAEHOSTUNREACH, plat::WSAETIMEDOUT,
                                  plat::WSAHOST_NOT_FOUND, plat::WSAEINVAL,       plat::WSAECONNRESET};

struct Event {
  std::size_t at;  // stream offset it happens at
  std::uint8_t kind, arg;
};

struct Settings {
  std::uint8_t mode = 0;   // bits 0-1 the state, 2 a playback window, 3 playing, 4 searching, 5-7 transport mode
  std::uint8_t extra = 0;  // bit 0 a writable event log, 1 a PTZ command waits, 2 playing forward,
                           // 3 a connected socket, bits 4-7 the play mode's second byte
};

// What the socket tells the link, as its window gets it.
void Notify(CDvrLink& link, unsigned event, int error) {
  if (!link.m_pSocket) return;
  const std::uintptr_t handle = link.m_pSocket->Handle();
  link.SendMessage(plat::WM_SOCKET_NOTIFY, handle, plat::LPARAM((unsigned(error) << 16) | event));
}

void Apply(CDvrLink& link, RecordingView& view, const Event& e, Calls& calls) {
  calls.push_back("event " + std::to_string(e.kind) + " " + std::to_string(e.arg));
  switch (e.kind % 10) {
    case 0: g_clock->Fire(e.arg, calls); break;
    case 1: Notify(link, plat::FD_CLOSE, e.arg & 1 ? plat::WSAECONNRESET : 0); break;
    case 2: Notify(link, plat::FD_CONNECT, kConnectErrors[e.arg % std::size(kConnectErrors)]); break;
    case 3: Notify(link, plat::FD_CONNECT, 0); break;
    case 4: Notify(link, plat::FD_READ, 0); break;
    case 5: link.SendRequest(kRequests[e.arg % std::size(kRequests)]); break;
    case 6:
      if (e.arg % 3 == 0)
        link.SendPtzBytes(&e.arg, 1);
      else if (e.arg % 3 == 1)
        link.SendPtzCommand(e.arg >> 4, e.arg & 15);
      else
        link.SendSetupRequest();
      break;
    case 7: view.Disconnect(); break;
    case 8:
      // A connection that cannot start: no address, or no port.
      calls.push_back(link.Connect(e.arg & 1 ? "" : "dvr", e.arg & 1 ? 80 : 70000) ? "connecting" : "no connect");
      break;
    default: break;
  }
  // Notices the handlers posted are taken now, where they belong.
  plat::PumpMessages();
}

// `workers`: the live and played pictures go to a worker of the link's, and come back
// whenever it is done, so what the windows are called with in between is
// not compared.
Calls RunInput(Settings s, std::size_t readSize, std::span<const Event> events, std::span<const std::uint8_t> stream,
               bool workers = false) {
  Calls calls;
  RecordingView view(&calls);
  RecordingPlayback pb(&calls);
  std::swap(view.m_pFrameBuf, g_viewBuffers);
  std::swap(pb.m_pFrameBuf, g_playbackBuffers);
  view.Shared().shownMask = 0xFFFF;
  view.Shared().ptzPending = (s.extra >> 1) & 1;
  pb.Shared().playbackActive = (s.mode >> 3) & 1;
  pb.Shared().searching = (s.mode >> 4) & 1;
  pb.Shared().transportMode = TransportMode((s.mode >> 5) & 7);
  pb.Shared().playDirection = PlayDirection((s.extra >> 2) & 1);

  CDvrLink& link = *g_link;
  link.ResetState();
  link.m_nLiveWorkers = workers ? 1 : 0;
  link.m_bLiveAlwaysOnWorkers = workers;
  Check(g_clock->Running() == 0);
  view.link = &link;
  link.m_pView = &view;
  link.m_pPlaybackDlg = (s.mode >> 2) & 1 ? &pb : nullptr;
  link.m_nState = kStates[s.mode & 3];
  link.m_nPlayMode = std::uint32_t(s.extra >> 4) << 8;
  // The event log goes to the scratch folder, or to a folder that is not
  // there; the run never waits on a file.
  link.m_eventLogPath = s.extra & 1 ? fuzzing::Scratch() / "event.log" : fuzzing::Scratch() / "none" / "event.log";
  // A socket that is made but never connects: what the link sends goes
  // nowhere, and nothing arrives but what the input feeds.
  if (s.extra & 8) {
    link.m_pSocket = std::make_unique<CDvrSocket>(&link);
    Check(link.m_pSocket->Create(&link));
    link.m_bConnected = 1;
    // As a connection started: its watchdog runs.
    link.m_bActivity = 1;
    link.SetTimer(IDT_LINK_WATCHDOG, link.m_nWatchdogMs);
  }

  // Once a socket is gone, nothing more comes off it.
  const bool withSocket = link.m_pSocket != nullptr;
  std::size_t at = 0;
  auto feedTo = [&](std::size_t end) {
    while (at < end) {
      const std::size_t n = std::min(readSize, end - at);
      if (!withSocket || link.m_pSocket) link.OnBytes(stream.subspan(at, n));
      at += n;
    }
  };
  for (const Event& e : events) {
    feedTo(std::min(e.at, stream.size()));
    Apply(link, view, e, calls);
  }
  feedTo(stream.size());
  Check(link.Codestream().size() <= kPictureBufferSize);
  Check(link.DecodedPicture().size() <= kPictureBufferSize);
  view.link = nullptr;
  link.ResetState();
  plat::PumpMessages();
  std::swap(view.m_pFrameBuf, g_viewBuffers);
  std::swap(pb.m_pFrameBuf, g_playbackBuffers);
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static plat::Application app(*argc, *argv);
  static InputClock clock;
  plat::SetTimerDriver(&clock);
  g_clock = &clock;
  // Never destroyed: a window must not outlive the toolkit's statics.
  g_link = new CDvrLink;
  Check(g_link->Create(nullptr, nullptr));
  AllocatePictureBuffers(g_viewBuffers);
  AllocatePictureBuffers(g_playbackBuffers);
  return 0;
}

// Input: a byte of settings, a byte for the read size, a byte of more
// settings, a count n, n events of four bytes (the stream offset, two bytes
// big-endian, then the event and its argument), then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const Settings s{data[0], data[2]};
  const std::size_t count = std::min<std::size_t>(data[3], (size - 4) / 4);
  std::vector<Event> events;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = data + 4 + 4 * i;
    events.push_back({std::size_t(e[0]) << 8 | e[1], e[2], e[3]});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  const std::span<const std::uint8_t> stream(data + 4 + 4 * count, size - 4 - 4 * count);
  const Calls split = RunInput(s, std::size_t(data[1]) * 16 + 1, events, stream);
  const Calls whole = RunInput(s, kLinkReadSize, events, stream);
  if (data[1] & 1) RunInput(s, kLinkReadSize, events, stream, true);
  if (split != whole) {
    // Where the two runs part, for whoever reads the crash.
    const auto at = std::mismatch(split.begin(), split.end(), whole.begin(), whole.end());
    std::fprintf(stderr, "runs part after %zu calls: \"%s\" against \"%s\"\n", std::size_t(at.first - split.begin()),
                 at.first == split.end() ? "(end)" : at.first->c_str(),
                 at.second == whole.end() ? "(end)" : at.second->c_str());
    if (getenv("LINK_REPLY_DUMP")) {
      for (auto& c : split) std::fprintf(stderr, "S %s\n", c.c_str());
      for (auto& c : whole) std::fprintf(stderr, "W %s\n", c.c_str());
    }
    std::abort();
  }
  return 0;
}
