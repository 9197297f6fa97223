// JPEG 2000 decoding of one codestream held in memory (OpenJPEG underneath).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gfx/bitmap.h"

namespace plat {

// The 44-byte picture format the decoder fills: a bitmap header and one
// colour entry (unused for 32-bit pictures, left 0).
struct PictureFormat {
  BitmapInfoHeader bmiHeader;
  std::uint32_t bmiColors[1] = {0};
};
static_assert(sizeof(PictureFormat) == 44);

// Decodes a JPEG 2000 codestream (or a JP2 file, recognised by its
// signature) into `out`, 4 bytes a pixel in the order B, G, R, 0, rows
// top-down without padding. The format says so: 32 bits, a negative height,
// image size width x height x 4. Non-zero on success; zero when the bytes are
// not a picture the decoder can read or the picture does not fit in
// `outCapacity` bytes (nothing is written past it). Never ends the process.
// width, height and format may be null.
int J2K_DecodeBuf(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t outCapacity,
                  int* width, int* height, PictureFormat* format);

// Threads the decoder uses for one picture of this size on a machine of
// `cores` cores: one for a small picture, one more for each 43,200 pixels or
// so, at most four (more are slower) and at most the cores.
int J2kDecodeThreads(std::uint32_t width, std::uint32_t height, unsigned cores);

}  // namespace plat
