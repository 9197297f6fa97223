// The tree-grid list's rows: tree lines, plus and minus boxes, node and cell
// images, cell colours and texts cut with an ellipsis.
#include <algorithm>

#include "kit/tree_list.h"

namespace kit {

using namespace plat;

namespace {

// Each row is painted in layers: node image, tree lines with their plus or minus box, background
// fills, state image, label, and then the other cells from left to right. DrawItem runs this
// order, and later layers cover earlier ones, so moving a step changes what is seen. ExpandBoxRect
// gives the box both for painting here and for the mouse test in HandleExpandBox, which keeps the
// two in step. DrawTreeLines relies on the row numbers stored in the nodes, so Renumber must have
// run after rows were added or removed.
constexpr COLORREF kLinePen = RGB(192, 192, 192), kBoxPen = RGB(198, 198, 198), kSignPen = RGB(0, 0, 0);
constexpr COLORREF kBoxBrush = RGB(255, 255, 255);
// The classic scheme; there are no system colours to ask on Linux.
constexpr COLORREF kWindow = RGB(255, 255, 255), kWindowText = RGB(0, 0, 0);
constexpr COLORREF kHighlight = RGB(0, 120, 215), kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kButtonFace = RGB(240, 240, 240), kButtonShadow = RGB(160, 160, 160);
// Width of the button painted at the right end of a drop-list cell.
constexpr int kScrollBarWidth = 17;

void Line(DeviceContext& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// The null brush keeps the fill below visible. Pen and brush stay changed in the device context
// afterwards.
void FocusRect(DeviceContext& dc, const Rect& r) {
  dc.SetPen(RGB(255, 255, 255), 1, PS_DOT);
  dc.SetNullBrush();
  dc.Rectangle(r);
}

// The drop-down arrow button at the right end of a drop-list cell.
void DropButton(DeviceContext& dc, const Rect& r) {
  dc.FillSolidRect(r, kButtonFace);
  dc.FrameRect(r, kButtonShadow);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Four one-pixel rows, 7, 5, 3 and 1 pixels wide, form a triangle that points down.
  for (int i = 0; i < 4; ++i) dc.FillSolidRect({cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, kWindowText);
}

}  // namespace

std::string CutTextToWidth(std::string_view text, int width, int margin,
                           const std::function<int(std::string_view)>& measure) {
  if (text.empty() || measure(text) + margin <= width) return std::string(text);
  const int dots = measure("...");
  auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  // Never less than the first whole character.
  std::size_t first = 1;
  while (first < text.size() && continuation(first)) ++first;
  std::size_t keep = text.size();
  while (keep > first) {
    --keep;
    // Never cut inside a UTF-8 character.
    while (keep > first && continuation(keep)) --keep;
    if (measure(text.substr(0, keep)) + dots + margin < width) break;
  }
  return std::string(text.substr(0, keep)) + "...";
}

int CTreeListCtrl::MeasureItem() {
  // A one-pixel bitmap is enough, as the context only measures and draws nothing.
  Bitmap probe(1, 1);
  DeviceContext dc(probe);
  dc.SelectFont(GetFont() ? *GetFont() : Font{});
  // The face's height with its external leading, and 4 pixels of air.
  return dc.GetTextExtent("Ag").cy + 4;
}

// Levels start at 1. With 16 by 16 images, a row from 0 to 20 and level 1, the centre is x 8, y 10
// and the box is 11 pixels square with its corner at 3, 5.
Rect CTreeListCtrl::ExpandBoxRect(const Rect& row, int level) const {
  const int w = m_nImageWidth, h = m_nImageHeight;
  const int ym = row.top + (row.bottom - h - row.top) / 2 + w / 2;
  const int xl = level * w + row.left - w / 2;
  const int bw = w / 2 + 3, bh = h / 2 + 3;
  return Rect::XYWH(xl - bw / 2, ym - bh / 2, bw, bh);
}

void CTreeListCtrl::DrawTreeLines(DeviceContext& dc, CTreeListNode* node, const Rect& row, int x0, int w0) {
  const int w = m_nImageWidth, h = m_nImageHeight, L = node->GetLevel();
  const int ym = row.top + (row.bottom - h - row.top) / 2 + w / 2;
  // Centre of the column that holds level k's lines and boxes, one image width left of the centre
  // of that level's icon.
  auto x = [&](int k) { return k * w + x0 - w / 2; };
  // Runs from the line to the icon's left edge, but not past the first column.
  auto stub = [&](int k) { Line(dc, x(k), ym, std::min(w0, k * w + x0), ym); };
  const int thisRow = node->GetRow();
  dc.SetPen(kLinePen);
  // Climbs from the node's own siblings to the roots, with a null parent standing for the root
  // list. Each list is read from its end, and the first entry that fits a case decides what this
  // level draws.
  for (const CTreeListNode* p = node->GetParent();; p = p->GetParent()) {
    const auto& list = p ? p->Children() : Roots();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const CTreeListNode* c = it->get();
      // The last entry is the node's own ancestor or lies above it, so no line of that level
      // passes through this row.
      if (c->GetRow() >= 0 && c->GetRow() < thisRow && c->GetLevel() < L) break;
      // The last sibling: its line stops at the middle of the row, as nothing follows below.
      if (c == node) {
        Line(dc, x(L), row.top, x(L), ym);
        stub(L);
        break;
      }
      // A sibling follows further down, so the line runs through the whole row.
      if (c->GetRow() > thisRow && c->GetLevel() == L) {
        stub(L);
        Line(dc, x(L), row.top, x(L), row.bottom);
        break;
      }
      // An ancestor has a later sibling, and its line must pass this row to reach it.
      if (c->GetRow() > thisRow && c->GetLevel() < L) {
        Line(dc, x(c->GetLevel()), row.top, x(c->GetLevel()), row.bottom);
        break;
      }
    }
    if (!p) break;
  }
  if (!ItemHasChildren(node)) return;
  // Drawn after the lines, so that the box covers them where they cross.
  const Rect box = ExpandBoxRect(row, L);
  dc.FillSolidRect(box, kBoxBrush);
  dc.FrameRect(box, kBoxPen);
  dc.SetPen(kSignPen);
  Line(dc, x(L) - 2, ym, x(L) + 3, ym);
  if (node->IsCollapsed()) {
    // The upright stroke turns the minus into a plus.
    Line(dc, x(L), ym - 2, x(L), ym + 3);
  } else {
    dc.SetPen(kLinePen);
    // Starts below the node's icon, at its centre, and meets the first child's line in the next
    // row.
    Line(dc, x(L + 1), row.top + h + (row.bottom - h - row.top) / 2, x(L + 1), row.bottom);
  }
}

void CTreeListCtrl::DrawItem(DeviceContext& dc, const DRAWITEMSTRUCT& item) {
  if (!m_bFetchedImages) {
    m_pSmallImages = GetImageList(LVSIL_SMALL);
    m_bFetchedImages = true;
  }
  if (!m_pSmallImages) return;
  CTreeListNode* node = GetNodeFromRow(item.itemID);
  if (!node) return;
  const CTreeItemInfo& info = *node->GetInfo();
  const int row = item.itemID;
  const bool selected = GetItemState(row, LVIS_SELECTED | LVIS_DROPHILITED) != 0;
  const COLORREF bk = selected ? kHighlight : kWindow, fg = selected ? kHighlightText : kWindowText;
  if (const int image = GetItemImage(node); image != -1 && image != ListView::GetItemImage(row))
    SetItemImage(row, image);

  const Rect bounds = item.rcItem;
  const int x0 = bounds.left, w = m_nImageWidth, h = m_nImageHeight, L = node->GetLevel();
  const int w0 = GetColumnWidth(0);
  const int imageTop = (bounds.bottom - h) - ((bounds.bottom - h - bounds.top) / 2);
  const unsigned style = ILD_TRANSPARENT | (GetItemState(row, LVIS_CUT) ? ILD_BLEND50 : 0);
  // The node's image, cut at the first column's right edge.
  const int imageLeft = x0 + L * w;
  if (imageLeft < w0) {
    const Size part = x0 + (L + 1) * w > w0 - 2 ? Size{w0 - imageLeft, h} : Size{};
    m_pSmallImages->Draw(dc, ListView::GetItemImage(row), {imageLeft, imageTop}, style, part);
  }
  DrawTreeLines(dc, node, bounds, x0, w0);

  const int fillLeft = std::min(bounds.left + (L + 1) * w + 2, w0);
  dc.FillSolidRect({fillLeft, bounds.top, bounds.right, bounds.bottom}, bk);
  const Rect firstFill{fillLeft, bounds.top, x0 + w0, bounds.bottom};
  if (info.m_rowColor != kNoColor) dc.FillSolidRect(firstFill, info.m_rowColor);
  if (selected && m_nFocusColumn == 0 && !m_bDragging) {
    dc.FillSolidRect(firstFill, GetFocusCellColor());
    FocusRect(dc, firstFill);
  }
  if (const ImageList* states = GetImageList(LVSIL_STATE); states && GetItemState(row, LVIS_STATEIMAGEMASK)) {
    const int sw = states->GetImageSize().cx;
    if (x0 + (L + 1) * w + sw < w0)
      states->Draw(dc, int(GetItemState(row, LVIS_STATEIMAGEMASK) >> 12), {x0 + L * w + sw, imageTop}, ILD_TRANSPARENT);
  }

  dc.SelectFont(GetFont() ? *GetFont() : Font{});
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(fg);
  auto measure = [&dc](std::string_view t) { return dc.GetTextExtent(t).cx; };
  Rect label;
  GetItemRect(row, label, LVIR_LABEL);
  dc.DrawText(CutTextToWidth(info.m_strText, label.Width(), 2, measure),
              Rect{label.left + 2, label.top, label.right - 2, label.bottom},
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

  int left = x0 + w0;
  const Rect clip = dc.GetClipBox();
  for (int c = 1; c < GetColumnCount(); ++c) {
    const Rect cell{left, bounds.top, left + GetColumnWidth(c), bounds.bottom};
    left = cell.right;
    if (cell.Intersect(clip).IsEmpty()) continue;
    const int sub = c - 1;
    if (const COLORREF color = info.GetCellColor(sub); color != kNoColor) dc.FillSolidRect(cell, color);
    int offset = 0;
    if (const int image = info.GetCellImage(sub); image != -1) {
      m_cellImages.Draw(dc, image, {cell.left, imageTop}, style, {w, h});
      offset = w + 2;
    }
    if (selected && !m_bDragging && c == m_nFocusColumn) {
      const Rect focus{cell.left + offset, cell.top, cell.right, cell.bottom};
      dc.FillSolidRect(focus, GetFocusCellColor());
      FocusRect(dc, focus);
    }
    const std::string text = info.GetSubItemText(sub);
    const std::string shown = CutTextToWidth(text, cell.Width() - offset, 6, measure);
    const int format = GetColumnFormat(c) & LVCFMT_JUSTIFYMASK;
    const unsigned align = shown != text             ? DT_LEFT
                           : format == LVCFMT_RIGHT  ? DT_RIGHT
                           : format == LVCFMT_CENTER ? DT_CENTER
                                                     : DT_LEFT;
    dc.SetTextColor(fg);
    dc.DrawText(shown, Rect{cell.left + offset + 6, cell.top, cell.right - 6, cell.bottom},
                align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (selected && info.GetEditorKind(sub) == kCellEditDropList)
      DropButton(dc, {cell.right - kScrollBarWidth, cell.top, cell.right, cell.bottom});
  }
}

}  // namespace kit
