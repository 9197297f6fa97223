// Input routing: mouse (hit test, capture, leave, window moves), keys and
// the keyboard focus, as the program expects them of Windows.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/core/window_impl.h"
#include "platform/core/window_qt.h"

namespace plat {

namespace {

// These pointers own nothing. ForgetWindow has to clear them when a window goes away, or the next
// event would be sent through a dangling pointer.
Window* g_capture = nullptr;
Window* g_focus = nullptr;
Window* g_hover = nullptr;
QPoint g_lastPos;
Qt::MouseButtons g_lastButtons;

// A window drag in progress. Positions are worked out from the two starting points, not step by
// step, so skipped mouse moves cause no drift.
struct MoveState {
  bool active = false;
  Window* top = nullptr;
  QPoint startGlobal, startPos;
} g_move;

Window* ResolveEnabled(Window* w) {
  // Input to a disabled child goes to its parent; a disabled top-level takes none.
  while (w && !w->IsWindowEnabled()) w = w->GetParent();
  return w;
}

// Searches from the back of TopLevels(), so later entries win where windows overlap. The first
// visible window under the point decides the result even when it is disabled: the answer is then
// null, and the click does not fall through to a window behind it.
Window* HitTest(QPoint global) {
  for (auto it = TopLevels().rbegin(); it != TopLevels().rend(); ++it) {
    Window* top = *it;
    QWidget* tw = WidgetOf(top);
    if (!tw || !tw->isVisible()) continue;
    QPoint local = tw->mapFromGlobal(global);
    if (!tw->rect().contains(local)) continue;
    QWidget* c = tw->childAt(local);
    Window* w = c ? WindowOfWidget(c) : top;
    return ResolveEnabled(w ? w : top);
  }
  return nullptr;
}

void UpdateHover(Window* now) {
  if (now == g_hover) return;
  Window* old = g_hover;
  g_hover = now;
  // The request is used up by one leave, so a window must call TrackMouseLeave again for the next.
  // A window holding the capture keeps its request, and ReleaseCapture posts the leave later.
  if (old && ImplOf(old)->trackLeave && old != g_capture) {
    ImplOf(old)->trackLeave = false;
    old->PostMessage(WM_MOUSELEAVE);
  }
}

}  // namespace

unsigned QtKeyToVk(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return unsigned('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return unsigned('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + unsigned(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;  // Shift+Tab comes as Backtab, Shift held
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // The keypad flag is not looked at, so these five keys give the keypad codes from the main
    // keyboard too.
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    // 0 means no key message is sent; PWidget::Key can still send WM_CHAR for the key's text.
    default: return 0;
  }
}

void ForgetWindow(Window* w) {
  if (g_capture == w) g_capture = nullptr;
  if (g_focus == w) g_focus = nullptr;
  if (g_hover == w) g_hover = nullptr;
  if (g_move.top == w) g_move = {};
  TopLevels().erase(std::remove(TopLevels().begin(), TopLevels().end(), w), TopLevels().end());
}

void PWidget::wheelEvent(QWheelEvent* e) {
  // The wheel goes to the focus window, not the one under the pointer, and its position is in
  // screen coordinates. A notch towards the user is -120, carried as 0xFF88 in the high word, so
  // the receiver must read that word as signed.
  Window* target = g_focus ? g_focus : owner_;
  if (!target) return;
  QPoint g = e->globalPosition().toPoint();
  target->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, unsigned(std::int16_t(e->angleDelta().y()))),
                      MAKELPARAM(unsigned(g.x()), unsigned(g.y())));
}

void PWidget::leaveEvent(QEvent* /*event*/) {
  // Leaving a child widget is ignored, as the pointer may still be inside the top-level window.
  // The far-off point below hits no window, so the hover becomes null and a requested leave is
  // posted.
  if (!owner_ || parentWidget() || (QApplication::mouseButtons() != Qt::NoButton)) return;
  // The pointer left the whole top-level window.
  RouteMouse(QEvent::MouseMove, QPoint(-100000, -100000), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

void PWidget::Route(QMouseEvent* e) {
  RouteMouse(e->type(), e->globalPosition().toPoint(), e->button(), e->buttons(), e->modifiers());
}

namespace {
Qt::KeyboardModifiers g_keyMods;

LPARAM KeyLParam(const QKeyEvent* e, bool down) {
  // As on Windows, a key with Alt held is a system key (bit 29: Alt down).
  const bool alt = e->modifiers() & Qt::AltModifier;
  // Bit 30 says the key was already down and bit 31 that it is going up. A first press gives 1, an
  // auto-repeat 0x40000001 and a release 0xC0000001.
  return 1 | (e->isAutoRepeat() ? (LPARAM(1) << 30) : 0) | (down ? 0 : (LPARAM(3) << 30)) |
         (alt ? (LPARAM(1) << 29) : 0);
}

UINT KeyMessage(const QKeyEvent* e, bool down) {
  const bool alt = e->modifiers() & Qt::AltModifier;
  return alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
}

// Asks the target first, then each parent up to the top; the first to return true takes the key
// and ends the search.
bool PreTranslateFromTarget(Window* target, UINT msg, WPARAM vk, LPARAM lp) {
  for (Window* up = target; up; up = up->GetParent())
    if (up->PreTranslateMessage(target, msg, vk, lp)) return true;
  return false;
}
}  // namespace

Qt::KeyboardModifiers RoutedKeyModifiers() { return g_keyMods; }

// Offers the key to the target and its parents but sends no message itself. An unmapped key
// returns false and leaves the stored modifiers unchanged.
bool PreTranslateControlKey(Window* target, QKeyEvent* e, bool down) {
  const unsigned vk = QtKeyToVk(e->key());
  if (!target || !vk) return false;
  g_keyMods = e->modifiers();
  return PreTranslateFromTarget(target, KeyMessage(e, down), vk, KeyLParam(e, down));
}

void PWidget::Key(QKeyEvent* e, bool down) {
  Window* target = owner_;
  // The focus window gets the key only if it shares a top-level window with the widget Qt
  // delivered to; otherwise that widget's own window gets it.
  if (g_focus && g_focus->IsCreated() && owner_ && g_focus->GetTopLevel() == owner_->GetTopLevel()) target = g_focus;
  if (!target) return;
  unsigned vk = QtKeyToVk(e->key());
  const bool alt = e->modifiers() & Qt::AltModifier;
  const LPARAM lp = KeyLParam(e, down);
  g_keyMods = e->modifiers();
  if (vk) {
    const UINT msg = KeyMessage(e, down);
    // A key taken here also produces no WM_CHAR.
    if (PreTranslateFromTarget(target, msg, vk, lp)) return;
    target->SendMessage(msg, vk, lp);
  }
  // Only the first UTF-16 unit of the text is sent. Control characters are left out, so Enter,
  // Backspace and Escape arrive as key messages alone.
  if (down && !alt && !e->text().isEmpty() && e->text().at(0).unicode() >= 0x20)
    target->SendMessage(WM_CHAR, e->text().at(0).unicode(), lp);
}

void RouteMouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers mods) {
  // Recorded before any early return, because StartWindowMove depends on the latest position and
  // buttons.
  g_lastPos = global;
  g_lastButtons = buttons;
  // While a drag is active, moves shift the window and reach no handler. A start at (100,100)
  // grabbed at (150,110) puts the window at (120,95) when the pointer is at (170,105).
  if (g_move.active) {
    if (type == QEvent::MouseMove && (buttons & Qt::LeftButton)) {
      if (QWidget* tw = WidgetOf(g_move.top)) {
        QWidget* moved = ImplOf(g_move.top)->fullScreenHost ? nullptr : tw;
        if (moved) moved->move(g_move.startPos + (global - g_move.startGlobal));
      }
      return;
    }
    // A move without the left button also ends the drag, which covers a release that never arrived
    // here.
    if (type == QEvent::MouseButtonRelease || !(buttons & Qt::LeftButton)) {
      g_move = {};
      return;
    }
  }
  // The hover follows the pointer even during a capture, so that ReleaseCapture can tell whether
  // the pointer has left.
  UpdateHover(HitTest(global));
  Window* target = g_capture ? g_capture : g_hover;
  if (!target) return;
  UINT msg = 0;
  switch (type) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // A window that has not asked for double clicks gets the second press as an ordinary
      // button-down.
      bool dbl = type == QEvent::MouseButtonDblClick && ImplOf(target)->dblClicks;
      if (button == Qt::LeftButton)
        msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
      else if (button == Qt::RightButton)
        msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
      else if (button == Qt::MiddleButton)
        msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
      break;
    }
    case QEvent::MouseButtonRelease:
      if (button == Qt::LeftButton)
        msg = WM_LBUTTONUP;
      else if (button == Qt::RightButton)
        msg = WM_RBUTTONUP;
      else if (button == Qt::MiddleButton)
        msg = WM_MBUTTONUP;
      break;
    default: break;
  }
  if (!msg) return;
  WPARAM keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
  // During a capture the point can lie outside the target, giving negative coordinates: -3 travels
  // as 0xFFFD, so handlers must sign-extend both words.
  Point p = target->ScreenToClient(Point{global.x(), global.y()});
  target->SendMessage(msg, keys, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
}

Window* Window::SetFocus() {
  Window* old = g_focus;
  if (old == this) return old;
  // Set before any message goes out, so handlers calling GetFocus see the new window. The old
  // window hears of the loss before this one hears of the gain.
  g_focus = this;
  if (QWidget* q = impl_->widget) {
    if (q->focusPolicy() == Qt::NoFocus) q->setFocusPolicy(Qt::StrongFocus);
    q->setFocus(Qt::OtherFocusReason);
  }
  if (old && old->IsCreated()) old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(this));
  SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
  return old;
}

Window* Window::GetFocus() { return g_focus; }

Window* Window::SetCapture() {
  Window* old = g_capture;
  if (old == this) return old;
  g_capture = this;
  if (old) {
    if (QWidget* q = old->impl_->widget) q->releaseMouse();
    old->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(this));
  }
  // Headless platforms cannot grab; the routing honours the capture anyway.
  if (QWidget* q = impl_->widget; q && q->isVisible() && QGuiApplication::platformName() != "offscreen") q->grabMouse();
  return old;
}

bool Window::ReleaseCapture() {
  Window* c = g_capture;
  if (!c) return true;
  // Cleared before the notification, so a WM_CAPTURECHANGED handler that calls ReleaseCapture
  // again returns at once instead of recursing.
  g_capture = nullptr;
  if (QWidget* q = c->impl_->widget) q->releaseMouse();
  c->SendMessage(WM_CAPTURECHANGED, 0, 0);
  // A leave held back while the window had the capture comes now.
  if (g_hover != c && c->impl_->trackLeave) {
    c->impl_->trackLeave = false;
    c->PostMessage(WM_MOUSELEAVE);
  }
  return true;
}

Window* Window::GetCapture() { return g_capture; }

void Window::TrackMouseLeave() { impl_->trackLeave = true; }

void Window::SetDoubleClicks(bool on) { impl_->dblClicks = on; }

// Only records the starting state; RouteMouse then moves the window with each pointer move until
// the button is released.
void Window::StartWindowMove() {
  Window* top = GetTopLevel();
  QWidget* tw = WidgetOf(top);
  // As Windows' move loop does, a move asked for after the button went up ends at once.
  if (!tw || top->impl_->fullScreenHost || !(g_lastButtons & Qt::LeftButton)) return;
  // The layer moves the window itself, following the pointer while the
  // button is held: a move handed to the window manager after a short click
  // waits for a release that has already come, and never ends.
  g_move.active = true;
  g_move.top = top;
  // The last routed position is used, so the point that was grabbed stays under the pointer.
  g_move.startGlobal = g_lastPos;
  g_move.startPos = tw->pos();
}

}  // namespace plat
