// Headless test helpers: input delivered through the layer as the user's
// would be, message pumps, pixel grabs and a recorder of messages.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
// The wheel turned at a point of `w`'s client area by `delta` (120 a notch,
// positive away from the user), as the toolkit reports it to the widget there.
void Wheel(Window& w, Point client, int delta);
// While a pop-up menu is open, mouse and key input go to it, as the toolkit's
// pop-ups take them: a press outside it closes it.
//
// Key input to the window with the keyboard focus (or `w`): WM_KEYDOWN /
// WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP for the key with Alt held
// (Key(w, WM_SYSKEYDOWN, VK_F4) types Alt+F4).
void Key(Window& w, UINT msg, unsigned vk);
// The same with modifier keys held (kShift, kCtrl, or both), as the toolkit
// reports them: Shift+Tab as its back-tab key, Ctrl+letter typing its control
// character.
constexpr unsigned kShift = 1, kCtrl = 2;
void Key(Window& w, UINT msg, unsigned vk, unsigned mods);
// A key pressed and let go (WM_KEYDOWN, WM_KEYUP) and what it sets off
// handled: PumpUntilIdle.
void Press(Window& w, unsigned vk, unsigned mods = 0);

// The desktop's close request (its close button, the task bar's Close) for a
// top-level window: arrives as WM_CLOSE.
void RequestClose(Window& w);

void PumpUntilIdle();
void RunFor(int ms);

// The window as drawn on screen, its children included.
Bitmap Grab(Window& w);
// What the screen shows of a top-level window now: what its presents have
// brought there, without painting it anew as Grab does.
Bitmap GrabScreen(Window& w);

// Counts the paint events the toolkit delivers to a window while it lives:
// each puts part of the back buffer out to the screen.
class PaintCounter {
 public:
  explicit PaintCounter(Window& w);
  ~PaintCounter();
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;
  int Count() const;
  void Reset();

 private:
  struct Filter;
  std::unique_ptr<Filter> filter_;
};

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

// The pop-up menu that is open, as drawn: its frame and its entries with
// their places, in screen coordinates; nothing when none is open.
struct ShownMenuItem {
  int id = -1;  // -1: a separator
  std::string text;
  bool enabled = true;
  bool checked = false;
  Rect place;
};
struct ShownPopupMenu {
  Rect frame;
  std::vector<ShownMenuItem> items;
};
std::optional<ShownPopupMenu> OpenPopupMenu();

// Replaces message boxes and beeps while it lives: records each box and
// answers `answer`, and counts the beeps.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = IDOK);
  ~MessageBoxRecorder();
  const std::vector<MessageBoxCall>& Calls() const { return calls_; }
  int Beeps() const { return beeps_; }
  void SetAnswer(int answer) { answer_ = answer; }

 private:
  std::vector<MessageBoxCall> calls_;
  int answer_;
  int beeps_ = 0;
};

// What a modal box showed: its frame, its text's area and the screen's
// available area, in screen coordinates, and the text.
struct ShownModal {
  Rect frame, text, screen;
  std::string message;
  bool plainText = false;  // the text is shown as it is, not as markup
};
// Runs `show`, which opens a modal dialog (a real message box, say); once it
// is up, notes what it shows and closes it as Escape would. Nothing when no
// modal dialog came up within `ms`.
std::optional<ShownModal> InspectModal(const std::function<void()>& show, int ms = 5000);

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "corvane_test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points the program folder somewhere else while it lives.
class ScopedProgramFolder {
 public:
  explicit ScopedProgramFolder(const std::filesystem::path& folder);
  ~ScopedProgramFolder();
};

// Whether an outside program (opj_compress, ffprobe, ...) is on the PATH.
bool HaveTool(std::string_view tool);

// UTF-16LE file bytes with FF FE, made without the code under test.
std::string Utf16LeBytes(std::u16string_view text);
bool WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace plat::testing
