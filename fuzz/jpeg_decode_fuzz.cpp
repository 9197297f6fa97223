// The JPEG decode entries on any bytes: the parameters, then the picture into
// a buffer sized from them in a pixel order, row padding and direction the
// input chooses, exactly as large as asked or one byte short. The short one
// is refused and nothing is ever written past the buffer.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/media/jpeg.h"

using fuzzing::Check;

namespace {

struct Layout {
  plat::PixelOrder order;
  int channels;
};
constexpr Layout kLayouts[] = {
    {plat::PixelOrder::Bgr, 3}, {plat::PixelOrder::Rgba, 4}, {plat::PixelOrder::Bgra, 4}, {plat::PixelOrder::Bgr, 4}};

// Pictures larger than this are only sized, not decoded: the run stays fast.
constexpr std::size_t kMaxDecodedBytes = 16u << 20;

}  // namespace

// Input: a byte of settings (layout, padding, bottom-up, one byte short),
// then the JPEG data.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t settings = data[0];
  const Layout layout = kLayouts[settings & 3];
  const int padding = (settings >> 2) & 3;
  const bool bottomUp = (settings >> 4) & 1;
  const bool short1 = (settings >> 5) & 1;

  plat::JpegProps p;
  Check(plat::JpegInit(&p) == plat::JPEG_OK);
  p.jpegIn = data + 1;
  p.jpegSize = size - 1;
  if (plat::JpegRead(&p, plat::JpegOp::ReadParams) == plat::JPEG_OK) {
    Check(p.jpegWidth > 0 && p.jpegWidth <= plat::kJpegMaxSide);
    Check(p.jpegHeight > 0 && p.jpegHeight <= plat::kJpegMaxSide);
    const std::size_t pitch = std::size_t(p.jpegWidth) * std::size_t(layout.channels) + std::size_t(padding);
    const std::size_t need = pitch * std::size_t(p.jpegHeight);
    if (need <= kMaxDecodedBytes) {
      std::vector<std::uint8_t> pixels(need - (short1 ? 1 : 0));
      p.pixels = pixels.data();
      p.pixelsSize = pixels.size();
      p.width = p.jpegWidth;
      p.height = bottomUp ? -p.jpegHeight : p.jpegHeight;
      p.channels = layout.channels;
      p.order = layout.order;
      p.rowPadding = padding;
      const int rc = plat::JpegRead(&p, plat::JpegOp::ReadImage);
      if (short1) Check(rc != plat::JPEG_OK);
    }
  }
  Check(plat::JpegFree(&p) == plat::JPEG_OK);
  return 0;
}
