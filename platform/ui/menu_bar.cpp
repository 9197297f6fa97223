/*
 * Keeps a menu bar's popups, items and their order in plain records and mirrors them in a Qt menu
 * bar once one exists. The bar may be filled before or after Attach: earlier entries wait in the
 * records until CreateNativeWidget builds them, later ones get their Qt object on the spot.
 * Setters change the record and then push it to Qt, while the text and state getters read the
 * record alone. A click or Choose triggers the item's action, which sends WM_COMMAND to the parent
 * window.
 */
#include "platform/ui/controls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <map>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

// ---- MenuBar

struct MenuBar::Impl {
  struct Popup {
    std::string text;
    QMenu* menu = nullptr;
  };
  struct ItemState {
    std::string text;
    int popup = 0;
    bool checked = false;
    bool enabled = true;
    QAction* action = nullptr;
  };
  std::vector<Popup> popups;
  std::map<int, ItemState> items;
  // Kept beside the map because the map sorts by id: ids 30 and then 10 appended to one popup must
  // show as 30, 10.
  std::vector<std::pair<int, int>> layout;  // (popup, item id, or -1 for a separator)

  static QAction* AddAction(QMenuBar* bar, QMenu* menu, int id, const ItemState& st) {
    QAction* a = menu->addAction(Q(st.text));
    ApplyItem(a, st.text, st.checked, st.enabled);
    QObject::connect(a, &QAction::triggered, bar, [bar, id] {
      MenuBar* me = Owner<MenuBar>(bar);
      if (!me) return;
      // Looked up at click time, so the text and state set since the action was made are the ones
      // restored.
      ItemState& s = me->m_->items[id];
      ApplyItem(s.action, s.text, s.checked, s.enabled);  // the toolkit's own toggle is undone
      // Sent, not posted: the owner handles the command before trigger() returns. Nothing here
      // touches the bar afterwards.
      if (Window* owner = me->GetParent()) owner->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(id), 0), 0);
    });
    return a;
  }
  // Check marks only where checked, as the program's menus show them.
  static void ApplyItem(QAction* a, const std::string& text, bool checked, bool enabled) {
    if (!a) return;
    a->setText(Q(text));
    a->setCheckable(checked);
    a->setChecked(checked);
    a->setEnabled(enabled);
  }
};

MenuBar::MenuBar() : m_(std::make_unique<Impl>()) {}
// Destroy runs in the body, while the records in m_ still exist.
MenuBar::~MenuBar() { Destroy(); }

void* MenuBar::CreateNativeWidget(void* parentWidget) {
  auto* bar = new QMenuBar(static_cast<QWidget*>(parentWidget));
  // Keeps the bar inside the window even where the desktop has a menu bar of its own; Attach
  // measures and places it there.
  bar->setNativeMenuBar(false);
  for (auto& p : m_->popups) p.menu = bar->addMenu(Q(p.text));
  for (auto [popup, id] : m_->layout) {
    QMenu* menu = m_->popups[std::size_t(popup)].menu;
    if (id < 0) {
      menu->addSeparator();
      continue;
    }
    Impl::ItemState& st = m_->items[id];
    st.action = Impl::AddAction(bar, menu, id, st);
  }
  return bar;
}

bool MenuBar::Attach(Window* owner) {
  if (!owner || !owner->IsCreated() || IsCreated()) return false;
  // Popups and items added before creation are built with the widget.
  if (!Create(owner, Rect::XYWH(0, 0, owner->GetClientRect().Width(), 20), WS_CHILD | WS_VISIBLE, 0)) return false;
  // The 20 above is provisional; with the menus built, Qt's size hint gives the height. A hint of
  // 24 gives 24, and 0 or -1 gives 1.
  int h = WidgetOf(this)->sizeHint().height();
  MoveWindow(Rect::XYWH(0, 0, owner->GetClientRect().Width(), std::max(h, 1)));
  return true;
}

int MenuBar::Height() const {
  QWidget* q = WidgetOf(this);
  return q ? q->height() : 0;
}

int MenuBar::AddPopup(std::string_view text) {
  Impl::Popup p{std::string(text), nullptr};
  if (auto* bar = qobject_cast<QMenuBar*>(WidgetOf(this))) p.menu = bar->addMenu(Q(text));
  m_->popups.push_back(p);
  return int(m_->popups.size()) - 1;
}

bool MenuBar::SetPopupText(int popup, std::string_view text) {
  if (popup < 0 || popup >= int(m_->popups.size())) return false;
  auto& p = m_->popups[std::size_t(popup)];
  p.text = std::string(text);
  if (p.menu) p.menu->setTitle(Q(text));
  return true;
}

std::string MenuBar::GetPopupText(int popup) const {
  if (popup < 0 || popup >= int(m_->popups.size())) return {};
  return m_->popups[std::size_t(popup)].text;
}

bool MenuBar::AppendItem(int popup, int id, std::string_view text, unsigned flags) {
  // Items are found by id alone, so an id may occur once in the whole bar, not once per popup.
  // Negative ids are refused because the layout marks separators with them.
  if (popup < 0 || popup >= int(m_->popups.size()) || id < 0 || m_->items.count(id)) return false;
  Impl::ItemState st;
  st.text = std::string(text);
  st.popup = popup;
  st.checked = (flags & MF_CHECKED) != 0;
  // Either flag greys the item: MF_CHECKED | MF_GRAYED stores checked = true, enabled = false.
  st.enabled = !(flags & (MF_GRAYED | MF_DISABLED));
  m_->layout.push_back({popup, id});
  QMenu* menu = m_->popups[std::size_t(popup)].menu;
  if (menu) { st.action = Impl::AddAction(qobject_cast<QMenuBar*>(WidgetOf(this)), menu, id, st); }
  m_->items[id] = st;
  return true;
}

bool MenuBar::AppendSeparator(int popup) {
  if (popup < 0 || popup >= int(m_->popups.size())) return false;
  m_->layout.push_back({popup, -1});
  if (QMenu* menu = m_->popups[std::size_t(popup)].menu) menu->addSeparator();
  return true;
}

bool MenuBar::CheckMenuItem(int id, bool checked) {
  auto it = m_->items.find(id);
  if (it == m_->items.end()) return false;
  it->second.checked = checked;
  // Before creation the action is null, and the new state just waits in the record.
  Impl::ApplyItem(it->second.action, it->second.text, checked, it->second.enabled);
  return true;
}

bool MenuBar::IsMenuItemChecked(int id) const {
  auto it = m_->items.find(id);
  return it != m_->items.end() && it->second.checked;
}

bool MenuBar::EnableMenuItem(int id, bool enabled) {
  auto it = m_->items.find(id);
  if (it == m_->items.end()) return false;
  it->second.enabled = enabled;
  Impl::ApplyItem(it->second.action, it->second.text, it->second.checked, enabled);
  return true;
}

bool MenuBar::IsMenuItemEnabled(int id) const {
  auto it = m_->items.find(id);
  return it != m_->items.end() && it->second.enabled;
}

bool MenuBar::SetMenuItemText(int id, std::string_view text) {
  auto it = m_->items.find(id);
  if (it == m_->items.end()) return false;
  it->second.text = std::string(text);
  Impl::ApplyItem(it->second.action, it->second.text, it->second.checked, it->second.enabled);
  return true;
}

std::string MenuBar::GetMenuItemText(int id) const {
  auto it = m_->items.find(id);
  return it == m_->items.end() ? std::string() : it->second.text;
}

// Takes the path of a real click. False, with nothing sent, for an unknown or disabled item, a
// disabled bar, or a bar not created yet.
bool MenuBar::Choose(int id) {
  auto it = m_->items.find(id);
  if (it == m_->items.end() || !it->second.enabled || !it->second.action || !IsWindowEnabled()) return false;
  it->second.action->trigger();
  return true;
}

}  // namespace plat
