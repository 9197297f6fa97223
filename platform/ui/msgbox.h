// Message boxes through one function that tests replace to record and answer.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace plat {

class Window;

constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

struct MessageBoxCall {
  Window* owner;
  std::string text;
  std::string caption;
  unsigned type;
};

// Shows a modal box and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
int MessageBox(Window* owner, std::string_view text, std::string_view caption, unsigned type = MB_OK);

// Replaces the box for tests; an empty handler restores the real one.
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// The default beep (MessageBeep); tests replace it the same way.
void MessageBeep(unsigned type = MB_OK);
void SetMessageBeepHandler(std::function<void(unsigned)> handler);

}  // namespace plat
