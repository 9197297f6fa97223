// Cuts the DVR's byte stream into whole packets. Fed bytes in any split, it
// hands back one packet at a time, or says that it needs more, skipped bytes
// that start no packet, or met a length it refuses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/link/packets.h"

namespace viewer {

// Largest reply accepted, header included.
constexpr std::size_t kMaxReplyLength = 4u << 20;
// A reply takes at least its header off the stream, whatever its length says.
constexpr std::size_t kMinReplyLength = kLinkHeaderSize;

enum class FrameStatus {
  NeedMore,  // every byte fed was taken; no whole packet yet
  Packet,    // `packet` holds one whole packet
  Junk,      // `frameSize` bytes before the next banner were dropped
  Dropped,   // a whole packet that DropCurrent() marked was taken and dropped
  TooLong,   // the header's length is above kMaxReplyLength; the search for
             // a banner goes on behind its first byte
};

struct FrameResult {
  FrameStatus status = FrameStatus::NeedMore;
  // The whole packet, header included (`Packet` only). It stays valid until
  // the next Feed or Reset.
  std::span<const std::uint8_t> packet;
  // Bytes of the input this call took.
  std::size_t frameSize = 0;
};

class LinkFramer {
 public:
  // Takes bytes from the front of `in`, at most to the end of one packet:
  // the caller feeds the rest (in.subspan(frameSize)) again.
  FrameResult Feed(std::span<const std::uint8_t> in);
  // Forgets everything gathered (a new connection).
  void Reset();
  // The payload being gathered, if any, is taken off the stream with its
  // packet but not handed out.
  void DropCurrent();
  // Some bytes of a packet are gathered.
  bool InPacket() const { return !m_buf.empty() && !m_handedOut; }

 private:
  std::size_t JunkBefore(std::span<const std::uint8_t> bytes) const;

  std::vector<std::uint8_t> m_buf;  // the bytes of the packet being gathered
  std::size_t m_need = 0;           // its length, once its header is in
  bool m_drop = false;
  bool m_handedOut = false;  // m_buf holds the packet last handed out
};

}  // namespace viewer
