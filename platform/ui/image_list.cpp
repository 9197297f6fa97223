/*
 * Holds equally sized images cut from bitmap strips, draws them pixel by pixel with an optional
 * mask and highlight tint, and shows one of them under the pointer during a drag. The drag lives
 * in the single g_drag, shared by all lists, so only one can run at a time. BeginDrag picks the
 * image, DragEnter makes it visible, DragMove follows the pointer and EndDrag clears everything;
 * the calls between do nothing but return false when no drag is running.
 */
#include "platform/ui/image_list.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <algorithm>

#include "platform/core/window.h"

namespace plat {

namespace {

constexpr COLORREF kHighlight = RGB(0, 120, 215);

int Mix(int a, int b) { return (a + b) / 2; }

// The drag image: a window of the toolkit's own that takes no input, so the
// mouse keeps reaching the list under it.
struct DragState {
  bool dragging = false;
  bool shown = false;
  Bitmap bits;
  bool masked = false;
  COLORREF mask = 0;
  Point hotSpot;
  // Window whose client coordinates the drag points are in; null means they are screen points. Not
  // owned, so it must stay alive while points are still being passed in.
  Window* lock = nullptr;
  Point screen;  // top-left corner of the image
  QPointer<QLabel> label;
} g_drag;

// Builds the label on the first call of a drag; later calls only move it and set its visibility.
void ShowDrag() {
  if (!g_drag.label) {
    auto* l = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setAttribute(Qt::WA_ShowWithoutActivating);
    QImage img(g_drag.bits.Width(), g_drag.bits.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const std::uint32_t p = g_drag.bits.Row(y)[x];
        const bool clear = g_drag.masked && Bitmap::ToColor(p) == g_drag.mask;
        // Zero is fully transparent in ARGB32, so pixels of the mask colour let the window below
        // show through.
        img.setPixel(x, y, clear ? 0u : p);
      }
    l->setPixmap(QPixmap::fromImage(img));
    l->resize(img.size());
    g_drag.label = l;
  }
  g_drag.label->move(g_drag.screen.x, g_drag.screen.y);
  g_drag.label->setVisible(g_drag.shown);
}

}  // namespace

// A size that is not positive is refused and leaves the list as it was; success empties it.
bool ImageList::Create(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return false;
  cx_ = cx;
  cy_ = cy;
  images_.clear();
  return true;
}

int ImageList::Add(const Bitmap& strip, COLORREF mask) {
  if (IsNull() || strip.Height() < cy_ || strip.Width() < cx_) return -1;
  const int first = int(images_.size());
  // Only whole images are taken: with cx_ = 16 a strip 50 wide gives three, at 0, 16 and 32, and
  // its last 2 columns are dropped.
  for (int x0 = 0; x0 + cx_ <= strip.Width(); x0 += cx_) {
    Entry e;
    e.bits.Create(cx_, cy_);
    for (int y = 0; y < cy_; ++y) std::copy_n(strip.Row(y) + x0, cx_, e.bits.Row(y));
    e.masked = mask != COLORREF(CLR_NONE);
    e.mask = mask;
    images_.push_back(std::move(e));
  }
  return first;
}

// The pointer leads into the list's own storage, so don't keep it across Create or Add.
const Bitmap* ImageList::GetImage(int index) const {
  return index >= 0 && index < int(images_.size()) ? &images_[std::size_t(index)].bits : nullptr;
}

bool ImageList::Draw(DeviceContext& dc, int index, Point at, unsigned style, Size part) const {
  const Bitmap* b = GetImage(index);
  if (!b) return false;
  const Entry& e = images_[std::size_t(index)];
  // A part size of zero or less means the full image, and a larger one is cut to it.
  const int w = part.cx > 0 ? std::min(part.cx, cx_) : cx_;
  const int h = part.cy > 0 ? std::min(part.cy, cy_) : cy_;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = Bitmap::ToColor(b->Row(y)[x]);
      // The mask is compared before blending, since a tinted pixel would no longer match it.
      if ((style & ILD_TRANSPARENT) && e.masked && c == e.mask) continue;
      // Halfway to the highlight, rounded down: white becomes (127, 187, 235).
      if (style & ILD_BLEND50)
        c = RGB(Mix(GetRValue(c), GetRValue(kHighlight)), Mix(GetGValue(c), GetGValue(kHighlight)),
                Mix(GetBValue(c), GetBValue(kHighlight)));
      dc.SetPixel(at.x + x, at.y + y, c);
    }
  return true;
}

bool ImageList::BeginDrag(int index, Point hotSpot) const {
  const Bitmap* b = GetImage(index);
  if (!b || g_drag.dragging) return false;
  EndDrag();
  g_drag.dragging = true;
  g_drag.bits = *b;
  g_drag.masked = images_[std::size_t(index)].masked;
  g_drag.mask = images_[std::size_t(index)].mask;
  g_drag.hotSpot = hotSpot;
  return true;
}

bool ImageList::DragEnter(Window* lock, Point p) {
  if (!g_drag.dragging) return false;
  g_drag.lock = lock;
  g_drag.shown = true;
  return DragMove(p);
}

bool ImageList::DragMove(Point p) {
  if (!g_drag.dragging) return false;
  const Point s = g_drag.lock ? g_drag.lock->ClientToScreen(p) : p;
  // The hot spot is the pointer's place inside the image: pointer (200, 150) with hot spot (8, 8)
  // puts the corner at (192, 142). This is kept up while hidden too, so the image reappears in the
  // right place.
  g_drag.screen = {s.x - g_drag.hotSpot.x, s.y - g_drag.hotSpot.y};
  ShowDrag();
  return true;
}

bool ImageList::DragShowNolock(bool show) {
  if (!g_drag.dragging) return false;
  g_drag.shown = show;
  ShowDrag();
  return true;
}

// Only hides the image; the drag goes on until EndDrag.
bool ImageList::DragLeave(Window* /*unused*/) { return DragShowNolock(false); }

void ImageList::EndDrag() {
  if (g_drag.label) {
    g_drag.label->hide();
    g_drag.label->deleteLater();
  }
  // Must come last: it drops the pointer to the label, which could then be neither hidden nor
  // deleted.
  g_drag = DragState();
}

bool ImageList::IsDragging() { return g_drag.dragging; }
bool ImageList::IsDragShown() { return g_drag.dragging && g_drag.shown; }
Point ImageList::GetDragPosition() { return g_drag.screen; }

}  // namespace plat
