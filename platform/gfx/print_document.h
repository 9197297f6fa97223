// A print document: a job of pages on a printer or in a PDF file, drawn in
// the printer's own device units, as the callers lay pages out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/core/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/ui/print_dialog.h"

namespace plat {

// What GetDeviceCaps answers.
constexpr int HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;

// n * num / den in 64 bits, rounded half away from zero; -1 when den is 0.
int MulDiv(int n, int num, int den);

class PrintDocument;

// Drawing on the current page. Coordinates are device units from the top
// left of the printable area; fonts are sized in device units too.
class PageDC {
 public:
  void SelectFont(const Font& f);
  const Font& GetFont() const { return font_; }
  COLORREF SetTextColor(COLORREF c) { return std::exchange(textColor_, c); }
  COLORREF SetBkColor(COLORREF c) { return std::exchange(bkColor_, c); }
  int SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
  int SetStretchBltMode(int mode) { return std::exchange(stretchMode_, mode); }
  // The text's cell has its top left corner at (x, y).
  void TextOut(int x, int y, std::string_view text);
  Size GetTextExtent(std::string_view text) const;
  // As DeviceContext::StretchDIBits: 24 or 32-bit rows, the source y of a
  // bottom-up picture counted from its bottom row; a header that does not fit
  // `bytes` is refused.
  bool StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits, std::size_t bytes,
                     const BitmapInfoHeader& header);

 private:
  friend class PrintDocument;
  explicit PageDC(PrintDocument& doc) : doc_(doc) {}
  PrintDocument& doc_;
  Font font_;
  COLORREF textColor_ = RGB(0, 0, 0), bkColor_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  int stretchMode_ = COLORONCOLOR;
};

class PrintDocument {
 public:
  explicit PrintDocument(const PrintSetup& setup);
  // A document still open is ended, so what was printed is not lost.
  ~PrintDocument();
  PrintDocument(const PrintDocument&) = delete;
  PrintDocument& operator=(const PrintDocument&) = delete;

  // False when the printer (or the PDF file) refuses the job.
  bool StartDoc(std::string_view name);
  bool StartPage();
  bool EndPage();
  bool EndDoc();

  int GetDeviceCaps(int index) const;
  // Valid between StartPage and EndPage.
  PageDC& Page() { return page_; }
  bool InPage() const { return inPage_; }

  struct Impl;

 private:
  friend class PageDC;
  std::unique_ptr<Impl> impl_;
  PageDC page_;
  bool inDoc_ = false, inPage_ = false;
  int pages_ = 0;
};

}  // namespace plat
