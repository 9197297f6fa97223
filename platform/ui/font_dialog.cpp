/*
 * Shows a modal QFontDialog and converts its font to the program's Font and back. An installed
 * handler replaces the dialog; an installed probe runs inside its event loop and accepts or
 * rejects it.
 */
#include "platform/ui/font_dialog.h"

#include <QFont>
#include <QFontDialog>
#include <QTimer>
#include <cmath>

#include "platform/core/window_qt.h"
#include "platform/gfx/font_qt.h"

namespace plat {

namespace {
FontDialogHandler& Handler() {
  static FontDialogHandler h;
  return h;
}
FontDialogProbe& Probe() {
  static FontDialogProbe p;
  return p;
}
// The dialog speaks points; the program's fonts give pixels (at 96 dpi).
Font FromQFont(const QFont& q) {
  Font f;
  f.face = q.family().toStdString();
  // pixelSize is -1 for a font set in points; then 12 points give 12 * 96 / 72 = 16 pixels.
  const int px = q.pixelSize() > 0 ? q.pixelSize() : int(std::lround(q.pointSizeF() * 96.0 / 72.0));
  // The height is kept negative, and at least one pixel, so it never becomes 0.
  f.height = -std::max(1, px);
  f.weight = q.weight();
  f.italic = q.italic();
  f.underline = q.underline();
  return f;
}
}  // namespace

void SetFontDialogHandler(FontDialogHandler handler) { Handler() = std::move(handler); }
void SetFontDialogProbe(FontDialogProbe probe) { Probe() = std::move(probe); }

std::optional<Font> ChooseFont(Window* owner, const Font& initial) {
  if (Handler()) return Handler()(owner, initial);
  QFontDialog dlg(ToQFont(initial), WidgetOf(owner));
  if (Probe()) {
    QTimer::singleShot(0, &dlg, [&dlg] {
      const std::optional<Font> answer = Probe()(FromQFont(dlg.currentFont()));
      if (!answer) {
        dlg.reject();
        return;
      }
      dlg.setCurrentFont(ToQFont(*answer));
      dlg.accept();
    });
  }
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return FromQFont(dlg.selectedFont());
}

}  // namespace plat
