/*
 * Combines a draggable thumb with the press and click of a push button in one control. A left
 * press or release goes first to the drag code, then to the button code, and both share the mouse
 * capture. A finished drag is sent to the window given to SetNotify, while a press on the track is
 * reported to the parent as a click on release. Painting settles the thumb's x and records the
 * rectangle that later presses are tested against.
 */
#include "kit/stretched_slider.h"

#include "platform/core/thread.h"

namespace kit {

using namespace plat;

CStretchedSlider::CStretchedSlider() {
  OnMessage(WM_PAINT, [this](WPARAM, LPARAM) -> LRESULT {
    PaintDC dc(this);
    DrawItem(dc);
    return 0;
  });
  OnMessage(WM_LBUTTONDOWN, [this](WPARAM, LPARAM l) -> LRESULT {
    OnLButtonDown(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    ButtonDown();
    return 0;
  });
  OnMessage(WM_MOUSEMOVE, [this](WPARAM w, LPARAM l) -> LRESULT {
    OnMouseMove(GET_X_LPARAM(l));
    return DefWindowProc(WM_MOUSEMOVE, w, l);
  });
  OnMessage(WM_LBUTTONUP, [this](WPARAM, LPARAM l) -> LRESULT {
    OnLButtonUp(GET_X_LPARAM(l));
    ButtonUp({GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    return 0;
  });
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM l) -> LRESULT {
    // A control moved other than by Place still draws over its whole size.
    m_nWidth = LOWORD(std::uintptr_t(l));
    m_nHeight = HIWORD(std::uintptr_t(l));
    return 0;
  });
  OnMessage(WM_CAPTURECHANGED, [this](WPARAM, LPARAM) -> LRESULT {
    // A push button that loses the mouse lets go without a click.
    m_bButtonDown = false;
    return 0;
  });
}

CStretchedSlider::~CStretchedSlider() { Destroy(); }

void CStretchedSlider::SetBitmaps(Bitmap thumb, Bitmap background) {
  m_thumb = std::move(thumb);
  m_background = std::move(background);
}

void CStretchedSlider::Place(int x, int y, int width, int height, bool repaint) {
  m_nLeft = x;
  m_nTop = y;
  m_nWidth = width;
  m_nHeight = height;
  MoveWindow(Rect::XYWH(x, y, width, height), repaint);
}

void CStretchedSlider::SetNotify(Window* window, int id) {
  m_pNotify = window;
  m_nNotifyId = id;
}

void CStretchedSlider::SetThumbX(int x) {
  if (x == m_nThumbX) return;
  m_nThumbX = x;
  Invalidate(false);
}

void CStretchedSlider::DrawItem(DeviceContext& dc) {
  // Other methods may leave the x out of range until this paint: at width 200, 191 becomes 182 and
  // -9 becomes 0.
  if (m_nThumbX > m_nWidth - kThumbWidth)
    m_nThumbX = m_nWidth - kThumbWidth;
  else if (m_nThumbX < 0)
    m_nThumbX = 0;
  if (!m_background.IsNull()) dc.StretchBlt(0, 0, m_nWidth, m_nHeight, m_background, 0, 0, 8, 8);
  if (!m_thumb.IsNull()) dc.BitBlt(m_nThumbX, 0, kThumbWidth, m_nHeight, m_thumb, 0, 0);
  m_rcThumb = {m_nThumbX, 0, m_nThumbX + kThumbWidth, m_nHeight};
}

void CStretchedSlider::OnLButtonDown(int x, int y) {
  if (!m_bDragging && m_rcThumb.Contains({x, y})) {
    m_bDragging = true;
    SetCapture();
  } else {
    // A press at 100 puts the thumb's left edge at 91, centring it on the mouse. The repaint comes
    // from ButtonDown, which runs next.
    m_nThumbX = x - kThumbHalf;
    m_nReleased = x;
  }
}

void CStretchedSlider::OnMouseMove(int x) {
  if (!m_bDragging) return;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires: at width 10 both are 9.
  x = std::clamp(x, kThumbHalf, std::max(kThumbHalf, m_nWidth - kThumbHalf));
  InvalidateRect(m_rcThumb, true);
  m_nThumbX = x - kThumbHalf;
  // The thumb's new place is drawn too, not only the place it left.
  InvalidateRect(Rect{m_nThumbX, 0, m_nThumbX + kThumbWidth, m_nHeight}, true);
}

void CStretchedSlider::OnLButtonUp(int x) {
  if (!m_bDragging) return;
  m_bDragging = false;
  plat::Sleep(kReleasePauseMs);
  // If this delivers WM_CAPTURECHANGED, m_bButtonDown is cleared and the ButtonUp that follows
  // sends no click on top of the drag's own report.
  ReleaseCapture();
  InvalidateRect(m_rcThumb, true);
  if (!m_pNotify) return;
  // Within 9 pixels of an edge the value snaps to that edge: at width 200, 5 gives 0 and 195 gives
  // 200, while 120 stays.
  if (x < kThumbHalf)
    m_nReleased = 0;
  else if (x > m_nWidth - kThumbHalf)
    m_nReleased = m_nWidth;
  else
    m_nReleased = x;
  m_nThumbX = m_nReleased - kThumbHalf;
  Invalidate(false);
  m_pNotify->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(m_nNotifyId), 0),
                         reinterpret_cast<LPARAM>(static_cast<const Window*>(this)));
}

void CStretchedSlider::ButtonDown() {
  SetCapture();
  // Set after SetCapture, so that a WM_CAPTURECHANGED caused by that call cannot clear it.
  m_bButtonDown = true;
  Invalidate(false);
}

void CStretchedSlider::ButtonUp(Point at) {
  if (!m_bButtonDown) return;
  m_bButtonDown = false;
  if (GetCapture() == this) ReleaseCapture();
  Invalidate(false);
  if (!GetClientRect().Contains(at)) return;
  if (Window* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(static_cast<const Window*>(this)));
}

}  // namespace kit
