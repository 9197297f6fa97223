/*
 * Asks for a colour by one of two routes: an installed handler answers alone and no dialog is
 * built, otherwise a QColorDialog runs modally. Handler and probe are process-wide and stay set
 * until replaced.
 */
#include "platform/ui/colour_dialog.h"

#include <QColor>
#include <QColorDialog>
#include <QTimer>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
ColorDialogHandler& Handler() {
  static ColorDialogHandler h;
  return h;
}
ColorDialogProbe& Probe() {
  static ColorDialogProbe p;
  return p;
}
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& q) { return RGB(q.red(), q.green(), q.blue()); }
}  // namespace

void SetColorDialogHandler(ColorDialogHandler handler) { Handler() = std::move(handler); }
void SetColorDialogProbe(ColorDialogProbe probe) { Probe() = std::move(probe); }

std::optional<COLORREF> ChooseColor(Window* owner, COLORREF initial) {
  if (Handler()) return Handler()(owner, initial);
  QColorDialog dlg(ToQColor(initial), WidgetOf(owner));
  if (Probe()) {
    // The zero timer fires only once exec() runs its event loop, so the probe's accept or reject
    // acts on a running dialog. Without a probe the user decides.
    QTimer::singleShot(0, &dlg, [&dlg] {
      const std::optional<COLORREF> answer = Probe()(FromQColor(dlg.currentColor()));
      if (!answer) {
        dlg.reject();
        return;
      }
      dlg.setCurrentColor(ToQColor(*answer));
      dlg.accept();
    });
  }
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return FromQColor(dlg.selectedColor());
}

}  // namespace plat
