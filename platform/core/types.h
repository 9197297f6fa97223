// Basic types and message numbers shared by the whole program code.
// Values are the ones the Windows platform uses, so handlers read as expected.
#pragma once
#include <algorithm>
#include <cstdint>

namespace plat {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b) {
  // Each component is cut to its low 8 bits rather than clamped, so 256 becomes 0 and -1 becomes
  // 255. Red sits in the lowest byte: RGB(1, 2, 3) is 0x00030201.
  return COLORREF(std::uint8_t(r)) | (COLORREF(std::uint8_t(g)) << 8) | (COLORREF(std::uint8_t(b)) << 16);
}
// The three getters each mask their own byte, so whatever stands in the top byte of a COLORREF is
// ignored.
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

constexpr std::uint16_t LOWORD(std::uintptr_t v) { return std::uint16_t(v & 0xFFFF); }
// The argument is unsigned, so the shift brings in zeros, and bits above the low 32 are dropped.
// HIWORD(0x00020005) is 2, and LOWORD of the same value is 5.
constexpr std::uint16_t HIWORD(std::uintptr_t v) { return std::uint16_t((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return WPARAM((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
  // Each half keeps only its low 16 bits, so a negative coordinate cast to unsigned fits: -10 is
  // stored as 0xFFF6. The value passes through 32 unsigned bits, so with a 64-bit LPARAM the upper
  // half stays zero instead of being filled with the sign.
  return LPARAM(std::uint32_t((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates packed in a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM l) { return int(std::int16_t(l & 0xFFFF)); }
// The cast to a signed 16-bit value restores the sign, so 0xFFF6 reads as -10. Only -32768 to
// 32767 survives the trip: a packed 40000 comes back as -25536. HIWORD would give 65526 for that
// -10, so coordinates have to be read with these two functions.
constexpr int GET_Y_LPARAM(LPARAM l) { return int(std::int16_t((l >> 16) & 0xFFFF)); }

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0, cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Edges in pixels, with right and bottom just outside the area. Nothing sorts the edges, so Width
// and Height can be negative. Code that needs a real area checks IsEmpty or clamps first.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  // Turns a size into exclusive edges: XYWH(10, 20, 30, 40) is {10, 20, 40, 60}.
  static constexpr Rect XYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  // The right and bottom edges are outside, so two rectangles that share an edge never both
  // contain the same point, and an empty one contains none.
  constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  constexpr Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  constexpr Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    // Rectangles that do not overlap give crossed edges: {0, 0, 10, 10} with {20, 0, 30, 10}
    // yields {20, 0, 10, 10}. Returning zeros instead makes every empty result equal, with a width
    // and height of 0 that loops can use directly.
    if (r.IsEmpty()) return {};
    return r;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Mouse key state flags in a mouse message's wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// System-menu command of WM_SYSCOMMAND that Alt+F4 arrives as.
constexpr WPARAM SC_CLOSE = 0xF060;

// Hit-test code a window move is started with.
constexpr WPARAM HTCAPTION = 2;

// Scroll codes (low word of WM_HSCROLL / WM_VSCROLL).
constexpr unsigned SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3;
constexpr unsigned SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_LEFT = 6, SB_RIGHT = 7, SB_ENDSCROLL = 8;

// Show commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9;

// Window styles the layer honours.
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
// Two bits, one of them being WS_BORDER, so a plain & test against this value is also true for a
// style that has only WS_BORDER.
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
// Contains the bits of WS_CAPTION, WS_SYSMENU and WS_TABSTOP but not WS_VISIBLE, so a window
// created with this alone stays hidden until ShowWindow.
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;

// Virtual-key codes.
constexpr unsigned VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11;
constexpr unsigned VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21;
constexpr unsigned VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E;
constexpr unsigned VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D;
// The function keys are numbered without gaps, so Fn is VK_F1 + n - 1: F4 is 0x73 and F24 is 0x87.
constexpr unsigned VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F12 = 0x7B, VK_F24 = 0x87;
// Letters and digits use their ASCII upper-case codes ('A'..'Z', '0'..'9').

// Command notification codes of standard controls.
constexpr unsigned BN_CLICKED = 0;

}  // namespace plat
