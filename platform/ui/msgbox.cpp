/*
 * Shows modal boxes and beeps through Qt unless a handler is installed, in which case the handler
 * gets the request and nothing is shown or sounded here. MessageBox decodes `type` into an icon
 * and a button set, then maps Qt's result back to an ID constant. Both handlers are process-wide
 * and stay until replaced.
 */
#include "platform/ui/msgbox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
// Built on first use, so a handler can be set even from another file's static initializer.
MessageBoxHandler& Handler() {
  static MessageBoxHandler h;
  return h;
}
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

namespace {
std::function<void(unsigned)>& BeepHandler() {
  static std::function<void(unsigned)> h;
  return h;
}
}  // namespace

void SetMessageBeepHandler(std::function<void(unsigned)> handler) { BeepHandler() = std::move(handler); }

void MessageBeep(unsigned type) {
  if (BeepHandler())
    BeepHandler()(type);
  else
    QApplication::beep();
}

namespace {
// The box wraps at spaces only, so a long unbroken run (a path, an answer
// from the network) would widen it past the screen: let such runs break.
QString Breakable(const QString& text) {
  constexpr int kRun = 32;
  QString out;
  int run = 0;
  for (QChar c : text) {
    if (c.isSpace()) {
      run = 0;
    } else if (++run > kRun) {
      out += QChar(0x200B);  // zero-width space
      // The character after the break counts as the first of the new run: 70 letters get breaks
      // before the 33rd and the 65th.
      run = 1;
    }
    out += c;
  }
  return out;
}
}  // namespace

int MessageBox(Window* owner, std::string_view text, std::string_view caption, unsigned type) {
  if (Handler()) return Handler()(MessageBoxCall{owner, std::string(text), std::string(caption), type});
  QMessageBox box(WidgetOf(owner));
  // Shown as it is: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(Breakable(QString::fromUtf8(text.data(), qsizetype(text.size()))));
  box.setWindowTitle(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
  // The high digit picks the icon, the low digit the buttons: 0x34 is MB_ICONWARNING with
  // MB_YESNO.
  switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Cancel ends here too. A box with OK alone has no cancel to report, so closing it counts as
    // IDOK.
    default: return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  }
}

}  // namespace plat
