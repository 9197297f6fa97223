// Standard controls: push buttons, check boxes, option buttons, group boxes,
// static text, edit boxes, drop-down lists, up-down arrows, scroll bars and a
// window's menu bar. Each is a Window over a ready-made toolkit control and
// tells its parent what the user did with WM_COMMAND, wParam MAKEWPARAM(id,
// code), lParam the control (a Window*), as the program expects of them.
//
// One source per control beside this header (button.cpp for the button
// family, static.cpp, edit.cpp, combo_box.cpp, up_down.cpp, scroll_bar.cpp,
// menu_bar.cpp; controls.cpp for the shared base); controls_qt.h holds what
// they share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/core/window.h"
#include "platform/gfx/dc.h"

namespace plat {

// More window styles the controls honour.
constexpr std::uint32_t WS_GROUP = 0x00020000u;    // first option button of a group
constexpr std::uint32_t WS_VSCROLL = 0x00200000u;  // multi-line edit: vertical scroll bar
constexpr std::uint32_t WS_HSCROLL = 0x00100000u;

// Button styles (the low four bits pick the kind).
constexpr std::uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_GROUPBOX = 0x7;
constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9, BS_TYPEMASK = 0xF;
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1;

// Static styles.
constexpr std::uint32_t SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_CENTERIMAGE = 0x200;

// Edit styles.
constexpr std::uint32_t ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4;
constexpr std::uint32_t ES_PASSWORD = 0x20;
constexpr std::uint32_t ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800;
constexpr std::uint32_t ES_NUMBER = 0x2000;

// Combo box styles.
constexpr std::uint32_t CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3;
constexpr int CB_ERR = -1;

// Up-down styles.
constexpr std::uint32_t UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4;
constexpr std::uint32_t UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40;

// Notification codes (BN_CLICKED is in types.h).
constexpr unsigned CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8;
constexpr unsigned EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300;

// What all controls share: a font and the toolkit widget under them.
class Control : public Window {
 public:
  // The font of the control's text; faces Debian lacks fall back as in
  // DeviceContext::SelectFont. Call after Create or before: it is kept.
  void SetFont(const Font& f);
  const Font* GetFont() const { return hasFont_ ? &font_ : nullptr; }

 protected:
  LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // Shows the window text in the widget (after WM_SETTEXT).
  virtual void ApplyText() {}
  // Tells the parent: WM_COMMAND with this control's id and `code`.
  void Notify(unsigned code);
  // Stores text the user typed without handing it back to the widget.
  void StoreText(std::string_view text);
  void ApplyFont();
  // True while WM_CREATE shows the first text: controls tell nothing then.
  bool InCreate() const { return inCreate_; }

 private:
  Font font_;
  bool hasFont_ = false;
  bool storing_ = false;
  bool inCreate_ = false;
};

// Push button, check box, option button or group box, by style (BS_*).
// Clicks send BN_CLICKED. Auto check boxes toggle; auto option buttons check
// themselves and clear the others of their group: the option buttons of the
// same parent from one with WS_GROUP (or the first) to before the next one.
class Button : public Control {
 public:
  int GetCheck() const;
  void SetCheck(int state);  // BST_CHECKED / BST_UNCHECKED; sends nothing
  // As if the user clicked it (when enabled).
  void Click();
  // An option button's group (see above): the arrow keys move within it.
  std::vector<Button*> Group();

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override;

 private:
  void OnUserClick();
  int check_ = BST_UNCHECKED;
};

// A frame around other controls, with an optional caption. Controls created
// inside it are its children; their notifications go on to its parent, as a
// frame of a form does.
class GroupBox : public Control {
 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

// A label (SS_LEFT / SS_CENTER / SS_RIGHT, SS_CENTERIMAGE centres vertically).
class Static : public Control {
 public:
  void SetTextColor(COLORREF c);

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override;
};

// A text box: single-line, or multi-line with ES_MULTILINE (lines end in CR
// LF in its text), read-only with ES_READONLY, digits only with ES_NUMBER,
// dots for the characters with ES_PASSWORD. The limit and ES_NUMBER hold for
// typing only: a text set by the program is kept whole.
// Every change of its text, typed or set, sends EN_CHANGE; focus changes send
// EN_SETFOCUS / EN_KILLFOCUS.
class Edit : public Control {
 public:
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return readOnly_; }
  void SetLimitText(int maxChars);  // 0: no limit; typing only
  // Selection in characters; (-1, -1) puts the caret at the end. ReplaceSel
  // writes over the selection (at the end, this appends).
  void SetSel(int start, int end);
  void ReplaceSel(std::string_view text);
  int GetLineCount() const;

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override;

 private:
  bool readOnly_ = false;
  bool applying_ = false;
  int limit_ = 0;
  int selStart_ = -1, selEnd_ = -1;
};

// A drop-down list (CBS_DROPDOWNLIST). The user's choice sends CBN_SELCHANGE;
// SetCurSel does not. The window text is the selected entry ("" when none).
class ComboBox : public Control {
 public:
  int AddString(std::string_view text);                // index of the new entry
  int InsertString(int index, std::string_view text);  // -1: at the end
  int DeleteString(int index);                         // entries left, or CB_ERR
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;     // CB_ERR when nothing is selected
  int SetCurSel(int index);  // -1 clears; CB_ERR when out of range
  std::string GetLBText(int index) const;
  bool SetItemData(int index, std::intptr_t data);
  std::intptr_t GetItemData(int index) const;
  // As if the user picked entry `index` (when enabled): selects and notifies.
  void Choose(int index);
  // Where the selected entry's text is drawn, in the list's client area;
  // text wider than this is cut. Empty before Create.
  Rect GetItemRect() const;

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override;  // the text of a drop-down list is its selection

 private:
  void Sync();
  struct Item {
    std::string text;
    std::intptr_t data = 0;
  };
  std::vector<Item> items_;
  int sel_ = CB_ERR;
  bool quiet_ = false;
};

// The block a WM_NOTIFY's lParam points at, and the up-down's own.
struct NotifyHeader {
  Window* from;
  int id;
  unsigned code;
};
constexpr unsigned UDN_DELTAPOS = 0xFFFFFD2Eu;  // -722
struct NMUPDOWN {
  NotifyHeader hdr;
  int iPos;
  int iDelta;
};

// A pair of arrows that steps a position within a range (up or right adds
// one). With a buddy (UDS_SETBUDDYINT) the buddy's text shows the position.
// A step by the user first sends the parent WM_NOTIFY with UDN_DELTAPOS (the
// position and the change, also at a limit; a nonzero answer refuses it), then
// WM_VSCROLL (WM_HSCROLL with UDS_HORZ), wParam MAKEWPARAM(SB_THUMBPOSITION,
// position), lParam the up-down, when the position changed.
class UpDown : public Control {
 public:
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);  // clamped into the range; returns the old position
  int GetPos() const { return pos_; }
  void SetBuddy(Window* buddy);
  Window* GetBuddy() const { return buddy_; }
  // As if the user clicked an arrow: +1 up, -1 down.
  void Step(int delta);

 protected:
  void* CreateNativeWidget(void* parentWidget) override;

 private:
  void ShowInBuddy();
  int lower_ = 0, upper_ = 100, pos_ = 0;
  Window* buddy_ = nullptr;
};

// Scroll bar styles, and the scroll codes under their vertical names.
constexpr std::uint32_t SBS_HORZ = 0x0, SBS_VERT = 0x1;
constexpr unsigned SB_LINEUP = SB_LINELEFT, SB_LINEDOWN = SB_LINERIGHT, SB_PAGEUP = SB_PAGELEFT;
constexpr unsigned SB_PAGEDOWN = SB_PAGERIGHT, SB_TOP = SB_LEFT, SB_BOTTOM = SB_RIGHT;

// A scroll bar of its own (SBS_VERT, or SBS_HORZ) over positions lowest to
// highest, its thumb a page long. A click on an arrow moves it by one, in the
// trough by a page; the thumb follows a drag. Each move by the user sends the
// parent WM_VSCROLL (WM_HSCROLL for SBS_HORZ), wParam
// MAKEWPARAM(SB_THUMBPOSITION, position), lParam the bar. The message holds
// the position's low 16 bits; GetPos holds all of it. Moves by the program
// send nothing.
class ScrollBar : public Control {
 public:
  void SetRange(int lowest, int highest);
  void SetPage(int page);
  void SetPos(int pos);  // clamped into the range
  int GetPos() const { return pos_; }
  int GetHighest() const { return highest_; }
  int GetPage() const { return page_; }

 protected:
  void* CreateNativeWidget(void* parentWidget) override;

 private:
  void Sync();
  void OnUserMove(int pos);
  int lowest_ = 0, highest_ = 0, page_ = 1, pos_ = 0;
};

// Menu item states.
constexpr unsigned MF_ENABLED = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2;
constexpr unsigned MF_UNCHECKED = 0x0, MF_CHECKED = 0x8;

// The menu bar of a top-level window: a strip along the top of its client
// area (the window leaves room for Height()). Choosing an item sends the
// window WM_COMMAND, wParam MAKEWPARAM(id, 0), lParam 0.
class MenuBar : public Control {
 public:
  MenuBar();
  ~MenuBar() override;
  // Creates the bar across the top of `owner`'s client area.
  bool Attach(Window* owner);
  int Height() const;

  int AddPopup(std::string_view text);  // index of the new drop-down menu
  bool SetPopupText(int popup, std::string_view text);
  std::string GetPopupText(int popup) const;
  bool AppendItem(int popup, int id, std::string_view text, unsigned flags = MF_ENABLED);
  bool AppendSeparator(int popup);

  bool CheckMenuItem(int id, bool checked);
  bool IsMenuItemChecked(int id) const;
  bool EnableMenuItem(int id, bool enabled);
  bool IsMenuItemEnabled(int id) const;
  bool SetMenuItemText(int id, std::string_view text);
  std::string GetMenuItemText(int id) const;
  // As if the user chose item `id` (when enabled).
  bool Choose(int id);

  struct Impl;

 protected:
  void* CreateNativeWidget(void* parentWidget) override;

 private:
  std::unique_ptr<Impl> m_;
};

}  // namespace plat
