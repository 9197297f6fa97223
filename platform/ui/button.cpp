/*
 * Wraps the toolkit's buttons and frames as windows that report to their parent. A click in the
 * widget finds its Button through the mark on the widget and ends in OnUserClick, the same place
 * Click leads to. OnUserClick settles the check state by style and then notifies the parent.
 * check_ holds the state and the widget is made to follow it.
 */
#include "platform/ui/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- Button

void* Button::CreateNativeWidget(void* parentWidget) {
  auto* parent = static_cast<QWidget*>(parentWidget);
  std::uint32_t kind = GetStyle() & BS_TYPEMASK;
  QAbstractButton* b;
  switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: b = new QCheckBox(parent); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* r = new QRadioButton(parent);
      // Qt's own exclusivity would span siblings regardless of WS_GROUP, and would refuse to
      // uncheck the button that is checked.
      r->setAutoExclusive(false);  // groups are ours, by style
      b = r;
      break;
    }
    case BS_GROUPBOX: return new QGroupBox(parent);
    default: {
      auto* p = new QPushButton(parent);
      p->setDefault(kind == BS_DEFPUSHBUTTON);
      b = p;
      break;
    }
  }
  b->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(b, &QAbstractButton::clicked, b, [b] {
    if (Button* me = Owner<Button>(b)) me->OnUserClick();
  });
  return b;
}

void Button::ApplyText() {
  QWidget* q = WidgetOf(this);
  if (auto* b = qobject_cast<QAbstractButton*>(q)) b->setText(Q(GetWindowText()));
  if (auto* g = qobject_cast<QGroupBox*>(q)) g->setTitle(Q(GetWindowText()));
}

int Button::GetCheck() const { return check_; }

void Button::SetCheck(int state) {
  check_ = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
  if (auto* b = qobject_cast<QAbstractButton*>(WidgetOf(this))) {
    // Push buttons are not checkable, so for them only check_ changes.
    if (b->isCheckable()) b->setChecked(check_ == BST_CHECKED);
  }
}

void Button::Click() {
  if (IsCreated() && IsWindowEnabled()) OnUserClick();
}

// Collects option buttons until the next WS_GROUP, starting over at each one met before this
// button. With A and C marked in A B C D, D drops A and B at C and gets C, D; B stops at C and
// gets A, B. Other controls are skipped, even with WS_GROUP.
std::vector<Button*> Button::Group() {
  std::vector<Button*> group;
  Window* p = GetParent();
  if (!p) return {this};
  bool mine = false;
  for (Window* c : p->Children()) {
    auto* b = dynamic_cast<Button*>(c);
    std::uint32_t kind = b ? (b->GetStyle() & BS_TYPEMASK) : 0;
    bool radio = b && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
    if (!radio) continue;
    if (b->GetStyle() & WS_GROUP) {
      if (mine) break;
      group.clear();
    }
    group.push_back(b);
    if (b == this) mine = true;
  }
  return group;
}

void Button::OnUserClick() {
  switch (GetStyle() & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTORADIOBUTTON:
      for (Button* b : Group())
        if (b != this) b->SetCheck(BST_UNCHECKED);
      SetCheck(BST_CHECKED);
      break;
    default:
      SetCheck(check_);  // the toolkit's own toggle is undone: the program checks these
      break;
  }
  // Comes last, so the parent's handler already reads the new state from GetCheck.
  Notify(BN_CLICKED);
}

// ---- GroupBox

void* GroupBox::CreateNativeWidget(void* parentWidget) { return new QGroupBox(static_cast<QWidget*>(parentWidget)); }

void GroupBox::ApplyText() {
  if (auto* g = qobject_cast<QGroupBox*>(WidgetOf(this))) g->setTitle(Q(GetWindowText()));
}

LRESULT GroupBox::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  // The parent's answer is passed back, so a refusal of UDN_DELTAPOS still reaches the up-down.
  if ((msg == WM_COMMAND || msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_NOTIFY) && GetParent())
    return GetParent()->SendMessage(msg, w, l);
  return Control::WindowProc(msg, w, l);
}

}  // namespace plat
