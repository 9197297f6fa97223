/*
 * Keeps two linked values, a position inside the range and the thumb's pixel x, and redraws and
 * reports as the user changes them. A drag goes from mouse to thumb to position; SetPosition and
 * the keys go from position to thumb. The parent hears of drags and keys through WM_HSCROLL, sent
 * after the new values are stored, so its handler can read them back. SetRange and SetPos change
 * the position alone and leave the thumb where it is.
 */
#include "kit/time_slider.h"

#include <algorithm>
#include <cmath>

#include "kit/lang.h"
#include "kit/skin_ini_reader.h"
#include "platform/gfx/dc.h"
#include "platform/ui/msgbox.h"

namespace kit {

using namespace plat;

CTimeSlider::CTimeSlider() {
  // The press itself neither moves the thumb nor tells the parent; the first move or the release
  // does.
  OnMessage(WM_LBUTTONDOWN, [this](WPARAM, LPARAM) -> LRESULT {
    SetCapture();
    m_bDragging = 1;
    Invalidate(false);
    return 0;
  });
  OnMessage(WM_MOUSEMOVE, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (m_bDragging) DragStep(GET_X_LPARAM(l), false);
    return DefWindowProc(WM_MOUSEMOVE, w, l);
  });
  OnMessage(WM_LBUTTONUP, [this](WPARAM w, LPARAM l) -> LRESULT {
    // Only the release that ends a press on the slider reports a position;
    // a stray release (the press began elsewhere) must not move the play time.
    if (m_bDragging) {
      m_bDragging = 0;
      if (GetCapture() == this) ReleaseCapture();
      DragStep(GET_X_LPARAM(l), true);
    }
    return DefWindowProc(WM_LBUTTONUP, w, l);
  });
  OnMessage(WM_PAINT, [this](WPARAM, LPARAM) -> LRESULT {
    PaintDC dc(this);
    if (m_pTrack && !m_pTrack->IsNull()) m_pTrack->Draw(dc, 0, 0);
    if (m_pThumb && !m_pThumb->IsNull()) m_pThumb->DrawTransparent(dc, m_nThumbX, 0);
    return 0;
  });
  auto redraw = [this](UINT msg) {
    return [this, msg](WPARAM w, LPARAM l) -> LRESULT {
      Invalidate(false);
      return DefWindowProc(msg, w, l);
    };
  };
  OnMessage(WM_TIMER, redraw(WM_TIMER));
  OnMessage(WM_KEYDOWN, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (!KeyStep(unsigned(w))) return DefWindowProc(WM_KEYDOWN, w, l);
    return 0;
  });
  OnMessage(WM_KEYUP, [this](WPARAM w, LPARAM l) -> LRESULT {
    Invalidate(false);
    // A slider ends the keys' scrolling when the key comes up.
    if (IsMoveKey(unsigned(w)))
      if (Window* parent = GetParent())
        parent->SendMessage(WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(static_cast<Window*>(this)));
    return DefWindowProc(WM_KEYUP, w, l);
  });
  OnMessage(WM_SETCURSOR, [this](WPARAM, LPARAM) -> LRESULT {
    SetWindowCursor(this, m_hCursor);
    return 1;
  });
}

CTimeSlider::~CTimeSlider() {
  Destroy();  // while the handlers' members still live
  m_pTrack.reset();
  m_pThumb.reset();
}

int CTimeSlider::LoadImages(std::string_view trackPath, std::string_view thumbPath, std::uintptr_t cursorId) {
  m_hCursor = LoadCursor(cursorId);
  SendMessage(WM_SETCURSOR);
  m_pTrack = std::make_unique<CTransparentBitmap>();
  // A failure here returns before the thumb is replaced, so a thumb loaded earlier stays.
  if (!CSkinIniReader::LoadBitmapFile(*m_pTrack, trackPath)) {
    MessageBox(this, ReadLangString("ERR_MSG", "MSG_029", "Can't read bmp file1!") + "\n" + ShownSkinPath(trackPath),
               "", MB_OK);
    return 0;
  }
  m_pThumb = std::make_unique<CTransparentBitmap>();
  if (!CSkinIniReader::LoadBitmapFile(*m_pThumb, thumbPath)) {
    MessageBox(this, ReadLangString("ERR_MSG", "MSG_030", "Can't read bmp file2!") + "\n" + ShownSkinPath(thumbPath),
               "", MB_OK);
    return 0;
  }
  return 1;
}

void CTimeSlider::SetRange(int minimum, int maximum, bool redraw) {
  m_nMin = minimum;
  m_nMax = maximum;
  // The control keeps its position inside its range.
  if (m_nMax < m_nMin) m_nMax = m_nMin;
  // Runs the old position through the new bounds: 80 in 0 to 100 becomes 50 once the maximum is
  // 50.
  SetPos(m_nPos, redraw);
}

void CTimeSlider::SetPos(int position, bool redraw) {
  m_nPos = std::clamp(position, m_nMin, std::max(m_nMin, m_nMax));
  if (redraw) Invalidate(false);
}

void CTimeSlider::SetRangeAndHome(int minimum, int maximum, bool redraw) {
  SetRange(minimum, maximum, redraw);
  SetPos(minimum, true);
}

void CTimeSlider::SetPosition(int position) {
  SetPos(position, true);
  // Takes the clamped m_nPos and not the argument: 500 in a range of 0 to 100 puts the thumb at
  // the end of its travel.
  m_nThumbX = ThumbFromPosition(m_nPos);
}

int CTimeSlider::PositionFromThumb(int thumbX) const {
  const double span = double(m_nMax) - double(m_nMin);
  if (span <= 0) return m_nMin;
  const int x = std::clamp(thumbX, 0, kThumbTravel);
  // The fraction is dropped: were the travel 100, a thumb at 33 over a range of 0 to 250 would
  // give 82.5 and thus 82.
  return m_nMin + int(std::trunc(span * x / kThumbTravel));
}

// The way back from PositionFromThumb: in that same example 82 gives 32.8, rounded to the 33 it
// came from. An empty range gives 0, which also avoids dividing by zero.
int CTimeSlider::ThumbFromPosition(int position) const {
  const double span = double(m_nMax) - double(m_nMin);
  if (span <= 0) return 0;
  // The nearest pixel, so that a position read from a thumb x gives that x back.
  const double x = std::round((double(position) - m_nMin) * kThumbTravel / span);
  return int(std::clamp(x, 0.0, double(kThumbTravel)));
}

bool CTimeSlider::IsMoveKey(unsigned vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return true;
    default: return false;
  }
}

// A fifth of the range, but at least 1 so that the page keys still move in a range such as 0 to 3.
int CTimeSlider::PageSize() const { return std::max(1, (m_nMax - m_nMin) / 5); }

bool CTimeSlider::KeyStep(unsigned vk) {
  if (!IsMoveKey(vk)) return false;
  const bool down = vk == VK_LEFT || vk == VK_UP || vk == VK_PRIOR || vk == VK_HOME;
  // At the end the key goes toward, it does nothing and tells nothing.
  if (m_nPos == (down ? m_nMin : m_nMax)) return true;
  int pos = m_nPos;
  unsigned code = 0;
  // Steps may pass the ends, since SetPosition clamps: 950 plus a page of 200 in 0 to 1000 ends at
  // 1000. The default case is reached by VK_END alone, so a key added to IsMoveKey needs its own
  // case here or it acts as End.
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      pos -= 1;
      code = SB_LINELEFT;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      pos += 1;
      code = SB_LINERIGHT;
      break;
    case VK_PRIOR:
      pos -= PageSize();
      code = SB_PAGELEFT;
      break;
    case VK_NEXT:
      pos += PageSize();
      code = SB_PAGERIGHT;
      break;
    case VK_HOME:
      pos = m_nMin;
      code = SB_LEFT;
      break;
    default:
      pos = m_nMax;
      code = SB_RIGHT;
      break;
  }
  // The thumb shows the new position, as the control's own would.
  SetPosition(pos);
  if (Window* parent = GetParent())
    parent->SendMessage(WM_HSCROLL, code, reinterpret_cast<LPARAM>(static_cast<Window*>(this)));
  return true;
}

void CTimeSlider::DragStep(int mouseX, bool release) {
  m_nThumbX = std::clamp(mouseX - kThumbGrip, 0, kThumbTravel);
  // Calls SetPos and not SetPosition, so the thumb stays at the mouse's pixel instead of being
  // worked out again from the position.
  SetPos(PositionFromThumb(m_nThumbX), true);
  Window* parent = GetParent();
  // The high word carries the thumb's pixel x, not the position; the code is the same for a move
  // and for the release.
  const WPARAM w = MAKEWPARAM(SB_THUMBTRACK, unsigned(m_nThumbX));
  const LPARAM l = reinterpret_cast<LPARAM>(static_cast<Window*>(this));
  if (!release) {
    Invalidate(false);
    if (parent) parent->SendMessage(WM_HSCROLL, w, l);
  } else {
    if (parent) parent->SendMessage(WM_HSCROLL, w, l);
    Invalidate(false);
  }
}

}  // namespace kit
