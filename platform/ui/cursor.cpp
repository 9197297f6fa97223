/*
 * Maps the system cursor ids to Qt shapes; one table serves both to check an id and to set a
 * cursor.
 */
#include "platform/ui/cursor.h"

#include <QWidget>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
// Leaves `shape` unset when it returns false, so callers read it only after true.
bool Shape(CursorHandle c, Qt::CursorShape& shape) {
  switch (c) {
    case IDC_ARROW: shape = Qt::ArrowCursor; return true;
    case IDC_IBEAM: shape = Qt::IBeamCursor; return true;
    case IDC_WAIT: shape = Qt::WaitCursor; return true;
    case IDC_CROSS: shape = Qt::CrossCursor; return true;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; return true;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; return true;
    case IDC_SIZEALL: shape = Qt::SizeAllCursor; return true;
    case IDC_HAND: shape = Qt::PointingHandCursor; return true;
    default: return false;
  }
}
}  // namespace

CursorHandle LoadCursor(std::uintptr_t id) {
  Qt::CursorShape s;
  return Shape(id, s) ? id : 0;
}

void SetWindowCursor(Window* w, CursorHandle cursor) {
  QWidget* q = WidgetOf(w);
  // Nothing is remembered for a window without a widget, so set the cursor after creating it.
  if (!q) return;
  Qt::CursorShape s;
  if (Shape(cursor, s))
    q->setCursor(QCursor(s));
  else
    q->unsetCursor();
}

}  // namespace plat
