// The group format's header search, picture list and decoder on group files
// built from a description (fuzz/group_file_builder.h): the search finds no
// header before the first one written, and every picture of a clean group
// decodes as its damage allows: mended ones at their own size and colour,
// ones of too many pixels never.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "fuzz/group_file_builder.h"

using namespace group_fuzz;

namespace {

// bytes, through the decoder.
void CheckListed(const std::map<std::int64_t, Group>& groups, const std::vector<std::uint8_t>& file,
                 CJpegDecoder& decoder) {
  static std::vector<std::uint8_t> pixels(kGroupDecodeBytes);
  for (const auto& [at, g] : groups) {
    if (!g.clean || std::size_t(at) >= file.size()) continue;
    const auto bytes = std::span(file).subspan(std::size_t(at));
    const auto slot = bytes.first(std::min(bytes.size(), kGroupSlotBytes));
    const auto header = ParseGroupHeader(slot);
    if (!header) continue;
    const auto listed = ListGroupPictures(*header, slot);
    Check(listed.size() <= g.pictures.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const Picture& p = g.pictures[i];
      Check(listed[i].channel == p.channel);
      int w = 0, h = 0;
      plat::PictureFormat format{};
      const bool ok = decoder.Decode(slot.subspan(listed[i].offset, listed[i].length), pixels, w, h, format);
      const Decoded d{w, h, &format, pixels.data()};
      CheckDecoded(p, ok ? &d : nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const GroupFile f = BuildGroupFile(in);
  const auto info = ParseGroupHeaders(f.path);
  if (info) {
    if (f.firstMagic >= 0) Check(std::int64_t(info->firstHeader) <= f.firstMagic);
    Check(info->lastHeader > info->firstHeader && info->lastHeader + kGroupHeaderBytes <= f.size);
  }
  static CJpegDecoder decoder;
  CheckListed(f.groups, f.bytes, decoder);
  return 0;
}
