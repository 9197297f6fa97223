#include "platform/ui/popup_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

namespace {
// The menu that is open, if any.
QPointer<QMenu> g_open;
}  // namespace

bool PopupMenu::AppendItem(int id, std::string_view text, unsigned flags) {
  if (id < 0) return false;
  entries_.push_back({id, std::string(text), flags});
  return true;
}

void PopupMenu::AppendSeparator() { entries_.push_back({-1, {}, 0}); }

bool PopupMenu::Track(Window& owner, Point screen) const {
  QWidget* parent = WidgetOf(&owner);
  if (!parent) return false;
  if (g_open) g_open->hide();
  auto* menu = new QMenu(parent);
  // Gone once closed, whether an item was chosen or not.
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  const QPointer<QWidget> target(parent);
  for (const Entry& e : entries_) {
    if (e.id < 0) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(Q(e.text));
    a->setData(e.id);
    a->setEnabled(!(e.flags & (MF_GRAYED | MF_DISABLED)));
    a->setCheckable((e.flags & MF_CHECKED) != 0);
    a->setChecked((e.flags & MF_CHECKED) != 0);
    const int id = e.id;
    // Posted, as the desktop posts a menu's command: the owner handles it
    // after the menu has closed. A window gone by then gets nothing.
    QObject::connect(a, &QAction::triggered, menu, [target, id] {
      if (Window* w = Owner<Window>(target.data())) w->PostMessage(WM_COMMAND, MAKEWPARAM(unsigned(id), 0), 0);
    });
  }
  g_open = menu;
  menu->popup(QPoint(screen.x, screen.y));
  return true;
}

bool IsPopupMenuOpen() { return g_open && g_open->isVisible(); }

}  // namespace plat
