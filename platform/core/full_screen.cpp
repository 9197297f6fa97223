// The full-screen host: a black screen-sized window the top-level window
// moves into, centred, and back out of.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "platform/core/window_impl.h"

namespace plat {
namespace {

// In full screen the desktop's close request reaches the host, the top-level
// window: it is the window's own WM_CLOSE, never a silent hide of the host.
// The window is found through the host's property, which its destruction clears.
class FullScreenHost : public QWidget {
 public:
  FullScreenHost() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (auto* owner = static_cast<Window*>(property("plat_window").value<void*>())) owner->SendMessage(WM_CLOSE);
  }
};

}  // namespace

void Window::SetFullScreen(bool on, Size content) {
  Impl& I = *impl_;
  QWidget* q = I.widget;
  if (!q || I.parent || on == (I.fullScreenHost != nullptr)) return;
  bool visible = q->isVisible();
  if (on) {
    I.savedGeometry = q->geometry();
    I.savedFlags = q->windowFlags();
    auto* host = new FullScreenHost;
    host->setProperty("plat_window", QVariant::fromValue(static_cast<void*>(this)));
    QPalette pal = host->palette();
    pal.setColor(QPalette::Window, Qt::black);
    host->setPalette(pal);
    host->setAutoFillBackground(true);
    QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    host->setGeometry(screen);
    int cw = content.cx > 0 ? content.cx : q->width(), ch = content.cy > 0 ? content.cy : q->height();
    q->setParent(host, Qt::Widget);
    q->setGeometry((screen.width() - cw) / 2, (screen.height() - ch) / 2, cw, ch);
    I.fullScreenHost = host;
    if (visible) {
      host->show();
      q->show();
    }
  } else {
    QWidget* host = I.fullScreenHost;
    I.fullScreenHost = nullptr;
    q->setParent(nullptr, I.savedFlags);
    q->setGeometry(I.savedGeometry);
    if (visible) q->show();
    host->setProperty("plat_window", QVariant());
    host->deleteLater();
  }
  Invalidate();
}

bool Window::IsFullScreen() const { return impl_->fullScreenHost != nullptr; }

}  // namespace plat
