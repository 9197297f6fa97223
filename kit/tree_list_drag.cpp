// Dragging a row onto another one moves its subtree there: the drag image,
// the drop highlight, scrolling near the edges and opening a collapsed row
// the mouse rests on.
#include "kit/tree_list.h"

namespace kit {

using namespace plat;

// Message handlers installed here drive a drag from start to drop. OnBeginDrag records the row and
// its node, shows the drag image and takes the mouse capture. From then on OnDragMove follows the
// mouse, keeps m_nDropRow current and arms a timer, and OnDragTimer scrolls or opens the row under
// a resting mouse. Button up leads to OnDrop, which ends the drag and hands both nodes to
// MoveSubtree. m_bDragging gates these steps, so a drag that never got an image leaves the mouse
// to the list.
void CTreeListCtrl::BindDrag() {
  OnMessage(WM_MOUSEMOVE, [this](WPARAM w, LPARAM l) -> LRESULT {
    m_lastMouse = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    if (m_bDragging && !OnDragMove(w, m_lastMouse)) return 0;
    return DefWindowProc(WM_MOUSEMOVE, w, l);
  });
  OnMessage(WM_TIMER, [this](WPARAM w, LPARAM l) -> LRESULT {
    const LRESULT r = DefWindowProc(WM_TIMER, w, l);
    if (w == kDragTimer) OnDragTimer();
    return r;
  });
  OnMessage(WM_LBUTTONUP, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (m_bDragging) {
      OnDrop();
      return 0;
    }
    return DefWindowProc(WM_LBUTTONUP, w, l);
  });
}

std::unique_ptr<ImageList> CTreeListCtrl::CreateDragImage(int row) {
  const CTreeListNode* node = GetNodeFromRow(row);
  const int width = GetColumnWidth(0), height = GetRowHeight();
  if (!node || width <= 0 || height <= 0) return nullptr;
  Bitmap picture(width, height, RGB(255, 255, 255));
  {
    DeviceContext dc(picture);
    if (const ImageList* small = GetImageList(LVSIL_SMALL))
      small->Draw(dc, ListView::GetItemImage(row), {0, 0}, ILD_NORMAL);
    dc.SelectFont(GetFont() ? *GetFont() : Font{});
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(m_nImageWidth + 4, 0, node->GetInfo()->m_strText);
  }
  auto list = std::make_unique<ImageList>(width, height);
  list->Add(picture, RGB(255, 255, 255));
  return list;
}

void CTreeListCtrl::OnBeginDrag(const NMLISTVIEW& n) {
  if (n.iItem == -1) return;
  SetFocus();  // an editor open over a row that moves ends first
  m_nDragRow = n.iItem;
  m_pDragNode = GetNodeFromRow(n.iItem);
  if (std::unique_ptr<ImageList> images = CreateDragImage(n.iItem)) {
    images->BeginDrag(0, {0, 0});
    ImageList::DragEnter(this, n.ptAction);
    SetCapture();
    // Set last: EndDrag does nothing without it, so it must stand only for a drag that has its
    // image and capture.
    m_bDragging = 1;
  }
}

// Row -1 clears the highlight from the whole list.
void CTreeListCtrl::SetDropHighlight(int row) {
  for (int r = 0; r < GetItemCount(); ++r)
    if (r != row && GetItemState(r, LVIS_DROPHILITED)) SetItemState(r, 0, LVIS_DROPHILITED);
  if (row >= 0) SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

void CTreeListCtrl::EndDrag() {
  if (!m_bDragging) return;
  KillTimer(kDragTimer);
  SetDropHighlight(-1);
  ImageList::DragLeave(this);
  ImageList::EndDrag();
  m_bDragging = 0;
  m_bEscapePressed = false;
  if (GetCapture() == this) ReleaseCapture();
}

bool CTreeListCtrl::NearEdge(int y) const {
  const int h = m_nImageHeight, height = GetViewRect().Height();
  return (y >= 0 && y <= h) || (y >= height - h && y <= height);
}

bool CTreeListCtrl::OnDragMove(WPARAM flags, Point p) {
  KillTimer(kDragTimer);
  if (GetCapture() != this || flags == MK_RBUTTON || flags == MK_MBUTTON || m_bEscapePressed) {
    // A cancelled drag drops nothing.
    m_nDropRow = -1;
    EndDrag();
    Invalidate();
    UpdateWindow();
    return false;
  }
  ImageList::DragMove(p);
  unsigned hit = 0;
  const int row = HitTest(p, &hit);
  m_nDropRow = (hit & LVHT_ONITEM) ? row : -1;
  SetDropHighlight(m_nDropRow);
  const CTreeListNode* drop = GetNodeFromRow(m_nDropRow);
  if (NearEdge(p.y) || (drop && ItemHasChildren(drop) && drop->IsCollapsed())) SetTimer(kDragTimer, kDragTimerMs);
  return true;
}

void CTreeListCtrl::OnDragTimer() {
  if (!m_bDragging) {
    KillTimer(kDragTimer);
    return;
  }
  if (GetCapture() != this) {
    m_nDropRow = -1;
    EndDrag();
    Invalidate();
    return;
  }
  SetTimer(kDragTimer, kDragTimerMs);
  const Point p = m_lastMouse;
  const int height = GetViewRect().Height(), h = m_nImageHeight;
  const int top = GetTopIndex();
  if (p.y >= 0 && p.y <= h) {
    ImageList::DragShowNolock(false);
    Scroll(0, -GetRowHeight());
    ImageList::DragShowNolock(true);
  } else if (p.y >= height - h && p.y <= height) {
    ImageList::DragShowNolock(false);
    Scroll(0, GetRowHeight());
    ImageList::DragShowNolock(true);
  }
  if (GetTopIndex() != top) {
    ImageList::DragMove(p);
    UpdateWindow();
    return;  // the next tick scrolls on
  }
  KillTimer(kDragTimer);
  ImageList::DragMove(p);
  unsigned hit = 0;
  const int row = HitTest(p, &hit);
  m_nDropRow = (hit & LVHT_ONITEM) ? row : -1;
  CTreeListNode* drop = GetNodeFromRow(m_nDropRow);
  if (drop && ItemHasChildren(drop) && drop->IsCollapsed() && m_nDragRow != -1) {
    ImageList::DragShowNolock(false);
    const bool redraw = IsRedrawOn();
    SetRedraw(false);
    int last = 0;
    if (OnItemExpanding(drop, m_nDropRow)) {
      last = Expand(drop, m_nDropRow);
      OnItemExpanded(drop, m_nDropRow);
    }
    m_nDragRow = GetDisplayRow(m_pDragNode);
    if (redraw) SetRedraw(true);
    EnsureVisible(last);
    UpdateWindow();
    ImageList::DragShowNolock(true);
  }
}

void CTreeListCtrl::OnDrop() {
  // Taken before the field is reset, so that no later drop can reuse this row.
  const int drop = m_nDropRow;
  EndDrag();
  m_nDropRow = -1;
  CTreeListNode* source = GetNodeFromRow(m_nDragRow);
  CTreeListNode* target = GetNodeFromRow(drop);
  if (drop == -1 || drop == m_nDragRow || m_nDragRow == -1 || !source || !target) return;
  TreeListWaitCursor wait(this);
  if (MoveSubtree(source, target, drop)) m_nDragRow = -1;
  Invalidate();
}

}  // namespace kit
