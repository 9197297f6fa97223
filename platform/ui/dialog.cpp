/*
 * Builds a dialog from a template measured in dialog units and runs it modally or as a child
 * window. The font gives the base units, which turn template rectangles into pixels; the controls
 * are then created in template order and the init hooks run. DoModal pumps messages until
 * EndDialog sets ended_, which the handlers for OK, Cancel and WM_CLOSE are there to bring about.
 */
#include "platform/ui/dialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QString>

#include <cmath>
#include <utility>

#include "platform/core/app.h"
#include "platform/gfx/font_qt.h"
#include "platform/ui/controls.h"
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
  // Must precede any ItemRect call, which scales by base_.
  base_ = DialogBaseUnits(font_);
  const Rect size = DialogUnitsToPixels(Rect::XYWH(0, 0, tmpl_.cx, tmpl_.cy), base_);
  Rect at = size;
  std::uint32_t style = WS_CHILD | WS_VISIBLE;
  if (!asChild) {
    style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    Rect around = parent ? parent->GetWindowRect() : Rect::XYWH(0, 0, GetScreenSize().cx, GetScreenSize().cy);
    // Centres on the parent, or on the screen without one: a 200 wide dialog over a parent from
    // 100 to 500 starts at 200.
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
  // Every control exists by now, so init code can reach them through Item.
  SendMessage(WM_INITDIALOG);
  OnInitDialog();
  return true;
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
