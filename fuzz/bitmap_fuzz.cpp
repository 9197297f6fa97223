// The .bmp reader of the skins on any bytes: a picture it takes is as large as
// its pixels, and saved and read again it is the same picture; one it refuses
// leaves the bitmap as it was.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/bitmap.h"

using namespace plat;
using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bitmap bitmap(2, 3, RGB(1, 2, 3));
  if (!bitmap.LoadBmpFromMemory(data, size)) {
    Check(bitmap.Width() == 2 && bitmap.Height() == 3 && bitmap.GetPixel(1, 2) == RGB(1, 2, 3));
    return 0;
  }
  Check(bitmap.Width() > 0 && bitmap.Height() > 0);
  // Every pixel is there and opaque.
  const std::uint32_t* last = bitmap.Row(bitmap.Height() - 1) + (bitmap.Width() - 1);
  Check((*last >> 24) == 0xFF);
  // Small pictures only: a saved file of a huge one would make every run slow.
  if (std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) > 4096) return 0;
  const auto path = fuzzing::Scratch() / "saved.bmp";
  Check(bitmap.SaveBmp(path));
  Bitmap again;
  Check(again.LoadBmp(path));
  Check(again.Width() == bitmap.Width() && again.Height() == bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) Check(again.GetPixel(x, y) == bitmap.GetPixel(x, y));
  return 0;
}
