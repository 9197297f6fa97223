// What the DVR link reads, writes and calls of the live view and of the
// playback window. The two windows derive from these; what the link and a
// window both keep is one state block, reached through Shared().
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/gfx/bitmap.h"
#include "platform/media/j2k.h"
#include "viewer/common/frame_record.h"
#include "viewer/link/link_states.h"
#include "viewer/link/play_time.h"
#include "viewer/settings/options.h"

namespace viewer {

// Every picture buffer holds the largest picture of the DVR family,
// 720 x 576 at 4 bytes a pixel.
constexpr std::size_t kPictureBufferSize = 2u << 20;
constexpr int kLinkChannels = 16;

using PictureBuffer = std::unique_ptr<std::uint8_t[]>;
using PictureBuffers = std::array<PictureBuffer, kLinkChannels>;
// Sixteen zeroed buffers of kPictureBufferSize.
void AllocatePictureBuffers(PictureBuffers& buffers);
// The bytes of the picture decoded into `pixels`, as many as its format
// says, within the buffer.
inline std::span<const std::uint8_t> DecodedBytes(const PictureBuffer& pixels, const plat::PictureFormat& format) {
  if (!pixels) return {};
  return {pixels.get(), std::min<std::size_t>(format.bmiHeader.biSizeImage, kPictureBufferSize)};
}

// A picture of one channel the link has just decoded, handed to a window for
// the length of one call. Its pixels are in the link's decode buffer. A
// window that keeps the picture for its repaints takes that buffer in
// exchange for one of its own of the same size, so no picture is copied;
// the link decodes the next picture into the buffer it got back.
class ChannelPicture {
 public:
  ChannelPicture(int channel, const plat::PictureFormat& format, PictureBuffer& pixels)
      : channel(channel), format(format), m_pixels(pixels), m_data(pixels.get()) {}
  ChannelPicture(const ChannelPicture&) = delete;
  ChannelPicture& operator=(const ChannelPicture&) = delete;

  const int channel;
  const plat::PictureFormat& format;
  // Valid whether or not the picture was kept.
  const std::uint8_t* Pixels() const { return m_data; }
  // Exchanges the picture's buffer with `store`. False, and nothing taken,
  // when the window has no buffer there (a window already closing).
  bool KeepIn(PictureBuffer& store) {
    if (!store || !m_data) return false;
    std::swap(store, m_pixels);
    return true;
  }

 private:
  PictureBuffer& m_pixels;
  const std::uint8_t* m_data;
};

// What the link and the live view both read and write.
struct LinkViewState {
  ViewerOptions options;
  ConnectionState connState = kConnectionIdle;
  int keyLock = 0;
  std::uint32_t blockedMask = kLiveChannelMaskInitial;
  std::uint32_t shownMask = 0xF;
  std::uint32_t modelCode = 0;
  int ptzPending = 0;
  std::uint32_t scale = 1;
  std::uint8_t fpsCount = 0;
  // The size of the last JPEG picture.
  int imageWidth = 0;
  int imageHeight = 0;
};

class LinkView {
 public:
  virtual ~LinkView() = default;

  virtual LinkViewState& Shared() = 0;

  virtual void ShowStatus(StatusLineCode code) = 0;
  // The view's own disconnect; it calls CDvrLink::Disconnect.
  virtual void Disconnect() = 0;
  virtual void Connect() = 0;
  virtual void ShowRecordPlayPosition(std::uint32_t recordPos, std::uint32_t playPos) = 0;
  // 1 skip, 0 draw; hands back the picture length.
  virtual int OnImageHeader(const FrameRecordHeader& header, std::uint32_t& pictureLength) = 0;
  // A decoded picture of `picture.channel` to keep and draw.
  virtual void DrawChannelPicture(ChannelPicture& picture) = 0;
  virtual void SendPendingPtz() = 0;
  virtual void ToggleActivityWheel() = 0;
  virtual void ResetActivityWheel() = 0;
  // The DVR said it disconnected. Called from inside the link's reply
  // handling: a box must be shown only after the handler has returned.
  virtual void ReportDvrDisconnected() {}
  // A connection to host:port could not be made (a WSAE... code). Called
  // from the link's socket handling, after the view's disconnect.
  virtual void ReportConnectFailed(std::string_view host, unsigned port, int error) {
    (void)host, (void)port, (void)error;
  }
};

// What the link and the playback window both read and write.
struct LinkPlaybackState {
  int playbackActive = 0;
  PlayDirection playDirection = kDirectionStopped;
  int searching = 0;
  int searchPending = 0;
  int searchOk = 0;
  FrameDateTime frameTime;
  TransportMode transportMode = kTransportNone;
  FrameDateTime recordStart;
  FrameDateTime recordEnd;
  int idle = 0;
  std::uint32_t channelMask = 0;
};

class LinkPlayback {
 public:
  virtual ~LinkPlayback() = default;

  virtual LinkPlaybackState& Shared() = 0;

  virtual void OnRecordRange(std::uint32_t startDate, std::uint32_t startTime, std::uint32_t endDate,
                             std::uint32_t endTime) = 0;
  virtual void SetRecordEnd(const FrameDateTime& t) = 0;
  virtual void OnFrameTime(std::uint32_t w1, std::uint32_t w2) = 0;
  // The time OnFrameTime would take from these words, when taking it would
  // change nothing the link asks next (the time is readable and not the
  // boundary of the record the play goes towards); none otherwise. A frame
  // of such a time may be drawn after the next is asked for.
  virtual std::optional<FrameDateTime> PlainFrameTime(std::uint32_t /*w1*/, std::uint32_t /*w2*/) const {
    return std::nullopt;
  }
  virtual void ShowPlayStatus(PlayStatus status) = 0;
  virtual void ShowPercents(std::uint32_t playPos) = 0;
  virtual void ShowStatusText(std::string_view text) = 0;
  // 1 skip, 0 draw; hands back the picture length.
  virtual int UpdateFrameInfo(std::uint8_t channel, const FrameRecordHeader& header, std::uint32_t& pictureLength) = 0;
  // A frame record's picture for the cell `picture.channel`, and a JPEG
  // picture of that channel: kept and drawn. False: the window kept nothing.
  virtual bool DrawChannel(ChannelPicture& picture) = 0;
  virtual bool DrawDecodedImage(ChannelPicture& picture) = 0;
  virtual void ToggleActivityWheel() = 0;
  virtual void ResetActivityWheel() = 0;
  // The event-log file was written.
  virtual void OnEventLogReceived() = 0;
  // The event log arrived but its file could not be written.
  virtual void OnEventLogFailed() = 0;
  // The DVR refused to play back. Called from inside the link's reply
  // handling: a box must be shown only after the handler has returned.
  virtual void ReportPlayError() {}
};

}  // namespace viewer
