// Headless test helpers: input delivered through the layer as the user's
// would be, message pumps, pixel grabs and a recorder of messages.
#pragma once
#include <vector>

#include "platform/core/types.h"
#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/msgbox.h"

namespace plat::testing {

// Mouse input at a point of `w`'s client area: WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP. While a button
// is held the events go to the widget it was pressed on, as the toolkit does;
// the layer then routes them.
void Mouse(Window& w, UINT msg, Point client);
void MouseAtScreen(UINT msg, Point screen);
// Key input to the window with the keyboard focus (or `w`): WM_KEYDOWN / WM_KEYUP.
void Key(Window& w, UINT msg, unsigned vk);

void PumpUntilIdle();
void RunFor(int ms);

// The window as drawn on screen, its children included.
Bitmap Grab(Window& w);

struct RecordedMessage {
  Window* window;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  friend bool operator==(const RecordedMessage&, const RecordedMessage&) = default;
};

// Records the messages the given windows receive, in order, while it lives.
class MessageRecorder {
 public:
  explicit MessageRecorder(std::vector<Window*> windows);
  ~MessageRecorder();
  const std::vector<RecordedMessage>& All() const { return log_; }
  // Only the messages numbered in `msgs`, in order.
  std::vector<RecordedMessage> Only(std::vector<UINT> msgs) const;
  void Clear() { log_.clear(); }

 private:
  std::vector<Window*> windows_;
  std::vector<RecordedMessage> log_;
};

// Replaces message boxes while it lives: records each and answers `answer`.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = IDOK);
  ~MessageBoxRecorder();
  const std::vector<MessageBoxCall>& Calls() const { return calls_; }
  void SetAnswer(int answer) { answer_ = answer; }

 private:
  std::vector<MessageBoxCall> calls_;
  int answer_;
};

}  // namespace plat::testing
