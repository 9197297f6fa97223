// Inside the window layer only: a window's state and the widget that shows
// it, shared by the window (window.cpp), its input (input.cpp) and the
// full-screen host (full_screen.cpp).
#pragma once
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"

class QTimer;

namespace plat {

class Mailbox;

struct Window::Impl {
  Window* self = nullptr;
  QWidget* widget = nullptr;
  Mailbox* mailbox = nullptr;
  QWidget* fullScreenHost = nullptr;
  Window* parent = nullptr;
  std::vector<Window*> children;
  std::uint32_t style = 0;
  int id = 0;
  std::string text;
  std::unordered_map<UINT, MessageHandler> map;
  std::unordered_map<int, std::function<void(unsigned)>> commands;
  struct Range {
    int first, last;
    std::function<void(int, unsigned)> fn;
  };
  std::vector<Range> ranges;
  std::map<std::uintptr_t, QTimer*> timers;
  MessageSpy spy;
  Bitmap surface;
  std::recursive_mutex surfaceMutex;
  bool needsPaint = true, needsErase = true;
  Rect invalid;      // what needs painting, in client coordinates
  Rect paintRect;    // while WM_ERASEBKGND and WM_PAINT run: what they may paint
  QRegion painting;  // while the widget's paint event runs: what it puts out itself
  bool trackLeave = false;
  bool dblClicks = false;
  bool enabled = true;
  bool native = false;
  COLORREF bg = RGB(240, 240, 240);
  QSize lastSize{-1, -1};
  QRect savedGeometry;
  Qt::WindowFlags savedFlags;
};

inline Window::Impl* ImplOf(const Window* w) { return w->impl_.get(); }

// The widget of a window of ours: presents the back buffer and hands its
// input to the layer's routing.
class PWidget : public QWidget {
 public:
  PWidget(Window* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(parent ? Qt::NoFocus : Qt::StrongFocus);
  }
  Window* owner_;

 protected:
  // window.cpp
  void paintEvent(QPaintEvent* /*e*/) override;
  void resizeEvent(QResizeEvent* /*event*/) override;
  void moveEvent(QMoveEvent* /*event*/) override;
  void closeEvent(QCloseEvent* e) override;
  // input.cpp
  void mousePressEvent(QMouseEvent* e) override { Route(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Route(e); }
  void mouseMoveEvent(QMouseEvent* e) override { Route(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Route(e); }
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* /*event*/) override;
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  bool focusNextPrevChild(bool /*next*/) override { return false; }  // Tab is a key like any other

 private:
  void Route(QMouseEvent* e);
  void Key(QKeyEvent* e, bool down);
};

// Top-level windows in stacking order, topmost last.
std::vector<Window*>& TopLevels();
// Drops a window from the input state (capture, focus, hover, move).
void ForgetWindow(Window* w);

}  // namespace plat
