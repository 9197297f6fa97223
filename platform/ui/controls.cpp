/*
 * Shared base of the controls: it carries font and text to the widget as window messages arrive,
 * and sends notifications to the parent.
 */
#include "platform/ui/controls.h"

#include <QWidget>

#include "platform/gfx/font_qt.h"
#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- Control

void Control::SetFont(const Font& f) {
  font_ = f;
  hasFont_ = true;
  ApplyFont();
}

void Control::ApplyFont() {
  QWidget* q = WidgetOf(this);
  if (q && hasFont_) q->setFont(ToQFont(font_));
}

LRESULT Control::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SETTEXT) {
    // The base goes first because ApplyText reads the stored text back.
    LRESULT r = Window::DefWindowProc(msg, w, l);
    if (!storing_) ApplyText();
    return r;
  }
  if (msg == WM_CREATE) {
    LRESULT r = Window::DefWindowProc(msg, w, l);
    // A font set before creation reaches the widget here.
    ApplyFont();
    inCreate_ = true;
    ApplyText();
    inCreate_ = false;
    return r;
  }
  return Window::DefWindowProc(msg, w, l);
}

void Control::Notify(unsigned code) {
  if (Window* p = GetParent())
    p->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID()), code), reinterpret_cast<LPARAM>(this));
}

void Control::StoreText(std::string_view text) {
  // SetWindowText comes back as WM_SETTEXT; the flag stops it from rewriting the widget.
  storing_ = true;
  SetWindowText(text);
  storing_ = false;
}

}  // namespace plat
