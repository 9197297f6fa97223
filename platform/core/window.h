// Windows and messages. Every window has a message map (handlers bound to
// message numbers), PostMessage (queued, first in first out, callable from any
// thread) and SendMessage (a direct call). Paint, mouse, key, timer and command
// notices reach the program's code as the usual messages, so a test can drive
// a window by posting and watch what it posts back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/types.h"

namespace plat {

class Bitmap;
class Window;
using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
using MessageSpy = std::function<void(Window*, UINT, WPARAM, LPARAM)>;

// A subclass that wants its WM_DESTROY handler to run calls Destroy() in its
// own destructor: by the time ~Window runs, the subclass's members are gone,
// so ~Window destroys the window without calling any handler.
class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window (a top-level one when parent is null, caption-less
  // unless WS_CAPTION is given) and sends WM_CREATE before returning.
  // rect is in the parent's client coordinates, or the screen's.
  virtual bool Create(Window* parent, const Rect& rect, std::uint32_t style = WS_CHILD | WS_VISIBLE, int id = 0,
                      std::string_view text = {});
  // Sends WM_DESTROY, then destroys the child windows. The object remains.
  void Destroy();
  bool IsCreated() const;

  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
  bool PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const;

  // The message map. A later binding of the same message replaces the earlier.
  void OnMessage(UINT msg, MessageHandler handler);
  // WM_COMMAND from control `id` (any notification code; the code is passed).
  void OnCommand(int id, std::function<void(unsigned code)> handler);
  void OnCommandRange(int first, int last, std::function<void(int id, unsigned code)> handler);

  // The message is taken and nothing done: it answers 0 and never reaches
  // DefWindowProc.
  void IgnoreMessage(UINT msg);

  // Geometry.
  void MoveWindow(const Rect& rect, bool repaint = true);
  void SetWindowPos(int x, int y);
  Rect GetWindowRect() const;  // screen coordinates
  Rect GetClientRect() const;  // {0, 0, width, height}
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;
  Rect ClientToScreen(const Rect& r) const;
  Rect ScreenToClient(const Rect& r) const;

  bool ShowWindow(int cmd);        // returns whether it was visible before
  bool IsWindowVisible() const;    // visible itself and all its parents
  bool EnableWindow(bool enable);  // sends WM_ENABLE on a change; returns whether it was disabled
  bool IsWindowEnabled() const;
  void BringToTop();

  void Invalidate(bool erase = true);
  void InvalidateRect(const Rect& r, bool erase = true);
  void UpdateWindow();  // paints now if anything is invalid
  // While WM_ERASEBKGND and WM_PAINT are handled: the invalid part of the
  // client area, which a PaintDC is clipped to (the whole client otherwise).
  Rect GetPaintRect() const;

  void SetWindowText(std::string_view text);
  std::string GetWindowText() const;
  std::uint32_t GetStyle() const;

  Window* GetParent() const;
  Window* GetTopLevel();
  int GetDlgCtrlID() const;
  Window* GetDlgItem(int id) const;
  const std::vector<Window*>& Children() const;

  // Keyboard focus.
  Window* SetFocus();  // returns the window that had it
  static Window* GetFocus();

  // Mouse rules as the program expects them: mouse messages go to the window
  // under the pointer, no capture unless asked for.
  Window* SetCapture();  // returns the window that had it
  static bool ReleaseCapture();
  static Window* GetCapture();
  // Arms one WM_MOUSELEAVE for when the pointer leaves this window.
  void TrackMouseLeave();
  // With double clicks on, the second press of a double click arrives as
  // WM_LBUTTONDBLCLK; without, as another WM_LBUTTONDOWN.
  void SetDoubleClicks(bool on);
  // Called from a button-press handler: the window's top-level follows the
  // pointer until the button is released.
  void StartWindowMove();
  // A top-level window covering its screen with its content centred on black
  // (`content` gives the content size), or back to its own place.
  void SetFullScreen(bool on, Size content = {});
  bool IsFullScreen() const;

  // Window timers: WM_TIMER with the id every `ms` milliseconds.
  bool SetTimer(std::uintptr_t id, unsigned ms);
  bool KillTimer(std::uintptr_t id);

  void SetBackgroundColor(COLORREF c);
  COLORREF GetBackgroundColor() const;

  // Deletes a window object once the current message has been handled: a
  // short-lived child that goes away from inside its own handler calls it.
  static void DeleteLater(Window* w);

  // A key message before it is dispatched: the windows from its target up to
  // the top-level one are offered it in turn, and one that returns true keeps
  // it from the target. `target` is the window the key is for.
  virtual bool PreTranslateMessage(Window* target, UINT msg, WPARAM w, LPARAM l) {
    (void)target, (void)msg, (void)w, (void)l;
    return false;
  }

  // Tests watch a window's messages in the order its procedure receives them.
  void SetMessageSpy(MessageSpy spy);

  // The window's back buffer (a 32-bit bitmap of the client size). Device
  // contexts draw into it; the window presents it. Locked by the DCs.
  Bitmap& Surface();
  std::recursive_mutex& SurfaceLock();

  struct Impl;

 protected:
  // The message map, bound to a member function of the window itself
  // (protected: a window cannot bind another window to its own members). A
  // message handler takes nothing, the message's words (WPARAM first, then
  // LPARAM, each cast to the parameter's type) or, for a mouse message, the
  // point in LPARAM; one that returns nothing answers 0. A command handler
  // takes nothing or the notification code; with `code` given it runs for
  // that code alone.
  template <class W, class R, class... A>
  void OnMessage(UINT msg, R (W::*fn)(A...));
  template <class W, class... A>
  void OnCommand(int id, void (W::*fn)(A...));
  template <class W>
  void OnCommand(int id, unsigned code, void (W::*fn)());
  // A range handler takes the control's id, and the code if it wants it.
  template <class W, class... A>
  void OnCommandRange(int first, int last, void (W::*fn)(A...));
  // Dispatches through the message map, else DefWindowProc.
  virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
  // A WM_NOTIFY that a child (or a control inside it) sends its parent is
  // first offered back to that control here; true when it handled it, with
  // the result in `result`, and the parent's own handlers then do not see it.
  virtual bool OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    (void)msg, (void)w, (void)l, (void)result;
    return false;
  }
  // Lets a subclass that wraps a ready-made control give the layer that
  // control's own widget (platform code only).
  virtual void* CreateNativeWidget(void* parentWidget) {
    (void)parentWidget;
    return nullptr;
  }

 private:
  // The layer's own code reaches the Qt side through this (window_impl.h).
  friend Impl* ImplOf(const Window* w);
  std::unique_ptr<Impl> impl_;
};

// The screen's size.
Size GetScreenSize();

// Messages posted to any window, on any thread, and not yet handled.
std::size_t PostedMessagesWaiting();

namespace detail {

// The i-th parameter of a bound message handler from the message's words.
template <class A>
A MessageArg(WPARAM w, LPARAM l, std::size_t i) {
  if constexpr (std::is_same_v<std::decay_t<A>, Point>) {
    (void)w, (void)i;
    return Point{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  } else if constexpr (std::is_enum_v<std::decay_t<A>> || std::is_arithmetic_v<std::decay_t<A>>) {
    return static_cast<std::decay_t<A>>(i == 0 ? static_cast<LPARAM>(w) : l);
  } else {
    return reinterpret_cast<std::decay_t<A>>(i == 0 ? static_cast<LPARAM>(w) : l);
  }
}

template <class W, class R, class... A, std::size_t... I>
LRESULT CallBound(W* self, R (W::*fn)(A...), WPARAM w, LPARAM l, std::index_sequence<I...> /*indices*/) {
  if constexpr (std::is_void_v<R>) {
    (self->*fn)(MessageArg<A>(w, l, I)...);
    return 0;
  } else {
    return static_cast<LRESULT>((self->*fn)(MessageArg<A>(w, l, I)...));
  }
}

}  // namespace detail

template <class W, class R, class... A>
void Window::OnMessage(UINT msg, R (W::*fn)(A...)) {
  static_assert(sizeof...(A) <= 2, "a message carries two words");
  W* self = static_cast<W*>(this);
  OnMessage(msg, [self, fn](WPARAM w, LPARAM l) -> LRESULT {
    return detail::CallBound(self, fn, w, l, std::index_sequence_for<A...>{});
  });
}

template <class W, class... A>
void Window::OnCommand(int id, void (W::*fn)(A...)) {
  static_assert(sizeof...(A) <= 1, "a command handler takes at most the code");
  W* self = static_cast<W*>(this);
  OnCommand(id, [self, fn](unsigned code) {
    if constexpr (sizeof...(A) == 0) {
      (void)code;
      (self->*fn)();
    } else {
      (self->*fn)(code);
    }
  });
}

template <class W>
void Window::OnCommand(int id, unsigned code, void (W::*fn)()) {
  W* self = static_cast<W*>(this);
  OnCommand(id, [self, fn, code](unsigned c) {
    if (c == code) (self->*fn)();
  });
}

template <class W, class... A>
void Window::OnCommandRange(int first, int last, void (W::*fn)(A...)) {
  static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 2, "a range handler takes the id, and the code");
  W* self = static_cast<W*>(this);
  OnCommandRange(first, last, [self, fn](int id, unsigned code) {
    if constexpr (sizeof...(A) == 1) {
      (void)code;
      (self->*fn)(id);
    } else {
      (self->*fn)(id, code);
    }
  });
}

}  // namespace plat
