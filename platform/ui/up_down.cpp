#include "platform/ui/controls.h"

#include <QBoxLayout>
#include <QSizePolicy>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <charconv>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- UpDown

void* UpDown::CreateNativeWidget(void* parentWidget) {
  auto* box = new QWidget(static_cast<QWidget*>(parentWidget));
  bool horz = (GetStyle() & UDS_HORZ) != 0;
  QBoxLayout* lay = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* up = new QToolButton(box);
  auto* down = new QToolButton(box);
  up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
  down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    // Holding a button down repeats its click and so keeps stepping; refusing focus leaves the
    // keyboard where it was, for instance in the buddy.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  if (horz) {
    lay->addWidget(down);
    lay->addWidget(up);
  } else {
    lay->addWidget(up);
    lay->addWidget(down);
  }
  QObject::connect(up, &QToolButton::clicked, box, [box] {
    if (UpDown* me = Owner<UpDown>(box)) me->Step(1);
  });
  QObject::connect(down, &QToolButton::clicked, box, [box] {
    if (UpDown* me = Owner<UpDown>(box)) me->Step(-1);
  });
  return box;
}

void UpDown::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  SetPos(pos_);
}

void UpDown::GetRange(int& lower, int& upper) const {
  lower = lower_;
  upper = upper_;
}

int UpDown::SetPos(int pos) {
  int old = pos_;
  // The range may run backwards, with lower above upper, but std::clamp needs its bounds in order.
  pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  ShowInBuddy();
  return old;
}

void UpDown::SetBuddy(Window* buddy) {
  buddy_ = buddy;
  if (buddy_ && (GetStyle() & UDS_ALIGNRIGHT) && buddy_->GetParent() == GetParent() && IsCreated()) {
    // Sits inside the buddy's right edge; the buddy gives up the room.
    Rect b =
        buddy_->GetParent() ? buddy_->GetParent()->ScreenToClient(buddy_->GetWindowRect()) : buddy_->GetWindowRect();
    int w = GetClientRect().Width();
    if (w <= 0) w = 16;
    buddy_->MoveWindow(Rect{b.left, b.top, b.right - w, b.bottom});
    MoveWindow(Rect{b.right - w, b.top, b.right, b.bottom});
  }
  ShowInBuddy();
}

void UpDown::ShowInBuddy() {
  if (buddy_ && (GetStyle() & UDS_SETBUDDYINT)) {
    std::string t = std::to_string(pos_);
    // Skips the write when the text already matches, so the buddy gets no needless text change.
    if (buddy_->GetWindowText() != t) buddy_->SetWindowText(t);
  }
}

void UpDown::Step(int delta) {
  if (!IsCreated() || !IsWindowEnabled()) return;
  int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
  int cur = pos_;
  if (buddy_ && (GetStyle() & UDS_SETBUDDYINT)) {
    // The user may have typed into the buddy.
    std::string t = buddy_->GetWindowText();
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && p == t.data() + t.size() && v >= lo && v <= hi) cur = v;
  }
  const int change = upper_ >= lower_ ? delta : -delta;
  // The parent hears of the change first, also at a limit, and may refuse it.
  if (Window* parent = GetParent()) {
    NMUPDOWN nm{{this, GetDlgCtrlID(), UDN_DELTAPOS}, cur, change};
    if (parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm)) != 0) return;
    if (!IsCreated()) return;
  }
  int next = cur + change;
  if (next > hi) next = (GetStyle() & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (GetStyle() & UDS_WRAP) ? hi : lo;
  bool changed = next != pos_ || cur != pos_;
  pos_ = next;
  ShowInBuddy();
  if (!changed) return;
  if (Window* parent = GetParent())
    parent->SendMessage((GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, unsigned(pos_)),
                        reinterpret_cast<LPARAM>(this));
}

}  // namespace plat
