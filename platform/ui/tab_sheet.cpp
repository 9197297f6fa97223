#include "platform/ui/tab_sheet.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

struct TabSheetAccess {
  static void UserChose(TabSheet& s, int index) { s.SetActivePage(index); }
};

namespace {
QTabBar* BarOf(const Window* sheet) {
  // Looks at direct children only, because the pages are created inside the sheet too and may hold
  // tab bars of their own.
  QWidget* q = WidgetOf(sheet);
  return q ? q->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
}  // namespace

void* TabSheet::CreateNativeWidget(void* parentWidget) {
  auto* box = new QWidget(static_cast<QWidget*>(parentWidget));
  auto* bar = new QTabBar(box);
  bar->setDrawBase(true);
  bar->setExpanding(false);
  bar->setFocusPolicy(Qt::StrongFocus);
  // The sheet's focus is its tabs': the arrow keys then choose a page.
  box->setFocusPolicy(Qt::StrongFocus);
  box->setFocusProxy(bar);
  for (const std::string& t : texts_) bar->addTab(Q(t));
  bar->move(0, 0);
  bar->resize(bar->sizeHint());
  QObject::connect(bar, &QTabBar::currentChanged, bar, [box](int index) {
    if (TabSheet* me = Owner<TabSheet>(box)) TabSheetAccess::UserChose(*me, index);
  });
  return box;
}

void TabSheet::AddPage(Dialog* page) {
  // Pages and texts grow together, so one index serves both. The sheet stores the bare pointer and
  // does not delete the page, which must outlive its use here.
  if (!page || IsCreated()) return;
  pages_.push_back(page);
  texts_.push_back(page->Template().caption);
}

Dialog* TabSheet::GetPage(int index) const {
  return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)] : nullptr;
}

int TabSheet::TabBarHeight() const {
  if (QTabBar* bar = BarOf(this)) return bar->sizeHint().height();
  // Without a bar yet, a throwaway one with a single tab gives the height, so PreferredSize works
  // before creation.
  QTabBar probe;
  probe.addTab(QStringLiteral("X"));
  return probe.sizeHint().height();
}

Size TabSheet::PreferredSize() const {
  Size s{0, 0};
  for (Dialog* p : pages_) {
    const Rect r = DialogUnitsToPixels(Rect::XYWH(0, 0, p->Template().cx, p->Template().cy),
                                       DialogBaseUnits(DialogFont(p->Template().fontFace, p->Template().fontPoints)));
    s.cx = std::max(s.cx, r.Width());
    s.cy = std::max(s.cy, r.Height());
  }
  s.cy += TabBarHeight();
  return s;
}

bool TabSheet::CreateSheet(Window* parent, Point at, std::uint32_t style, int id) {
  const Size s = PreferredSize();
  if (!Create(parent, Rect::XYWH(at.x, at.y, s.cx, s.cy), style, id)) return false;
  if (QTabBar* bar = BarOf(this)) bar->resize(std::max(bar->sizeHint().width(), s.cx), bar->sizeHint().height());
  if (!pages_.empty()) SetActivePage(0);
  return true;
}

void TabSheet::ShowPage(int index) {
  Dialog* page = pages_[std::size_t(index)];
  if (!page->IsCreated()) {
    if (!page->CreateFromTemplate(this, true)) return;
    page->SetWindowPos(0, TabBarHeight());
  }
  for (Dialog* p : pages_)
    if (p != page && p->IsCreated()) p->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
}

bool TabSheet::SetActivePage(int index) {
  if (index < 0 || index >= int(pages_.size()) || !IsCreated()) return false;
  active_ = index;
  if (QTabBar* bar = BarOf(this)) {
    // Changing the index from the program would emit currentChanged and call back into this method
    // before it finishes.
    const QSignalBlocker quiet(bar);
    bar->setCurrentIndex(index);
  }
  ShowPage(index);
  return true;
}

bool TabSheet::SetTabText(int index, std::string_view text) {
  if (index < 0 || index >= int(texts_.size())) return false;
  texts_[std::size_t(index)] = std::string(text);
  if (QTabBar* bar = BarOf(this)) bar->setTabText(index, Q(text));
  return true;
}

std::string TabSheet::GetTabText(int index) const {
  return index >= 0 && index < int(texts_.size()) ? texts_[std::size_t(index)] : std::string();
}

Rect TabSheet::GetTabRect(int index) const {
  QTabBar* bar = BarOf(this);
  if (!bar || index < 0 || index >= bar->count()) return {};
  const QRect r = bar->tabRect(index);
  // The bar sits at 0,0 in the sheet, so its coordinates are already the sheet's client
  // coordinates.
  return Rect::XYWH(r.x(), r.y(), r.width(), r.height());
}

}  // namespace plat
