/*
 * Keeps a drop-down list's entries and selection in items_ and sel_, with the Qt combo box as a
 * mirror that need not exist yet. Changes made by the program go to items_ and sel_ first, then to
 * the widget, and end in Sync, which matches the widget's current index and the window text to
 * sel_. A pick by the user runs the other way, from the widget into sel_, and then notifies the
 * parent.
 */
#include "platform/ui/controls.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- ComboBox

void* ComboBox::CreateNativeWidget(void* parentWidget) {
  auto* c = new QComboBox(static_cast<QWidget*>(parentWidget));
  c->setEditable(false);
  c->setMaxVisibleItems(30);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  for (const Item& it : items_) c->addItem(Q(it.text));
  // Qt makes the first entry added to an empty box current, so this also restores "no selection"
  // when sel_ is -1.
  c->setCurrentIndex(sel_);
  // Qt emits activated for the user's picks only, even of the entry already selected. sel_ and the
  // window text are updated before Notify, so the parent's handler reads the new choice.
  QObject::connect(c, &QComboBox::activated, c, [c](int index) {
    ComboBox* me = Owner<ComboBox>(c);
    if (!me || me->quiet_) return;
    me->sel_ = index;
    me->Sync();
    me->Notify(CBN_SELCHANGE);
  });
  return c;
}

void ComboBox::Sync() {
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    if (c->currentIndex() != sel_) c->setCurrentIndex(sel_);
    quiet_ = false;
  }
  std::string text = sel_ >= 0 && sel_ < int(items_.size()) ? items_[std::size_t(sel_)].text : std::string();
  if (IsCreated() && text != GetWindowText()) StoreText(text);
}

// Text set from outside does not stay: Sync puts the selected entry's text back.
void ComboBox::ApplyText() { Sync(); }

int ComboBox::AddString(std::string_view text) { return InsertString(-1, text); }

int ComboBox::InsertString(int index, std::string_view text) {
  if (index < -1 || index > int(items_.size())) return CB_ERR;
  if (index == -1) index = int(items_.size());
  items_.insert(items_.begin() + index, Item{std::string(text), 0});
  // Keeps the same entry selected: with sel_ 2, inserting at 1 makes it 3. With no selection, -1
  // is below any index and stays.
  if (sel_ >= index) ++sel_;
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    c->insertItem(index, Q(text));
    quiet_ = false;
  }
  Sync();
  return index;
}

int ComboBox::DeleteString(int index) {
  if (index < 0 || index >= int(items_.size())) return CB_ERR;
  items_.erase(items_.begin() + index);
  if (sel_ == index)
    sel_ = CB_ERR;
  else if (sel_ > index)
    --sel_;
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    c->removeItem(index);
    quiet_ = false;
  }
  // Qt selects a neighbour when the current entry is removed; Sync clears that again.
  Sync();
  return int(items_.size());
}

void ComboBox::ResetContent() {
  items_.clear();
  sel_ = CB_ERR;
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    c->clear();
    quiet_ = false;
  }
  Sync();
}

int ComboBox::GetCount() const { return int(items_.size()); }
int ComboBox::GetCurSel() const { return sel_; }

int ComboBox::SetCurSel(int index) {
  if (index < 0 || index >= int(items_.size())) {
    sel_ = CB_ERR;
    Sync();
    return CB_ERR;
  }
  sel_ = index;
  Sync();
  return index;
}

std::string ComboBox::GetLBText(int index) const {
  if (index < 0 || index >= int(items_.size())) return {};
  return items_[std::size_t(index)].text;
}

bool ComboBox::SetItemData(int index, std::intptr_t data) {
  if (index < 0 || index >= int(items_.size())) return false;
  items_[std::size_t(index)].data = data;
  return true;
}

std::intptr_t ComboBox::GetItemData(int index) const {
  if (index < 0 || index >= int(items_.size())) return CB_ERR;
  return items_[std::size_t(index)].data;
}

void ComboBox::Choose(int index) {
  if (!IsCreated() || !IsWindowEnabled() || index < 0 || index >= int(items_.size())) return;
  sel_ = index;
  Sync();
  Notify(CBN_SELCHANGE);
}

Rect ComboBox::GetItemRect() const {
  auto* c = qobject_cast<QComboBox*>(WidgetOf(this));
  if (!c) return {};
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.editable = false;
  opt.frame = c->hasFrame();
  // The style draws the label one pixel in from either side of the field.
  const QRect r =
      c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).adjusted(1, 0, -1, 0);
  // QRect's right and bottom are inclusive: left 3 and width 100 give right() 102, returned as
  // 103.
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace plat
