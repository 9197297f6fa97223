// The tree-grid list's nodes and rows: insert, expand, collapse, delete and
// move, with no drawing.
#include <algorithm>

#include "kit/cell_editors.h"
#include "kit/tree_list.h"

namespace kit {

using namespace plat;

// ---- CTreeItemInfo

std::string CTreeItemInfo::GetSubItemText(int index) const {
  // An index out of range gives an empty text, so a row may hold fewer texts than there are
  // columns.
  return index >= 0 && index < int(m_subItemTexts.size()) ? m_subItemTexts[std::size_t(index)] : std::string();
}

void CTreeItemInfo::SetSubItemText(int index, std::string_view text) {
  if (index < 0) return;
  // Fills the gap with empty texts: setting index 3 when one text exists gives four, with 1 and 2
  // empty.
  if (index >= int(m_subItemTexts.size())) m_subItemTexts.resize(std::size_t(index) + 1);
  m_subItemTexts[std::size_t(index)] = std::string(text);
}

// A cell with no entry gets the plain text editor.
std::int32_t CTreeItemInfo::GetEditorKind(int subItem) const {
  auto it = m_editorKinds.find(subItem);
  return it == m_editorKinds.end() ? kCellEditText : it->second;
}

COLORREF CTreeItemInfo::GetCellColor(int subItem) const {
  auto it = m_cellColors.find(subItem);
  return it == m_cellColors.end() ? kNoColor : it->second;
}

// -1 stands for no image; DrawItem and EditSubItem test for it.
std::int32_t CTreeItemInfo::GetCellImage(int subItem) const {
  auto it = m_cellImages.find(subItem);
  return it == m_cellImages.end() ? -1 : it->second;
}

// Points into the map, so it must not be kept after that entry goes. Null when the cell has no
// choices.
const std::vector<std::string>* CTreeItemInfo::GetChoices(int subItem) const {
  auto it = m_choices.find(subItem);
  return it == m_choices.end() ? nullptr : &it->second;
}

// ---- CTreeListCtrl: the model

CTreeListCtrl::CTreeListCtrl() = default;

CTreeListCtrl::~CTreeListCtrl() {
  // Comes before Destroy, as stopping the timer and releasing the capture need the window.
  EndDrag();
  Destroy();
}

bool CTreeListCtrl::Create(Window* parent, const Rect& rect, std::uint32_t style, int id, std::string_view text) {
  // Handlers are in place before the window exists, so messages sent during its creation find
  // them.
  BindInput();
  BindDrag();
  return ListView::Create(parent, rect, style | kListStyle, id, text);
}

// Each row's item data holds the node pointer that InsertNodeRow put there. Callers also pass -1
// and test the result for null.
CTreeListNode* CTreeListCtrl::GetNodeFromRow(int row) const {
  return reinterpret_cast<CTreeListNode*>(GetItemData(row));
}

// A value other than -1 in m_nHasChildren gives a node its box even with no child nodes in it.
bool CTreeListCtrl::ItemHasChildren(const CTreeListNode* node) const {
  return node && (!node->m_children.empty() || node->m_nHasChildren != -1);
}

// Counts through the tree and does not use m_nRow, so it also works for a node that has no row
// yet. With root A open over A1 and A2, the next root B gets 3. A null or hidden node gives -1.
int CTreeListCtrl::GetDisplayRow(const CTreeListNode* node) const {
  int count = 0;
  // Depth first over what is shown; a node inside a collapsed subtree is not.
  std::function<bool(const std::vector<std::unique_ptr<CTreeListNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<CTreeListNode>>& list) {
        for (const auto& n : list) {
          if (n.get() == node) return true;
          ++count;
          if (!n->IsCollapsed() && walk(n->m_children)) return true;
        }
        return false;
      };
  return node && walk(m_roots) ? count : -1;
}

// Must follow inserts and removals that shift rows, or the stored numbers point at other nodes.
// Hidden nodes are not reached here; RemoveRow has set theirs to -1.
void CTreeListCtrl::Renumber() {
  for (int row = 0; row < GetItemCount(); ++row)
    if (CTreeListNode* n = GetNodeFromRow(row)) n->m_nRow = row;
}

// Sets only this node's number. Rows below it have moved, and the caller has to renumber them.
int CTreeListCtrl::InsertNodeRow(CTreeListNode* node, int row) {
  const CTreeItemInfo& info = *node->m_pInfo;
  row = InsertItem(row, info.m_strText);
  SetItemData(row, reinterpret_cast<std::intptr_t>(node));
  SetItemIndent(row, node->m_nLevel);
  // A stored check is shown for child nodes only, not for roots.
  if (info.m_nCheck && node->m_pParent) SetCheck(row, true);
  for (int c = 1; c < GetColumnCount(); ++c) SetItemText(row, c, info.GetSubItemText(c - 1));
  node->m_nRow = row;
  return row;
}

// Searches by pointer, because m_nRow is out of date while several rows go before one Renumber.
void CTreeListCtrl::RemoveRow(CTreeListNode* node) {
  for (int row = 0; row < GetItemCount(); ++row)
    if (GetNodeFromRow(row) == node) {
      ListView::DeleteItem(row);
      break;
    }
  node->m_nRow = -1;
}

// Children go before their parent's row, and inner nodes are marked collapsed too, so the next
// expand opens one level only.
void CTreeListCtrl::RemoveDescendantRows(CTreeListNode* node) {
  for (const auto& child : node->m_children) {
    RemoveDescendantRows(child.get());
    RemoveRow(child.get());
  }
  if (ItemHasChildren(node)) node->m_nCollapsed = 1;
}

// The list that owns the node: erasing it there destroys the node with its subtree.
std::vector<std::unique_ptr<CTreeListNode>>& CTreeListCtrl::SiblingsOf(CTreeListNode* node) {
  return node->m_pParent ? node->m_pParent->m_children : m_roots;
}

CTreeListNode* CTreeListCtrl::InsertRootItem(std::unique_ptr<CTreeItemInfo> info) {
  auto node = std::make_unique<CTreeListNode>();
  node->m_pInfo = info ? std::move(info) : std::make_unique<CTreeItemInfo>();
  node->m_nLevel = 1;
  CTreeListNode* n = node.get();
  m_roots.push_back(std::move(node));
  // A new root comes after all shown rows, so no other number changes.
  InsertNodeRow(n, GetItemCount());
  return n;
}

// The node joins the tree in either case; a row is made only if insertNow is set and the node
// would be visible. Otherwise the parent ends up collapsed and the row appears at its next expand.
// Null without a parent.
CTreeListNode* CTreeListCtrl::InsertChildItem(CTreeListNode* parent, std::unique_ptr<CTreeItemInfo> info,
                                              bool insertNow) {
  if (!parent) return nullptr;
  auto node = std::make_unique<CTreeListNode>();
  node->m_pInfo = info ? std::move(info) : std::make_unique<CTreeItemInfo>();
  node->m_nLevel = parent->m_nLevel + 1;
  node->m_pParent = parent;
  CTreeListNode* n = node.get();
  parent->m_children.push_back(std::move(node));
  // Asked after the node has joined its parent, as the walk would not find it before.
  const int row = GetDisplayRow(n);
  if (!insertNow || row < 0) {
    // Shown children would otherwise get a second row at the next expand.
    if (!parent->IsCollapsed()) Collapse(parent);
    parent->m_nCollapsed = 1;
    return n;
  }
  InsertNodeRow(n, row);
  Renumber();
  return n;
}

// Gives the row of the last child inserted, or the given row if there was nothing to open. A node
// at row 4 with three children fills rows 5, 6 and 7 and returns 7. Only direct children get rows.
int CTreeListCtrl::Expand(CTreeListNode* node, int row) {
  if (!ItemHasChildren(node) || !node->IsCollapsed()) return row;
  const int at = node->m_nRow >= 0 ? node->m_nRow : row;
  SetItemIndent(at, node->m_nLevel);
  node->m_nCollapsed = 0;
  int last = at;
  for (const auto& child : node->m_children) last = InsertNodeRow(child.get(), last + 1);
  Renumber();
  return last;
}

// A parent opens before its children, so that they have rows when their turn comes. lastRow is
// left untouched if no node was expanded.
void CTreeListCtrl::ExpandAll(CTreeListNode* node, int& lastRow) {
  if (!node || node->m_children.empty()) return;
  const int row = GetDisplayRow(node);
  if (row >= 0) lastRow = Expand(node, row);
  for (const auto& child : node->m_children) ExpandAll(child.get(), lastRow);
}

void CTreeListCtrl::Collapse(CTreeListNode* node) {
  if (!ItemHasChildren(node)) return;
  const bool redraw = IsRedrawOn();
  SetRedraw(false);
  RemoveDescendantRows(node);
  node->m_nCollapsed = 1;
  Renumber();
  if (redraw) SetRedraw(true);
}

// The rows go first, since their item data points at nodes that the erase destroys. After it,
// neither the node nor its descendants may be used.
void CTreeListCtrl::DeleteItem(CTreeListNode* node, int row) {
  if (!node) return;
  const bool redraw = IsRedrawOn();
  SetRedraw(false);
  RemoveRow(node);
  RemoveDescendantRows(node);
  auto& siblings = SiblingsOf(node);
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; }),
                 siblings.end());
  Renumber();
  if (row >= 1) {
    // Selects the row that moved up into the gap, or the one above at the end: deleting row 4 of
    // five childless rows, 0 to 4, selects row 3.
    const int keep = row < GetItemCount() ? row : row - 1;
    SetItemState(keep, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    SetSelectionMark(-1);
  }
  if (redraw) SetRedraw(true);
  UpdateWindow();
}

// The copies get no rows, so a copied subtree starts out collapsed.
void CTreeListCtrl::CopyChildren(const CTreeListNode* from, CTreeListNode* to) {
  for (const auto& child : from->m_children) {
    CTreeListNode* copy = InsertChildItem(to, CopyItemInfo(child->GetInfo()), false);
    CopyChildren(child.get(), copy);
  }
}

// Builds a copy under the target and then deletes the source, so pointers to the old nodes end
// with a successful move. Roots cannot be moved, and a drop on the present parent changes nothing.
bool CTreeListCtrl::MoveSubtree(CTreeListNode* source, CTreeListNode* target, int dropRow) {
  if (!source || !target || !source->m_pParent || target == source->m_pParent) return false;
  // Starts at the target itself, so a drop on the source or inside its own subtree is refused; the
  // later erase would destroy the copy too.
  for (const CTreeListNode* up = target; up; up = up->m_pParent)
    if (up == source) return false;
  CTreeListNode* copy = InsertChildItem(target, CopyItemInfo(source->GetInfo()), !target->IsCollapsed());
  CopyChildren(source, copy);
  const bool redraw = IsRedrawOn();
  SetRedraw(false);
  // Done while dropRow still names the target; removing source rows above it shifts the numbers.
  SetItemState(dropRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  RemoveDescendantRows(source);
  RemoveRow(source);
  auto& siblings = SiblingsOf(source);
  siblings.erase(
      std::remove_if(siblings.begin(), siblings.end(), [source](const auto& n) { return n.get() == source; }),
      siblings.end());
  Renumber();
  if (redraw) SetRedraw(true);
  return true;
}

// With a null node or info the old info stays.
void CTreeListCtrl::SetItemInfo(CTreeListNode* node, std::unique_ptr<CTreeItemInfo> info, bool refresh) {
  if (!node || !info) return;
  node->m_pInfo = std::move(info);
  if (refresh) RefreshRow(node);
}

void CTreeListCtrl::RefreshRow(CTreeListNode* node) {
  // Skips a hidden node, and one whose stored row now belongs to another node.
  if (!node || node->m_nRow < 0 || GetNodeFromRow(node->m_nRow) != node) return;
  const bool redraw = IsRedrawOn();
  SetRedraw(false);
  SetItemText(node->m_nRow, 0, node->m_pInfo->m_strText);
  for (int c = 1; c < GetColumnCount(); ++c) SetItemText(node->m_nRow, c, node->m_pInfo->GetSubItemText(c - 1));
  if (redraw) SetRedraw(true);
}

// Repaints the full client width at once. Row -1 is allowed, so callers can pass an empty
// selection.
void CTreeListCtrl::RedrawRow(int row) {
  Rect r;
  if (row < 0 || !GetItemRect(row, r, LVIR_BOUNDS)) return;
  InvalidateRect({0, r.top, GetClientRect().right, r.bottom});
  UpdateWindow();
}

// ---- Default overridables

std::unique_ptr<CTreeItemInfo> CTreeListCtrl::CopyItemInfo(const CTreeItemInfo* info) {
  // A moved row keeps what it showed.
  return info ? std::make_unique<CTreeItemInfo>(*info) : nullptr;
}
int CTreeListCtrl::GetItemImage(CTreeListNode* /*unused*/) { return 0; }
COLORREF CTreeListCtrl::GetFocusCellColor() { return RGB(192, 0, 0); }

// Writes to the node as well as the row, or the next expand would bring back the old text. Column
// 1 is stored as text 0.
void CTreeListCtrl::OnEndCellEdit(CTreeListNode* node, const LVITEM& item) {
  if (!node || !item.pszText) return;
  if (item.iSubItem == 0)
    node->m_pInfo->m_strText = item.pszText;
  else
    node->m_pInfo->SetSubItemText(item.iSubItem - 1, item.pszText);
  SetItemText(item.iItem, item.iSubItem, item.pszText);
}

bool CTreeListCtrl::OnItemExpanding(CTreeListNode* /*unused*/, int /*unused*/) { return true; }
bool CTreeListCtrl::OnItemExpanded(CTreeListNode* /*unused*/, int /*unused*/) { return true; }
bool CTreeListCtrl::OnItemCollapsing(CTreeListNode* /*unused*/) { return true; }
bool CTreeListCtrl::OnItemCollapsed(CTreeListNode* /*unused*/) { return true; }
bool CTreeListCtrl::CanDeleteItem(CTreeListNode* /*unused*/, int /*unused*/) { return true; }
bool CTreeListCtrl::CanExpandAll(CTreeListNode* /*unused*/, int /*unused*/) { return true; }
bool CTreeListCtrl::CanCollapse(CTreeListNode* /*unused*/, int /*unused*/) { return true; }
bool CTreeListCtrl::CanExpand(CTreeListNode* /*unused*/, int /*unused*/) { return true; }
bool CTreeListCtrl::OnReturnKey() { return false; }
bool CTreeListCtrl::CanClickItem(LVHITTESTINFO& /*unused*/) { return true; }
void CTreeListCtrl::OnItemChanged(const NMLISTVIEW& /*unused*/, LRESULT* result) {
  if (result) *result = 0;
}

}  // namespace kit
