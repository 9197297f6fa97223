// The player's skin controls as the view uses them.
#pragma once
#include "kit/skin_button.h"
#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"

namespace player {

using CSkinButton = kit::CSkinButton;

// Stand-in until the player's own slider lands.
class CSkinSlider : public plat::Window {
 public:
  void SetBitmaps(plat::Bitmap* thumb, plat::Bitmap* background) { m_pThumb = thumb, m_pBack = background; }
  void Place(int x, int y, int w, int h, bool repaint) {
    m_nLeft = x, m_nTop = y, m_nWidth = w, m_nHeight = h;
    MoveWindow(plat::Rect::XYWH(x, y, w, h), repaint);
  }
  void SetNotify(plat::Window* w, int id) { m_pNotify = w, m_nNotifyId = id; }
  int m_nWidth = 0, m_nLeft = 0, m_nTop = 0, m_nHeight = 0;
  plat::Bitmap* m_pThumb = nullptr;
  plat::Bitmap* m_pBack = nullptr;
  plat::Window* m_pNotify = nullptr;
  int m_nNotifyId = 0;
  int m_nThumbX = 0;
  int m_nReleased = 0;
};

}  // namespace player
