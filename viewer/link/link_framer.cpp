#include "viewer/link/link_framer.h"

#include <algorithm>
#include <cstring>

#include "platform/core/bytes.h"

namespace viewer {

namespace {

constexpr std::size_t kLengthOffset = kBannerSize;

// The bytes from the front could still be the start of a banner.
bool CouldStartBanner(std::span<const std::uint8_t> bytes) {
  const std::size_t n = std::min(bytes.size(), kBannerFamilyStart.size());
  return std::memcmp(bytes.data(), kBannerFamilyStart.data(), n) == 0;
}

// Bytes the header's length field makes the packet take off the stream.
std::size_t FrameLength(std::uint32_t length) { return std::max<std::size_t>(length, kMinReplyLength); }

}  // namespace

std::size_t LinkFramer::JunkBefore(std::span<const std::uint8_t> bytes) const {
  std::size_t p = 0;
  while (p < bytes.size() && !CouldStartBanner(bytes.subspan(p))) ++p;
  return p;
}

void LinkFramer::Reset() {
  m_buf.clear();
  m_need = 0;
  m_drop = false;
  m_handedOut = false;
}

// Only a packet that carries a payload has one to drop; a bare reply still
// gets handled.
void LinkFramer::DropCurrent() {
  if (InPacket() && m_need > kLinkPacketSize) m_drop = true;
}

FrameResult LinkFramer::Feed(std::span<const std::uint8_t> in) {
  if (m_handedOut) Reset();
  if (in.empty()) return {};
  if (m_buf.empty()) {
    if (const std::size_t junk = JunkBefore(in)) return {FrameStatus::Junk, {}, junk};
    if (in.size() >= kLinkHeaderSize) {
      const std::uint32_t length = plat::ReadLe32At(in, kLengthOffset);
      // Refused; its banner may have been stray bytes, so the search for the
      // next one starts right behind its first letter.
      if (length > kMaxReplyLength) return {FrameStatus::TooLong, {}, 1};
      // A whole packet at the front is handed out where it lies.
      const std::size_t need = FrameLength(length);
      if (in.size() >= need) return {FrameStatus::Packet, in.first(need), need};
    }
  }
  std::size_t taken = 0;
  if (m_need == 0) {
    // Until the banner's first letters are in, one byte at a time, so that a
    // byte that breaks them is not taken and is looked at again.
    while (m_buf.size() < kBannerFamilyStart.size() && taken < in.size()) {
      m_buf.push_back(in[taken]);
      if (!CouldStartBanner(m_buf)) {
        m_buf.clear();
        return {FrameStatus::Junk, {}, taken};
      }
      ++taken;
    }
    const std::size_t t = std::min(kLinkHeaderSize - std::min(m_buf.size(), kLinkHeaderSize), in.size() - taken);
    m_buf.insert(m_buf.end(), in.begin() + std::ptrdiff_t(taken), in.begin() + std::ptrdiff_t(taken + t));
    taken += t;
    if (m_buf.size() < kLinkHeaderSize) return {FrameStatus::NeedMore, {}, taken};
    const std::uint32_t length = plat::ReadLe32At(m_buf, kLengthOffset);
    if (length > kMaxReplyLength) {
      const std::size_t next = 1 + JunkBefore(std::span<const std::uint8_t>(m_buf).subspan(1));
      m_buf.erase(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(next));
      return {FrameStatus::TooLong, {}, taken};
    }
    m_need = FrameLength(length);
  }
  const std::size_t t = std::min(m_need - m_buf.size(), in.size() - taken);
  m_buf.insert(m_buf.end(), in.begin() + std::ptrdiff_t(taken), in.begin() + std::ptrdiff_t(taken + t));
  taken += t;
  if (m_buf.size() < m_need) return {FrameStatus::NeedMore, {}, taken};
  if (m_drop) {
    Reset();
    return {FrameStatus::Dropped, {}, taken};
  }
  m_handedOut = true;
  return {FrameStatus::Packet, m_buf, taken};
}

}  // namespace viewer
