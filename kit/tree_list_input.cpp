// The tree-grid list's mouse and keys: clicks on cells and on plus and minus
// boxes, double clicks, the key table, and the in-place text editors.
#include <algorithm>

#include "kit/cell_editors.h"
#include "kit/tree_list.h"
#include "platform/ui/cursor.h"

namespace kit {

using namespace plat;

// Mouse and key messages turn into changes of the tree, of the focused column or into an open cell
// editor. BindInput takes the raw messages, while OnChildNotify takes the notices the list sends
// about itself, such as double clicks, keys and finished edits. Clicks and double clicks try
// HandleExpandBox first and go on to the cell or row only if the box was not hit. m_nFocusColumn
// is the column that clicks and arrow keys share, and Return edits it. Most handlers take the
// focus first, because that closes an open editor before rows move. The small guard class shows a
// wait cursor for one scope.
TreeListWaitCursor::TreeListWaitCursor(Window* w) : w_(w) { SetWindowCursor(w_, LoadCursor(IDC_WAIT)); }
// Sets cursor 0, not the one shown before, on whichever path the scope ends.
TreeListWaitCursor::~TreeListWaitCursor() { SetWindowCursor(w_, 0); }

void CTreeListCtrl::BindInput() {
  OnMessage(WM_LBUTTONDOWN, &CTreeListCtrl::OnLButtonDown);
  OnMessage(WM_KEYDOWN, [this](WPARAM w, LPARAM l) -> LRESULT {
    // Escape during a drag ends it at the next mouse move, however short the press.
    if (w == VK_ESCAPE && m_bDragging) m_bEscapePressed = true;
    if (GetFocus() == this && PreTranslateKey(unsigned(w))) return 0;
    return DefWindowProc(WM_KEYDOWN, w, l);
  });
  // The wheel scrolls as the bars do, so it too ends the edit rather than
  // leave the editor over a row that moved away.
  for (UINT msg : {WM_HSCROLL, WM_VSCROLL, WM_MOUSEWHEEL})
    OnMessage(msg, [this, msg](WPARAM w, LPARAM l) -> LRESULT {
      SetFocus();  // ends an open cell editor
      return DefWindowProc(msg, w, l);
    });
}

// Null when none of the three editor ids has a window.
Window* CTreeListCtrl::GetCellEditor() const {
  for (int id : {kFirstColumnEditId, kCellEditId, kCellDropListId})
    if (Window* w = GetDlgItem(id)) return w;
  return nullptr;
}

bool CTreeListCtrl::OnChildNotify(UINT msg, WPARAM /*w*/, LPARAM l, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NotifyHeader*>(l);
  if (msg != WM_NOTIFY || hdr->from != this) return false;
  *result = 0;
  switch (hdr->code) {
    case NM_DBLCLK: OnDoubleClick(reinterpret_cast<const NMITEMACTIVATE*>(l)->ptAction); return true;
    case LVN_KEYDOWN: OnListKeyDown(reinterpret_cast<const NMLVKEYDOWN*>(l)->wVKey); return true;
    case LVN_ENDLABELEDITW: {
      const LVITEM& item = reinterpret_cast<const NMLVDISPINFO*>(l)->item;
      // A cancelled edit carries no text and changes nothing.
      if (item.pszText && item.iItem != -1)
        if (CTreeListNode* node = GetNodeFromRow(item.iItem)) OnEndCellEdit(node, item);
      return true;
    }
    case LVN_BEGINDRAG: OnBeginDrag(*reinterpret_cast<const NMLISTVIEW*>(l)); return true;
    case LVN_ITEMCHANGED: OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(l), result); return true;
    default: return false;
  }
}

// The order matters: the focus change closes an old editor, the default handling then selects the
// row, and only after that OnCellClick opens a new editor over it. A click on a plus or minus box
// stops before the focused column changes.
void CTreeListCtrl::OnLButtonDown(WPARAM flags, Point p) {
  SetFocus();
  LVHITTESTINFO hit;
  hit.pt = p;
  SubItemHitTest(hit);
  if (!CanClickItem(hit)) return;
  if (HandleExpandBox(p, true)) return;
  if (hit.iItem < 0) return;
  m_nFocusColumn = hit.iSubItem;
  EnsureColumnVisible(m_nFocusColumn);
  DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
  OnCellClick(flags, p.x, p.y, hit);
  RedrawRow(hit.iItem);
}

void CTreeListCtrl::EnsureColumnVisible(int column) {
  int left = 0;
  for (int c = 0; c < column; ++c) left += GetColumnWidth(c);
  const int right = left + GetColumnWidth(column), width = GetViewRect().Width();
  if (left < GetScrollX())
    Scroll(left - GetScrollX(), 0);
  else if (right - GetScrollX() > width)
    Scroll(std::min(right - GetScrollX() - width, left - GetScrollX()), 0);
}

// True only if the node changed; OnItemExpanding or OnItemCollapsing can refuse. Redraw is
// switched back on only if it was on at entry, so a caller's own pause survives.
bool CTreeListCtrl::ToggleNode(CTreeListNode* node, int row, bool scrollAfterCollapse) {
  const bool redraw = IsRedrawOn();
  SetRedraw(false);
  bool changed = false;
  int last = row;
  if (node->IsCollapsed()) {
    if (OnItemExpanding(node, row)) {
      last = Expand(node, row);
      OnItemExpanded(node, row);
      changed = true;
    }
  } else if (OnItemCollapsing(node)) {
    Collapse(node);
    OnItemCollapsed(node);
    changed = true;
  }
  if (redraw) SetRedraw(true);
  if (!changed) return false;
  RedrawRow(row);
  // After opening, the last new child is scrolled into view.
  if (!node->IsCollapsed())
    EnsureVisible(last);
  else if (scrollAfterCollapse)
    EnsureVisible(node->GetRow());
  return true;
}

// True only when the box was hit and the click is used up, even if the toggle was refused. A click
// on a check box flips it but still returns false, so the row gets selected as well.
bool CTreeListCtrl::HandleExpandBox(Point p, bool scrollAfterCollapse) {
  const int row = HitTest(p);
  if (row < 0) return false;
  CTreeListNode* node = GetNodeFromRow(row);
  if (!node) return false;
  if (GetExtendedStyle() & LVS_EX_CHECKBOXES) {
    // The check box of these rows lies between the icon area's left edge and the label.
    Rect icon, label;
    GetItemRect(row, icon, LVIR_ICON);
    GetItemRect(row, label, LVIR_LABEL);
    if (p.x >= icon.left && p.x < label.left) {
      const bool on = !GetCheck(row);
      SetCheck(row, on);
      // The node keeps its own copy, because a collapsed row is removed and InsertNodeRow sets the
      // check again from it.
      node->GetInfo()->m_nCheck = on ? 1 : 0;
    }
  }
  if (!ItemHasChildren(node)) return false;
  Rect bounds;
  GetItemRect(row, bounds, LVIR_BOUNDS);
  if (!ExpandBoxRect(bounds, node->GetLevel()).Contains(p)) return false;
  ToggleNode(node, row, scrollAfterCollapse);
  return true;
}

void CTreeListCtrl::OnDoubleClick(Point p) {
  SetFocus();
  LVHITTESTINFO hit;
  hit.pt = p;
  SubItemHitTest(hit);
  // Stops once the box was handled, or the toggle further down could undo it.
  if (!CanClickItem(hit) || HandleExpandBox(p, false) || hit.iItem < 0) return;
  const int row = GetSelectedRow();
  CTreeListNode* node = GetNodeFromRow(row);
  if (node && ItemHasChildren(node)) ToggleNode(node, row, false);
}

void CTreeListCtrl::OnListKeyDown(unsigned vk) {
  const int row = GetSelectedRow();
  CTreeListNode* node = GetNodeFromRow(row);
  if (row < 0 || !node) return;
  switch (vk) {
    case VK_SPACE:
      // The list flips its own box after this notice.
      if (GetExtendedStyle() & LVS_EX_CHECKBOXES) node->GetInfo()->m_nCheck = GetCheck(row) ? 0 : 1;
      break;
    case VK_DELETE:
      if (CanDeleteItem(node, row)) DeleteItem(node, row);
      break;
    case VK_MULTIPLY: {
      TreeListWaitCursor wait(this);
      const bool redraw = IsRedrawOn();
      SetRedraw(false);
      int last = -1;
      if (CanExpandAll(node, row)) ExpandAll(node, last);
      if (redraw) SetRedraw(true);
      if (last >= 0) RedrawItems(row, last);
      EnsureVisible(last >= 0 ? last : 0);
      break;
    }
    case VK_ADD: {
      TreeListWaitCursor wait(this);
      const bool allowed = CanExpand(node, row);
      const int last = allowed ? Expand(node, row) : 0;
      RedrawRow(row);
      EnsureVisible(last);
      break;
    }
    case VK_SUBTRACT: {
      TreeListWaitCursor wait(this);
      if (CanCollapse(node, row)) Collapse(node);
      RedrawRow(row);
      break;
    }
    default: break;
  }
}

bool CTreeListCtrl::PreTranslateKey(unsigned vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT: {
      const int next = m_nFocusColumn + (vk == VK_LEFT ? -1 : 1);
      if (next < 0 || next >= GetColumnCount()) return true;
      m_nFocusColumn = next;
      EnsureColumnVisible(next);
      RedrawRow(GetSelectedRow());
      return true;
    }
    case VK_RETURN: {
      const int row = GetSelectedRow();
      if (OnReturnKey() || row < 0) return false;
      if (m_nFocusColumn > 0)
        EditSubItem(row, m_nFocusColumn);
      else if (m_nFocusColumn == 0)
        EditFirstColumn(row);
      return true;
    }
    default: return false;
  }
}

void CTreeListCtrl::OnCellClick(WPARAM /*unused*/, int /*unused*/, int /*unused*/, LVHITTESTINFO& hit) {
  if (hit.iSubItem > 0)
    EditSubItem(hit.iItem, hit.iSubItem);
  else
    EditFirstColumn(hit.iItem);
}

namespace {

// Null if the window could not be created; the object then goes to DeleteLater.
CCellTextEdit* OpenTextEditor(Window* list, int row, int column, std::string text, const Rect& r, unsigned align,
                              int id) {
  auto* edit = new CCellTextEdit(row, column, std::move(text));
  if (!edit->Create(list, r, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, id)) {
    Window::DeleteLater(edit);
    return nullptr;
  }
  return edit;
}

}  // namespace

CCellTextEdit* CTreeListCtrl::EditSubItem(int row, int column) {
  if (column < 1 || column >= GetColumnCount() || !EnsureVisible(row)) return nullptr;
  Rect r;
  GetSubItemRect(row, column, r);
  const Rect client = GetViewRect();
  if (r.left < client.left || r.left > client.right) {
    const int before = GetScrollX();
    Scroll(r.left, 0);
    r = r.Offset(-(GetScrollX() - before), 0);
  }
  r.right = std::min(r.left + GetColumnWidth(column), client.right);
  const CTreeListNode* node = GetNodeFromRow(row);
  if (node && node->GetInfo()->GetCellImage(column - 1) != -1) r.left += m_nImageWidth;
  const int format = GetColumnFormat(column) & LVCFMT_JUSTIFYMASK;
  const unsigned align = format == LVCFMT_RIGHT ? ES_RIGHT : format == LVCFMT_CENTER ? ES_CENTER : ES_LEFT;
  return OpenTextEditor(this, row, column, GetItemText(row, column), r, align, kCellEditId);
}

// The text comes from the node and not from the list row.
CCellTextEdit* CTreeListCtrl::EditFirstColumn(int row) {
  const CTreeListNode* node = GetNodeFromRow(row);
  if (!node || !EnsureVisible(row)) return nullptr;
  Rect r;
  GetItemRect(row, r, LVIR_LABEL);
  return OpenTextEditor(this, row, 0, node->GetInfo()->m_strText, r, ES_LEFT, kFirstColumnEditId);
}

}  // namespace kit
