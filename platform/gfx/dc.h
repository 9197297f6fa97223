// Drawing contexts over a bitmap or a window's back buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/types.h"
#include "platform/gfx/bitmap.h"

namespace plat {

class Window;

// Raster operations.
constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6;
constexpr std::uint32_t SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008;
constexpr std::uint32_t NOTSRCERASE = 0x001100A6, MERGEPAINT = 0x00BB0226, DSTINVERT = 0x00550009;
constexpr std::uint32_t BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Stretch modes: COLORONCOLOR picks pixels, HALFTONE scales smoothly.
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
// Background modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// DrawText formats.
constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
// Font weights.
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
// Pen styles.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5;

// A font by face name; a face Debian lacks (Tahoma, Arial, ...) falls back to
// DejaVu Sans or Liberation Sans. Height as Windows reads it: negative is the
// character height in pixels, positive the cell height.
struct Font {
  std::string face = "Tahoma";
  int height = -11;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  int width = 0;  // average character width in pixels; 0: the face's own
};

// The rows of a caller's DIB, top row first whatever their order in memory.
struct DibRows {
  const std::uint8_t* base;
  std::size_t stride;
  int height;
  bool bottomUp;
  int bpp;
  const std::uint8_t* Row(int top) const { return base + stride * std::size_t(bottomUp ? height - 1 - top : top); }
};

// The rows of a caller's DIB described by `header`; false when the header is
// not one StretchDIBits draws (24 or 32 bits, uncompressed or 32-bit
// bitfields) or its rows do not fit in `bytes`.
bool DescribeDib(const void* bits, std::size_t bytes, const BitmapInfoHeader& header, DibRows& rows);

class DeviceContext {
 public:
  explicit DeviceContext(Bitmap& target);
  virtual ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  Bitmap& Target() { return *target_; }
  const Bitmap& Target() const { return *target_; }
  Size GetSize() const { return target_->GetSize(); }

  // Copies with a raster operation; the source may be another DC or a bitmap.
  bool BitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, std::uint32_t rop = SRCCOPY);
  bool BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, std::uint32_t rop = SRCCOPY);
  bool PatBlt(int x, int y, int w, int h, std::uint32_t rop);  // BLACKNESS, WHITENESS, DSTINVERT
  int SetStretchBltMode(int mode);
  bool StretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop = SRCCOPY);
  bool StretchBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop = SRCCOPY);
  // Draws a pixel buffer described by a DIB header: 24 or 32 bits, rows
  // bottom-up (positive height) or top-down (negative), rows padded to 4
  // bytes. `bytes` is the size of the buffer; a header that does not fit it is
  // refused. As on Windows, the source y of a bottom-up picture counts from
  // its bottom row, that of a top-down picture from its top row.
  bool StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits, std::size_t bytes,
                     const BitmapInfoHeader& header, std::uint32_t rop = SRCCOPY);
  bool SetDIBitsToDevice(int x, int y, int w, int h, int sx, int sy, const void* bits, std::size_t bytes,
                         const BitmapInfoHeader& header);

  void FillSolidRect(const Rect& r, COLORREF c);
  void FrameRect(const Rect& r, COLORREF c);
  void InvertRect(const Rect& r);
  // Pen for lines and outlines; brush for Rectangle and Ellipse (none: hollow).
  void SetPen(COLORREF c, int width = 1, int style = PS_SOLID);
  void SetBrush(COLORREF c);
  void SetNullBrush();
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(const Rect& r);
  void Ellipse(const Rect& r);

  void SelectFont(const Font& f);
  const Font& GetFont() const { return font_; }
  COLORREF SetTextColor(COLORREF c);
  COLORREF SetBkColor(COLORREF c);
  int SetBkMode(int mode);
  COLORREF GetTextColor() const { return textColor_; }
  COLORREF GetBkColor() const { return bkColor_; }
  int GetBkMode() const { return bkMode_; }
  void TextOut(int x, int y, std::string_view text);
  // Returns the height of the text drawn (with DT_CALCRECT, measures only and
  // sets r's right and bottom).
  int DrawText(std::string_view text, Rect& r, unsigned format);
  int DrawText(std::string_view text, const Rect& r, unsigned format);
  Size GetTextExtent(std::string_view text);

  // Clipping: one rectangle, in the target's coordinates.
  void IntersectClipRect(const Rect& r);
  void SetClipRect(const Rect& r);
  void ResetClip();
  Rect GetClipBox() const { return clip_; }

  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF c);

  // Ends pending drawing; called by the destructor.
  void Flush();
  // What this DC has drawn on so far (empty before any drawing).
  Rect DrawnRect() const { return drawn_; }

  struct Painter;

 protected:
  void Retarget(Bitmap& target);
  Bitmap* target_;

 private:
  Painter& P();
  void Touch(const Rect& r);
  bool Raster(int x, int y, int w, int h, const Bitmap* src, int sx, int sy, std::uint32_t rop);
  bool ScaleDib(int dx, int dy, int dw, int dh, const Rect& s, const DibRows& rows);
  std::unique_ptr<Painter> painter_;
  Rect clip_;
  Rect drawn_;
  Font font_;
  COLORREF textColor_ = RGB(0, 0, 0), bkColor_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  int stretchMode_ = COLORONCOLOR;
  COLORREF penColor_ = RGB(0, 0, 0);
  int penWidth_ = 1, penStyle_ = PS_SOLID;
  COLORREF brushColor_ = RGB(255, 255, 255);
  bool brushNull_ = false;
  Point cur_;
};

// Draws into a window's back buffer and has the window present it. Usable
// from any thread: the back buffer stays locked while the DC lives.
class ClientDC : public DeviceContext {
 public:
  explicit ClientDC(Window* w);
  ~ClientDC() override;

 private:
  Window* window_;
  std::unique_lock<std::recursive_mutex> lock_;
};

// The DC a WM_PAINT handler draws with: clipped to what was invalidated, so
// what the window drew elsewhere outside WM_PAINT stays.
class PaintDC : public ClientDC {
 public:
  explicit PaintDC(Window* w);
};

}  // namespace plat
