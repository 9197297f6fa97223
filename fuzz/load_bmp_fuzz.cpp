// The picture editor's BMP loader and its filters on any bytes: a file it
// takes has every pixel row inside it, and the filters touch only those rows.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "player/engine/image_filter.h"

using namespace player;
using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzzing::WriteScratchFile("load.bmp", {data, size});
  const CImageFilter filter;
  auto image = filter.LoadBmp(path);
  if (!image) return 0;
  Check(image->File().size() == size && image->Width() > 0 && image->Height() > 0);
  Check(image->Pixels().data() + image->Pixels().size() <= image->File().data() + size);
  // Small pictures only: the filters are the editor's whole-picture passes.
  if (std::uint64_t(image->Width()) * std::uint64_t(image->Height()) <= 4096) {
    const std::vector<std::uint8_t> headers(image->File().begin(), image->File().begin() + 54);
    filter.AdjustBrightness(*image, 10);
    filter.AdjustContrast(*image, -10);
    filter.Sharpen(*image);
    filter.Smooth(*image);
    filter.RemoveNoise(*image);
    Check(std::equal(headers.begin(), headers.end(), image->File().begin()));
  }
  return 0;
}
