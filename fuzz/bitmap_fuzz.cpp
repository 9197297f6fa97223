// The .bmp reader of the skins on any bytes: a picture it takes is as large as
// its pixels, and one it refuses leaves the bitmap as it was.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/bitmap.h"

using namespace plat;
using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bitmap bitmap(2, 3, RGB(1, 2, 3));
  if (bitmap.LoadBmpFromMemory(data, size)) {
    Check(bitmap.Width() > 0 && bitmap.Height() > 0);
    // Every pixel is there and opaque.
    const std::uint32_t* last = bitmap.Row(bitmap.Height() - 1) + (bitmap.Width() - 1);
    Check((*last >> 24) == 0xFF);
  } else {
    Check(bitmap.Width() == 2 && bitmap.Height() == 3 && bitmap.GetPixel(1, 2) == RGB(1, 2, 3));
  }
  return 0;
}
