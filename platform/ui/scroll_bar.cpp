#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- ScrollBar

void* ScrollBar::CreateNativeWidget(void* parentWidget) {
  auto* bar =
      new QScrollBar((GetStyle() & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, static_cast<QWidget*>(parentWidget));
  // A click on the bar leaves the focus where it was, as an editor beside it needs.
  bar->setFocusPolicy(Qt::NoFocus);
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar](int value) {
    if (ScrollBar* me = Owner<ScrollBar>(bar)) me->OnUserMove(value);
  });
  return bar;
}

void ScrollBar::SetRange(int lowest, int highest) {
  lowest_ = lowest;
  highest_ = std::max(lowest, highest);
  pos_ = std::clamp(pos_, lowest_, highest_);
  Sync();
}

void ScrollBar::SetPage(int page) {
  page_ = std::max(1, page);
  Sync();
}

void ScrollBar::SetPos(int pos) {
  pos_ = std::clamp(pos, lowest_, highest_);
  Sync();
}

void ScrollBar::Sync() {
  auto* bar = qobject_cast<QScrollBar*>(WidgetOf(this));
  if (!bar) return;
  const QSignalBlocker quiet(bar);
  bar->setRange(lowest_, highest_);
  bar->setPageStep(page_);
  bar->setSingleStep(1);
  bar->setValue(pos_);
}

void ScrollBar::OnUserMove(int pos) {
  if (pos == pos_) return;
  pos_ = pos;
  if (Window* parent = GetParent())
    parent->SendMessage((GetStyle() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, unsigned(pos_)),
                        reinterpret_cast<LPARAM>(this));
}

}  // namespace plat
