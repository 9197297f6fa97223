/*
 * Holds a list's columns, rows and selection mark, and mirrors them into a QTreeWidget unless the
 * list is owner-drawn. Changing methods update the vectors first and then the tree, with its
 * signals blocked so that program changes do not come back as user selections. User clicks travel
 * the other way, from Qt signals and a viewport filter through ListViewAccess into mark_ and a
 * WM_NOTIFY to the parent. An owner-drawn list has no tree, so the same methods recompute
 * scrolling and invalidate instead. rows_ and info_ must keep the same length and order.
 */
#include "platform/ui/list_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

namespace {

// Double clicks reach the list as the viewport sees them, on a row or not.
class DoubleClickWatch : public QObject {
 public:
  DoubleClickWatch(QTreeWidget* tree) : QObject(tree), tree_(tree) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QTreeWidget* tree_;
};

// Draws the cells as the list's extended styles ask: grid lines on the
// cells' right and bottom edges, the highlight on the first column only
// unless the whole row is selected.
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Asked at each paint: the list may be gone before its widget.
    const ListView* v = Owner<ListView>(tree_);
    const std::uint32_t ex = v ? v->GetExtendedStyle() : 0;
    QStyleOptionViewItem opt(option);
    // Dropping the state from a copy of the option changes the look of this cell alone; the row
    // stays selected in the tree.
    if (!(ex & LVS_EX_FULLROWSELECT) && index.column() > 0) opt.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(p, opt, index);
    if (ex & LVS_EX_GRIDLINES) {
      // right() and bottom() are the last pixels inside the cell (left 0, width 50: right 49), so
      // the neighbouring cells do not paint over the lines.
      const QRect& r = option.rect;
      p->save();
      p->setPen(QColor(192, 192, 192));
      p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p->drawLine(r.right(), r.top(), r.right(), r.bottom());
      p->restore();
    }
  }

 private:
  QTreeWidget* tree_;
};

// Looks at the two justify bits alone, so other bits in the format do not matter; the value 3
// falls to the left alignment.
Qt::Alignment AlignOf(int format) {
  switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// Lets the Qt-side helpers reach the private mark and notices. UserSelected just records the row:
// it neither touches the tree nor tells the parent.
struct ListViewAccess {
  static void UserSelected(ListView& v, int row) { v.mark_ = row; }
  static void Notify(ListView& v, unsigned code, int row) { v.SendNotify(code, row); }
};

namespace {
// The position is in viewport coordinates, as indexAt expects, and the items are all top-level, so
// the index's row is the list's row. A double click off the rows leaves the mark alone and reports
// -1. Returning true keeps the tree from acting on the double click as well.
bool DoubleClickWatch::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QModelIndex at = tree_->indexAt(me->position().toPoint());
    if (ListView* v = Owner<ListView>(tree_)) {
      const int row = at.isValid() ? at.row() : -1;
      if (row >= 0) ListViewAccess::UserSelected(*v, row);
      ListViewAccess::Notify(*v, NM_DBLCLK, row);
    }
    return true;
  }
  return QObject::eventFilter(o, e);
}
}  // namespace

void* ListView::CreateNativeWidget(void* parentWidget) {
  if (IsOwnerDrawn()) return nullptr;  // the layer's own window, drawn by the list
  auto* t = new QTreeWidget(static_cast<QWidget*>(parentWidget));
  t->setRootIsDecorated(false);
  t->setUniformRowHeights(true);
  t->setItemsExpandable(false);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The styles are read here, once, so LVS_SINGLESEL has to be set before the widget is created.
  t->setSelectionMode((GetStyle() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
  t->header()->setStretchLastSection(false);
  t->setItemDelegate(new CellDelegate(t));
  t->viewport()->installEventFilter(new DoubleClickWatch(t));
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [t] {
    ListView* v = Owner<ListView>(t);
    if (!v) return;
    QTreeWidgetItem* cur = t->currentItem();
    // The current item can be unselected, as after a Ctrl+click that takes a row out; the mark
    // then stays where it was.
    if (cur && cur->isSelected()) ListViewAccess::UserSelected(*v, t->indexOfTopLevelItem(cur));
  });
  // Clicking the row that is already selected changes no selection, so the click itself must
  // report. The mark is set first, so a parent handling NM_CLICK reads the clicked row from
  // GetSelectionMark.
  QObject::connect(t, &QTreeWidget::itemClicked, t, [t](QTreeWidgetItem* item, int) {
    ListView* v = Owner<ListView>(t);
    if (!v) return;
    ListViewAccess::UserSelected(*v, t->indexOfTopLevelItem(item));
    ListViewAccess::Notify(*v, NM_CLICK, t->indexOfTopLevelItem(item));
  });
  return t;
}

// The notice lives on the stack for the length of the send, so a receiver must copy what it wants
// to keep. The header is the first member, which lets the receiver cast lParam back to
// NMITEMACTIVATE.
void ListView::SendNotify(unsigned code, int row, Point at) {
  NMITEMACTIVATE n{{this, GetDlgCtrlID(), code}, row, 0, at};
  SendListNotify(n.hdr);
}

LRESULT ListView::SendListNotify(NotifyHeader& hdr) {
  Window* p = GetParent();
  if (!p) return 0;
  return p->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&hdr));
}

void ListView::Rebuild() {
  auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this));
  if (!t) return;
  // Without this, clearing and refilling the tree could run the selection handler and move mark_
  // before ShowMark restores it.
  const QSignalBlocker quiet(t);
  t->clear();
  t->setColumnCount(int(columns_.size()));
  QStringList captions;
  for (const Column& c : columns_) captions << Q(c.caption);
  t->setHeaderLabels(captions);
  for (std::size_t i = 0; i < columns_.size(); ++i) t->setColumnWidth(int(i), columns_[i].width);
  for (const auto& row : rows_) {
    auto* item = new QTreeWidgetItem(t);
    // A row may hold fewer cells than there are columns, or one cell while there are none, so both
    // lengths bound the loop.
    for (std::size_t c = 0; c < row.size() && c < columns_.size(); ++c) item->setText(int(c), Q(row[c]));
  }
  ApplyFormats();
  ShowMark();
}

// The toolkit keeps an alignment per cell: each cell gets its column's.
void ListView::ApplyFormats() {
  auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this));
  if (!t) return;
  const QSignalBlocker quiet(t);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Qt::Alignment a = AlignOf(columns_[c].format);
    t->headerItem()->setTextAlignment(int(c), a);
    for (int r = 0; r < t->topLevelItemCount(); ++r) t->topLevelItem(r)->setTextAlignment(int(c), a);
  }
}

void ListView::SetExtendedStyle(std::uint32_t ex) {
  exStyle_ = ex;
  if (QWidget* w = WidgetOf(this)) {
    // The tree paints its cells on the viewport, so updating the tree widget itself would not
    // redraw them.
    if (auto* t = qobject_cast<QTreeWidget*>(w))
      t->viewport()->update();
    else
      w->update();
  }
}

int ListView::InsertColumn(int index, std::string_view caption, int width, int format) {
  if (index < 0 || index > int(columns_.size())) index = int(columns_.size());
  columns_.insert(columns_.begin() + index, Column{std::string(caption), width, format});
  // Shifts the cells to stay under their captions: an insert at 1 turns {a, b} into {a, "", b}. A
  // row too short to reach the new column is left alone, because its missing cells read as empty.
  for (auto& row : rows_)
    if (int(row.size()) >= index) row.insert(row.begin() + index, std::string());
  Rebuild();
  if (IsOwnerDrawn()) UpdateScrolling();
  return index;
}

std::string ListView::GetColumnText(int column) const {
  return column >= 0 && column < int(columns_.size()) ? columns_[std::size_t(column)].caption : std::string();
}

int ListView::GetColumnWidth(int column) const {
  return column >= 0 && column < int(columns_.size()) ? columns_[std::size_t(column)].width : 0;
}

int ListView::GetColumnFormat(int column) const {
  return column >= 0 && column < int(columns_.size()) ? columns_[std::size_t(column)].format : LVCFMT_LEFT;
}

bool ListView::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= int(columns_.size())) return false;
  columns_[std::size_t(column)].width = std::max(0, width);
  if (auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this))) t->setColumnWidth(column, width);
  if (IsOwnerDrawn()) {
    UpdateScrolling();
    if (redraw_) Invalidate();
  }
  return true;
}

int ListView::InsertItem(int index, std::string_view text) {
  if (index < 0 || index > int(rows_.size())) index = int(rows_.size());
  // At least one cell even without columns, so the text has a place and row[0] exists.
  std::vector<std::string> row(std::max<std::size_t>(1, columns_.size()));
  row[0] = std::string(text);
  rows_.insert(rows_.begin() + index, std::move(row));
  info_.insert(info_.begin() + index, RowInfo{});
  // The mark stays with its row, not its number: with the mark on 3, an insert at 1 or 3 moves it
  // to 4 and an insert at 5 leaves it.
  if (mark_ >= index) ++mark_;
  if (IsOwnerDrawn()) {
    UpdateScrolling();
    if (redraw_) Invalidate();
  }
  if (auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this))) {
    const QSignalBlocker quiet(t);
    auto* item = new QTreeWidgetItem;
    item->setText(0, Q(text));
    for (std::size_t c = 0; c < columns_.size(); ++c) item->setTextAlignment(int(c), AlignOf(columns_[c].format));
    t->insertTopLevelItem(index, item);
  }
  return index;
}

bool ListView::SetItemText(int row, int column, std::string_view text) {
  if (row < 0 || row >= int(rows_.size()) || column < 0) return false;
  auto& r = rows_[std::size_t(row)];
  // Rows grow on demand up to the column count: with 4 columns and a row of 2 cells, writing
  // column 3 makes 4 cells and leaves cell 2 empty.
  if (column >= int(r.size())) {
    if (column >= int(std::max<std::size_t>(1, columns_.size()))) return false;
    r.resize(std::size_t(column) + 1);
  }
  r[std::size_t(column)] = std::string(text);
  if (IsOwnerDrawn()) InvalidateRow(row);
  if (auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this))) {
    const QSignalBlocker quiet(t);
    if (QTreeWidgetItem* item = t->topLevelItem(row)) item->setText(column, Q(text));
  }
  return true;
}

std::string ListView::GetItemText(int row, int column) const {
  if (row < 0 || row >= int(rows_.size()) || column < 0) return {};
  const auto& r = rows_[std::size_t(row)];
  return column < int(r.size()) ? r[std::size_t(column)] : std::string();
}

bool ListView::DeleteItem(int row) {
  if (row < 0 || row >= int(rows_.size())) return false;
  rows_.erase(rows_.begin() + row);
  info_.erase(info_.begin() + row);
  // Deleting row 2 clears a mark on 2 and moves a mark on 5 to 4.
  if (mark_ == row)
    mark_ = -1;
  else if (mark_ > row)
    --mark_;
  if (auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this))) {
    const QSignalBlocker quiet(t);
    // Taking the item out of the tree passes its ownership to this code.
    delete t->takeTopLevelItem(row);
  }
  ShowMark();  // the toolkit moves its selection to a neighbour; the mark does not move
  if (IsOwnerDrawn()) {
    UpdateScrolling();
    if (redraw_) Invalidate();
  }
  return true;
}

void ListView::DeleteAllItems() {
  rows_.clear();
  info_.clear();
  mark_ = -1;
  top_ = 0;
  Rebuild();
  if (IsOwnerDrawn()) {
    UpdateScrolling();
    if (redraw_) Invalidate();
  }
}

void ListView::SetSelectionMark(int row) {
  const int old = mark_;
  mark_ = row >= 0 && row < int(rows_.size()) ? row : -1;
  ShowMark();
  if (IsOwnerDrawn() && old != mark_) {
    InvalidateRow(old);
    InvalidateRow(mark_);
  }
}

// Makes the tree show mark_, never the reverse. Call it once the tree's rows match rows_: the
// marked item is used without a null check.
void ListView::ShowMark() {
  auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this));
  if (!t) return;
  const QSignalBlocker quiet(t);
  t->clearSelection();
  t->setCurrentItem(mark_ >= 0 ? t->topLevelItem(mark_) : nullptr);
  if (mark_ >= 0) t->topLevelItem(mark_)->setSelected(true);
}

Rect ListView::GetItemRect(int row) const {
  if (IsOwnerDrawn()) {
    Rect r;
    return GetItemRect(row, r, LVIR_BOUNDS) ? r : Rect{};
  }
  auto* t = qobject_cast<QTreeWidget*>(WidgetOf(this));
  if (!t || row < 0 || row >= int(rows_.size())) return {};
  QRect r = t->visualItemRect(t->topLevelItem(row));
  if (r.isEmpty()) return {};
  // The tree reports the rectangle relative to its viewport, which starts below the header;
  // mapping it adds that offset.
  const QPoint tl = t->viewport()->mapTo(t, r.topLeft());
  return Rect::XYWH(tl.x(), tl.y(), r.width(), r.height());
}

}  // namespace plat
