/*
 * Shows a text label whose style bits choose alignment and wrapping when the widget is built,
 * while text and colour are applied to the live label.
 */
#include "platform/ui/controls.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- Static

void* Static::CreateNativeWidget(void* parentWidget) {
  auto* l = new QLabel(static_cast<QWidget*>(parentWidget));
  l->setTextFormat(Qt::PlainText);
  Qt::Alignment a = Qt::AlignLeft;
  std::uint32_t s = GetStyle();
  // The low two bits hold the horizontal choice; other values stay left-aligned.
  if ((s & 0x3) == SS_CENTER) a = Qt::AlignHCenter;
  if ((s & 0x3) == SS_RIGHT) a = Qt::AlignRight;
  a |= (s & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
  l->setAlignment(a);
  l->setWordWrap(!(s & SS_CENTERIMAGE));
  return l;
}

void Static::ApplyText() {
  if (auto* l = qobject_cast<QLabel*>(WidgetOf(this))) l->setText(Q(GetWindowText()));
}

void Static::SetTextColor(COLORREF c) {
  if (auto* l = qobject_cast<QLabel*>(WidgetOf(this))) {
    QPalette p = l->palette();
    // Only the text role changes, in a copy of the palette; the label's other colours stay.
    p.setColor(QPalette::WindowText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    l->setPalette(p);
  }
}

}  // namespace plat
