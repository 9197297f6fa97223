// Dialogs built from templates: a caption, a font and controls placed in
// dialog units, converted to pixels through the font's average character
// size. A dialog runs modally (DoModal) or as a page inside a tab sheet.
// OK (id 1) and Cancel (id 2) reach OnOK and OnCancel; closing the window is
// Cancel.
//
// Keys in a dialog, as users expect them: Enter presses the default button
// (the focused push button, else the one with BS_DEFPUSHBUTTON, else OK),
// Escape presses Cancel, Tab and Shift+Tab move the focus through the visible,
// enabled controls with WS_TABSTOP in their order, into and out of child
// windows that hold controls (a tab sheet and its page), entering a group of
// option buttons at its checked one, and the arrow keys move within the
// group, choosing the button they reach. A page leaves all of this to the
// dialog it is in. A control that takes its own keys (KeyedEdit,
// KeyedComboBox) and a multi-line edit's Enter are left alone. A window that holds controls without being a dialog (a
// skinned window) takes the same keys through TranslateDialogKey.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/types.h"
#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/ui/msgbox.h"

namespace plat {

// Horizontal and vertical dialog base units of a font: the average width of
// the 52 Latin letters and the character cell height, in pixels.
Size DialogBaseUnits(const Font& font);
// A rectangle in dialog units to pixels: x and width in quarters of the
// horizontal unit, y and height in eighths of the vertical one.
Rect DialogUnitsToPixels(const Rect& du, Size base);
// A template font given in points (at 96 dots per inch).
Font DialogFont(std::string_view face, int points);

enum class DialogItemKind { kStatic, kButton, kEdit, kComboBox, kListView, kGroupBox };

struct DialogItem {
  DialogItem(DialogItemKind k, int i, std::string t, int x_, int y_, int cx_, int cy_,
             std::uint32_t s = WS_CHILD | WS_VISIBLE, std::vector<std::string> e = {})
      : kind(k), id(i), text(std::move(t)), x(x_), y(y_), cx(cx_), cy(cy_), style(s), entries(std::move(e)) {}
  DialogItemKind kind;
  int id;  // -1: no id
  std::string text;
  int x, y, cx, cy;  // dialog units
  std::uint32_t style = WS_CHILD | WS_VISIBLE;
  std::vector<std::string> entries;  // a combo box's initial list
};

struct DialogTemplate {
  std::string caption;
  std::string fontFace = "MS Sans Serif";
  int fontPoints = 8;
  int cx = 0, cy = 0;  // dialog units
  std::vector<DialogItem> items;
};

// A control that is no Button but a push button to the keys (a skinned
// button): Enter presses it while it has the focus.
class KeyPressable {
 public:
  virtual ~KeyPressable() = default;
  // A press and release, as a click gives them.
  virtual void PressFromKey() = 0;
};

// A window that takes a dialog's keys among its controls. Enter with no push
// button to press, and Escape, are its own to handle.
class DialogKeyForm {
 public:
  DialogKeyForm();
  virtual ~DialogKeyForm() = default;
  virtual void OnDialogEnter() {}
  virtual void OnDialogEscape() {}
};

// A key before it reaches `target`, a control of `form` (or the form): Tab
// and Shift+Tab move the focus through the form's tab stops; Enter presses
// the focused push button, else the default one, else goes to the form's
// OnDialogEnter; Escape to its OnDialogEscape; the arrow keys move within an
// option group. True when the key was taken. A form that is no
// DialogKeyForm does nothing more with Enter and Escape; the controls that
// take their own keys keep them.
bool TranslateDialogKey(Window& form, Window* target, UINT msg, WPARAM vk);
// The control the focus goes to from `from` with Tab (`forward`) or
// Shift+Tab among the tab stops under `form`; null when it has none.
Window* NextTabItem(Window& form, Window* from, bool forward);

class Dialog : public Window, public DialogKeyForm {
 public:
  explicit Dialog(DialogTemplate tmpl);
  ~Dialog() override;

  // Creates the window and its controls from the template, then runs
  // OnInitDialog. A page is a borderless child of `parent`; otherwise the
  // dialog is a captioned top-level window centred on `parent` (or the
  // screen).
  bool CreateFromTemplate(Window* parent, bool asChild);
  // Runs modally until EndDialog; the owner takes no input meanwhile.
  // Returns the EndDialog result, -1 when the window could not be made.
  int DoModal(Window* owner);
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }

  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  // The control made for template item `id` (null when none or not created).
  Window* Item(int id) const;
  template <typename T>
  T* ItemAs(int id) const {
    return dynamic_cast<T*>(Item(id));
  }
  // An item's rectangle in pixels of the dialog's client area.
  Rect ItemRect(const DialogItem& item) const;
  const DialogTemplate& Template() const { return tmpl_; }
  Size BaseUnits() const { return base_; }

  bool PreTranslateMessage(Window* target, UINT msg, WPARAM w, LPARAM l) override;
  Window* NextTabItem(Window* from, bool forward) { return plat::NextTabItem(*this, from, forward); }
  // Enter with no push button: OK; Escape: the Cancel button, else Cancel.
  void OnDialogEnter() override;
  void OnDialogEscape() override;

  // Tests reach a dialog while it runs modally.
  static std::function<void(Dialog&)> s_onShown;

 private:
  DialogTemplate tmpl_;
  Font font_;
  Size base_{};
  std::vector<std::unique_ptr<Window>> items_;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace plat
