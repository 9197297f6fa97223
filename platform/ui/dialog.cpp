#include "platform/ui/dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/app.h"
#include "platform/core/window_qt.h"
#include "platform/gfx/font_qt.h"
#include "platform/ui/controls.h"
#include "platform/ui/keyed_controls.h"
#include "platform/ui/list_view.h"

namespace plat {

std::function<void(Dialog&)> Dialog::s_onShown;

namespace {
// n * num / den rounded half away from zero.
int MulDiv(int n, int num, int den) {
  // Widened so the product cannot overflow an int. 35 / 4 becomes 37 / 4 = 9, and -35 / 4 gives
  // -9.
  const long long p = static_cast<long long>(n) * num;
  const long long half = den / 2;
  return int(p >= 0 ? (p + half) / den : (p - half) / den);
}
// Measures a throwaway combo box, so the height follows the current style as well as the font.
int ComboFieldHeight(const Font& font) {
  QComboBox probe;
  probe.setFont(ToQFont(font));
  probe.addItem(QStringLiteral("X"));
  return probe.sizeHint().height();
}

// Under a window that takes a dialog's keys: a dialog, or a skinned window.
bool InDialog(Window* w) {
  for (Window* up = w->GetParent(); up; up = up->GetParent())
    if (dynamic_cast<DialogKeyForm*>(up)) return true;
  return false;
}

// The keys of a dialog's ready-made controls go through the layer's
// pre-translation before the control sees them, and a control the user
// focuses (a click, the window manager) has the layer's focus too.
class DialogKeys : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::FocusIn) return false;
    auto* q = qobject_cast<QWidget*>(o);
    Window* w = q ? WindowOfWidget(q) : nullptr;
    auto* c = dynamic_cast<Control*>(w);
    // Only the control's own widget: a drop-down's open list keeps its keys.
    if (!c || !InDialog(c) || (WidgetOf(c) != q && WidgetOf(c)->focusProxy() != q)) return false;
    if (e->type() == QEvent::FocusIn) {
      if (Window::GetFocus() != c) c->SetFocus();
      return false;
    }
    return PreTranslateControlKey(c, static_cast<QKeyEvent*>(e), true);
  }
};

void RouteDialogKeys() {
  static DialogKeys* keys = [] {
    auto* k = new DialogKeys;
    k->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(k);
    return k;
  }();
  (void)keys;
}

bool Usable(Window* w) { return w->IsCreated() && w->IsWindowVisible() && w->IsWindowEnabled(); }

// The tab stops under `w` in their order: its children depth first, each
// before the controls it holds.
void CollectTabStops(Window* w, std::vector<Window*>& out) {
  for (Window* c : w->Children()) {
    if (!Usable(c)) continue;
    auto* b = dynamic_cast<Button*>(c);
    const bool frame = dynamic_cast<GroupBox*>(c) || (b && (b->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX);
    if ((c->GetStyle() & WS_TABSTOP) && !frame && !dynamic_cast<Static*>(c)) out.push_back(c);
    CollectTabStops(c, out);
  }
}

bool IsRadio(const Window* w) {
  auto* b = dynamic_cast<const Button*>(w);
  const std::uint32_t kind = b ? (b->GetStyle() & BS_TYPEMASK) : 0;
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsPushButton(const Window* w) {
  auto* b = dynamic_cast<const Button*>(w);
  const std::uint32_t kind = b ? (b->GetStyle() & BS_TYPEMASK) : BS_TYPEMASK;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// The focused control Enter presses: a push button, or a control that acts
// as one.
bool PressFocused(Window* w) {
  if (!w || !Usable(w)) return false;
  if (IsPushButton(w)) {
    static_cast<Button*>(w)->Click();
    return true;
  }
  if (auto* k = dynamic_cast<KeyPressable*>(w)) {
    k->PressFromKey();
    return true;
  }
  return false;
}

Button* FindDefaultButton(Window* w) {
  for (Window* c : w->Children()) {
    if (auto* b = dynamic_cast<Button*>(c); b && (b->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON && b->IsCreated())
      return b;
    if (Button* b = FindDefaultButton(c)) return b;
  }
  return nullptr;
}

}  // namespace

Size DialogBaseUnits(const Font& font) {
  const QFontMetrics fm(ToQFont(font));
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Average width of the 52 letters, rounded: 338 pixels / 26 = 13, and (13 + 1) / 2 = 7.
  return {(letters / 26 + 1) / 2, fm.height()};
}

// Edges are converted, not sizes, so items that touch in the template touch in pixels. Widths may
// differ by one: with base 7, x 1 and width 2 give 2 to 5, though 2 units alone round to 4.
Rect DialogUnitsToPixels(const Rect& du, Size base) {
  return {MulDiv(du.left, base.cx, 4), MulDiv(du.top, base.cy, 8), MulDiv(du.right, base.cx, 4),
          MulDiv(du.bottom, base.cy, 8)};
}

Font DialogFont(std::string_view face, int points) {
  Font f;
  f.face = std::string(face);
  // 9 points at 96 dpi give -12; by Windows convention a negative height means character height
  // without internal leading.
  f.height = -MulDiv(points, 96, 72);
  return f;
}

Dialog::Dialog(DialogTemplate tmpl) : tmpl_(std::move(tmpl)) {
  font_ = DialogFont(tmpl_.fontFace, tmpl_.fontPoints);
  OnCommand(IDOK, [this](unsigned code) {
    if (code == BN_CLICKED) OnOK();
  });
  OnCommand(IDCANCEL, [this](unsigned code) {
    if (code == BN_CLICKED) OnCancel();
  });
  OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
    OnCancel();
    return 0;
  });
}

Dialog::~Dialog() {
  // Controls go before the window that holds them.
  items_.clear();
  Destroy();
}

Rect Dialog::ItemRect(const DialogItem& item) const {
  return DialogUnitsToPixels(Rect::XYWH(item.x, item.y, item.cx, item.cy), base_);
}

Window* Dialog::Item(int id) const {
  // items_ runs parallel to the template's items, and the first match wins for a repeated id.
  // Finds nothing once DoModal has returned.
  for (std::size_t i = 0; i < items_.size() && i < tmpl_.items.size(); ++i)
    if (tmpl_.items[i].id == id && items_[i]) return items_[i].get();
  return nullptr;
}

bool Dialog::CreateFromTemplate(Window* parent, bool asChild) {
  if (IsCreated()) return false;
  RouteDialogKeys();
  base_ = DialogBaseUnits(font_);
  const Rect size = DialogUnitsToPixels(Rect::XYWH(0, 0, tmpl_.cx, tmpl_.cy), base_);
  Rect at = size;
  std::uint32_t style = WS_CHILD | WS_VISIBLE;
  if (!asChild) {
    style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    Rect around = parent ? parent->GetWindowRect() : Rect::XYWH(0, 0, GetScreenSize().cx, GetScreenSize().cy);
    at = size.Offset(around.left + (around.Width() - size.Width()) / 2,
                     around.top + (around.Height() - size.Height()) / 2);
  }
  if (!Create(asChild ? parent : nullptr, at, style, 0, tmpl_.caption)) return false;
  items_.clear();
  for (const DialogItem& item : tmpl_.items) {
    std::unique_ptr<Window> w;
    switch (item.kind) {
      case DialogItemKind::kStatic: w = std::make_unique<Static>(); break;
      case DialogItemKind::kButton: w = std::make_unique<Button>(); break;
      case DialogItemKind::kEdit: w = std::make_unique<Edit>(); break;
      case DialogItemKind::kComboBox: {
        auto c = std::make_unique<ComboBox>();
        for (const std::string& e : item.entries) c->AddString(e);
        w = std::move(c);
        break;
      }
      case DialogItemKind::kListView: w = std::make_unique<ListView>(); break;
      case DialogItemKind::kGroupBox: w = std::make_unique<GroupBox>(); break;
    }
    if (auto* c = dynamic_cast<Control*>(w.get())) c->SetFont(font_);
    const bool visible = (item.style & WS_VISIBLE) != 0;
    Rect at = ItemRect(item);
    // A drop-down list's template height is that of its open list; closed,
    // it is one line high.
    if (item.kind == DialogItemKind::kComboBox) at.bottom = at.top + ComboFieldHeight(font_);
    w->Create(this, at, item.style | WS_CHILD, item.id, item.text);
    if (!visible) w->ShowWindow(SW_HIDE);
    items_.push_back(std::move(w));
  }
  SendMessage(WM_INITDIALOG);
  OnInitDialog();
  return true;
}

Window* NextTabItem(Window& form, Window* from, bool forward) {
  std::vector<Window*> stops;
  CollectTabStops(&form, stops);
  if (stops.empty()) return nullptr;
  // From a control that is no stop itself (an option button of a group, a
  // window holding controls): the next stop after it in the same walk.
  std::vector<Window*> all;
  std::function<void(Window*)> walk = [&](Window* w) {
    for (Window* c : w->Children()) {
      all.push_back(c);
      walk(c);
    }
  };
  walk(&form);
  const auto pos = [&](Window* w) { return std::find(all.begin(), all.end(), w) - all.begin(); };
  const auto here = pos(from);
  const bool known = here < std::ptrdiff_t(all.size());
  // The stops in the order Tab (or Shift+Tab) meets them from here, wrapping.
  std::vector<Window*> order;
  if (forward) {
    for (Window* s : stops)
      if (known && pos(s) > here) order.push_back(s);
    for (Window* s : stops)
      if (!known || pos(s) <= here) order.push_back(s);
  } else {
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
      if (known && pos(*it) < here) order.push_back(*it);
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
      if (!known || pos(*it) >= here) order.push_back(*it);
  }
  // Tab leaves an option group: its own stop is passed over.
  std::vector<Button*> own;
  if (IsRadio(from)) own = static_cast<Button*>(from)->Group();
  const auto mine = [&](Window* s) { return std::find(own.begin(), own.end(), s) != own.end(); };
  auto next = std::find_if(order.begin(), order.end(), [&](Window* s) { return !mine(s); });
  Window* to = next != order.end() ? *next : order.front();
  // A group is entered at its checked button, as on the desktop.
  if (IsRadio(to))
    for (Button* b : static_cast<Button*>(to)->Group())
      if (Usable(b) && b->GetCheck() == BST_CHECKED) return b;
  return to;
}

DialogKeyForm::DialogKeyForm() {
  if (QCoreApplication::instance()) RouteDialogKeys();
}

bool TranslateDialogKey(Window& form, Window* target, UINT msg, WPARAM w) {
  if (msg != WM_KEYDOWN) return false;
  if (dynamic_cast<KeyedEdit*>(target) || dynamic_cast<KeyedComboBox*>(target)) return false;
  const unsigned vk = unsigned(w);
  const bool shift = RoutedKeyModifiers() & Qt::ShiftModifier;
  const bool ctrl = RoutedKeyModifiers() & Qt::ControlModifier;
  auto* actions = dynamic_cast<DialogKeyForm*>(&form);
  switch (vk) {
    case VK_TAB: {
      if (ctrl) return false;
      Window* next = NextTabItem(form, target, !shift);
      if (next && next != target) {
        next->SetFocus();
        // As on the desktop, a text box the Tab key reaches has its text selected.
        if (auto* e = dynamic_cast<Edit*>(next); e && !(e->GetStyle() & ES_MULTILINE)) e->SetSel(0, -1);
      }
      return true;
    }
    case VK_RETURN: {
      if (dynamic_cast<Edit*>(target) && (target->GetStyle() & ES_MULTILINE)) return false;
      if (PressFocused(target)) return true;
      if (Button* b = FindDefaultButton(&form))
        b->Click();
      else if (actions)
        actions->OnDialogEnter();
      return true;
    }
    case VK_ESCAPE:
      if (actions) actions->OnDialogEscape();
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (!target || !IsRadio(target)) return false;
      std::vector<Button*> group = static_cast<Button*>(target)->Group();
      const int n = int(group.size());
      const int step = (vk == VK_RIGHT || vk == VK_DOWN) ? 1 : -1;
      int i = int(std::find(group.begin(), group.end(), target) - group.begin());
      for (int k = 1; k < n; ++k) {
        Button* b = group[std::size_t(((i + step * k) % n + n) % n)];
        if (!Usable(b)) continue;
        b->SetFocus();
        // An option button the arrows reach is chosen, as on the desktop:
        // its owner is told when it was not checked.
        if (b->GetCheck() != BST_CHECKED) b->Click();
        break;
      }
      return true;
    }
    default: return false;
  }
}

void Dialog::OnDialogEnter() { SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(IDOK), BN_CLICKED), 0); }

void Dialog::OnDialogEscape() {
  // A Cancel button that is greyed closes nothing.
  Window* cancel = GetDlgItem(IDCANCEL);
  if (auto* b = dynamic_cast<Button*>(cancel))
    b->Click();
  else
    SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(IDCANCEL), BN_CLICKED), 0);
}

bool Dialog::PreTranslateMessage(Window* target, UINT msg, WPARAM w, LPARAM /*l*/) {
  // A page's keys are its dialog's; the controls that take their own keys
  // keep them.
  if (msg != WM_KEYDOWN || GetParent() || !target) return false;
  return TranslateDialogKey(*this, target, msg, w);
}

// Only raises the flag; the window stays until DoModal's loop sees it.
void Dialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
}

int Dialog::DoModal(Window* owner) {
  // Reset before creation, since OnInitDialog may already call EndDialog; the dialog is then never
  // shown and its result is returned.
  ended_ = false;
  if (!CreateFromTemplate(owner, false)) return -1;
  // An owner that was already disabled, say by another modal dialog, is left so.
  const bool ownerWasEnabled = owner && owner->IsWindowEnabled();
  if (ownerWasEnabled) owner->EnableWindow(false);
  if (!ended_) ShowWindow(SW_SHOW);
  if (s_onShown && !ended_) s_onShown(*this);
  while (!ended_) PumpMessagesUntil([this] { return ended_; }, 1000);
  // Enabled before the dialog hides, so the owner can take activation back.
  if (ownerWasEnabled) owner->EnableWindow(true);
  ShowWindow(SW_HIDE);
  // The controls end here, so their values must be read before DoModal returns, for example in
  // OnOK.
  items_.clear();
  Destroy();
  return result_;
}

}  // namespace plat
