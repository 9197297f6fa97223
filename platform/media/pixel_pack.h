// Three decoded sample planes to the 32-bit B, G, R, 0 pixels the windows draw.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// n pixels from 8-bit samples held as ints; each sample is clamped to 0..255
// (a lossy decode overshoots both ends).
void PackRgbPlanes(const std::int32_t* r, const std::int32_t* g, const std::int32_t* b, std::size_t n,
                   std::uint8_t* out);

}  // namespace plat
