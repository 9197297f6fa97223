// A bitmap that can be drawn with its key colour (its top-left pixel) left out.
#pragma once
#include <cstdint>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"

namespace kit {

class CTransparentBitmap : public plat::Bitmap {
 public:
  CTransparentBitmap() = default;
  ~CTransparentBitmap();

  int GetWidth();
  int GetHeight();
  // Copies the whole bitmap to (x, y) unchanged.
  void Draw(plat::DeviceContext& dc, int x, int y);
  // Mask of the image's size: white where a pixel equals the top-left pixel,
  // black elsewhere.
  void CreateMask(plat::DeviceContext& dc);
  // Draws at (x, y) leaving out every pixel of the key colour. The mask is
  // made on the first call and kept.
  void DrawTransparent(plat::DeviceContext& dc, int x, int y);

  bool HasMask() const { return !m_mask.IsNull(); }
  const plat::Bitmap& Mask() const { return m_mask; }

 private:
  void CacheSize();

  std::int32_t m_nWidth = 0;
  std::int32_t m_nHeight = 0;
  plat::Bitmap m_mask;
};

}  // namespace kit
