#include "kit/transparent_bitmap.h"

namespace kit {

CTransparentBitmap::~CTransparentBitmap() { m_mask = plat::Bitmap(); }

void CTransparentBitmap::CacheSize() {
  if (m_nWidth == 0 || m_nHeight == 0) {
    m_nWidth = Width();
    m_nHeight = Height();
  }
}

int CTransparentBitmap::GetWidth() {
  CacheSize();
  return m_nWidth;
}

int CTransparentBitmap::GetHeight() {
  CacheSize();
  return m_nHeight;
}

void CTransparentBitmap::Draw(plat::DeviceContext& dc, int x, int y) {
  dc.BitBlt(x, y, GetWidth(), GetHeight(), *this, 0, 0, plat::SRCCOPY);
}

void CTransparentBitmap::CreateMask(plat::DeviceContext& dc) {
  (void)dc;  // the mask needs no device of its own here
  const int w = GetWidth(), h = GetHeight();
  plat::Bitmap mask;
  if (w <= 0 || h <= 0 || !mask.Create(w, h, plat::RGB(0, 0, 0))) {
    m_mask = plat::Bitmap();
    return;
  }
  const std::uint32_t key = Row(0)[0] & 0x00FFFFFFu;
  const std::uint32_t white = plat::Bitmap::ToPixel(plat::RGB(255, 255, 255));
  for (int yy = 0; yy < h && yy < Height(); ++yy) {
    const std::uint32_t* src = Row(yy);
    std::uint32_t* dst = mask.Row(yy);
    for (int xx = 0; xx < w && xx < Width(); ++xx)
      if ((src[xx] & 0x00FFFFFFu) == key) dst[xx] = white;
  }
  m_mask = std::move(mask);
}

void CTransparentBitmap::DrawTransparent(plat::DeviceContext& dc, int x, int y) {
  if (IsNull()) return;
  if (!HasMask()) CreateMask(dc);
  if (!HasMask()) return;
  const int w = GetWidth(), h = GetHeight();
  // Work on a copy of what lies under the image, then put it back in one go.
  plat::Bitmap off(w, h);
  plat::DeviceContext odc(off);
  odc.BitBlt(0, 0, w, h, dc, x, y, plat::SRCCOPY);
  odc.SetBkColor(plat::RGB(255, 255, 255));
  // background ^ image, kept where the mask is white; ^ image again gives the
  // background there and the image where the mask cleared it.
  odc.BitBlt(0, 0, w, h, *this, 0, 0, plat::SRCINVERT);
  odc.BitBlt(0, 0, w, h, m_mask, 0, 0, plat::SRCAND);
  odc.BitBlt(0, 0, w, h, *this, 0, 0, plat::SRCINVERT);
  odc.Flush();
  dc.BitBlt(x, y, w, h, odc, 0, 0, plat::SRCCOPY);
}

}  // namespace kit
