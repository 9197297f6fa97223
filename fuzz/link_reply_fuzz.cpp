// The link's reply handling on any bytes: the stream is fed as arriving reads
// of sizes the input chooses into CDvrLink::OnBytes, with a live view and a
// playback window that record what they are called with. The link never
// reads or writes outside its buffers and only ever draws into a channel
// that has a picture buffer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/app.h"
#include "viewer/link/dvr_link.h"

using namespace viewer;
using fuzzing::Check;

namespace {

struct RecordingView : LinkView {
  std::vector<int> drawn;
  int disconnects = 0;
  CDvrLink* link = nullptr;
  RecordingView() { AllocatePictureBuffers(m_pFrameBuf); }
  void ShowStatus(int) override {}
  void Disconnect() override {
    ++disconnects;
    if (link) link->Disconnect();
  }
  void Connect() override {}
  void ShowRecordPlayPosition(std::uint32_t, std::uint32_t) override {}
  int OnImageHeader(const FrameRecordHeader& h, std::uint32_t& len) override {
    // As the live view does: the record names the model and its length.
    m_nModelCode = h.modelCode;
    len = h.pictureLength;
    return 0;
  }
  void DrawChannelPicture(int ch) override {
    Check(ch >= 0 && ch < kLinkChannels && m_pFrameBuf[std::size_t(ch)]);
    drawn.push_back(ch);
  }
  void SendPendingPtz() override { m_nPtzPending = 0; }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
};

struct RecordingPlayback : LinkPlayback {
  std::vector<int> drawn;
  int ranges = 0, eventLogs = 0;
  RecordingPlayback() { AllocatePictureBuffers(m_pFrameBuf); }
  void OnRecordRange(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { ++ranges; }
  void SetRecordEnd(const FrameDateTime& t) override { m_recordEnd = t; }
  void OnFrameTime(std::uint32_t, std::uint32_t) override {}
  void ShowPlayStatus(int) override {}
  void ShowPercents(std::uint32_t) override {}
  void ShowStatusText(std::string_view) override {}
  int UpdateFrameInfo(std::uint8_t, const FrameRecordHeader& h, std::uint32_t& len) override {
    len = h.pictureLength;
    return 0;
  }
  void DrawChannel(int ch) override {
    Check(ch >= 0 && ch < kLinkChannels && m_pFrameBuf[std::size_t(ch)]);
    drawn.push_back(ch);
  }
  void DrawDecodedImage(int ch) override { DrawChannel(ch); }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
  void OnEventLogReceived() override { ++eventLogs; }
  void OnEventLogFailed() override { ++eventLogs; }
};

// Picture buffers are large: one view and one playback window for the run,
// their per-input fields reset.
RecordingView* g_view = nullptr;
RecordingPlayback* g_playback = nullptr;

constexpr std::uint8_t kStates[] = {kLinkStateLive, kLinkStateEventLog, kLinkStatePlayNext, kLinkStatePlayFrom};

void RunInput(std::uint8_t settings, std::size_t readSize, std::span<const std::uint8_t> stream) {
  RecordingView& view = *g_view;
  RecordingPlayback& pb = *g_playback;
  view.drawn.clear();
  view.m_nModelCode = 0;
  view.m_dwShownMask = 0xFFFF;
  view.m_nPtzPending = 0;
  pb.drawn.clear();
  pb.m_bPlaybackActive = (settings >> 3) & 1;
  pb.m_bSearching = (settings >> 4) & 1;
  pb.m_nTransportMode = std::uint8_t((settings >> 5) & 7);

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static plat::Application app(*argc, *argv);
  g_view = new RecordingView;
  g_playback = new RecordingPlayback;
  return 0;
}

// Input: a byte of settings (state, playback window, playing, searching),
// a byte for the read size, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  RunInput(data[0], std::size_t(data[1]) * 16 + 1, {data + 2, size - 2});
  // Deferred deletions of the toolkit run as they would in the program's
  // loop, so every input ends with what it allocated freed.
  plat::PumpMessages();
  return 0;
}
