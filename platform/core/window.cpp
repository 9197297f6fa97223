// Windows: create and destroy, messages, timers, geometry and painting. The
// input routing is in input.cpp, the full-screen host in full_screen.cpp.
#include "platform/core/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/core/timer_driver.h"
#include "platform/core/window_impl.h"
#include "platform/core/window_qt.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/controls.h"

namespace plat {

namespace {

// Mailbox::event recognises posted messages by this number alone and then casts the event, so no
// other event type sent to a Mailbox may use it.
constexpr QEvent::Type kPostedMessage = QEvent::Type(QEvent::User + 17);

std::atomic<std::size_t> g_waiting{0};  // posted messages not yet handled

// One message on its way through Qt's event queue, which owns and deletes it. It counts in
// g_waiting from construction until Taken, and the destructor covers events that Qt discards
// undelivered.
struct PostedMessage : QEvent {
  PostedMessage(UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMessage), msg(m), wp(w), lp(l) { ++g_waiting; }
  ~PostedMessage() override { Taken(); }
  // Handled or dropped with its window: it waits no more.
  void Taken() {
    // Taken runs twice for a delivered message, once from Mailbox::event and once from the
    // destructor. The flag lets only the first call lower the count.
    if (waiting) --g_waiting;
    waiting = false;
  }
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  bool waiting = true;
};

std::atomic<std::uint64_t> g_dispatched{0};
std::mutex g_postMutex;  // a post never races a destroy
TimerDriver* g_timerDriver = nullptr;

// A timer's QTimer, or null for one that runs on a driver.
void StopTimer(Window* w, std::uintptr_t id, QTimer* t) {
  if (t) {
    t->stop();
    // The timer may be stopped from its own timeout, for example when a WM_TIMER handler calls
    // KillTimer, so the object has to outlive the current signal.
    t->deleteLater();
  } else if (g_timerDriver) {
    g_timerDriver->Stop(w, id);
  }
}

}  // namespace

// Receives posted messages and owns the timers; a separate object so that
// windows wrapping ready-made Qt controls get messages the same way.
class Mailbox : public QObject {
 public:
  explicit Mailbox(Window* owner) : owner_(owner) {}
  Window* owner_;
  bool event(QEvent* e) override {
    if (e->type() == kPostedMessage) {
      auto* m = static_cast<PostedMessage*>(e);
      // Counted off before the handler runs, so a handler that asks PostedMessagesWaiting does not
      // find its own message in the number.
      m->Taken();
      // Destroy clears owner_ while the mailbox still waits for its deferred deletion. Messages
      // that arrive in between are swallowed here.
      if (owner_) owner_->SendMessage(m->msg, m->wp, m->lp);
      return true;
    }
    return QObject::event(e);
  }
};

// Top-level windows in stacking order as far as this layer knows it: Create and BringToTop append,
// so the last entry is the newest or the most recently raised.
std::vector<Window*>& TopLevels() {
  static std::vector<Window*> tops;
  return tops;
}

// Works in two steps. If the window was invalidated, its handlers first draw into the surface;
// then the surface is copied to the widget. A repaint that only the window system asked for skips
// the first step and sends no message.
void PWidget::paintEvent(QPaintEvent* e) {
  if (!owner_) return;
  Window::Impl& I = *ImplOf(owner_);
  if (I.needsPaint) {
    // The flags and the invalid area are cleared before the handlers run, so an Invalidate made
    // inside WM_PAINT is kept for a following paint instead of being wiped afterwards.
    I.needsPaint = false;
    I.painting = e->region();
    // As on Windows, erasing and painting reach only what was invalidated.
    I.paintRect = I.invalid.Intersect({0, 0, width(), height()});
    I.invalid = {};
    if (I.needsErase) {
      I.needsErase = false;
      owner_->SendMessage(WM_ERASEBKGND);
    }
    owner_->SendMessage(WM_PAINT);
    // A handler may have destroyed the window, which sets owner_ to null. The state is therefore
    // looked up again here, and the copy below is skipped when the owner is gone.
    if (owner_) {
      ImplOf(owner_)->paintRect = {};
      ImplOf(owner_)->painting = {};
    }
    ++g_dispatched;
  }
  if (!owner_) return;
  // Held until the end of the function, because the QImage below wraps the surface's pixels
  // without copying them. A thread that draws under SurfaceLock waits until the painter is done.
  std::lock_guard lock(I.surfaceMutex);
  QPainter p(this);
  if (!I.surface.IsNull()) {
    QImage img(reinterpret_cast<const uchar*>(I.surface.Bits()), I.surface.Width(), I.surface.Height(),
               int(I.surface.Stride()), QImage::Format_RGB32);
    // Only what the window system asked for: the parts themselves, not the
    // box around them, which for cells drawn far apart is most of the window.
    // Each part is drawn under its own rectangle clip: under a clip of several
    // rectangles the painter fills span by span on its thread pool instead of
    // copying rows.
    for (const QRect& part : e->region()) {
      const QRect r = part.intersected(img.rect());
      if (r.isEmpty()) continue;
      p.setClipRect(r);
      p.drawImage(r.topLeft(), img, r);
    }
  }
}

void PWidget::moveEvent(QMoveEvent* /*event*/) {
  // A window left of or above the screen origin has negative coordinates; handlers get them back
  // with GET_X_LPARAM and GET_Y_LPARAM.
  if (owner_) owner_->SendMessage(WM_MOVE, 0, MAKELPARAM(unsigned(x()), unsigned(y())));
}

void PWidget::closeEvent(QCloseEvent* e) {
  // The desktop's close request (its close button, the task bar) is WM_CLOSE;
  // whether the window goes is up to its handler.
  e->ignore();
  if (owner_) owner_->SendMessage(WM_CLOSE);
}

void PWidget::resizeEvent(QResizeEvent* /*event*/) {
  if (!owner_) return;
  Window::Impl& I = *ImplOf(owner_);
  {
    std::lock_guard lock(I.surfaceMutex);
    // Keeps the part common to both sizes: going from 100x50 to 80x60 copies 50 rows of 80 pixels.
    // The swap happens under the lock, so row pointers taken from the old surface are invalid once
    // the lock has been released.
    if (I.surface.Width() != width() || I.surface.Height() != height()) {
      Bitmap next(std::max(width(), 0), std::max(height(), 0), I.bg);
      int w = std::min(next.Width(), I.surface.Width()), h = std::min(next.Height(), I.surface.Height());
      for (int y = 0; y < h; ++y) std::copy_n(I.surface.Row(y), w, next.Row(y));
      I.surface = std::move(next);
    }
  }
  I.needsPaint = I.needsErase = true;
  I.invalid = {0, 0, width(), height()};
  // Create has already stored the first size and sent WM_SIZE for it, so the resize event Qt
  // delivers later with the same size does not send it again.
  if (I.lastSize != size()) {
    I.lastSize = size();
    owner_->SendMessage(WM_SIZE, 0, MAKELPARAM(unsigned(width()), unsigned(height())));
  }
}

QWidget* WidgetOf(const Window* w) { return w && ImplOf(w) ? ImplOf(w)->widget : nullptr; }

// Climbs the parents, so a widget inside a ready-made Qt control leads to the window that wraps
// the control. Destroy removes the property, after which the search goes on to the next window
// above. Null when nothing is found.
Window* WindowOfWidget(const QWidget* widget) {
  for (const QWidget* q = widget; q; q = q->parentWidget()) {
    QVariant v = q->property("plat_window");
    if (v.isValid()) return static_cast<Window*>(v.value<void*>());
  }
  return nullptr;
}

bool OnUiThread() {
  // With no application object every thread counts as the UI thread, so SendMessage calls the
  // handler directly instead of waiting for an event loop.
  return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

std::uint64_t DispatchCount() { return g_dispatched.load(); }

namespace {

// What is drawn outside WM_PAINT reaches the screen at most once a display
// refresh: a window drawn into faster (sixteen cells of played pictures)
// would otherwise be copied out, and wait for the display server, for each
// picture. The first drawing after a pause goes out at once.
class Presenter : public QObject {
 public:
  static constexpr int kIntervalMs = 16;
  explicit Presenter(QWidget* w) : QObject(w), widget_(w) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
  }
  // Gives each widget a single Presenter, created on first use and found again through a widget
  // property. It creates a child object of the widget, so it has to run on the UI thread.
  static Presenter& Of(QWidget* w) {
    const QVariant v = w->property("plat_presenter");
    if (v.isValid()) return *static_cast<Presenter*>(v.value<void*>());
    auto* p = new Presenter(w);  // the widget's child: goes with it
    w->setProperty("plat_presenter", QVariant::fromValue(static_cast<void*>(p)));
    return *p;
  }
  void Add(const QRect& r) {
    pending_ += r;
    // While the timer runs, areas are only collected. Otherwise the time since the last flush
    // decides: 5 ms after it the timer is set to the remaining 11 ms, and after 16 ms or more, or
    // the first time, the area goes out at once.
    if (timer_.isActive()) return;
    const qint64 since = last_.isValid() ? last_.elapsed() : kIntervalMs;
    if (since >= kIntervalMs)
      Flush();
    else
      timer_.start(int(kIntervalMs - since));
  }

 private:
  void Flush() {
    widget_->update(pending_);
    pending_ = {};
    last_.start();
  }
  QWidget* widget_;
  QRegion pending_;
  QElapsedTimer last_;
  QTimer timer_;
};

}  // namespace

void RequestPresent(Window* w, const Rect& part) {
  if (part.IsEmpty()) return;
  // Keeps Destroy from withdrawing the widget between the lookup and the call being queued. The
  // mutex is not recursive, so nothing called below may post a message or destroy a window;
  // Presenter only schedules an update.
  std::lock_guard lock(g_postMutex);
  QWidget* q = WidgetOf(w);
  if (!q) return;
  const QRect r(part.left, part.top, part.Width(), part.Height());
  if (OnUiThread()) {
    // Drawn inside the window's paint event (WM_PAINT's own drawing): the
    // event puts it out when the handler returns. Presenting it again would
    // paint the window twice for every WM_PAINT.
    const QRegion& painting = ImplOf(w)->painting;
    // The difference is empty only when the whole part lies inside the region being painted. A
    // part that sticks out of it still goes to the Presenter.
    if (!painting.isEmpty() && (QRegion(r) - painting).isEmpty()) return;
    Presenter::Of(q).Add(r);
  } else {
    QMetaObject::invokeMethod(
        q, [q, r] { Presenter::Of(q).Add(r); }, Qt::QueuedConnection);
  }
}

Window::Window() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Window::~Window() {
  // The subclass's members are gone by now: its handlers must not run.
  impl_->map.clear();
  impl_->commands.clear();
  impl_->ranges.clear();
  impl_->spy = nullptr;
  Destroy();
}

// Returns false when the window already exists, when the parent is not created, or when WM_CREATE
// answers -1. The widget, surface and tree links are all in place before WM_CREATE, so its handler
// can already create children.
bool Window::Create(Window* parent, const Rect& rect, std::uint32_t style, int id, std::string_view text) {
  if (IsCreated()) return false;
  if (parent && !parent->IsCreated()) return false;
  Impl& I = *impl_;
  I.parent = parent;
  I.style = style;
  I.id = id;
  I.text = std::string(text);
  I.enabled = !(style & WS_DISABLED);
  QWidget* parentWidget = parent ? parent->impl_->widget : nullptr;
  QWidget* w = static_cast<QWidget*>(CreateNativeWidget(parentWidget));
  I.native = w != nullptr;
  if (!w) w = new PWidget(this, parentWidget);
  if (!parent) {
    Qt::WindowFlags f = Qt::Window;
    if (!(style & WS_CAPTION)) f |= Qt::FramelessWindowHint;
    w->setWindowFlags(f);
    w->setWindowTitle(QString::fromStdString(I.text));
  }
  w->setProperty("plat_window", QVariant::fromValue(static_cast<void*>(this)));
  if (I.native) w->setEnabled(I.enabled);
  {
    std::lock_guard lock(g_postMutex);
    // Set together under the mutex, since PostMessage, SendMessage and RequestPresent read these
    // pointers from other threads.
    I.widget = w;
    I.mailbox = new Mailbox(this);
  }
  {
    std::lock_guard lock(I.surfaceMutex);
    I.surface.Create(std::max(rect.Width(), 0), std::max(rect.Height(), 0), I.bg);
  }
  w->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  I.lastSize = w->size();
  if (parent)
    parent->impl_->children.push_back(this);
  else
    TopLevels().push_back(this);
  if (SendMessage(WM_CREATE) == -1) {
    Destroy();
    return false;
  }
  // Sent by hand so that handlers can lay out their content even while the window is still hidden.
  // Showing comes last, after the window knows its size and place.
  SendMessage(WM_SIZE, 0, MAKELPARAM(unsigned(w->width()), unsigned(w->height())));
  SendMessage(WM_MOVE, 0, MAKELPARAM(unsigned(w->x()), unsigned(w->y())));
  if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return true;
}

// The order matters: WM_DESTROY goes out while the window and its children still work, then the
// children go, then the timers, and the widget last. A second call after that finds no widget and
// returns.
void Window::Destroy() {
  Impl& I = *impl_;
  if (!I.widget) return;
  SendMessage(WM_DESTROY);
  // Loops over a copy, because each child removes itself from I.children in its own Destroy.
  for (Window* c : std::vector<Window*>(I.children)) c->Destroy();
  I.children.clear();
  for (auto& [id, t] : I.timers) StopTimer(this, id, t);
  I.timers.clear();
  if (I.parent) {
    auto& sib = I.parent->impl_->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    I.parent = nullptr;
  }
  ForgetWindow(this);
  QWidget* w;
  Mailbox* mb;
  {
    // From here on PostMessage returns false and a SendMessage from another thread returns 0. The
    // mailbox is handed to deleteLater only after its pointer is gone, so a post that got the lock
    // first still had a live receiver.
    std::lock_guard lock(g_postMutex);
    w = I.widget;
    mb = I.mailbox;
    I.widget = nullptr;
    I.mailbox = nullptr;
  }
  mb->owner_ = nullptr;
  mb->deleteLater();
  // The widget lives on until the event loop deletes it; without an owner its event handlers do
  // nothing. The cast gives null for a ready-made Qt control.
  if (auto* pw = dynamic_cast<PWidget*>(w)) pw->owner_ = nullptr;
  w->setProperty("plat_window", QVariant());
  w->hide();
  // The widget may be inside one of its own event handlers right now.
  w->deleteLater();
  if (I.fullScreenHost) {
    I.fullScreenHost->setProperty("plat_window", QVariant());
    I.fullScreenHost->deleteLater();
    I.fullScreenHost = nullptr;
  }
}

bool Window::IsCreated() const { return impl_->widget != nullptr; }

LRESULT Window::SendMessage(UINT msg, WPARAM w, LPARAM l) {
  if (!OnUiThread()) {
    LRESULT r = 0;
    QObject* target;
    {
      std::lock_guard lock(g_postMutex);
      target = impl_->mailbox;
    }
    if (!target) return 0;
    // The caller blocks until the UI thread has run the handler, which is why the lambda can
    // capture locals by reference. A caller must not hold a lock that the handler needs, or that
    // the UI thread is waiting for.
    QMetaObject::invokeMethod(
        target, [&] { r = SendMessage(msg, w, l); }, Qt::BlockingQueuedConnection);
    return r;
  }
  ++g_dispatched;
  return WindowProc(msg, w, l);
}

bool Window::PostMessage(UINT msg, WPARAM w, LPARAM l) const {
  std::lock_guard lock(g_postMutex);
  if (!impl_->mailbox) return false;
  QCoreApplication::postEvent(impl_->mailbox, new PostedMessage(msg, w, l));
  return true;
}

std::size_t PostedMessagesWaiting() { return g_waiting; }

void Window::OnMessage(UINT msg, MessageHandler handler) { impl_->map[msg] = std::move(handler); }

void Window::OnCommand(int id, std::function<void(unsigned)> handler) { impl_->commands[id] = std::move(handler); }

// The empty handler also keeps the message from DefWindowProc: ignoring WM_CLOSE, for instance,
// leaves the window open.
void Window::IgnoreMessage(UINT msg) {
  OnMessage(msg, [](WPARAM, LPARAM) -> LRESULT { return 0; });
}

void Window::OnCommandRange(int first, int last, std::function<void(int, unsigned)> handler) {
  // Both ends belong to the range. Ranges are tried in the order they were added, after the
  // handlers for single ids, so the first match wins where they overlap.
  impl_->ranges.push_back({first, last, std::move(handler)});
}

// Offers a message to the spy, then to the command handlers or the sending control, then to the
// OnMessage handler, and last to DefWindowProc. A WM_COMMAND that matches no id or range can still
// reach an OnMessage handler.
LRESULT Window::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  Impl& I = *impl_;
  if (I.spy) I.spy(this, msg, w, l);
  if (msg == WM_COMMAND) {
    int id = LOWORD(w);
    unsigned code = HIWORD(w);
    if (auto it = I.commands.find(id); it != I.commands.end()) {
      auto fn = it->second;  // the handler may rebind itself
      fn(code);
      return 0;
    }
    for (const auto& r : I.ranges)
      if (id >= r.first && id <= r.last) {
        auto fn = r.fn;
        fn(id, code);
        return 0;
      }
  }
  if (msg == WM_NOTIFY && l) {
    // The control that sent it handles it first, as its own notice.
    Window* from = reinterpret_cast<const NotifyHeader*>(l)->from;
    // The sender is asked only when this window is one of its ancestors. If OnChildNotify returns
    // false, its result is dropped and the notice goes on to this window's own handler.
    for (Window* up = from ? from->GetParent() : nullptr; up; up = up->GetParent())
      if (up == this) {
        LRESULT result = 0;
        if (from->OnChildNotify(msg, w, l, &result)) return result;
        break;
      }
  }
  if (auto it = I.map.find(msg); it != I.map.end()) {
    auto fn = it->second;
    return fn(w, l);
  }
  return DefWindowProc(msg, w, l);
}

LRESULT Window::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  Impl& I = *impl_;
  switch (msg) {
    case WM_ERASEBKGND: {
      std::lock_guard lock(I.surfaceMutex);
      // Outside a paint event GetPaintRect is the whole client area. The intersection keeps rows
      // and columns inside the surface, whose size can differ from the widget's, and an empty one
      // makes the loop do nothing.
      const Rect r = GetPaintRect().Intersect({0, 0, I.surface.Width(), I.surface.Height()});
      for (int y = r.top; y < r.bottom; ++y) std::fill_n(I.surface.Row(y) + r.left, r.Width(), Bitmap::ToPixel(I.bg));
      return 1;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the top-level window to close through its system menu.
      if (w == VK_F4) GetTopLevel()->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before comparing, so 0xF062 counts as SC_CLOSE too. The
      // close then passes through WM_CLOSE, where a handler can still refuse it.
      if ((w & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
      return 0;
    case WM_CLOSE: Destroy(); return 0;
    case WM_SETTEXT:
      // The parameter must point to a std::string, not to characters; null clears the text.
      I.text = l ? *reinterpret_cast<const std::string*>(l) : std::string();
      if (I.widget && !I.parent) I.widget->setWindowTitle(QString::fromStdString(I.text));
      return 1;
    case WM_NCLBUTTONDOWN:
      if (w == HTCAPTION) StartWindowMove();
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs from parent to parent until a handler takes it, and ends
      // with 0 at the top-level window.
      if (I.parent) return I.parent->SendMessage(msg, w, l);
      return 0;
    default: (void)w; return 0;
  }
}

void Window::MoveWindow(const Rect& r, bool repaint) {
  QWidget* q = impl_->widget;
  if (!q) return;
  q->setGeometry(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
  if (repaint) Invalidate();
}

void Window::SetWindowPos(int x, int y) {
  if (QWidget* q = impl_->widget) q->move(x, y);
}

Rect Window::GetWindowRect() const {
  QWidget* q = impl_->widget;
  if (!q) return {};
  QPoint g = q->mapToGlobal(QPoint(0, 0));
  return Rect::XYWH(g.x(), g.y(), q->width(), q->height());
}

Rect Window::GetClientRect() const {
  QWidget* q = impl_->widget;
  if (!q) return {};
  return {0, 0, q->width(), q->height()};
}

Point Window::ClientToScreen(Point p) const {
  QWidget* q = impl_->widget;
  if (!q) return p;
  QPoint g = q->mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

Point Window::ScreenToClient(Point p) const {
  QWidget* q = impl_->widget;
  if (!q) return p;
  QPoint g = q->mapFromGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

Rect Window::ClientToScreen(const Rect& r) const {
  // Only the corner is converted and the size is carried over unchanged.
  Point a = ClientToScreen(Point{r.left, r.top});
  return Rect::XYWH(a.x, a.y, r.Width(), r.Height());
}

Rect Window::ScreenToClient(const Rect& r) const {
  Point a = ScreenToClient(Point{r.left, r.top});
  return Rect::XYWH(a.x, a.y, r.Width(), r.Height());
}

bool Window::ShowWindow(int cmd) {
  QWidget* q = impl_->widget;
  if (!q) return false;
  // Asks whether the window itself was hidden, not whether it can be seen: a shown child of a
  // hidden parent counts as shown. IsWindowVisible differs, as it needs the ancestors to be
  // visible too.
  bool was = !q->isHidden();
  bool show = cmd != SW_HIDE;
  if (show != was) SendMessage(WM_SHOWWINDOW, show ? 1 : 0);
  // In full screen the host widget is the one to show, hide or minimize; the window's own widget
  // is shown in addition further down.
  QWidget* shown = impl_->fullScreenHost ? impl_->fullScreenHost : q;
  switch (cmd) {
    case SW_HIDE: shown->hide(); break;
    case SW_MAXIMIZE: shown->showMaximized(); break;
    case SW_MINIMIZE: shown->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (shown->isMinimized() || shown->isMaximized())
        shown->showNormal();
      else
        shown->show();
      break;
    default: shown->show(); break;
  }
  if (impl_->fullScreenHost && show) q->show();
  if (show) Invalidate();
  return was;
}

bool Window::IsWindowVisible() const {
  QWidget* q = impl_->widget;
  return q && q->isVisible();
}

bool Window::EnableWindow(bool enable) {
  Impl& I = *impl_;
  bool wasDisabled = !I.enabled;
  // Setting the same state again sends no WM_ENABLE. The result tells whether the window was
  // disabled before the call.
  if (I.enabled == enable) return wasDisabled;
  I.enabled = enable;
  if (I.native && I.widget) I.widget->setEnabled(enable);
  if (!enable) {
    if (GetCapture() == this) ReleaseCapture();
  }
  SendMessage(WM_ENABLE, enable ? 1 : 0);
  return wasDisabled;
}

bool Window::IsWindowEnabled() const { return impl_->enabled; }

void Window::BringToTop() {
  QWidget* q = impl_->widget;
  if (!q) return;
  if (impl_->fullScreenHost) impl_->fullScreenHost->raise();
  q->raise();
  if (!impl_->parent) {
    TopLevels().erase(std::remove(TopLevels().begin(), TopLevels().end(), this), TopLevels().end());
    TopLevels().push_back(this);
    q->activateWindow();
  }
}

void Window::Invalidate(bool erase) { InvalidateRect(GetClientRect(), erase); }

void Window::InvalidateRect(const Rect& r, bool erase) {
  Impl& I = *impl_;
  if (r.IsEmpty()) return;
  I.needsPaint = true;
  I.needsErase = I.needsErase || erase;
  // The invalid area is one box around everything reported: {0, 0, 10, 10} and {20, 20, 30, 30}
  // become {0, 0, 30, 30}. An erase request stays in force until the next paint, even if later
  // calls pass false.
  I.invalid = I.invalid.IsEmpty() ? r
                                  : Rect{std::min(I.invalid.left, r.left), std::min(I.invalid.top, r.top),
                                         std::max(I.invalid.right, r.right), std::max(I.invalid.bottom, r.bottom)};
  if (I.widget) I.widget->update(r.left, r.top, r.Width(), r.Height());
}

Rect Window::GetPaintRect() const {
  const Impl& I = *impl_;
  return I.paintRect.IsEmpty() ? GetClientRect() : I.paintRect;
}

void Window::UpdateWindow() {
  Impl& I = *impl_;
  // Paints right now, inside this call, rather than from the event loop. Does nothing when no area
  // is invalid or the window cannot be seen.
  if (I.widget && I.needsPaint && I.widget->isVisible()) I.widget->repaint();
}

void Window::SetWindowText(std::string_view text) {
  std::string s(text);
  // The pointer to the local string is valid because SendMessage returns only after the handler
  // has run; a posted message would outlive it.
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&s));
}

std::string Window::GetWindowText() const { return impl_->text; }
std::uint32_t Window::GetStyle() const { return impl_->style; }
Window* Window::GetParent() const { return impl_->parent; }

Window* Window::GetTopLevel() {
  Window* w = this;
  while (w->impl_->parent) w = w->impl_->parent;
  return w;
}

int Window::GetDlgCtrlID() const { return impl_->id; }

Window* Window::GetDlgItem(int id) const {
  // Searches direct children only and returns the first with this id, or null.
  for (Window* c : impl_->children)
    if (c->impl_->id == id) return c;
  return nullptr;
}

const std::vector<Window*>& Window::Children() const { return impl_->children; }

void SetTimerDriver(TimerDriver* driver) { g_timerDriver = driver; }

bool Window::SetTimer(std::uintptr_t id, unsigned ms) {
  Impl& I = *impl_;
  if (!I.mailbox) return false;
  // Creates the entry if it is new. An entry that stays null marks a timer that runs on the
  // driver, which is how StopTimer tells the two kinds apart.
  QTimer*& t = I.timers[id];
  if (g_timerDriver) {
    // A QTimer started for this id before the driver was installed is stopped first, so that the
    // id does not fire from both.
    if (t) StopTimer(this, id, std::exchange(t, nullptr));
    g_timerDriver->Start(this, id, std::max(ms, 1u));
    return true;
  }
  if (!t) {
    t = new QTimer(I.mailbox);
    QObject::connect(t, &QTimer::timeout, I.mailbox, [this, id] {
      // KillTimer removes the entry, so a timeout that still arrives for that id sends nothing.
      if (impl_->timers.count(id)) SendMessage(WM_TIMER, id, 0);
    });
  }
  t->start(int(std::max(ms, 1u)));
  return true;
}

bool Window::KillTimer(std::uintptr_t id) {
  Impl& I = *impl_;
  auto it = I.timers.find(id);
  if (it == I.timers.end()) return false;
  StopTimer(this, id, it->second);
  I.timers.erase(it);
  return true;
}

void Window::SetBackgroundColor(COLORREF c) { impl_->bg = c; }
COLORREF Window::GetBackgroundColor() const { return impl_->bg; }
void Window::DeleteLater(Window* w) {
  // Without a running application the object stays: it may be inside its own handler.
  if (!w || !QCoreApplication::instance()) return;
  // Queued on the application object rather than the window's mailbox, which Destroy may remove
  // first. The deletion runs from the event loop after the current handler has returned, and each
  // window may be queued only once.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [w] { delete w; }, Qt::QueuedConnection);
}

void Window::SetMessageSpy(MessageSpy spy) { impl_->spy = std::move(spy); }
// Returned without locking: code that draws while another thread may use the surface holds
// SurfaceLock for as long as it uses the pixels.
Bitmap& Window::Surface() { return impl_->surface; }
std::recursive_mutex& Window::SurfaceLock() { return impl_->surfaceMutex; }

Size GetScreenSize() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return {1024, 768};
  return {s->geometry().width(), s->geometry().height()};
}

}  // namespace plat
