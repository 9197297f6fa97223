// The owner-drawn list: rows the list's owner draws, its header, scrolling,
// hit tests and the default handling of mouse and keys.
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "platform/core/window_qt.h"
#include "platform/ui/list_view.h"

namespace plat {

namespace {

constexpr COLORREF kWindow = RGB(255, 255, 255), kHeaderFace = RGB(240, 240, 240);
constexpr COLORREF kHeaderLine = RGB(160, 160, 160), kText = RGB(0, 0, 0);
constexpr int kDragDistance = 4;  // pixels the mouse moves with the button down before a drag starts
constexpr int kStateImageSize = 16;
constexpr int kScrollBarWidth = 17;
constexpr int kLineWidth = 16;  // pixels a click on an arrow of the horizontal bar scrolls

// The control's font when it has one, a default Font otherwise, so measuring and drawing agree.
Font ListFont(const Control& c) { return c.GetFont() ? *c.GetFont() : Font{}; }

// The two check boxes of a list that shows them: off, then on.
const ImageList& CheckBoxes() {
  static const ImageList list = [] {
    ImageList l(kStateImageSize, kStateImageSize);
    // Three images wide, 48 by 16, with the first left wholly in the mask colour. That makes the
    // image index equal the state image number: 1 is the empty box, 2 the filled one.
    Bitmap strip(3 * kStateImageSize, kStateImageSize, RGB(255, 0, 255));
    for (int i = 1; i <= 2; ++i) {
      DeviceContext dc(strip);
      // The boxes start at x = 18 and x = 34; the 6-pixel fill of the second leaves 3 pixels on
      // each side of its 12.
      const Rect box = Rect::XYWH(i * kStateImageSize + 2, 2, 12, 12);
      dc.FillSolidRect(box, kWindow);
      dc.FrameRect(box, kText);
      if (i == 2) dc.FillSolidRect(Rect::XYWH(box.left + 3, box.top + 3, 6, 6), kText);
    }
    l.Add(strip, RGB(255, 0, 255));
    return l;
  }();
  return list;
}

}  // namespace

int ListView::GetHeaderHeight() const { return rowHeight_ + 4; }

// Counts whole rows only and relies on hBar_ being up to date. With a client height of 100, rows
// of 17 and a header of 21, 79 / 17 gives 4 rows; with the horizontal bar, 62 / 17 gives 3. A
// client shorter than the header gives 0.
int ListView::GetCountPerPage() const {
  const int h = GetClientRect().Height() - GetHeaderHeight() - (hBar_ ? kScrollBarWidth : 0);
  return std::max(0, h / std::max(1, rowHeight_));
}

int ListView::GetContentWidth() const {
  int width = 0;
  for (const Column& c : columns_) width += c.width;
  return width;
}

Rect ListView::GetViewRect() const {
  const Rect client = GetClientRect();
  return {client.left, client.top, std::max(client.left, client.right - (vBar_ ? kScrollBarWidth : 0)),
          std::max(client.top, client.bottom - (hBar_ ? kScrollBarWidth : 0))};
}

namespace {

// Null until AddScrollBars has run, so callers must check; the bars are looked up as direct
// children of the list's widget.
QScrollBar* BarOf(const Window* list, Qt::Orientation o) {
  QWidget* w = WidgetOf(list);
  if (!w) return nullptr;
  for (auto* bar : w->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (bar->orientation() == o) return bar;
  return nullptr;
}

}  // namespace

void ListView::UpdateScrolling() {
  // Each bar takes room from the other direction, so one that shows may
  // bring the other; from none, two rounds settle it.
  const Rect client = GetClientRect();
  const int rowsRoom = client.Height() - GetHeaderHeight(), content = GetContentWidth();
  // Starting from the old value could keep both bars up for no reason. Take a client 200 wide with
  // room for 4 rows, or 3 beside a horizontal bar, then 4 rows and columns 190 wide: an old
  // horizontal bar brings the vertical one, which leaves 183 and so keeps the horizontal one.
  hBar_ = false;
  for (int round = 0; round < 2; ++round) {
    // In the same client with columns 210 wide, round one shows just the horizontal bar; round two
    // has room for 3 of the 4 rows, so the vertical bar joins it.
    vBar_ = GetItemCount() > std::max(0, (rowsRoom - (hBar_ ? kScrollBarWidth : 0)) / std::max(1, rowHeight_));
    hBar_ = content > client.Width() - (vBar_ ? kScrollBarWidth : 0);
  }
  // From here on the bar flags must be final, since the view and the page size are computed from
  // them.
  const Rect view = GetViewRect();
  const int page = std::max(1, GetCountPerPage());
  // The last position still fills a page: 10 rows with a page of 3 give 7, which shows rows 7 to
  // 9.
  const int most = std::max(0, GetItemCount() - page);
  const int widest = std::max(0, content - view.Width());
  top_ = std::clamp(top_, 0, most);
  scrollX_ = std::clamp(scrollX_, 0, widest);
  const int header = GetHeaderHeight();
  if (QScrollBar* bar = BarOf(this, Qt::Vertical)) {
    // Otherwise setRange and setValue would emit valueChanged, which sends a scroll message and
    // leads back into this method.
    const QSignalBlocker quiet(bar);
    bar->setRange(0, most);
    bar->setPageStep(page);
    bar->setValue(top_);
    bar->setGeometry(view.right, header, kScrollBarWidth, std::max(0, view.bottom - header));
    bar->setVisible(vBar_);
  }
  if (QScrollBar* bar = BarOf(this, Qt::Horizontal)) {
    const QSignalBlocker quiet(bar);
    bar->setRange(0, widest);
    bar->setPageStep(std::max(1, view.Width()));
    bar->setSingleStep(kLineWidth);
    bar->setValue(scrollX_);
    bar->setGeometry(0, view.bottom, view.Width(), kScrollBarWidth);
    bar->setVisible(hBar_);
  }
}

// Gives the widget two child bars, which it owns, and turns their value changes into scroll
// messages to the list. A bar takes no focus, so using it leaves the keyboard with the list.
void ListView::AddScrollBars() {
  QWidget* w = WidgetOf(this);
  if (!w) return;
  for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
    auto* bar = new QScrollBar(o, w);
    bar->setFocusPolicy(Qt::NoFocus);
    const UINT msg = o == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [w, msg](int value) {
      // The list may be gone while its widget waits to be deleted.
      auto* me = dynamic_cast<ListView*>(WindowOfWidget(w));
      if (!me) return;
      me->SendMessage(msg, MAKEWPARAM(SB_THUMBPOSITION, unsigned(value)));
    });
    bar->hide();
  }
  // Sets ranges and visibility for the new bars, so rowHeight_ should be measured before this.
  UpdateScrolling();
}

int ListView::ThumbPosition(bool vertical, WPARAM w) const {
  // The message holds the low 16 bits of the position; the bar holds all
  // of it, so a list of any length or width scrolls to where it was dragged.
  const int carried = int(HIWORD(w));
  const QScrollBar* bar = BarOf(this, vertical ? Qt::Vertical : Qt::Horizontal);
  // At 70000 the message carries 70000 & 0xFFFF = 4464; the bar's low bits match, so its full
  // 70000 is used. A message with some other position is taken as it stands.
  if (bar && (bar->value() & 0xFFFF) == carried) return bar->value();
  return carried;
}

bool ListView::SetItemData(int row, std::intptr_t data) {
  if (row < 0 || row >= GetItemCount()) return false;
  info_[std::size_t(row)].data = data;
  return true;
}

std::intptr_t ListView::GetItemData(int row) const {
  return row >= 0 && row < GetItemCount() ? info_[std::size_t(row)].data : 0;
}

bool ListView::SetItemIndent(int row, int indent) {
  if (row < 0 || row >= GetItemCount()) return false;
  info_[std::size_t(row)].indent = indent;
  InvalidateRow(row);
  return true;
}

int ListView::GetItemIndent(int row) const {
  return row >= 0 && row < GetItemCount() ? info_[std::size_t(row)].indent : 0;
}

bool ListView::SetItemImage(int row, int image) {
  if (row < 0 || row >= GetItemCount()) return false;
  // Stored without a repaint: the change shows when the row is next drawn.
  info_[std::size_t(row)].image = image;
  return true;
}

int ListView::GetItemImage(int row) const {
  return row >= 0 && row < GetItemCount() ? info_[std::size_t(row)].image : -1;
}

bool ListView::SetItemState(int row, unsigned state, unsigned mask) {
  if (row < 0 || row >= GetItemCount()) return false;
  // Selection is kept in mark_, not in the row's bits. Clearing it on a row that does not carry
  // the mark changes nothing.
  if (mask & LVIS_SELECTED) {
    if (state & LVIS_SELECTED)
      SetSelectionMark(row);
    else if (mark_ == row)
      SetSelectionMark(-1);
  }
  unsigned& s = info_[std::size_t(row)].state;
  // Bits outside the mask survive: a focused row with box 1 (0x1001), given state 0x2000 under
  // mask 0xF000, becomes 0x2001.
  const unsigned next = (s & ~mask) | (state & mask & ~LVIS_SELECTED);
  if (next != s) {
    s = next;
    InvalidateRow(row);
  }
  return true;
}

unsigned ListView::GetItemState(int row, unsigned mask) const {
  if (row < 0 || row >= GetItemCount()) return 0;
  unsigned s = info_[std::size_t(row)].state;
  // Adds the bit that SetItemState keeps out of the stored state, so callers see the selection as
  // an ordinary state.
  if (row == mark_) s |= LVIS_SELECTED;
  return s & mask;
}

// State image 2 means checked. Both 1 (box off) and 0 (no box) read as false.
bool ListView::GetCheck(int row) const { return (GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) == 2; }

bool ListView::SetCheck(int row, bool on) {
  return SetItemState(row, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// Only the pointer is kept, so the image list must outlive its use here or be replaced by null
// first.
void ListView::SetImageList(const ImageList* list, int which) {
  if (which == LVSIL_SMALL) small_ = list;
  if (which == LVSIL_STATE) state_ = list;
}

const ImageList* ListView::GetImageList(int which) const {
  if (which == LVSIL_SMALL) return small_;
  // A list that was set wins; the built-in boxes stand in only while LVS_EX_CHECKBOXES is on.
  if (which == LVSIL_STATE) return state_ ? state_ : (exStyle_ & LVS_EX_CHECKBOXES) ? &CheckBoxes() : nullptr;
  return nullptr;
}

// Computes positions for any existing row, seen or not. With a header of 21, rows of 17 and top_
// at 2, row 5 starts at 21 + 3 * 17 = 72, while row 1 starts at 4, behind the header. Callers that
// paint must clip.
bool ListView::GetItemRect(int row, Rect& r, int part) const {
  if (row < 0 || row >= GetItemCount()) return false;
  int width = 0;
  for (const Column& c : columns_) width += c.width;
  const int top = GetHeaderHeight() + (row - top_) * rowHeight_;
  const Rect bounds{-scrollX_, top, width - scrollX_, top + rowHeight_};
  if (part == LVIR_BOUNDS) {
    r = bounds;
    return true;
  }
  const int imageWidth = small_ ? small_->GetImageSize().cx : 0;
  const ImageList* states = GetImageList(LVSIL_STATE);
  const bool hasState = states && GetItemState(row, LVIS_STATEIMAGEMASK);
  // The first column holds the indent, state image, icon and label. Indent 2 with 16-pixel images
  // and a state image puts the icon at 2 * 16 + 16 = 48. Without a small image list the image
  // width is 0, so the indent moves nothing.
  const int iconLeft = bounds.left + GetItemIndent(row) * imageWidth + (hasState ? states->GetImageSize().cx : 0);
  const int firstRight = bounds.left + GetColumnWidth(0);
  // Both parts are cut at the first column's right edge: in a column 50 wide, an icon from 48 to
  // 64 becomes 48 to 50 and the label is empty.
  if (part == LVIR_ICON)
    r = {std::min(iconLeft, firstRight), top, std::min(iconLeft + imageWidth, firstRight), bounds.bottom};
  else
    r = {std::min(iconLeft + imageWidth, firstRight), top, firstRight, bounds.bottom};
  return true;
}

bool ListView::GetSubItemRect(int row, int subItem, Rect& r) const {
  // Sub-item 0 stands for the whole row, not for the first column.
  if (subItem <= 0) return GetItemRect(row, r, LVIR_BOUNDS);
  if (subItem >= GetColumnCount() || !GetItemRect(row, r, LVIR_BOUNDS)) return false;
  int left = r.left;
  for (int c = 0; c < subItem; ++c) left += GetColumnWidth(c);
  r = {left, r.top, left + GetColumnWidth(subItem), r.bottom};
  return true;
}

int ListView::HitTest(Point p, unsigned* flags) const {
  LVHITTESTINFO info;
  info.pt = p;
  const int row = SubItemHitTest(info);
  if (flags) *flags = info.flags;
  return row;
}

int ListView::SubItemHitTest(LVHITTESTINFO& info) const {
  info.iItem = -1;
  info.iSubItem = 0;
  info.flags = LVHT_NOWHERE;
  // Points on the header must stop here: a small negative offset divided by the row height would
  // round to 0 and hit the top row.
  if (info.pt.y < GetHeaderHeight() || rowHeight_ <= 0) return -1;
  const int row = top_ + (info.pt.y - GetHeaderHeight()) / rowHeight_;
  Rect bounds;
  // Rejects points below the last row and to the right of the last column.
  if (!GetItemRect(row, bounds, LVIR_BOUNDS) || !bounds.Contains(info.pt)) return -1;
  int left = bounds.left;
  for (int c = 0; c < GetColumnCount(); ++c) {
    const int right = left + GetColumnWidth(c);
    if (info.pt.x >= left && info.pt.x < right) info.iSubItem = c;
    left = right;
  }
  Rect icon;
  GetItemRect(row, icon, LVIR_ICON);
  // Everything left of the icon counts as the state icon, the indent included; everything right of
  // it, other columns too, counts as the label.
  info.flags = info.pt.x < icon.left    ? LVHT_ONITEMSTATEICON
               : info.pt.x < icon.right ? LVHT_ONITEMICON
                                        : LVHT_ONITEMLABEL;
  info.iItem = row;
  return row;
}

// Scrolls as little as needed. With top_ at 0 and a page of 4, row 6 moves the top to 3, so rows 3
// to 6 show; a row above the top becomes the top.
bool ListView::EnsureVisible(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  const int page = std::max(1, GetCountPerPage());
  const int old = top_;
  if (row < top_) top_ = row;
  if (row >= top_ + page) top_ = row - page + 1;
  UpdateScrolling();
  if (top_ != old && redraw_) Invalidate();
  return true;
}

bool ListView::Scroll(int dx, int dy) {
  const int oldX = scrollX_, oldTop = top_;
  scrollX_ += dx;  // kept within reach by UpdateScrolling
  // Pixels turn into whole rows and the rest is dropped: 40 pixels with rows of 17 move 2 rows,
  // and 10 move none.
  if (rowHeight_ > 0) top_ += dy / rowHeight_;
  UpdateScrolling();
  if ((oldX != scrollX_ || oldTop != top_) && redraw_) Invalidate();
  return true;
}

// Changes made while off leave no record of what to repaint, so turning it on invalidates the
// whole list.
void ListView::SetRedraw(bool on) {
  redraw_ = on;
  if (on) Invalidate();
}

void ListView::InvalidateRow(int row) {
  Rect r;
  // Covers the full client width, because a row is painted past its last column too. Row -1 fails
  // GetItemRect, so callers may pass an absent mark.
  if (redraw_ && GetItemRect(row, r, LVIR_BOUNDS)) InvalidateRect({0, r.top, GetClientRect().right, r.bottom});
}

bool ListView::RedrawItems(int first, int last) {
  if (!redraw_ || first < 0) return false;
  for (int row = first; row <= last && row < GetItemCount(); ++row) InvalidateRow(row);
  // Paints now instead of waiting for the next paint message.
  UpdateWindow();
  return true;
}

int ListView::MeasureItem() {
  // A one-pixel bitmap is enough: it only supplies a device context in which to measure the font.
  Bitmap probe(1, 1);
  DeviceContext dc(probe);
  dc.SelectFont(ListFont(*this));
  return dc.GetTextExtent("Ag").cy + 4;
}

void ListView::DrawItem(DeviceContext& dc, const DRAWITEMSTRUCT& item) {
  // A list without an owner that draws shows its texts plainly.
  dc.SelectFont(ListFont(*this));
  dc.SetBkMode(TRANSPARENT);
  int left = item.rcItem.left;
  for (int c = 0; c < GetColumnCount(); ++c) {
    const Rect cell{left + 2, item.rcItem.top, left + GetColumnWidth(c) - 2, item.rcItem.bottom};
    dc.DrawText(GetItemText(item.itemID, c), cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    left += GetColumnWidth(c);
  }
}

// Fills the background, draws the visible rows from top_ down, then the header over them. Rows
// outside the area being painted are skipped and do not count in drawCount_.
void ListView::PaintOwner() {
  PaintDC dc(this);
  const Rect client = GetClientRect();
  const int header = GetHeaderHeight();
  const Rect paint = dc.GetClipBox();
  dc.FillSolidRect({0, header, client.right, client.bottom}, kWindow);
  for (int row = top_; row < GetItemCount(); ++row) {
    DRAWITEMSTRUCT item;
    item.itemID = row;
    GetItemRect(row, item.rcItem, LVIR_BOUNDS);
    if (item.rcItem.top >= client.bottom) break;
    // Each row draws inside its own strip of what is being painted.
    const Rect strip = Rect{0, std::max(header, item.rcItem.top), client.right, item.rcItem.bottom}.Intersect(paint);
    if (strip.IsEmpty()) continue;
    item.itemData = GetItemData(row);
    if (row == mark_) item.itemState |= ODS_SELECTED;
    if (row == mark_ && GetFocus() == this) item.itemState |= ODS_FOCUS;
    // Keeps a DrawItem override from painting over the header or the neighbouring rows.
    dc.SetClipRect(strip);
    ++drawCount_;
    DrawItem(dc, item);
  }
  // Back to the whole painted area; otherwise the header would be clipped to the last row's strip.
  dc.SetClipRect(paint);
  // The header over the rows.
  dc.FillSolidRect({0, 0, client.right, header}, kHeaderFace);
  dc.FillSolidRect({0, header - 1, client.right, header}, kHeaderLine);
  dc.SelectFont(ListFont(*this));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kText);
  // The captions start at the same offset as the rows, so they scroll sideways together.
  int left = -scrollX_;
  for (const Column& c : columns_) {
    const unsigned align = c.format == LVCFMT_RIGHT ? DT_RIGHT : c.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    dc.DrawText(c.caption, Rect{left + 6, 0, left + c.width - 6, header - 1},
                align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.FillSolidRect({left + c.width - 1, 2, left + c.width, header - 3}, kHeaderLine);
    left += c.width;
  }
  // The square where the two bars meet.
  if (const Rect view = GetViewRect(); vBar_ && hBar_)
    dc.FillSolidRect({view.right, view.bottom, client.right, client.bottom}, kHeaderFace);
}

void ListView::NotifyChanged(int row, unsigned oldState, unsigned newState) {
  NMLISTVIEW n{{this, GetDlgCtrlID(), LVN_ITEMCHANGED}, row, 0, newState, oldState, LVIF_STATE, {}, GetItemData(row)};
  SendListNotify(n.hdr);
}

// Moves the mark for the user and tells the parent, first about the row that lost it, then about
// the one that got it. Row -1 clears the selection and sends only the first notice.
void ListView::UserSelect(int row) {
  const int old = mark_;
  if (old == row) return;
  // Both states are read before the mark moves, since GetItemState derives LVIS_SELECTED from it.
  // Going from row 2 to row 5 reports 0x2 to 0 for row 2 and 0 to 0x2 for row 5, other bits aside.
  const unsigned oldOld = GetItemState(old, ~0u), newOld = GetItemState(row, ~0u);
  SetSelectionMark(row);
  if (old >= 0) NotifyChanged(old, oldOld, GetItemState(old, ~0u));
  if (mark_ >= 0) NotifyChanged(mark_, newOld, GetItemState(mark_, ~0u));
}

LRESULT ListView::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (IsOwnerDrawn()) {
    bool handled = false;
    const LRESULT r = OwnerDefault(msg, w, l, handled);
    if (handled) return r;
  }
  return Control::DefWindowProc(msg, w, l);
}

// Handles a message for an owner-drawn list. A case that clears `handled` sends the message on to
// Control::DefWindowProc, as WM_SIZE does after its own work.
LRESULT ListView::OwnerDefault(UINT msg, WPARAM w, LPARAM l, bool& handled) {
  handled = true;
  const Point at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = Control::DefWindowProc(msg, w, l);
      // Measured before the bars are added, because their layout divides by it; at least 1 even if
      // an override returns 0.
      rowHeight_ = std::max(1, MeasureItem());
      SetDoubleClicks(true);
      AddScrollBars();
      return r;
    }
    case WM_SIZE:
      UpdateScrolling();
      handled = false;
      return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers everything
    case WM_PAINT: PaintOwner(); return 0;
    case WM_LBUTTONDOWN: {
      SetFocus();
      const int row = HitTest(at);
      // A press below the rows gives -1 and so clears the selection.
      UserSelect(row);
      pressRow_ = row;
      pressAt_ = at;
      dragArmed_ = row >= 0;
      // Until the button goes up or a drag starts, the mouse is the list's,
      // whatever opens over the row meanwhile.
      if (dragArmed_) SetCapture();
      return 0;
    }
    case WM_MOUSEMOVE:
      // More than 4 pixels along either axis: from x = 10, 14 is still a click and 15 starts the
      // drag.
      if (dragArmed_ && (w & MK_LBUTTON) &&
          (std::abs(at.x - pressAt_.x) > kDragDistance || std::abs(at.y - pressAt_.y) > kDragDistance)) {
        // Disarmed before the notice goes out, so one press starts at most one drag. The notice
        // names the row and point of the press, not where the mouse is now.
        dragArmed_ = false;
        if (GetCapture() == this) ReleaseCapture();  // a drag takes the mouse itself
        NMLISTVIEW n{{this, GetDlgCtrlID(), LVN_BEGINDRAG}, pressRow_, 0, 0, 0, 0, pressAt_, GetItemData(pressRow_)};
        SendListNotify(n.hdr);
      }
      return 0;
    case WM_LBUTTONUP:
      // Once a drag has started dragArmed_ is false, so a capture held for the drag is left alone
      // here.
      if (dragArmed_ && GetCapture() == this) ReleaseCapture();
      dragArmed_ = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      SetFocus();
      LVHITTESTINFO hit;
      hit.pt = at;
      const int row = SubItemHitTest(hit);
      if (row >= 0) UserSelect(row);
      NMITEMACTIVATE n{{this, GetDlgCtrlID(), NM_DBLCLK}, row, hit.iSubItem, at};
      SendListNotify(n.hdr);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN n{{this, GetDlgCtrlID(), LVN_KEYDOWN}, unsigned(w), 0};
      // The parent hears of the key first; the row count and the mark are read afterwards, so
      // changes it makes count below.
      SendListNotify(n.hdr);
      const int count = GetItemCount(), page = std::max(1, GetCountPerPage());
      int next = mark_;
      switch (w) {
        // With no mark (-1), Up, Down and Home all lead to row 0.
        case VK_UP: next = std::max(0, mark_ - 1); break;
        case VK_DOWN: next = std::min(count - 1, mark_ + 1); break;
        case VK_PRIOR: next = std::max(0, mark_ - page); break;
        case VK_NEXT: next = std::min(count - 1, mark_ + page); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_SPACE:
          if ((exStyle_ & LVS_EX_CHECKBOXES) && mark_ >= 0) {
            const unsigned old = GetItemState(mark_, ~0u);
            SetCheck(mark_, !GetCheck(mark_));
            NotifyChanged(mark_, old, GetItemState(mark_, ~0u));
          }
          return 0;
        default: return 0;
      }
      // An empty list and a key that would not move the mark, such as Down on the last row, send
      // no notice and scroll nothing.
      if (count > 0 && next != mark_) {
        UserSelect(std::max(0, next));
        EnsureVisible(mark_);
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = msg == WM_VSCROLL;
      const int line = vertical ? rowHeight_ : kLineWidth;
      const int page = vertical ? std::max(1, GetCountPerPage()) * rowHeight_ : std::max(1, GetViewRect().Width());
      int d = 0;
      switch (LOWORD(w)) {
        // The up and down codes have the same values as the left and right ones, so these cases
        // serve both bars.
        case SB_LINELEFT: d = -line; break;
        case SB_LINERIGHT: d = line; break;
        case SB_PAGELEFT: d = -page; break;
        case SB_PAGERIGHT: d = page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          // Scroll takes a distance in pixels, while the vertical bar counts rows: from row 10 to
          // 25 with rows of 17 is 255, which Scroll turns back into 15 rows.
          d = vertical ? (ThumbPosition(true, w) - top_) * rowHeight_ : ThumbPosition(false, w) - scrollX_;
          break;
        case SB_LEFT: d = vertical ? -top_ * rowHeight_ : -scrollX_; break;
        // Deliberately at or past the end; UpdateScrolling clamps it to the last position.
        case SB_RIGHT: d = vertical ? GetItemCount() * rowHeight_ : GetContentWidth(); break;
        default: break;
      }
      Scroll(vertical ? 0 : d, vertical ? d : 0);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // A fine wheel turns in small steps; they add up to notches of three rows.
      wheelRest_ += std::int16_t(HIWORD(w));
      // Three steps of 40 add up to 120, one notch. Division rounds toward zero, so the rest keeps
      // its sign: -150 scrolls one notch and leaves -30.
      const int notches = wheelRest_ / 120;
      wheelRest_ -= notches * 120;
      if (notches) Scroll(0, -notches * 3 * rowHeight_);
      return 0;
    }
    default: handled = false; return 0;
  }
}

}  // namespace plat
