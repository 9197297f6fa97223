#include "platform/ui/controls.h"

#include "platform/gfx/font_qt.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <map>

#include "platform/core/window_qt.h"

namespace plat {

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// The window a widget stands for, as long as that window lives: the layer
// clears the widget's mark when the window goes, before the widget is deleted.
template <typename T>
T* Owner(const QObject* q) {
  if (!q) return nullptr;
  QVariant v = q->property("plat_window");
  if (!v.isValid()) return nullptr;
  return dynamic_cast<T*>(static_cast<Window*>(v.value<void*>()));
}

// CR LF in the program's text, LF in the widget's.
QString ToWidgetLines(const std::string& s) {
  QString q = Q(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}
std::string FromWidgetLines(const QString& q) {
  QString t = q;
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return S(t);
}

class FocusWatch : public QObject {
 public:
  FocusWatch(QObject* parent, std::function<void(bool)> fn) : QObject(parent), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) fn_(true);
    if (e->type() == QEvent::FocusOut) fn_(false);
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void(bool)> fn_;
};

}  // namespace

// ---- Control

void Control::SetFont(const Font& f) {
  font_ = f;
  hasFont_ = true;
  ApplyFont();
}

void Control::ApplyFont() {
  QWidget* q = WidgetOf(this);
  if (q && hasFont_) q->setFont(ToQFont(font_));
}

LRESULT Control::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SETTEXT) {
    LRESULT r = Window::DefWindowProc(msg, w, l);
    if (!storing_) ApplyText();
    return r;
  }
  if (msg == WM_CREATE) {
    LRESULT r = Window::DefWindowProc(msg, w, l);
    ApplyFont();
    inCreate_ = true;
    ApplyText();
    inCreate_ = false;
    return r;
  }
  return Window::DefWindowProc(msg, w, l);
}

void Control::Notify(unsigned code) {
  if (Window* p = GetParent())
    p->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID()), code), reinterpret_cast<LPARAM>(this));
}

void Control::StoreText(std::string_view text) {
  storing_ = true;
  SetWindowText(text);
  storing_ = false;
}

// ---- Button

void* Button::CreateNativeWidget(void* parentWidget) {
  auto* parent = static_cast<QWidget*>(parentWidget);
  std::uint32_t kind = GetStyle() & BS_TYPEMASK;
  QAbstractButton* b;
  switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: b = new QCheckBox(parent); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* r = new QRadioButton(parent);
      r->setAutoExclusive(false);  // groups are ours, by style
      b = r;
      break;
    }
    case BS_GROUPBOX: return new QGroupBox(parent);
    default: {
      auto* p = new QPushButton(parent);
      p->setDefault(kind == BS_DEFPUSHBUTTON);
      b = p;
      break;
    }
  }
  b->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(b, &QAbstractButton::clicked, b, [b] {
    if (Button* me = Owner<Button>(b)) me->OnUserClick();
  });
  return b;
}

void Button::ApplyText() {
  QWidget* q = WidgetOf(this);
  if (auto* b = qobject_cast<QAbstractButton*>(q)) b->setText(Q(GetWindowText()));
  if (auto* g = qobject_cast<QGroupBox*>(q)) g->setTitle(Q(GetWindowText()));
}

int Button::GetCheck() const { return check_; }

void Button::SetCheck(int state) {
  check_ = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
  if (auto* b = qobject_cast<QAbstractButton*>(WidgetOf(this))) {
    if (b->isCheckable()) b->setChecked(check_ == BST_CHECKED);
  }
}

void Button::Click() {
  if (IsCreated() && IsWindowEnabled()) OnUserClick();
}

std::vector<Button*> Button::Group() {
  std::vector<Button*> group;
  Window* p = GetParent();
  if (!p) return {this};
  bool mine = false;
  for (Window* c : p->Children()) {
    auto* b = dynamic_cast<Button*>(c);
    std::uint32_t kind = b ? (b->GetStyle() & BS_TYPEMASK) : 0;
    bool radio = b && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
    if (!radio) continue;
    if (b->GetStyle() & WS_GROUP) {
      if (mine) break;
      group.clear();
    }
    group.push_back(b);
    if (b == this) mine = true;
  }
  return group;
}

void Button::OnUserClick() {
  switch (GetStyle() & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTORADIOBUTTON:
      for (Button* b : Group())
        if (b != this) b->SetCheck(BST_UNCHECKED);
      SetCheck(BST_CHECKED);
      break;
    default:
      SetCheck(check_);  // the toolkit's own toggle is undone: the program checks these
      break;
  }
  Notify(BN_CLICKED);
}

// ---- GroupBox

void* GroupBox::CreateNativeWidget(void* parentWidget) { return new QGroupBox(static_cast<QWidget*>(parentWidget)); }

void GroupBox::ApplyText() {
  if (auto* g = qobject_cast<QGroupBox*>(WidgetOf(this))) g->setTitle(Q(GetWindowText()));
}

LRESULT GroupBox::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  if ((msg == WM_COMMAND || msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_NOTIFY) && GetParent())
    return GetParent()->SendMessage(msg, w, l);
  return Control::WindowProc(msg, w, l);
}

// ---- Static

void* Static::CreateNativeWidget(void* parentWidget) {
  auto* l = new QLabel(static_cast<QWidget*>(parentWidget));
  l->setTextFormat(Qt::PlainText);
  Qt::Alignment a = Qt::AlignLeft;
  std::uint32_t s = GetStyle();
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
    p.setColor(QPalette::WindowText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    l->setPalette(p);
  }
}

// ---- Edit

void* Edit::CreateNativeWidget(void* parentWidget) {
  auto* parent = static_cast<QWidget*>(parentWidget);
  std::uint32_t s = GetStyle();
  readOnly_ = (s & ES_READONLY) != 0;
  QWidget* result;
  if (s & ES_MULTILINE) {
    auto* e = new QPlainTextEdit(parent);
    e->setReadOnly(readOnly_);
    e->document()->setDocumentMargin(2);  // the narrow margins of the platform's edit boxes
    e->setVerticalScrollBarPolicy((s & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((s & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setLineWrapMode((s & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] {
      Edit* me = Owner<Edit>(e);
      if (!me) return;
      if (!me->applying_) me->StoreText(FromWidgetLines(e->toPlainText()));
      if (!me->InCreate()) me->Notify(EN_CHANGE);
    });
    result = e;
  } else {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(readOnly_);
    e->setFrame(true);
    if ((s & 0x3) == ES_CENTER) e->setAlignment(Qt::AlignCenter);
    if ((s & 0x3) == ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (s & ES_NUMBER)
      e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
      Edit* me = Owner<Edit>(e);
      if (!me) return;
      if (!me->applying_) me->StoreText(S(t));
      if (!me->InCreate()) me->Notify(EN_CHANGE);
    });
    result = e;
  }
  result->installEventFilter(new FocusWatch(result, [result](bool in) {
    if (Edit* me = Owner<Edit>(result)) me->Notify(in ? EN_SETFOCUS : EN_KILLFOCUS);
  }));
  return result;
}

void Edit::ApplyText() {
  QWidget* q = WidgetOf(this);
  applying_ = true;
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    QString t = Q(GetWindowText());
    if (e->text() != t) e->setText(t);
    else if (!InCreate()) Notify(EN_CHANGE);  // a set text is a change even when it is the same
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q)) {
    m->setPlainText(ToWidgetLines(GetWindowText()));
  }
  applying_ = false;
}

void Edit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  QWidget* q = WidgetOf(this);
  if (auto* e = qobject_cast<QLineEdit*>(q)) e->setReadOnly(readOnly);
  if (auto* m = qobject_cast<QPlainTextEdit*>(q)) m->setReadOnly(readOnly);
}

void Edit::SetLimitText(int maxChars) {
  limit_ = std::max(0, maxChars);
  if (auto* e = qobject_cast<QLineEdit*>(WidgetOf(this))) e->setMaxLength(limit_ ? limit_ : 32767);
}

void Edit::SetSel(int start, int end) {
  selStart_ = start;
  selEnd_ = end;
  QWidget* q = WidgetOf(this);
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    int n = int(e->text().size());
    int a = start < 0 ? n : std::min(start, n);
    int b = end < 0 ? n : std::min(end, n);
    e->setSelection(a, b - a);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q)) {
    QTextCursor c = m->textCursor();
    int n = int(m->toPlainText().size());
    int a = start < 0 ? n : std::min(start, n);
    int b = end < 0 ? n : std::min(end, n);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

void Edit::ReplaceSel(std::string_view text) {
  QWidget* q = WidgetOf(this);
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    e->insert(Q(text));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q)) {
    QTextCursor c = m->textCursor();
    c.insertText(ToWidgetLines(std::string(text)));
    m->setTextCursor(c);
    m->ensureCursorVisible();
  }
}

int Edit::GetLineCount() const {
  QWidget* q = WidgetOf(this);
  if (auto* m = qobject_cast<QPlainTextEdit*>(q)) return std::max(1, m->document()->blockCount());
  return 1;
}

// ---- ComboBox

void* ComboBox::CreateNativeWidget(void* parentWidget) {
  auto* c = new QComboBox(static_cast<QWidget*>(parentWidget));
  c->setEditable(false);
  c->setMaxVisibleItems(30);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  for (const Item& it : items_) c->addItem(Q(it.text));
  c->setCurrentIndex(sel_);
  QObject::connect(c, &QComboBox::activated, c, [c](int index) {
    ComboBox* me = Owner<ComboBox>(c);
    if (!me || me->quiet_) return;
    me->sel_ = index;
    me->Sync();
    me->Notify(CBN_SELCHANGE);
  });
  return c;
}

void ComboBox::Sync() {
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    if (c->currentIndex() != sel_) c->setCurrentIndex(sel_);
    quiet_ = false;
  }
  std::string text = sel_ >= 0 && sel_ < int(items_.size()) ? items_[std::size_t(sel_)].text : std::string();
  if (IsCreated() && text != GetWindowText()) StoreText(text);
}

void ComboBox::ApplyText() { Sync(); }

int ComboBox::AddString(std::string_view text) { return InsertString(-1, text); }

int ComboBox::InsertString(int index, std::string_view text) {
  if (index < -1 || index > int(items_.size())) return CB_ERR;
  if (index == -1) index = int(items_.size());
  items_.insert(items_.begin() + index, Item{std::string(text), 0});
  if (sel_ >= index) ++sel_;
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    c->insertItem(index, Q(text));
    quiet_ = false;
  }
  Sync();
  return index;
}

int ComboBox::DeleteString(int index) {
  if (index < 0 || index >= int(items_.size())) return CB_ERR;
  items_.erase(items_.begin() + index);
  if (sel_ == index) sel_ = CB_ERR;
  else if (sel_ > index) --sel_;
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    c->removeItem(index);
    quiet_ = false;
  }
  Sync();
  return int(items_.size());
}

void ComboBox::ResetContent() {
  items_.clear();
  sel_ = CB_ERR;
  if (auto* c = qobject_cast<QComboBox*>(WidgetOf(this))) {
    quiet_ = true;
    c->clear();
    quiet_ = false;
  }
  Sync();
}

int ComboBox::GetCount() const { return int(items_.size()); }
int ComboBox::GetCurSel() const { return sel_; }

int ComboBox::SetCurSel(int index) {
  if (index < 0 || index >= int(items_.size())) {
    sel_ = CB_ERR;
    Sync();
    return CB_ERR;
  }
  sel_ = index;
  Sync();
  return index;
}

std::string ComboBox::GetLBText(int index) const {
  if (index < 0 || index >= int(items_.size())) return {};
  return items_[std::size_t(index)].text;
}

bool ComboBox::SetItemData(int index, std::intptr_t data) {
  if (index < 0 || index >= int(items_.size())) return false;
  items_[std::size_t(index)].data = data;
  return true;
}

std::intptr_t ComboBox::GetItemData(int index) const {
  if (index < 0 || index >= int(items_.size())) return CB_ERR;
  return items_[std::size_t(index)].data;
}

void ComboBox::Choose(int index) {
  if (!IsCreated() || !IsWindowEnabled() || index < 0 || index >= int(items_.size())) return;
  sel_ = index;
  Sync();
  Notify(CBN_SELCHANGE);
}

// ---- UpDown

void* UpDown::CreateNativeWidget(void* parentWidget) {
  auto* box = new QWidget(static_cast<QWidget*>(parentWidget));
  bool horz = (GetStyle() & UDS_HORZ) != 0;
  QBoxLayout* lay = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* up = new QToolButton(box);
  auto* down = new QToolButton(box);
  up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
  down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  if (horz) {
    lay->addWidget(down);
    lay->addWidget(up);
  } else {
    lay->addWidget(up);
    lay->addWidget(down);
  }
  QObject::connect(up, &QToolButton::clicked, box, [box] {
    if (UpDown* me = Owner<UpDown>(box)) me->Step(1);
  });
  QObject::connect(down, &QToolButton::clicked, box, [box] {
    if (UpDown* me = Owner<UpDown>(box)) me->Step(-1);
  });
  return box;
}

void UpDown::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  SetPos(pos_);
}

void UpDown::GetRange(int& lower, int& upper) const {
  lower = lower_;
  upper = upper_;
}

int UpDown::SetPos(int pos) {
  int old = pos_;
  pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  ShowInBuddy();
  return old;
}

void UpDown::SetBuddy(Window* buddy) {
  buddy_ = buddy;
  if (buddy_ && (GetStyle() & UDS_ALIGNRIGHT) && buddy_->GetParent() == GetParent() && IsCreated()) {
    // Sits inside the buddy's right edge; the buddy gives up the room.
    Rect b = buddy_->GetParent() ? buddy_->GetParent()->ScreenToClient(buddy_->GetWindowRect())
                                 : buddy_->GetWindowRect();
    int w = GetClientRect().Width();
    if (w <= 0) w = 16;
    buddy_->MoveWindow(Rect{b.left, b.top, b.right - w, b.bottom});
    MoveWindow(Rect{b.right - w, b.top, b.right, b.bottom});
  }
  ShowInBuddy();
}

void UpDown::ShowInBuddy() {
  if (buddy_ && (GetStyle() & UDS_SETBUDDYINT)) {
    std::string t = std::to_string(pos_);
    if (buddy_->GetWindowText() != t) buddy_->SetWindowText(t);
  }
}

void UpDown::Step(int delta) {
  if (!IsCreated() || !IsWindowEnabled()) return;
  int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
  int cur = pos_;
  if (buddy_ && (GetStyle() & UDS_SETBUDDYINT)) {
    // The user may have typed into the buddy.
    std::string t = buddy_->GetWindowText();
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && p == t.data() + t.size() && v >= lo && v <= hi) cur = v;
  }
  const int change = upper_ >= lower_ ? delta : -delta;
  // The parent hears of the change first, also at a limit, and may refuse it.
  if (Window* parent = GetParent()) {
    NMUPDOWN nm{{this, GetDlgCtrlID(), UDN_DELTAPOS}, cur, change};
    if (parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm)) != 0) return;
    if (!IsCreated()) return;
  }
  int next = cur + change;
  if (next > hi) next = (GetStyle() & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (GetStyle() & UDS_WRAP) ? hi : lo;
  bool changed = next != pos_ || cur != pos_;
  pos_ = next;
  ShowInBuddy();
  if (!changed) return;
  if (Window* parent = GetParent())
    parent->SendMessage((GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                        MAKEWPARAM(SB_THUMBPOSITION, unsigned(pos_)), reinterpret_cast<LPARAM>(this));
}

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
  std::vector<std::pair<int, int>> layout;  // (popup, item id, or -1 for a separator)

  static QAction* AddAction(QMenuBar* bar, QMenu* menu, int id, const ItemState& st) {
    QAction* a = menu->addAction(Q(st.text));
    ApplyItem(a, st.text, st.checked, st.enabled);
    QObject::connect(a, &QAction::triggered, bar, [bar, id] {
      MenuBar* me = Owner<MenuBar>(bar);
      if (!me) return;
      ItemState& s = me->m_->items[id];
      ApplyItem(s.action, s.text, s.checked, s.enabled);  // the toolkit's own toggle is undone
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
MenuBar::~MenuBar() { Destroy(); }

void* MenuBar::CreateNativeWidget(void* parentWidget) {
  auto* bar = new QMenuBar(static_cast<QWidget*>(parentWidget));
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
  if (popup < 0 || popup >= int(m_->popups.size()) || id < 0 || m_->items.count(id)) return false;
  Impl::ItemState st;
  st.text = std::string(text);
  st.popup = popup;
  st.checked = (flags & MF_CHECKED) != 0;
  st.enabled = !(flags & (MF_GRAYED | MF_DISABLED));
  m_->layout.push_back({popup, id});
  QMenu* menu = m_->popups[std::size_t(popup)].menu;
  if (menu) {
    st.action = Impl::AddAction(qobject_cast<QMenuBar*>(WidgetOf(this)), menu, id, st);
  }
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

bool MenuBar::Choose(int id) {
  auto it = m_->items.find(id);
  if (it == m_->items.end() || !it->second.enabled || !it->second.action || !IsWindowEnabled()) return false;
  it->second.action->trigger();
  return true;
}

}  // namespace plat
