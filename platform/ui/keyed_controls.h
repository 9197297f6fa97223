// An edit box and a drop-down list whose keys reach their own window
// procedure first, as WM_KEYDOWN and then WM_CHAR (Enter is '\r', Escape
// 0x1B): a handler that keeps a key keeps it from the control and from a
// dialog around it; default processing hands it to the control. Focus moved
// by the user's clicks on other controls arrives as WM_KILLFOCUS.
#pragma once
#include "platform/ui/controls.h"

namespace plat {

// What the routing of one control's keys is doing (platform code only).
struct KeyRouteState {
  void* event = nullptr;  // the key press being routed
  bool keyDown = false;   // its WM_KEYDOWN reached default processing
  bool passing = false;   // it is being handed to the control now
};

class KeyedEdit : public Edit {
 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;

 private:
  KeyRouteState route_;
};

// Also sends its parent CBN_CLOSEUP when its drop-down closes, and can drop
// its list down.
class KeyedComboBox : public ComboBox {
 public:
  void ShowDropDown(bool show = true);
  bool GetDroppedState() const;

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // The drop-down closed: the list hears it first, then its parent.
  virtual void OnCloseUp() {}

 private:
  friend struct KeyedComboAccess;
  KeyRouteState route_;
};

}  // namespace plat
