// The link's reply handling on any bytes: the stream is fed as arriving reads
// into CDvrLink::OnBytes, with a live view and a playback window that record
// what they are called with. The link never reads or writes outside its
// buffers, only ever draws into a channel that has a picture buffer, and does
// the same whether the stream comes in reads of a size the input chooses or
// in reads as large as the socket's.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/app.h"
#include "viewer/link/dvr_link.h"

using namespace viewer;
using fuzzing::Check;

namespace {

using Calls = std::vector<std::string>;

struct RecordingView : LinkView {
  Calls* calls;
  CDvrLink* link = nullptr;
  explicit RecordingView(Calls* c) : calls(c) {}
  void Note(std::string s) { calls->push_back(std::move(s)); }
  void ShowStatus(int code) override { Note("status " + std::to_string(code)); }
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
    m_nModelCode = h.modelCode;
    len = h.pictureLength;
    Note("header " + std::to_string(len));
    return 0;
  }
  void DrawChannelPicture(int ch) override {
    Check(ch >= 0 && ch < kLinkChannels && m_pFrameBuf[std::size_t(ch)]);
    Note("draw " + std::to_string(ch));
  }
  void SendPendingPtz() override { m_nPtzPending = 0; }
  void ToggleActivityWheel() override { Note("wheel"); }
  void ResetActivityWheel() override { Note("wheel reset"); }
  void ReportDvrDisconnected() override { Note("dvr disconnected"); }
};

struct RecordingPlayback : LinkPlayback {
  Calls* calls;
  explicit RecordingPlayback(Calls* c) : calls(c) {}
  void Note(std::string s) { calls->push_back(std::move(s)); }
  void OnRecordRange(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) override {
    Note("range " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
  }
  void SetRecordEnd(const FrameDateTime& t) override { m_recordEnd = t; }
  void OnFrameTime(std::uint32_t a, std::uint32_t b) override {
    Note("time " + std::to_string(a) + " " + std::to_string(b));
  }
  void ShowPlayStatus(int code) override { Note("play status " + std::to_string(code)); }
  void ShowPercents(std::uint32_t p) override { Note("percents " + std::to_string(p)); }
  void ShowStatusText(std::string_view text) override { Note("text " + std::string(text)); }
  int UpdateFrameInfo(std::uint8_t ch, const FrameRecordHeader& h, std::uint32_t& len) override {
    len = h.pictureLength;
    Note("frame info " + std::to_string(ch) + " " + std::to_string(len));
    return 0;
  }
  void DrawChannel(int ch) override {
    Check(ch >= 0 && ch < kLinkChannels && m_pFrameBuf[std::size_t(ch)]);
    Note("play draw " + std::to_string(ch));
  }
  void DrawDecodedImage(int ch) override {
    Check(ch >= 0 && ch < kLinkChannels && m_pFrameBuf[std::size_t(ch)]);
    Note("play jpeg " + std::to_string(ch));
  }
  void ToggleActivityWheel() override { Note("play wheel"); }
  void ResetActivityWheel() override { Note("play wheel reset"); }
  void OnEventLogReceived() override { Note("event log"); }
  void OnEventLogFailed() override { Note("event log failed"); }
  void ReportPlayError() override { Note("play error"); }
};

// Picture buffers are large: one set for each window, lent to the fresh
// windows of every run.
PictureBuffers g_viewBuffers, g_playbackBuffers;

constexpr std::uint8_t kStates[] = {kLinkStateLive, kLinkStateEventLog, kLinkStatePlayNext, kLinkStatePlayFrom};

// Settings: bits 0-1 the state, bit 2 a playback window, bit 3 playing,
// bit 4 searching, bits 5-7 the transport mode.
Calls RunInput(std::uint8_t settings, std::size_t readSize, std::span<const std::uint8_t> stream) {
  Calls calls;
  RecordingView view(&calls);
  RecordingPlayback pb(&calls);
  std::swap(view.m_pFrameBuf, g_viewBuffers);
  std::swap(pb.m_pFrameBuf, g_playbackBuffers);
  view.m_dwShownMask = 0xFFFF;
  pb.m_bPlaybackActive = (settings >> 3) & 1;
  pb.m_bSearching = (settings >> 4) & 1;
  pb.m_nTransportMode = std::uint8_t((settings >> 5) & 7);
  {
    CDvrLink link;
    view.link = &link;
    Check(link.Create(&view, nullptr));
    link.m_pPlaybackDlg = (settings >> 2) & 1 ? &pb : nullptr;
    link.m_nState = kStates[settings & 3];
    // An event log that cannot be written: the run never waits on a file.
    link.m_eventLogPath = fuzzing::Scratch() / "no-such-folder" / "event.log";
    // Bounded: every read takes at least one byte.
    while (!stream.empty()) {
      const std::size_t n = std::min(readSize, stream.size());
      link.OnBytes(stream.first(n));
      stream = stream.subspan(n);
    }
    Check(link.Codestream().size() <= kPictureBufferSize);
    Check(link.DecodedPicture().size() <= kPictureBufferSize);
    view.link = nullptr;
    link.Destroy();
  }
  std::swap(view.m_pFrameBuf, g_viewBuffers);
  std::swap(pb.m_pFrameBuf, g_playbackBuffers);
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static plat::Application app(*argc, *argv);
  AllocatePictureBuffers(g_viewBuffers);
  AllocatePictureBuffers(g_playbackBuffers);
  return 0;
}

// Input: a byte of settings, a byte for the read size, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  const Calls split = RunInput(data[0], std::size_t(data[1]) * 16 + 1, stream);
  const Calls whole = RunInput(data[0], kLinkReadSize, stream);
  Check(split == whole);
  // Deferred deletions of the toolkit run as they would in the program's
  // loop, so every input ends with what it allocated freed.
  plat::PumpMessages();
  return 0;
}
