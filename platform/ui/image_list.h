// Image lists: equal-sized images drawn into a DC, with an optional mask
// colour, and the one drag image of the process that follows the mouse
// while a list drags a row.
#pragma once
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"

namespace plat {

class Window;

// Draw styles.
constexpr unsigned ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1, ILD_BLEND50 = 0x4;
constexpr int CLR_NONE = -1;

class ImageList {
 public:
  ImageList() = default;
  ImageList(int cx, int cy) { Create(cx, cy); }
  bool Create(int cx, int cy);
  bool IsNull() const { return cx_ <= 0 || cy_ <= 0; }
  void DeleteImageList() { *this = ImageList(); }

  // Adds the images of a strip (as many as fit across it); pixels of
  // `mask` are transparent when drawn with ILD_TRANSPARENT (CLR_NONE: none).
  // Returns the index of the first image added, -1 when none fit.
  int Add(const Bitmap& strip, COLORREF mask);
  int Add(const Bitmap& strip, int mask) { return Add(strip, COLORREF(mask)); }
  int GetImageCount() const { return int(images_.size()); }
  Size GetImageSize() const { return {cx_, cy_}; }
  const Bitmap* GetImage(int index) const;

  // Draws image `index` with its top-left corner at `at`; `part` limits the
  // drawn width and height (0: the whole image). ILD_BLEND50 mixes it half
  // and half with the highlight colour.
  bool Draw(DeviceContext& dc, int index, Point at, unsigned style, Size part = {}) const;

  // The drag image. BeginDrag takes a copy of image `index`; the hot spot is
  // the point of the image that sits under the mouse. DragEnter shows it at
  // `p` of `lock`'s client area, DragMove moves it there, DragShowNolock
  // hides or shows it, DragLeave hides it, EndDrag drops it.
  bool BeginDrag(int index, Point hotSpot) const;
  static bool DragEnter(Window* lock, Point p);
  static bool DragMove(Point p);
  static bool DragShowNolock(bool show);
  static bool DragLeave(Window* lock);
  static void EndDrag();
  // What the drag image does now (tests): whether one was begun, whether it
  // shows, and its top-left corner on the screen.
  static bool IsDragging();
  static bool IsDragShown();
  static Point GetDragPosition();

 private:
  struct Entry {
    Bitmap bits;
    bool masked = false;
    COLORREF mask = 0;
  };
  int cx_ = 0, cy_ = 0;
  std::vector<Entry> images_;
};

}  // namespace plat
