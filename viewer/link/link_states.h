// The states the link and its two windows share, and the status codes the
// link hands them, by name.
#pragma once
#include <cstdint>
#include <optional>

namespace viewer {

// The live view's connection.
enum ConnectionState : int {
  kConnectionIdle = 0,
  kConnectionConnected = 1,
  kConnectionConnecting = 2,
};

// What the status line shows (the live view and, while playing back, the
// playback window).
enum StatusLineCode : int {
  kStatusDisconnected = 0,  // waiting for a connection
  kStatusConnected = 1,     // the playback window draws nothing for it
  kStatusConnecting = 2,
  kStatusCheckId = 3,
  kStatusReconnecting = 4,
  kStatusConnectFailed = 5,
  kStatusRequestingImage = 6,  // shown with the link's retry count
  kStatusChannelState = 7,     // shown with the link's channel status word
  kStatusKeyLock = 8,
};

// The status line that shows a connection state: the same number.
constexpr StatusLineCode StatusLineOf(ConnectionState s) { return StatusLineCode(int(s)); }

// A play status of the playback window. The DVR sends it as a byte, so a
// value without a name is a status too (it shows no text).
enum PlayStatus : int {
  kPlayStatusError = 0,
  kPlayStatusStopped = 1,
  kPlayStatusNoImage = 2,  // the JPEG model: the recording overtook playback
  kPlayStatusEnd = 3,
  kPlayStatusInvalidDate = 4,
  kPlayStatusStart = 5,  // the JPEG model only
};

// Word 0 of the reply to a stop of remote playback.
enum PlayStopResultWord : std::uint32_t {
  kPlayStopStopped = 1,
  kPlayStopPlayError = 2,
};

// The play status a stop's result shows; none for any other word.
constexpr std::optional<PlayStatus> StopResultStatus(std::uint32_t word) {
  if (word == kPlayStopStopped) return kPlayStatusStopped;
  if (word == kPlayStopPlayError) return kPlayStatusNoImage;
  return std::nullopt;
}

// How the playback window is moving through the recording.
enum TransportMode : std::uint8_t {
  kTransportNone = 0,
  kTransportPause = 1,
  kTransportForward = 2,
  kTransportFastBack = 3,
  kTransportFastForward = 4,
  kTransportBack = 5,
};

constexpr bool IsForwardTransport(TransportMode m) { return m == kTransportForward || m == kTransportFastForward; }
constexpr bool IsBackwardTransport(TransportMode m) { return m == kTransportFastBack || m == kTransportBack; }

enum PlayDirection : std::uint16_t {
  kDirectionStopped = 0,
  kDirectionForward = 1,
  kDirectionPausedOrFast = 2,
  kDirectionBackward = 0x102,
};

}  // namespace viewer
