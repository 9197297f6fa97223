// The link's framer on any bytes, cut into pieces the input chooses: it
// never reads outside what it is given, always makes progress, hands out only
// packets that start with the banner's letters and are as long as their
// header says, and finds the same packets however the bytes are cut.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/core/bytes.h"
#include "viewer/link/link_framer.h"

using namespace viewer;

namespace {

using Packets = std::vector<std::vector<std::uint8_t>>;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Feeds `stream` in pieces of the given sizes (the last one takes the rest).
Packets FeedInPieces(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> pieces) {
  LinkFramer framer;
  Packets out;
  std::size_t k = 0;
  while (!stream.empty()) {
    std::size_t n = k < pieces.size() ? std::size_t(pieces[k++]) + 1 : stream.size();
    n = std::min(n, stream.size());
    std::span<const std::uint8_t> in = stream.first(n);
    stream = stream.subspan(n);
    std::size_t idle = 0;
    while (!in.empty()) {
      const FrameResult r = framer.Feed(in);
      Check(r.frameSize <= in.size());
      // A call that takes nothing must leave the next one something to take.
      idle = r.frameSize == 0 ? idle + 1 : 0;
      Check(idle < 2);
      if (r.status == FrameStatus::Packet) {
        Check(r.packet.size() >= kMinReplyLength && r.packet.size() <= kMaxReplyLength);
        Check(std::memcmp(r.packet.data(), kBannerFamilyStart.data(), kBannerFamilyStart.size()) == 0);
        const std::uint32_t length = plat::ReadLe32At(r.packet, kBannerSize);
        Check(r.packet.size() == std::max<std::size_t>(length, kMinReplyLength));
        out.emplace_back(r.packet.begin(), r.packet.end());
      }
      if (r.status == FrameStatus::NeedMore) Check(r.frameSize == in.size());
      in = in.subspan(r.frameSize);
    }
  }
  return out;
}

}  // namespace

// Input: one byte n, then n piece sizes, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cuts = std::min<std::size_t>(data[0], size - 1);
  const std::span<const std::uint8_t> pieces(data + 1, cuts);
  const std::span<const std::uint8_t> stream(data + 1 + cuts, size - 1 - cuts);
  const Packets split = FeedInPieces(stream, pieces);
  const Packets whole = FeedInPieces(stream, {});
  Check(split == whole);
  return 0;
}
