// What the DVR link reads, writes and calls of the live view and of the
// playback window. The two windows derive from these; the members are the
// fields the link shares with them by name.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/media/j2k.h"
#include "viewer/common/frame_record.h"
#include "viewer/settings/options.h"
#include "viewer/link/link_states.h"
#include "viewer/link/play_time.h"

namespace viewer {

// Every picture buffer holds the largest picture of the DVR family,
// 720 x 576 at 4 bytes a pixel.
constexpr std::size_t kPictureBufferSize = 2u << 20;
constexpr int kLinkChannels = 16;

using PictureBuffers = std::array<std::unique_ptr<std::uint8_t[]>, kLinkChannels>;
// Sixteen zeroed buffers of kPictureBufferSize.
void AllocatePictureBuffers(PictureBuffers& buffers);

class LinkView {
 public:
  virtual ~LinkView() = default;

  ViewerOptions m_options;
  ConnectionState m_nConnState = kConnectionIdle;
  int m_bKeyLock = 0;
  std::uint32_t m_dwBlockedMask = kLiveChannelMaskInitial;
  std::uint32_t m_dwShownMask = 0xF;
  std::uint32_t m_nModelCode = 0;
  int m_nPtzPending = 0;
  std::uint32_t m_nScale = 1;
  std::uint8_t m_byFpsCount = 0;
  PictureBuffers m_pFrameBuf;  // null until the view allocates them
  plat::PictureFormat m_bmiFrame;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;

  virtual void ShowStatus(StatusLineCode code) = 0;
  // The view's own disconnect; it calls CDvrLink::Disconnect.
  virtual void Disconnect() = 0;
  virtual void Connect() = 0;
  virtual void ShowRecordPlayPosition(std::uint32_t recordPos, std::uint32_t playPos) = 0;
  // 1 skip, 0 draw; hands back the picture length.
  virtual int OnImageHeader(const FrameRecordHeader& header, std::uint32_t& pictureLength) = 0;
  virtual void DrawChannelPicture(int channel) = 0;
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

class LinkPlayback {
 public:
  virtual ~LinkPlayback() = default;

  int m_bPlaybackActive = 0;
  PlayDirection m_wPlayDirection = kDirectionStopped;
  int m_bSearching = 0;
  int m_bSearchPending = 0;
  int m_bSearchOk = 0;
  FrameDateTime m_FrameTime;
  TransportMode m_nTransportMode = kTransportNone;
  FrameDateTime m_recordStart;
  FrameDateTime m_recordEnd;
  int m_bIdle = 0;
  PictureBuffers m_pFrameBuf;
  plat::PictureFormat m_bmiImage;
  std::array<plat::BitmapInfoHeader, kLinkChannels> m_bmiChannel{};
  std::uint32_t m_dwChannelMask = 0;

  virtual void OnRecordRange(std::uint32_t startDate, std::uint32_t startTime, std::uint32_t endDate,
                             std::uint32_t endTime) = 0;
  virtual void SetRecordEnd(const FrameDateTime& t) = 0;
  virtual void OnFrameTime(std::uint32_t w1, std::uint32_t w2) = 0;
  virtual void ShowPlayStatus(PlayStatus status) = 0;
  virtual void ShowPercents(std::uint32_t playPos) = 0;
  virtual void ShowStatusText(std::string_view text) = 0;
  // 1 skip, 0 draw; hands back the picture length.
  virtual int UpdateFrameInfo(std::uint8_t channel, const FrameRecordHeader& header, std::uint32_t& pictureLength) = 0;
  virtual void DrawChannel(int channel) = 0;
  virtual void DrawDecodedImage(int channel) = 0;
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
