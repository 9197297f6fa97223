#include "viewer/setup/char_code_list.h"

#include <cstdio>
#include <memory>

#include "platform/gfx/dc.h"

namespace viewer {

using namespace plat;

namespace {

constexpr COLORREF kMask = RGB(0, 255, 255);
// The code image has the highest index, so its index plus one is the count: 5 + 1 = 6 squares, a
// strip 96 pixels wide.
constexpr int kImages = CCharCodeList::kCodeImage + 1;

std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%x", code);
  return text;
}

}  // namespace

Bitmap CodeTableImageStrip() {
  constexpr int s = CCharCodeList::kImageSize;
  Bitmap strip(s * kImages, s, kMask);
  DeviceContext dc(strip);
  // 0 open and 1 closed folder, 2 a leaf, 3 and 4 checked and unchecked
  // boxes, 5 a code: a framed "A".
  for (int i = 0; i < kImages; ++i) {
    const Rect cell = Rect::XYWH(i * s, 0, s, s);
    const Rect inner{cell.left + 2, cell.top + 3, cell.right - 2, cell.bottom - 2};
    switch (i) {
      case 0:
      case 1:
        dc.FillSolidRect(inner, RGB(255, 204, 0));
        dc.FrameRect(inner, RGB(128, 96, 0));
        // The lighter front goes on after the frame and reaches inner.right and inner.bottom, so
        // it covers the frame there; the closed folder keeps its whole frame.
        if (i == 0) dc.FillSolidRect({inner.left + 2, inner.top + 3, inner.right, inner.bottom}, RGB(255, 230, 120));
        break;
      case 2: dc.FillSolidRect({cell.left + 5, cell.top + 5, cell.right - 5, cell.bottom - 5}, RGB(0, 128, 0)); break;
      case 3:
      case 4:
        dc.FillSolidRect(inner, RGB(255, 255, 255));
        dc.FrameRect(inner, RGB(0, 0, 0));
        if (i == 3) dc.FillSolidRect({inner.left + 3, inner.top + 3, inner.right - 3, inner.bottom - 3}, RGB(0, 0, 0));
        break;
      default:
        dc.FillSolidRect(inner, RGB(255, 255, 255));
        dc.FrameRect(inner, RGB(0, 0, 128));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 128));
        dc.DrawText("A", inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        break;
    }
  }
  return strip;
}

CCharCodeList::CCharCodeList() = default;
// The list holds the address of m_smallImages, so the window has to go while that member still
// exists.
CCharCodeList::~CCharCodeList() { Destroy(); }

bool CCharCodeList::Create(Window* parent, const Rect& rect, std::uint32_t style, int id, std::string_view text) {
  if (!CTreeListCtrl::Create(parent, rect, style, id, text)) return false;
  const Bitmap strip = CodeTableImageStrip();
  m_smallImages.Create(kImageSize, kImageSize);
  ImageList drag(kImageSize, kImageSize);
  // Both lists are tested before the control is given any image; on failure the window just
  // created is taken down again.
  if (m_smallImages.Add(strip, kMask) < 0 || drag.Add(strip, kMask) < 0) {
    Destroy();
    return false;
  }
  SetImageList(&m_smallImages, LVSIL_SMALL);
  const Size size = m_smallImages.GetImageSize();
  SetImageSize(size.cx, size.cy);
  DragImageList().Create(kImageSize, kImageSize);
  for (int i = 0; i < drag.GetImageCount(); ++i) DragImageList().Add(*drag.GetImage(i), kMask);
  return true;
}

void CCharCodeList::FillCharTable() {
  m_bTableMode = 1;
  const char* captions[] = {"HEXA", "CHAR", "HEXA", "CHAR"};
  for (int c = 0; c < 4; ++c) InsertColumn(c, captions[c], kColumnWidth, c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT);
  for (int r = 0; r < kRows; ++r) {
    // Two codes per row: row 0 gives 0x21 and 0x22, row 29 gives 0x21 + 58 = 0x5b and 0x5c.
    const int code = kFirstCode + 2 * r;
    auto info = std::make_unique<kit::CTreeItemInfo>();
    info->m_strText = Hex(code);
    info->m_subItemTexts = {std::string(1, char(code)), Hex(code + 1), std::string(1, char(code + 1))};
    info->m_nImage = kCodeImage;
    InsertRootItem(std::move(info));
  }
}

int CCharCodeList::GetItemImage(kit::CTreeListNode* node) {
  const kit::CTreeItemInfo* info = GetItemInfo(node);
  // An image number of -1 means the row has none of its own, and its place in the tree decides.
  if (info && info->m_nImage != -1) return info->m_nImage;
  if (ItemHasChildren(node)) return IsCollapsed(node) ? 1 : 0;
  return 2;
}

void CCharCodeList::OnCellClick(WPARAM /*flags*/, int /*x*/, int /*y*/, LVHITTESTINFO& /*hit*/) {
  // The filled table is read only; the list has no other mode in this program.
}

void CCharCodeList::OnItemChanged(const NMLISTVIEW& change, LRESULT* result) {
  if (result) *result = 0;
  if (!(change.uChanged & LVIF_STATE)) return;
  // The exclusive or leaves only the state bits that differ, so a mere change of selection or
  // focus ends here.
  if (!((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK)) return;
  // The state image number sits in bits 12 to 15, where 2 is a checked box and 1 an unchecked one:
  // 0x2000 >> 12 = 2.
  const bool on = ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
  const char* text = on ? "Activated" : "DeActivated";
  // Sub-item 0 is column 1, since column 0 shows m_strText; node and visible cell are set together
  // so that they agree.
  if (kit::CTreeItemInfo* info = GetItemInfo(GetNodeFromRow(change.iItem))) info->SetSubItemText(0, text);
  SetItemText(change.iItem, 1, text);
}

}  // namespace viewer
