/*
 * Drives windows the way a user would and records what they do, for tests. Mouse, wheel and key
 * calls become Qt events sent straight to a widget, with the held buttons and the pressed widget
 * kept in two globals between calls, so each press needs its release. The grab and inspect
 * functions read back pixels, menus and modal dialogs as plain values. The recorder and scoped
 * classes install a hook or setting in the constructor and undo it in the destructor, so their
 * lifetime is the span they cover.
 */
#include "platform/testing/testing.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/app.h"
#include "platform/core/paths.h"
#include "platform/core/window_qt.h"

namespace plat::testing {

namespace {
QPointer<QWidget> g_pressed;  // the toolkit's implicit grab, as a real press makes it
Qt::MouseButtons g_buttons;

// Letters, digits and function keys map by offset, since both sides number them in a row: VK_F1 +
// 4 becomes Key_F1 + 4, which is F5. 0 means no mapping; Key still sends the event then.
int VkToQtKey(unsigned vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + int(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + int(vk - '0');
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + int(vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    default: return 0;
  }
}

// An open pop-up menu takes all input while it is up.
QMenu* OpenMenu() {
  auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return m && m->isVisible() ? m : nullptr;
}

// The first visible top-level window in Qt's list that contains the point is taken, without regard
// to stacking order. Where childAt finds no child, the window itself is the answer.
QWidget* WidgetAt(QPoint global) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    QPoint local = top->mapFromGlobal(global);
    if (!top->rect().contains(local)) continue;
    QWidget* c = top->childAt(local);
    return c ? c : top;
  }
  return nullptr;
}
}  // namespace

void MouseAtScreen(UINT msg, Point screen) {
  QPoint global(screen.x, screen.y);
  // The mouse messages and what each is to Qt; any other is a move.
  struct MouseRow {
    UINT msg;
    QEvent::Type type;
    Qt::MouseButton button;
  };
  static constexpr MouseRow kMouseRows[] = {{WM_LBUTTONDOWN, QEvent::MouseButtonPress, Qt::LeftButton},
                                            {WM_LBUTTONUP, QEvent::MouseButtonRelease, Qt::LeftButton},
                                            {WM_LBUTTONDBLCLK, QEvent::MouseButtonDblClick, Qt::LeftButton},
                                            {WM_RBUTTONDOWN, QEvent::MouseButtonPress, Qt::RightButton},
                                            {WM_RBUTTONUP, QEvent::MouseButtonRelease, Qt::RightButton}};
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  for (const MouseRow& row : kMouseRows) {
    if (row.msg != msg) continue;
    type = row.type;
    button = row.button;
  }
  // The state changes before the event is built, as Qt expects: buttons() includes the button on
  // its press and no longer on its release.
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) g_buttons |= button;
  if (type == QEvent::MouseButtonRelease) g_buttons &= ~Qt::MouseButtons(button);
  // Press on one control, drag over another and let go: all three events go to the first, because
  // g_pressed wins over menu and position. The receiver is chosen before g_pressed is cleared, so
  // the release still reaches it.
  QWidget* receiver = g_pressed ? g_pressed.data() : OpenMenu() ? OpenMenu() : WidgetAt(global);
  if (type == QEvent::MouseButtonPress && !g_pressed) g_pressed = receiver;
  if (g_buttons == Qt::NoButton) g_pressed = nullptr;
  if (!receiver) return;
  QPointF local = receiver->mapFromGlobal(QPointF(global));
  // A real press focuses a control that takes the focus by click; a sent one
  // does not by itself.
  if (type == QEvent::MouseButtonPress && (receiver->focusPolicy() & Qt::ClickFocus) && receiver->isEnabled())
    receiver->setFocus(Qt::MouseFocusReason);
  QMouseEvent ev(type, local, local, QPointF(global), button, g_buttons, Qt::NoModifier);
  QApplication::sendEvent(receiver, &ev);
}

void Mouse(Window& w, UINT msg, Point client) { MouseAtScreen(msg, w.ClientToScreen(client)); }

// The wheel goes to the widget under the pointer, whatever is pressed or open. delta is Qt's
// vertical angle in eighths of a degree, so a usual notch is 120.
void Wheel(Window& w, Point client, int delta) {
  const Point screen = w.ClientToScreen(client);
  const QPoint global(screen.x, screen.y);
  QWidget* receiver = WidgetAt(global);
  if (!receiver) return;
  const QPointF local = receiver->mapFromGlobal(QPointF(global));
  QWheelEvent ev(local, QPointF(global), QPoint(), QPoint(0, delta), g_buttons, Qt::NoModifier, Qt::NoScrollPhase,
                 false);
  QApplication::sendEvent(receiver, &ev);
}

void Key(Window& w, UINT msg, unsigned vk) { Key(w, msg, vk, 0); }

// Key looks up the focus afresh each time, so a key-down that moves the focus sends the key-up to
// the new window.
void Press(Window& w, unsigned vk, unsigned mods) {
  Key(w, WM_KEYDOWN, vk, mods);
  Key(w, WM_KEYUP, vk, mods);
  PumpUntilIdle();
}

// An open menu gets the key first, then the focused window, and w only when no window has the
// focus.
void Key(Window& w, UINT msg, unsigned vk, unsigned mods) {
  Window* target = Window::GetFocus() ? Window::GetFocus() : &w;
  QWidget* q = OpenMenu() ? OpenMenu() : WidgetOf(target);
  if (!q) return;
  // The keyboard reaches the widget that stands in for the window's focus.
  while (q->focusProxy()) q = q->focusProxy();
  const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
  const bool alt = msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
  Qt::KeyboardModifiers m = alt ? Qt::AltModifier : Qt::NoModifier;
  if (mods & kShift) m |= Qt::ShiftModifier;
  if (mods & kCtrl) m |= Qt::ControlModifier;
  int key = VkToQtKey(vk);
  if (vk == VK_TAB && (mods & kShift)) key = Qt::Key_Backtab;
  QString text;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE) text = QChar(char16_t(vk));
  // With Ctrl a letter's text is its control character: Ctrl+C gives 67 - 65 + 1 = 3.
  if ((mods & kCtrl) && vk >= 'A' && vk <= 'Z') text = QChar(char16_t(vk - 'A' + 1));
  QKeyEvent ev(up ? QEvent::KeyRelease : QEvent::KeyPress, key, m, text);
  QApplication::sendEvent(q, &ev);
}

std::optional<ShownPopupMenu> OpenPopupMenu() {
  QMenu* m = OpenMenu();
  if (!m) return std::nullopt;
  ShownPopupMenu shown;
  shown.frame = Rect::XYWH(m->x(), m->y(), m->width(), m->height());
  for (QAction* a : m->actions()) {
    ShownMenuItem item;
    // -1 marks a separator; an action whose data is no number reads as 0.
    item.id = a->isSeparator() ? -1 : a->data().toInt();
    item.text = a->text().toStdString();
    item.enabled = a->isEnabled();
    item.checked = a->isChecked();
    const QRect r = m->actionGeometry(a);
    const QPoint g = m->mapToGlobal(r.topLeft());
    item.place = Rect::XYWH(g.x(), g.y(), r.width(), r.height());
    shown.items.push_back(item);
  }
  return shown;
}

void RequestClose(Window& w) {
  // The desktop closes the top-level window, which in full screen is the host.
  if (QWidget* q = WidgetOf(&w)) q->window()->close();
}

void PumpUntilIdle() { PumpMessages(); }
void RunFor(int ms) { PumpMessagesFor(ms); }

// Renders the widget itself, so windows covering it do not show. Rows are copied one by one, since
// each side has its own stride; this relies on both holding 32 bits a pixel.
Bitmap Grab(Window& w) {
  PumpMessages();
  QWidget* q = WidgetOf(&w);
  if (!q) return {};
  QImage img = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
  Bitmap b(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) std::memcpy(b.Row(y), img.constScanLine(y), b.Stride());
  return b;
}

// Unlike Grab, this reads the pixels the screen shows and does not pump messages first, so a
// pending repaint may be missing.
Bitmap GrabScreen(Window& w) {
  QWidget* q = WidgetOf(&w);
  if (!q || !q->screen()) return {};
  QImage img = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  Bitmap b(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) std::memcpy(b.Row(y), img.constScanLine(y), b.Stride());
  return b;
}

struct PaintCounter::Filter : QObject {
  QPointer<QWidget> widget;
  int paints = 0;
  // Returning false passes the event on, so counting does not stop the painting.
  bool eventFilter(QObject* /*watched*/, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

PaintCounter::PaintCounter(Window& w) : filter_(std::make_unique<Filter>()) {
  filter_->widget = WidgetOf(&w);
  if (filter_->widget) filter_->widget->installEventFilter(filter_.get());
}

PaintCounter::~PaintCounter() {
  if (filter_->widget) filter_->widget->removeEventFilter(filter_.get());
}

int PaintCounter::Count() const { return filter_->paints; }
void PaintCounter::Reset() { filter_->paints = 0; }

namespace {
Rect GlobalRect(const QWidget* w, const QRect& r) {
  const QPoint g = w->mapToGlobal(r.topLeft());
  return Rect::XYWH(g.x(), g.y(), r.width(), r.height());
}
}  // namespace

// A blocking show runs the dialog's own event loop, so the timer must be started before the call.
// It fires inside that loop every 10 ms, copies the first visible modal dialog it finds and
// rejects it, which lets show return. The result is empty when no dialog was found, or when show
// returns without running an event loop.
std::optional<ShownModal> InspectModal(const std::function<void()>& show, int ms) {
  std::optional<ShownModal> seen;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) {
      if (clock.elapsed() > ms) poll.stop();
      return;
    }
    poll.stop();
    ShownModal s;
    const QRect fg = dlg->frameGeometry();
    s.frame = Rect::XYWH(fg.x(), fg.y(), fg.width(), fg.height());
    const QRect avail = dlg->screen() ? dlg->screen()->availableGeometry() : QRect();
    s.screen = Rect::XYWH(avail.x(), avail.y(), avail.width(), avail.height());
    // The label with the longest text is the message.
    for (const QLabel* l : dlg->findChildren<QLabel*>()) {
      if (!l->isVisible() || l->text().size() <= qsizetype(s.message.size())) continue;
      s.message = l->text().toStdString();
      s.text = GlobalRect(l, l->contentsRect());
      s.plainText = l->textFormat() == Qt::PlainText;
    }
    seen = s;
    dlg->reject();
  });
  poll.start(10);
  show();
  return seen;
}

// Keeps raw pointers that the destructor uses again, so the windows must outlive the recorder.
MessageRecorder::MessageRecorder(std::vector<Window*> windows) : windows_(std::move(windows)) {
  for (Window* w : windows_)
    w->SetMessageSpy([this](Window* win, UINT m, WPARAM wp, LPARAM lp) { log_.push_back({win, m, wp, lp}); });
}

// The spies capture this and must go with it; an earlier spy is not put back.
MessageRecorder::~MessageRecorder() {
  for (Window* w : windows_) w->SetMessageSpy(nullptr);
}

std::vector<RecordedMessage> MessageRecorder::Only(std::vector<UINT> msgs) const {
  std::vector<RecordedMessage> out;
  for (const auto& r : log_)
    if (std::find(msgs.begin(), msgs.end(), r.msg) != msgs.end()) out.push_back(r);
  return out;
}

// Each call is logged and gets the same answer. Both handlers capture this, so the destructor has
// to clear them.
MessageBoxRecorder::MessageBoxRecorder(int answer) : answer_(answer) {
  SetMessageBoxHandler([this](const MessageBoxCall& c) {
    calls_.push_back(c);
    return answer_;
  });
  SetMessageBeepHandler([this](unsigned) { ++beeps_; });
}

MessageBoxRecorder::~MessageBoxRecorder() {
  SetMessageBoxHandler(nullptr);
  SetMessageBeepHandler(nullptr);
}

// mkdtemp replaces the six X in the string itself and creates the folder; on failure path_ stays
// empty and the destructor removes nothing.
TempFolder::TempFolder(std::string_view prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  if (::mkdtemp(tmpl.data())) path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Read before the change and copied, since setenv may invalidate getenv's pointer. A variable
  // set to an empty text is not null here, so it is restored as empty, not unset.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedProgramFolder::ScopedProgramFolder(const std::filesystem::path& folder) { SetProgramFolderForTesting(folder); }
ScopedProgramFolder::~ScopedProgramFolder() { SetProgramFolderForTesting({}); }

bool HaveTool(std::string_view tool) {
  return std::system(("command -v '" + std::string(tool) + "' >/dev/null 2>&1").c_str()) == 0;
}

// The byte-order mark comes first, then each unit with its low byte first: "A" gives FF FE 41 00.
std::string Utf16LeBytes(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  }
  return out;
}

bool WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  // Flushing here brings out a write error the buffer would still hide; a file that could not be
  // opened also gives false.
  return bool(f.flush());
}

// A missing file reads as an empty string, the same as an empty one.
std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace plat::testing
