// A slider of any width in pixels, the player's position slider: a
// background stretched from its top-left 8 x 8 pixels over the control and an
// 18-pixel thumb on it. Unlike the time line (CTimeSlider) it keeps no range
// and takes no keys: the user drags the thumb or clicks the track, the owner
// moves the thumb by its x and reads the released pixel when told with
// WM_COMMAND (its id, from a drag's end or from the click notification of the
// button underneath).
#pragma once
#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"

namespace kit {

class CStretchedSlider : public plat::Window {
 public:
  static constexpr int kThumbWidth = 18;
  static constexpr int kThumbHalf = kThumbWidth / 2;
  // The pause between a drag's release and its report.
  static constexpr int kReleasePauseMs = 500;

  CStretchedSlider();
  ~CStretchedSlider() override;

  // The view gives [MAIN] SLIDERUP as the thumb and SLIDERDN as the
  // background; the slider keeps its own copies.
  void SetBitmaps(plat::Bitmap thumb, plat::Bitmap background);
  void Place(int x, int y, int width, int height, bool repaint = true);
  // Where a drag's end is reported: WM_COMMAND (id, 0), lParam the slider.
  void SetNotify(plat::Window* window, int id);

  // The thumb's left edge; the drawing clamps it to 0 .. width - 18.
  // Setting a new value repaints the control.
  int GetThumbX() const { return m_nThumbX; }
  void SetThumbX(int x);
  // The pixel position of the last press on the track or drag release.
  int GetReleasedValue() const { return m_nReleased; }
  bool IsDragging() const { return m_bDragging; }
  const plat::Rect& ThumbRect() const { return m_rcThumb; }
  int Width() const { return m_nWidth; }

 protected:
  virtual void DrawItem(plat::DeviceContext& dc);

 private:
  void OnLButtonDown(int x, int y);
  void OnMouseMove(int x);
  void OnLButtonUp(int x);
  // What the push button underneath does with the mouse.
  void ButtonDown();
  void ButtonUp(plat::Point at);

  int m_nWidth = 0;
  plat::Bitmap m_thumb;
  plat::Bitmap m_background;
  int m_nLeft = 0, m_nTop = 0;
  int m_nHeight = 0;
  plat::Rect m_rcThumb;
  bool m_bDragging = false;
  plat::Window* m_pNotify = nullptr;
  int m_nNotifyId = 0;
  int m_nThumbX = 0;
  int m_nReleased = 0;
  bool m_bButtonDown = false;  // pressed and holding the capture, as a push button
};

}  // namespace kit
