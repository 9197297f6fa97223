// Inside the platform layer only: how a Window meets its Qt widget.
#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "platform/core/window.h"

namespace plat {

QWidget* WidgetOf(const Window* w);             // null until created
Window* WindowOfWidget(const QWidget* widget);  // the nearest window of ours
bool OnUiThread();
// Presents a part of a window's back buffer again (any thread); an empty
// rectangle presents nothing.
void RequestPresent(Window* w, const Rect& part);
// Routes a mouse event the way the program expects (see window.h).
void RouteMouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers mods);
// The key code of a Qt key, 0 for a key the program does not know.
unsigned QtKeyToVk(int key);
// A key for a ready-made control, offered to the windows from `target` up
// as any key is; true when one of them kept it from the control.
bool PreTranslateControlKey(Window* target, QKeyEvent* e, bool down);
// The modifiers held with the key being routed now.
Qt::KeyboardModifiers RoutedKeyModifiers();
// Counts messages and paints dispatched, so a pump can tell when all is quiet.
std::uint64_t DispatchCount();

}  // namespace plat
