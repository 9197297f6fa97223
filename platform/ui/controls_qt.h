// Inside the platform layer only: what the standard controls' sources share.
#pragma once
#include <QObject>
#include <QString>
#include <QVariant>

#include <string>
#include <string_view>

#include "platform/core/window_qt.h"
#include "platform/ui/controls.h"

namespace plat::controls_qt {

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string S(const QString& s) { return s.toStdString(); }

// The window a widget stands for, as long as that window lives: the layer
// clears the widget's mark when the window goes, before the widget is deleted.
template <typename T>
inline T* Owner(const QObject* q) {
  if (!q) return nullptr;
  QVariant v = q->property("plat_window");
  if (!v.isValid()) return nullptr;
  return dynamic_cast<T*>(static_cast<Window*>(v.value<void*>()));
}

}  // namespace plat::controls_qt
