// DvrModelCode: what the model code of a frame record says. Channel count in
// the low byte, written as the hex digits of the decimal number (0x04, 0x08,
// 0x16); generation 1 to 3 in bits 16..23; the plain 4 is the oldest
// four-channel model, which sends plain JPEG pictures.
#pragma once
#include <array>
#include <cstdint>

namespace viewer {

enum DvrModel : std::uint32_t {
  kDvrModelJpeg = 0x4,
  kDvrModelGen1Ch4 = 0x10004,
  kDvrModelGen1Ch8 = 0x10008,
  kDvrModelGen1Ch16 = 0x10016,
  kDvrModelGen2Ch4 = 0x20004,
  kDvrModelGen2Ch8 = 0x20008,
  kDvrModelGen2Ch16 = 0x20016,
  kDvrModelGen3Ch4 = 0x30004,
  kDvrModelGen3Ch8 = 0x30008,
  kDvrModelGen3Ch16 = 0x30016,
};

constexpr std::array<std::uint32_t, 9> kDvrModelCodes = {kDvrModelGen1Ch4, kDvrModelGen1Ch8, kDvrModelGen1Ch16,
                                                         kDvrModelGen2Ch4, kDvrModelGen2Ch8, kDvrModelGen2Ch16,
                                                         kDvrModelGen3Ch4, kDvrModelGen3Ch8, kDvrModelGen3Ch16};

constexpr unsigned DvrModelGeneration(std::uint32_t code) { return (code >> 16) & 0xFFu; }
// The low byte read as decimal digits: 0x16 is sixteen.
constexpr unsigned DvrModelChannelCount(std::uint32_t code) { return ((code >> 4) & 0xFu) * 10u + (code & 0xFu); }

struct DvrModelInfo {
  bool known = false;       // one of the codes above
  unsigned generation = 0;  // 0 for the JPEG model
  unsigned channels = 0;    // 4, 8 or 16 when known
};

constexpr DvrModelInfo DescribeDvrModel(std::uint32_t code) {
  if (code == kDvrModelJpeg) return {true, 0, 4};
  for (const std::uint32_t c : kDvrModelCodes)
    if (c == code) return {true, DvrModelGeneration(code), DvrModelChannelCount(code)};
  return {};
}

constexpr bool IsDvrModelGeneration(std::uint32_t code, unsigned generation) {
  const DvrModelInfo m = DescribeDvrModel(code);
  return m.known && m.generation == generation;
}

}  // namespace viewer
