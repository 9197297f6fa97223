/*
 * Routes key presses through a control's own window procedure before its Qt widget sees them. An
 * event filter records the press in the control's KeyRouteState, sends WM_KEYDOWN and then
 * WM_CHAR, and swallows the original. When such a message reaches DefWindowProc, RouteDefault
 * hands the widget a copy of the press, so a handler that does not pass the message on keeps the
 * key. The filter also aligns the layer's focus with Qt's, and a second one reports when a combo
 * box's list closes.
 */
#include "platform/ui/keyed_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

#include "platform/core/window_qt.h"
#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

struct KeyedComboAccess {
  static void CloseUp(KeyedComboBox& c) { c.OnCloseUp(); }
};

namespace {

// The character a key press types, as WM_CHAR carries it; 0 for none.
unsigned CharOf(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return '\r';
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return '\t';  // Shift+Tab
    default: break;
  }
  // Ctrl with a letter types a control code from 1 to 26: Ctrl+C gives 'C' - 'A' + 1 = 3.
  if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
    return unsigned(e->key() - Qt::Key_A + 1);
  const QString t = e->text();
  return !t.isEmpty() && t.at(0).unicode() >= 0x20 ? t.at(0).unicode() : 0;
}

// The send is synchronous, so `passing` is set just while the copy goes through KeyRouter
// unrouted. Clearing `event` first means a second default call for the same press delivers
// nothing.
void Deliver(QWidget* widget, KeyRouteState& s) {
  if (!s.event || !widget) return;
  auto* e = static_cast<QKeyEvent*>(s.event);
  s.event = nullptr;  // once
  s.passing = true;
  QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
  QApplication::sendEvent(widget, &copy);
  s.passing = false;
}

class KeyRouter : public QObject {
 public:
  KeyRouter(QWidget* widget, KeyRouteState* state) : QObject(widget), widget_(widget), state_(state) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    Window* win = WindowOfWidget(widget_);
    if (!win) return QObject::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn && Window::GetFocus() != win) win->SetFocus();
    if (e->type() == QEvent::FocusOut && Window::GetFocus() == win) {
      // The user moved the focus to another control of ours.
      if (Window* next = WindowOfWidget(QApplication::focusWidget()); next && next != win) next->SetFocus();
    }
    if (e->type() != QEvent::KeyPress || state_->passing) return QObject::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const LPARAM lp = 1 | (k->isAutoRepeat() ? (LPARAM(1) << 30) : 0);
    const unsigned vk = QtKeyToVk(k->key()), ch = CharOf(k);
    *state_ = {k, false, false};
    // A handler that keeps WM_KEYDOWN leaves keyDown false, and no WM_CHAR follows. A key without
    // a virtual code has no WM_KEYDOWN to wait for, so its character goes out directly.
    if (vk)
      win->SendMessage(WM_KEYDOWN, vk, lp);
    else
      state_->keyDown = true;
    if (ch && state_->keyDown) win->SendMessage(WM_CHAR, ch, lp);
    // The pointer must not outlast this call: a WM_KEYDOWN sent later by the program would
    // otherwise use it.
    state_->event = nullptr;
    return true;  // what the control was to see it has seen
  }

 private:
  QWidget* widget_;
  KeyRouteState* state_;
};

// Default processing of the routed key messages.
bool RouteDefault(Window* self, KeyRouteState& s, UINT msg, WPARAM w) {
  if (msg == WM_KEYDOWN && s.event) {
    s.keyDown = true;
    // A key that types something waits for WM_CHAR, so the widget gets it once and a WM_CHAR
    // handler can still keep it.
    if (!CharOf(static_cast<QKeyEvent*>(s.event))) Deliver(WidgetOf(self), s);
    return true;
  }
  if (msg == WM_CHAR && s.event) {
    Deliver(WidgetOf(self), s);
    return true;
  }
  (void)w;
  return false;
}

class CloseUpWatch : public QObject {
 public:
  explicit CloseUpWatch(QComboBox* c) : QObject(c), combo_(c) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide)
      if (auto* me = Owner<KeyedComboBox>(combo_)) {
        KeyedComboAccess::CloseUp(*me);
        if (Window* p = me->GetParent())
          p->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(me->GetDlgCtrlID()), CBN_CLOSEUP),
                         reinterpret_cast<LPARAM>(me));
      }
    return QObject::eventFilter(o, e);
  }

 private:
  QComboBox* combo_;
};

}  // namespace

void* KeyedEdit::CreateNativeWidget(void* parentWidget) {
  auto* w = static_cast<QWidget*>(Edit::CreateNativeWidget(parentWidget));
  w->installEventFilter(new KeyRouter(w, &route_));
  return w;
}

LRESULT KeyedEdit::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (RouteDefault(this, route_, msg, w)) return 0;
  return Edit::DefWindowProc(msg, w, l);
}

void* KeyedComboBox::CreateNativeWidget(void* parentWidget) {
  auto* c = static_cast<QComboBox*>(ComboBox::CreateNativeWidget(parentWidget));
  c->installEventFilter(new KeyRouter(c, &route_));
  // The list drops down in a window of its own, whose Hide event a filter on the combo box would
  // not see.
  c->view()->window()->installEventFilter(new CloseUpWatch(c));
  return c;
}

LRESULT KeyedComboBox::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (RouteDefault(this, route_, msg, w)) return 0;
  return ComboBox::DefWindowProc(msg, w, l);
}

void KeyedComboBox::ShowDropDown(bool show) {
  auto* c = qobject_cast<QComboBox*>(WidgetOf(this));
  if (!c) return;
  if (show)
    c->showPopup();
  else
    c->hidePopup();
}

bool KeyedComboBox::GetDroppedState() const {
  auto* c = qobject_cast<QComboBox*>(WidgetOf(this));
  return c && c->view()->window()->isVisible();
}

}  // namespace plat
