/*
 * Runs a print job through one QPainter opened on a QPrinter. The constructor turns the setup into
 * printer settings, StartDoc begins painting, StartPage and EndPage open and close the gate for
 * drawing, and EndDoc finishes the job. PageDC draws with that same painter and does nothing while
 * no page is open, though it can measure text at any time.
 */
#include "platform/gfx/print_document.h"

#include <algorithm>

#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include "platform/gfx/font_qt.h"

namespace plat {

int MulDiv(int n, int num, int den) {
  if (den == 0) return -1;
  long long p = static_cast<long long>(n) * num, d = den;
  if (d < 0) p = -p, d = -d;
  // Division truncates toward zero, so a negative product is rounded as a positive one and
  // negated: -5 * 1 / 2 gives -((5 + 1) / 2) = -3, mirroring 3 for 5.
  return int(p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d));
}

struct PrintDocument::Impl {
  QPrinter printer{QPrinter::HighResolution};
  // Declared after the printer so that it is destroyed first, while its device still exists.
  QPainter painter;
};

namespace {
QString Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace

PrintDocument::PrintDocument(const PrintSetup& setup) : impl_(std::make_unique<Impl>()), page_(*this) {
  QPrinter& p = impl_->printer;
  const bool toFile = !setup.outputFile.empty();
  if (toFile) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(setup.outputFile.string()));
  } else {
    p.setOutputFormat(QPrinter::NativeFormat);
    if (!setup.printer.empty()) p.setPrinterName(QString::fromStdString(setup.printer));
  }
  if (setup.resolution > 0) p.setResolution(setup.resolution);
  const QPageLayout::Orientation orientation = setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (setup.page && setup.page->width > 0 && setup.page->height > 0) {
    // The sheet and margins the user chose, not the printer's default page.
    const PageSetup& s = *setup.page;
    const QPageSize size(QSizeF(s.width, s.height), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    p.setPageSize(size);
    // Size and orientation are set before the layout is read back, since the minimum margins
    // depend on them. The layout is then switched to points to compare with the setup's margins:
    // 10 asked against a minimum of 12 gives 12.
    p.setPageOrientation(orientation);
    // Never inside the edge the printer cannot print.
    QPageLayout asked = p.pageLayout();
    asked.setUnits(QPageLayout::Point);
    const QMarginsF floor = asked.minimumMargins();
    p.setPageMargins(QMarginsF(std::max(s.left, floor.left()), std::max(s.top, floor.top()),
                               std::max(s.right, floor.right()), std::max(s.bottom, floor.bottom())),
                     QPageLayout::Point);
  } else {
    p.setPageOrientation(orientation);
    // Pages are laid out from the printable area: a file has no unprintable
    // edge, a printer reports its own.
    const QPageLayout layout = p.pageLayout();
    p.setPageMargins(toFile ? QMarginsF(0, 0, 0, 0) : layout.minimumMargins(), layout.units());
  }
  p.setCopyCount(std::max(1, setup.copies));
  p.setCollateCopies(setup.collate);
  p.setColorMode(setup.grayscale ? QPrinter::GrayScale : QPrinter::Color);
  p.setDuplex(setup.duplex == Duplex::kLongSide    ? QPrinter::DuplexLongSide
              : setup.duplex == Duplex::kShortSide ? QPrinter::DuplexShortSide
                                                   : QPrinter::DuplexNone);
  p.setPageOrder(setup.lastPageFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
  // Puts the painter's origin at the corner of the printable area rather than of the sheet;
  // PHYSICALOFFSETX and PHYSICALOFFSETY give the distance between the two.
  p.setFullPage(false);
}

PrintDocument::~PrintDocument() {
  if (inDoc_) EndDoc();
}

bool PrintDocument::StartDoc(std::string_view name) {
  if (inDoc_) return false;
  QPrinter& p = impl_->printer;
  if (!p.isValid()) return false;
  p.setDocName(Text(name));
  // Beginning to paint opens the job and its first page.
  if (!impl_->painter.begin(&p)) return false;
  // Set only once painting has begun, so a refused job leaves the document closed and StartDoc can
  // be called again.
  inDoc_ = true;
  pages_ = 0;
  return true;
}

bool PrintDocument::StartPage() {
  if (!inDoc_ || inPage_) return false;
  // The first page came with the job, so only later ones ask for a new sheet. If that fails, no
  // page is open and the count stays as it was.
  if (pages_ > 0 && !impl_->printer.newPage()) return false;
  inPage_ = true;
  ++pages_;
  return true;
}

// Only closes the gate: the next sheet is begun by the next StartPage, so the last page leaves no
// blank one behind.
bool PrintDocument::EndPage() {
  if (!inPage_) return false;
  inPage_ = false;
  return true;
}

// Also closes a page still open. The flags are cleared before the painter ends, so the document
// counts as closed even when this returns false.
bool PrintDocument::EndDoc() {
  if (!inDoc_) return false;
  inPage_ = false;
  inDoc_ = false;
  return impl_->painter.end();
}

int PrintDocument::GetDeviceCaps(int index) const {
  const QPrinter& p = impl_->printer;
  const int dpi = p.resolution();
  const QPageLayout layout = p.pageLayout();
  const QRect full = layout.fullRectPixels(dpi), paint = layout.paintRectPixels(dpi);
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case HORZRES: return paint.width();
    case VERTRES: return paint.height();
    case PHYSICALWIDTH: return full.width();
    case PHYSICALHEIGHT: return full.height();
    case PHYSICALOFFSETX: return paint.left();
    case PHYSICALOFFSETY: return paint.top();
    default: return 0;
  }
}

void PageDC::SelectFont(const Font& f) { font_ = f; }

void PageDC::TextOut(int x, int y, std::string_view text) {
  if (!doc_.inPage_ || text.empty()) return;
  QPainter& p = doc_.impl_->painter;
  p.setFont(ToQFont(font_));
  const QString s = Text(text);
  // Measured against the printer, so widths and heights come out in its device units, not the
  // screen's.
  const QFontMetrics fm(p.font(), &doc_.impl_->printer);
  const QRect box(x, y, fm.horizontalAdvance(s), fm.height());
  if (bkMode_ == OPAQUE) p.fillRect(box, ToQColor(bkColor_));
  p.setPen(ToQColor(textColor_));
  // Qt places text by its baseline, so the ascent is added to the cell's top.
  p.drawText(QPoint(x, y + fm.ascent()), s);
}

Size PageDC::GetTextExtent(std::string_view text) const {
  const QFontMetrics fm(ToQFont(font_), &doc_.impl_->printer);
  return {fm.horizontalAdvance(Text(text)), fm.height()};
}

bool PageDC::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                           std::size_t bytes, const BitmapInfoHeader& header) {
  if (!doc_.inPage_) return false;
  DibRows rows;
  if (header.biHeight == INT32_MIN || !DescribeDib(bits, bytes, header, rows)) return false;
  // Mirrored stretches are refused too, and the scale divisions below never meet a zero.
  if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return false;
  const int W = header.biWidth, H = rows.height;
  // Counts the source from the top row: with H = 100, sy = 10 and sh = 20, a bottom-up picture
  // starts at row 70.
  const Rect want = Rect::XYWH(sx, rows.bottomUp ? H - sy - sh : sy, sw, sh);
  const Rect s = want.Intersect({0, 0, W, H});
  if (s.IsEmpty()) return true;
  QImage image(s.Width(), s.Height(), QImage::Format_RGB32);
  for (int r = 0; r < s.Height(); ++r) {
    // Here bpp steps in bytes per pixel; the bytes run blue, green, red, and a fourth is ignored.
    const std::uint8_t* sp = rows.Row(s.top + r) + std::size_t(s.left) * std::size_t(rows.bpp);
    auto* dp = reinterpret_cast<std::uint32_t*>(image.scanLine(r));
    for (int i = 0; i < s.Width(); ++i, sp += rows.bpp)
      dp[i] = 0xFF000000u | (std::uint32_t(sp[2]) << 16) | (std::uint32_t(sp[1]) << 8) | sp[0];
  }
  // Only the part of the destination the clipped source covers.
  const double fx = double(w) / sw, fy = double(h) / sh;
  // With sx = -10, sw = 100 and w = 200, the scale is 2: the ten missing columns move the left
  // edge by 20, and 90 remaining columns cover 180 units.
  const QRectF target(x + (s.left - want.left) * fx, y + (s.top - want.top) * fy, s.Width() * fx, s.Height() * fy);
  QPainter& p = doc_.impl_->painter;
  // Set on each call because the painter is shared and keeps the hint from the previous picture.
  p.setRenderHint(QPainter::SmoothPixmapTransform, stretchMode_ == HALFTONE);
  p.drawImage(target, image);
  return true;
}

}  // namespace plat
