// The tree-grid list: a report list whose first column shows a tree (rows
// indented by level, tree lines, plus and minus boxes) and whose other
// columns are a grid of cells, each with its own text, colour, image and
// editor kind, edited in place. Every visible node has one row; the row's
// item data is the node. Derived lists customise it through the overridable
// operations below.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/image_list.h"
#include "platform/ui/list_view.h"

namespace kit {

class CCellTextEdit;

// Editor kinds of a cell.
constexpr std::int32_t kCellEditText = 0, kCellEditDropList = 1;
// Ids of the in-place editors.
constexpr int kFirstColumnEditId = 0x1233, kCellEditId = 0x1234, kCellDropListId = 0x1235;
constexpr plat::COLORREF kNoColor = plat::COLORREF(-1);

// One node's texts, colours, images and editors. The per-column tables are
// keyed by the sub-item number counted from 0 for the second column.
struct CTreeItemInfo {
  std::int32_t m_nReserved = 0;
  std::unordered_map<int, std::int32_t> m_editorKinds;
  std::unordered_map<int, plat::COLORREF> m_cellColors;
  std::unordered_map<int, std::vector<std::string>> m_choices;
  std::string m_strText;
  std::vector<std::string> m_subItemTexts;  // columns 2, 3, ...
  std::int32_t m_nCheck = 0;
  std::int32_t m_nImage = -1;
  std::unordered_map<int, std::int32_t> m_cellImages;
  plat::COLORREF m_rowColor = kNoColor;

  // Sub-item text `index` (column index - 1); empty outside the array.
  std::string GetSubItemText(int index) const;
  void SetSubItemText(int index, std::string_view text);
  std::int32_t GetEditorKind(int subItem) const;
  plat::COLORREF GetCellColor(int subItem) const;
  std::int32_t GetCellImage(int subItem) const;
  const std::vector<std::string>* GetChoices(int subItem) const;
};

class CTreeListNode {
 public:
  CTreeListNode() = default;
  virtual ~CTreeListNode() = default;
  CTreeListNode(const CTreeListNode&) = delete;
  CTreeListNode& operator=(const CTreeListNode&) = delete;

  const std::vector<std::unique_ptr<CTreeListNode>>& Children() const { return m_children; }
  CTreeListNode* GetParent() const { return m_pParent; }
  CTreeItemInfo* GetInfo() const { return m_pInfo.get(); }
  bool IsCollapsed() const { return m_nCollapsed != 0; }
  int GetRow() const { return m_nRow; }
  int GetLevel() const { return m_nLevel; }
  std::int32_t GetHasChildrenMark() const { return m_nHasChildren; }
  void SetHasChildrenMark(std::int32_t mark) { m_nHasChildren = mark; }

 private:
  friend class CTreeListCtrl;
  std::vector<std::unique_ptr<CTreeListNode>> m_children;
  CTreeListNode* m_pParent = nullptr;
  std::unique_ptr<CTreeItemInfo> m_pInfo;
  std::int32_t m_nCollapsed = 0;
  std::int32_t m_nRow = -1;
  std::int32_t m_nLevel = 1;
  std::int32_t m_nHasChildren = -1;
};

class CTreeListCtrl : public plat::ListView {
 public:
  // Style bits the list always has: report view, single selection, selection
  // always shown, shared image lists, fixed owner-drawn rows (0x44D).
  static constexpr std::uint32_t kListStyle = plat::LVS_REPORT | plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS |
                                              plat::LVS_SHAREIMAGELISTS | plat::LVS_OWNERDRAWFIXED;
  static constexpr std::uintptr_t kDragTimer = 1;
  static constexpr unsigned kDragTimerMs = 300;

  CTreeListCtrl();
  ~CTreeListCtrl() override;

  bool Create(plat::Window* parent, const plat::Rect& rect, std::uint32_t style = plat::WS_CHILD | plat::WS_VISIBLE,
              int id = 0, std::string_view text = {}) override;

  // ---- Tree operations (tree_list_model.cpp)
  CTreeListNode* InsertRootItem(std::unique_ptr<CTreeItemInfo> info = nullptr);
  CTreeListNode* InsertChildItem(CTreeListNode* parent, std::unique_ptr<CTreeItemInfo> info = nullptr,
                                 bool insertNow = true);
  int Expand(CTreeListNode* node, int row);
  void ExpandAll(CTreeListNode* node, int& lastRow);
  void Collapse(CTreeListNode* node);
  void DeleteItem(CTreeListNode* node, int row);
  // Moves `source`'s subtree under `target` (a drop); false when refused: a
  // root, onto its own parent, onto itself or into its own subtree.
  bool MoveSubtree(CTreeListNode* source, CTreeListNode* target, int dropRow);

  CTreeItemInfo* GetItemInfo(CTreeListNode* node) const { return node ? node->GetInfo() : nullptr; }
  void SetItemInfo(CTreeListNode* node, std::unique_ptr<CTreeItemInfo> info, bool refresh);
  bool ItemHasChildren(const CTreeListNode* node) const;
  bool IsCollapsed(const CTreeListNode* node) const { return node && node->IsCollapsed(); }
  CTreeListNode* GetNodeFromRow(int row) const;
  int GetSelectedRow() const { return GetSelectionMark(); }
  // The node's position among all shown nodes, depth first; -1 when hidden.
  int GetDisplayRow(const CTreeListNode* node) const;
  void RefreshRow(CTreeListNode* node);
  void RedrawRow(int row);
  const std::vector<std::unique_ptr<CTreeListNode>>& Roots() const { return m_roots; }

  // ---- What a derived list sets up and tests look at.
  void SetImageSize(int w, int h) { m_nImageWidth = w, m_nImageHeight = h; }
  int GetImageWidth() const { return m_nImageWidth; }
  int GetImageHeight() const { return m_nImageHeight; }
  plat::ImageList& CellImageList() { return m_cellImages; }
  plat::ImageList& DragImageList() { return m_dragImages; }
  int GetFocusColumn() const { return m_nFocusColumn; }
  void SetFocusColumn(int column) {
    m_nFocusColumn = column;
    RedrawRow(GetSelectedRow());
  }
  int GetDragRow() const { return m_nDragRow; }
  int GetDropRow() const { return m_nDropRow; }
  bool IsDragging() const { return m_bDragging != 0; }
  // The editor open on a cell, none when no edit runs.
  plat::Window* GetCellEditor() const;

  // Opens the text editor on a cell of column 2 and up (sub-item 1 and up).
  CCellTextEdit* EditSubItem(int row, int column);
  CCellTextEdit* EditFirstColumn(int row);

  // ---- Overridables, in this order.
  virtual std::unique_ptr<CTreeItemInfo> CopyItemInfo(const CTreeItemInfo* info);
  virtual int GetItemImage(CTreeListNode* node);
  virtual plat::COLORREF GetFocusCellColor();
  virtual void OnEndCellEdit(CTreeListNode* node, const plat::LVITEM& item);
  virtual void OnCellClick(plat::WPARAM flags, int x, int y, plat::LVHITTESTINFO& hit);
  virtual std::unique_ptr<plat::ImageList> CreateDragImage(int row);
  virtual bool OnItemExpanding(CTreeListNode* node, int row);
  virtual bool OnItemExpanded(CTreeListNode* node, int row);
  virtual bool OnItemCollapsing(CTreeListNode* node);
  virtual bool OnItemCollapsed(CTreeListNode* node);
  virtual bool CanDeleteItem(CTreeListNode* node, int row);
  virtual bool CanExpandAll(CTreeListNode* node, int row);
  virtual bool CanCollapse(CTreeListNode* node, int row);
  virtual bool CanExpand(CTreeListNode* node, int row);
  virtual bool OnReturnKey();
  virtual bool CanClickItem(plat::LVHITTESTINFO& hit);
  virtual void OnItemChanged(const plat::NMLISTVIEW& change, plat::LRESULT* result);

  // Row geometry of the first column (tree_list_draw.cpp), for node at
  // `level` in row rectangle `row`: the plus/minus box.
  plat::Rect ExpandBoxRect(const plat::Rect& row, int level) const;

 protected:
  int MeasureItem() override;
  void DrawItem(plat::DeviceContext& dc, const plat::DRAWITEMSTRUCT& item) override;
  bool OnChildNotify(plat::UINT msg, plat::WPARAM w, plat::LPARAM l, plat::LRESULT* result) override;
  // Arrows and Enter while the list has the focus; true when taken.
  bool PreTranslateKey(unsigned vk);

 private:
  // tree_list_model.cpp
  int InsertNodeRow(CTreeListNode* node, int row);
  void RemoveDescendantRows(CTreeListNode* node);
  void RemoveRow(CTreeListNode* node);
  void Renumber();
  std::vector<std::unique_ptr<CTreeListNode>>& SiblingsOf(CTreeListNode* node);
  void CopyChildren(const CTreeListNode* from, CTreeListNode* to);
  // tree_list_draw.cpp
  void DrawTreeLines(plat::DeviceContext& dc, CTreeListNode* node, const plat::Rect& row, int x0, int w0);
  // tree_list_input.cpp
  void BindInput();
  void OnLButtonDown(plat::WPARAM flags, plat::Point p);
  void OnDoubleClick(plat::Point p);
  void OnListKeyDown(unsigned vk);
  bool HandleExpandBox(plat::Point p, bool scrollAfterCollapse);
  void EnsureColumnVisible(int column);
  bool ToggleNode(CTreeListNode* node, int row, bool scrollAfterCollapse);
  plat::Rect EditorRect(int row, int column, bool firstColumn);
  // tree_list_drag.cpp
  void BindDrag();
  void OnBeginDrag(const plat::NMLISTVIEW& n);
  bool OnDragMove(plat::WPARAM flags, plat::Point p);
  void OnDragTimer();
  void OnDrop();
  void EndDrag();
  bool NearEdge(int y) const;
  void SetDropHighlight(int row);

  std::int32_t m_nImageWidth = 0, m_nImageHeight = 0;
  plat::ImageList m_cellImages;
  plat::ImageList m_dragImages;
  std::vector<std::unique_ptr<CTreeListNode>> m_roots;
  std::int32_t m_nFocusColumn = 0;
  std::int32_t m_nDragRow = -1;
  std::int32_t m_nDropRow = -1;
  std::int32_t m_bDragging = 0;
  const plat::ImageList* m_pSmallImages = nullptr;
  bool m_bFetchedImages = false;
  CTreeListNode* m_pDragNode = nullptr;  // the dragged node, whose row moves when a row above expands
  plat::Point m_lastMouse;
  bool m_bEscapePressed = false;
};

// The hourglass over a list while a long tree change runs.
class TreeListWaitCursor {
 public:
  explicit TreeListWaitCursor(plat::Window* w);
  ~TreeListWaitCursor();
  TreeListWaitCursor(const TreeListWaitCursor&) = delete;
  TreeListWaitCursor& operator=(const TreeListWaitCursor&) = delete;

 private:
  plat::Window* w_;
};

// The ellipsis rule: `text` cut to fit `width` less `margin`, ending in
// "..." when cut; `measure` gives a text's width.
std::string CutTextToWidth(std::string_view text, int width, int margin,
                           const std::function<int(std::string_view)>& measure);

}  // namespace kit
