#include "kit/value_list_box.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/colour_dialog.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/font_dialog.h"

namespace kit {

using namespace plat;

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Changes ASCII letters only, whatever the locale; other bytes, UTF-8 sequences included, pass
// through.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// A decimal number as atoi reads it, kept within a colour component's reach.
int ReadNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int v = 0;
  // The cap is applied after each digit, so v * 10 + 9 never passes 1000009 and a long run of
  // digits cannot overflow an int.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), 100000);
  return negative ? -v : v;
}

constexpr COLORREF kNameFill = RGB(192, 192, 192);
constexpr COLORREF kEdgeShadow = RGB(128, 128, 128);
constexpr COLORREF kEdgeLight = RGB(255, 255, 255);

// An etched edge: a shadow line with a light line beside it.
void EtchRight(DeviceContext& dc, const Rect& r) {
  dc.FillSolidRect({r.right - 2, r.top, r.right - 1, r.bottom}, kEdgeShadow);
  dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, kEdgeLight);
}
void EtchBottom(DeviceContext& dc, const Rect& r) {
  dc.FillSolidRect({r.left, r.bottom - 2, r.right, r.bottom - 1}, kEdgeShadow);
  dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, kEdgeLight);
}

}  // namespace

CValueItem::CValueItem(std::string_view name, std::string_view value, ValueItemKind kind, std::string_view choices,
                       std::int32_t /*unused*/)
    : m_strName(name), m_strValue(value), m_nKind(kind), m_strChoices(choices) {}

bool IsHexCellText(std::string_view text) {
  return text.size() <= 2 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

// Text after the last bar is dropped: "a||b" gives "a" and an empty entry, but no "b".
std::vector<std::string> SplitChoices(std::string_view choices) {
  std::vector<std::string> out;
  for (std::size_t bar; (bar = choices.find('|')) != std::string_view::npos; choices.remove_prefix(bar + 1))
    out.emplace_back(choices.substr(0, bar));
  return out;
}

std::string FormatRgbValue(COLORREF c) {
  char text[48];
  std::snprintf(text, sizeof text, "RGB(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Accepts loose text and clamps the numbers rather than rejecting them. "RGB(300,-5)" reads 300 up
// to the comma and -5 up to the bracket, stops there with the third part still 0, and gives
// RGB(255,0,0).
std::optional<COLORREF> ParseRgbValue(std::string_view value) {
  const std::size_t rgb = value.find("RGB");
  if (rgb == std::string_view::npos) return std::nullopt;
  std::string_view rest = value.substr(rgb + 3);
  if (!rest.empty() && rest.front() == '(') rest.remove_prefix(1);
  int parts[3] = {0, 0, 0};
  for (int& part : parts) {
    const std::size_t end = rest.find_first_of(",)");
    part = ReadNumber(rest.substr(0, end));
    // A closing bracket or the end of the text finishes the parse early; the parts not reached
    // keep their 0.
    if (end == std::string_view::npos || rest[end] == ')') break;
    rest.remove_prefix(end + 1);
  }
  return RGB(std::clamp(parts[0], 0, 255), std::clamp(parts[1], 0, 255), std::clamp(parts[2], 0, 255));
}

// Both slash kinds count and the separator is kept: "pics/a.gif" gives "pics/".
std::string FolderOfPath(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

CValueListBox::CValueListBox() : m_font(DialogFont("MS Sans Serif", 8)) {
  OnMessage(WM_CREATE, &CValueListBox::OnCreate);
  OnMessage(WM_ERASEBKGND, [](WPARAM, LPARAM) -> LRESULT { return 1; });
  OnMessage(WM_PAINT, &CValueListBox::OnPaint);
  OnMessage(WM_LBUTTONDOWN, &CValueListBox::OnLButtonDown);
  OnMessage(WM_MOUSEMOVE, &CValueListBox::OnMouseMove);
  OnMessage(WM_LBUTTONUP, &CValueListBox::OnLButtonUp);
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) -> LRESULT {
    UpdateScrollBar();
    FollowRow();
    return 0;
  });
  OnMessage(WM_VSCROLL, &CValueListBox::OnVScroll);
  OnMessage(WM_MOUSEWHEEL, [this](WPARAM w, LPARAM) -> LRESULT {
    OnMouseWheel(std::int16_t(HIWORD(w)));
    return 0;
  });
  OnMessage(WM_KEYDOWN, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (OnRowKey(unsigned(w))) return 0;
    return DefWindowProc(WM_KEYDOWN, w, l);
  });
  OnCommand(IDC_VALUE_CHOICES, CBN_SELCHANGE, &CValueListBox::OnComboSelChange);
  OnCommand(IDC_VALUE_EDIT, [this](unsigned code) {
    if (code == EN_CHANGE)
      OnEditChange();
    else if (code == EN_KILLFOCUS)
      CloseEditor(m_editValue);
  });
  OnCommand(IDC_VALUE_BROWSE, BN_CLICKED, &CValueListBox::OnBrowseButton);
  // The editors go away when the focus leaves them, however it leaves.
  m_comboChoices.OnMessage(WM_KILLFOCUS, [this](WPARAM, LPARAM) -> LRESULT {
    CloseEditor(m_comboChoices);
    return 0;
  });
  m_editValue.OnMessage(WM_KILLFOCUS, [this](WPARAM, LPARAM) -> LRESULT {
    CloseEditor(m_editValue);
    return 0;
  });
}

// The window goes down here, while the child controls and the other members its handlers use still
// exist; members are destroyed only after this body.
CValueListBox::~CValueListBox() { Destroy(); }

int CValueListBox::OnCreate() {
  m_nDivider = 0;
  m_nDragTop = m_nDragBottom = m_nDragX = 0;
  m_bDragging = 0;
  m_hSizeCursor = LoadCursor(IDC_SIZEWE);
  SetBackgroundColor(RGB(255, 255, 255));
  m_nTopRow = 0;
  // Without the style the rows still scroll, by the wheel and the keys.
  if (GetStyle() & WS_VSCROLL) m_scrollBar.Create(this, {}, WS_CHILD | SBS_VERT);
  UpdateScrollBar();
  return 0;
}

int CValueListBox::AddItem(CValueItem* item) {
  m_items.push_back(item);
  if (IsCreated()) {
    const bool hadBar = HasScrollBar();
    UpdateScrollBar();
    // The bar that comes narrows every row.
    if (HasScrollBar() != hadBar) {
      Invalidate();
      FollowRow();
    } else {
      InvalidateRect(GetItemRect(GetCount() - 1));
    }
  }
  return GetCount() - 1;
}

CValueItem* CValueListBox::GetItem(int row) const {
  return row >= 0 && row < GetCount() ? m_items[std::size_t(row)] : nullptr;
}

int CValueListBox::GetRowWidth() const {
  return std::max(0, GetClientRect().Width() - (HasScrollBar() ? kScrollBarWidth : 0));
}

Rect CValueListBox::GetItemRect(int row) const {
  const int top = (row - m_nTopRow) * kRowHeight;
  return {0, top, GetRowWidth(), top + kRowHeight};
}

int CValueListBox::RowFromPoint(Point p) const {
  if (p.y < 0) return -1;
  const int row = m_nTopRow + p.y / kRowHeight;
  return row < GetCount() ? row : -1;
}

int CValueListBox::GetCountPerPage() const { return std::max(0, GetClientRect().Height() / kRowHeight); }

void CValueListBox::UpdateScrollBar() {
  const int page = std::max(1, GetCountPerPage());
  const int most = std::max(0, GetCount() - page);
  m_nTopRow = std::clamp(m_nTopRow, 0, most);
  if (!m_scrollBar.IsCreated()) return;
  const Rect client = GetClientRect();
  m_scrollBar.SetRange(0, most);
  m_scrollBar.SetPage(page);
  m_scrollBar.SetPos(m_nTopRow);
  m_scrollBar.MoveWindow({client.right - kScrollBarWidth, 0, client.right, client.bottom});
  m_bScrollBar = most > 0;
  m_scrollBar.ShowWindow(m_bScrollBar ? SW_SHOW : SW_HIDE);
}

void CValueListBox::SetTopIndex(int row) {
  const int old = m_nTopRow;
  m_nTopRow = row;
  UpdateScrollBar();
  if (m_nTopRow == old) return;
  Invalidate();
  FollowRow();
}

bool CValueListBox::EnsureVisible(int row) {
  if (!GetItem(row)) return false;
  const int page = std::max(1, GetCountPerPage());
  if (row < m_nTopRow)
    SetTopIndex(row);
  else if (row >= m_nTopRow + page)
    SetTopIndex(row - page + 1);
  return true;
}

void CValueListBox::OnVScroll(WPARAM w, LPARAM l) {
  const int page = std::max(1, GetCountPerPage());
  switch (LOWORD(w)) {
    case SB_LINEUP: SetTopIndex(m_nTopRow - 1); break;
    case SB_LINEDOWN: SetTopIndex(m_nTopRow + 1); break;
    case SB_PAGEUP: SetTopIndex(m_nTopRow - page); break;
    case SB_PAGEDOWN: SetTopIndex(m_nTopRow + page); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(GetCount()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The bar holds the whole position; the message only its low 16 bits.
      SetTopIndex(l == reinterpret_cast<LPARAM>(&m_scrollBar) ? m_scrollBar.GetPos() : int(HIWORD(w)));
      break;
    default: break;
  }
}

void CValueListBox::OnMouseWheel(int delta) {
  // A fine wheel turns in small steps; they add up to notches.
  m_nWheelRest += delta;
  const int notches = m_nWheelRest / 120;
  m_nWheelRest -= notches * 120;
  if (notches) SetTopIndex(m_nTopRow - notches * kWheelRows);
}

bool CValueListBox::OnRowKey(unsigned vk) {
  const int page = std::max(1, GetCountPerPage()), last = GetCount() - 1;
  const int cur = std::clamp(int(m_nCurRow), 0, std::max(0, last));
  int next = cur;
  switch (vk) {
    case VK_UP: next = cur - 1; break;
    case VK_DOWN: next = cur + 1; break;
    case VK_PRIOR: next = cur - page; break;
    case VK_NEXT: next = cur + page; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = last; break;
    default: return false;
  }
  if (last < 0) return true;
  m_nCurRow = std::clamp(next, 0, last);
  EnsureVisible(m_nCurRow);
  OpenEditor();
  return true;
}

bool CValueListBox::PreTranslateMessage(Window* target, UINT msg, WPARAM w, LPARAM /*l*/) {
  if (msg != WM_KEYDOWN || target != &m_editValue) return false;
  switch (w) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: return OnRowKey(unsigned(w));
    default: return false;
  }
}

Rect CValueListBox::ValueRect(int row) const {
  Rect r = GetItemRect(row);
  r.left = m_nDivider;
  return r;
}

namespace {

Rect EditRect(const Rect& value) { return Rect::XYWH(value.left, value.top, value.Width(), value.Height() - 3); }

Rect BrowseRect(const Rect& value) {
  const int left = value.Width() > CValueListBox::kBrowseWidth ? value.right - CValueListBox::kBrowseWidth : value.left;
  return {left, value.top, value.right, value.bottom - 3};
}

}  // namespace

void CValueListBox::FollowRow() {
  Window* editors[] = {&m_editValue, &m_comboChoices, &m_buttonBrowse};
  const Rect value = ValueRect(m_nCurRow);
  const bool inSight = GetItem(m_nCurRow) && value.top >= 0 && value.bottom <= GetClientRect().bottom;
  for (Window* e : editors) {
    if (!e->IsCreated() || !e->IsWindowVisible()) continue;
    if (inSight) {
      e->MoveWindow(e == &m_editValue ? EditRect(value) : e == &m_buttonBrowse ? BrowseRect(value) : value);
      continue;
    }
    // Out of sight, the editor closes; the list keeps the keyboard.
    if (GetFocus() == e) SetFocus();
    CloseEditor(*e);
  }
}

// Makes the row current and opens its editor, which moves the focus. The text is stored directly,
// without the hexadecimal test of OnEditChange, and is copied into the edit field if that has been
// created, even for a row of another kind.
bool CValueListBox::SetItemValue(int row, std::string_view text) {
  CValueItem* item = GetItem(row);
  if (!item) return false;
  m_nCurRow = row;
  OpenEditor();
  item->m_strValue = std::string(text);
  if (m_editValue.IsCreated()) m_editValue.SetWindowText(text);
  return true;
}

// This is more than a read: it changes the current row and opens its editor. Until the edit field
// has been created the stored value comes back unchanged; afterwards the result is the field's
// text in upper case.
std::string CValueListBox::GetItemValue(int row) {
  CValueItem* item = GetItem(row);
  if (!item) return {};
  m_nCurRow = row;
  OpenEditor();
  return m_editValue.IsCreated() ? Upper(m_editValue.GetWindowText()) : item->m_strValue;
}

void CValueListBox::OnPaint() {
  PaintDC dc(this);
  const Rect client = GetClientRect();
  dc.FillSolidRect(client, RGB(255, 255, 255));
  dc.SelectFont(m_font);
  for (int row = m_nTopRow; row < GetCount(); ++row) {
    const Rect r = GetItemRect(row);
    if (r.top >= client.bottom) break;
    DrawItem(dc, row, r);
  }
}

void CValueListBox::DrawItem(DeviceContext& dc, int row, const Rect& r) {
  // Places the divider on first use: a 200 pixel row puts it at 100. The name cell then ends at
  // 99, leaving a one-pixel white gap before the value cell.
  if (m_nDivider == 0) m_nDivider = (r.right - r.left) / 2;
  const Rect name{r.left, r.top, m_nDivider - 1, r.bottom};
  const Rect value{m_nDivider, r.top, r.right, r.bottom};
  const CValueItem* item = GetItem(row);
  if (!item) return;
  dc.FillSolidRect(name, kNameFill);
  EtchRight(dc, name);
  EtchBottom(dc, name);
  EtchBottom(dc, value);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.DrawText(item->m_strName, Rect{name.left + 3, name.top + 3, name.right - 3, name.bottom + 3},
              DT_SINGLELINE | DT_NOPREFIX);
  dc.DrawText(item->m_strValue, Rect{m_nDivider + 3, r.top + 3, r.right + 3, r.bottom + 3},
              DT_SINGLELINE | DT_NOPREFIX);
}

void CValueListBox::OpenEditor() {
  CValueItem* item = GetItem(m_nCurRow);
  if (!item || !IsCreated()) return;
  // The row of an open editor is always in sight.
  EnsureVisible(m_nCurRow);
  const Rect r = ValueRect(m_nCurRow);
  if (m_buttonBrowse.IsCreated()) m_buttonBrowse.ShowWindow(SW_HIDE);
  switch (item->m_nKind) {
    case VALUE_ITEM_EDIT: {
      const Rect at = EditRect(r);
      if (m_editValue.IsCreated()) {
        m_editValue.MoveWindow(at);
      } else {
        m_editValue.SetFont(m_font);
        m_editValue.Create(this, at, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, IDC_VALUE_EDIT);
        m_editValue.SetLimitText(2);
      }
      m_editValue.SetWindowText(item->m_strValue);
      m_editValue.ShowWindow(SW_SHOW);
      m_editValue.SetFocus();
      break;
    }
    case VALUE_ITEM_CHOICE: {
      if (m_comboChoices.IsCreated()) {
        m_comboChoices.MoveWindow(r);
      } else {
        m_comboChoices.SetFont(m_font);
        m_comboChoices.Create(this, r, WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST, IDC_VALUE_CHOICES);
      }
      m_comboChoices.ResetContent();
      m_comboChoices.AddString("");
      for (const std::string& entry : SplitChoices(item->m_strChoices)) m_comboChoices.AddString(entry);
      m_comboChoices.ShowWindow(SW_SHOW);
      m_comboChoices.SetFocus();
      int chosen = 0;
      for (int i = 1; i < m_comboChoices.GetCount(); ++i)
        if (m_comboChoices.GetLBText(i) == item->m_strValue) {
          chosen = i;
          break;
        }
      m_comboChoices.SetCurSel(chosen);
      break;
    }
    case VALUE_ITEM_COLOR:
    case VALUE_ITEM_FONT:
    case VALUE_ITEM_FILE: {
      const Rect at = BrowseRect(r);
      if (m_buttonBrowse.IsCreated()) {
        m_buttonBrowse.MoveWindow(at);
      } else {
        m_buttonBrowse.SetFont(m_font);
        m_buttonBrowse.Create(this, at, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, IDC_VALUE_BROWSE, "...");
      }
      m_buttonBrowse.ShowWindow(SW_SHOW);
      m_buttonBrowse.SetFocus();
      break;
    }
  }
}

// Hides the control but keeps its window for the next OpenEditor, then repaints so that the value
// stored meanwhile shows in the row.
void CValueListBox::CloseEditor(Window& editor) {
  if (!editor.IsCreated() || !editor.IsWindowVisible()) return;
  editor.ShowWindow(SW_HIDE);
  Invalidate();
}

// Runs on each change of the text, so the item follows the typing with no separate confirm step:
// "3f" stores "3F", and clearing the field stores an empty value.
void CValueListBox::OnEditChange() {
  CValueItem* item = GetItem(m_nCurRow);
  if (!item) return;
  // Only hexadecimal digits make a byte; anything else leaves the value.
  const std::string text = m_editValue.GetWindowText();
  if (IsHexCellText(text)) item->m_strValue = Upper(text);
}

void CValueListBox::OnComboSelChange() {
  CValueItem* item = GetItem(m_nCurRow);
  const int sel = m_comboChoices.GetCurSel();
  // CB_ERR means no entry is selected, so there is no text to fetch. Picking the blank first entry
  // is a real selection and empties the value.
  if (!item || sel == CB_ERR) return;
  item->m_strValue = m_comboChoices.GetLBText(sel);
}

void CValueListBox::OnBrowseButton() {
  CValueItem* item = GetItem(m_nCurRow);
  if (!item) return;
  // Stays empty when the dialog yields no result; the item and the button are then left as they
  // are.
  std::optional<std::string> value;
  switch (item->m_nKind) {
    case VALUE_ITEM_COLOR: {
      // A value without "RGB" in it, such as an empty one, opens the dialog on black.
      const COLORREF initial = ParseRgbValue(item->m_strValue).value_or(RGB(0, 0, 0));
      if (const std::optional<COLORREF> c = ChooseColor(this, initial)) value = FormatRgbValue(*c);
      break;
    }
    case VALUE_ITEM_FILE: {
      FileDialogRequest req;
      req.title = "Select file";
      req.filter = "Gif Files (*.gif)|*.gif||";
      req.initialFolder = FolderOfPath(item->m_strValue);
      req.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
      value = GetFileName(this, req);
      break;
    }
    case VALUE_ITEM_FONT: {
      // The dialog starts from a default font, not from the stored face, and only the face name of
      // the result is kept.
      if (const std::optional<Font> f = ChooseFont(this, Font{})) value = f->face;
      break;
    }
    default: break;
  }
  if (!value) return;
  item->m_strValue = *value;
  if (m_buttonBrowse.IsCreated()) m_buttonBrowse.ShowWindow(SW_HIDE);
  Invalidate();
}

bool CValueListBox::NearDivider(int x) const {
  return x >= m_nDivider - kDividerGrip && x <= m_nDivider + kDividerGrip;
}

// Inverting the same pixels twice restores them, so one call draws the drag line and a second at
// the same x removes it, with no repaint of the rows.
void CValueListBox::InvertLine(int x) {
  ClientDC dc(this);
  dc.InvertRect({x, m_nDragTop, x + 1, m_nDragBottom});
}

void CValueListBox::OnLButtonDown(WPARAM /*unused*/, Point p) {
  if (!NearDivider(p.x)) {
    m_bDragging = 0;
    return;  // the row is chosen when the button comes up
  }
  SetWindowCursor(this, m_hSizeCursor);
  if (m_comboChoices.IsCreated()) m_comboChoices.ShowWindow(SW_HIDE);
  if (m_buttonBrowse.IsCreated()) m_buttonBrowse.ShowWindow(SW_HIDE);
  m_bDragging = 1;
  const Rect client = GetClientRect();
  m_nDragTop = client.top;
  m_nDragBottom = client.bottom;
  m_nDragX = p.x;
  InvertLine(p.x);
  SetCapture();
}

void CValueListBox::OnMouseMove(Point p) {
  if (m_bDragging) {
    // The pointer cannot be held inside the list, so the line is.
    const int x = std::clamp(p.x, kDragMargin, std::max(kDragMargin, GetClientRect().Width() - kDragMargin));
    // Removes the old line before drawing the new one; when x has not changed the two calls cancel
    // out and would leave no line until the next move.
    InvertLine(m_nDragX);
    InvertLine(x);
    m_nDragX = x;
    return;
  }
  SetWindowCursor(this, NearDivider(p.x) ? m_hSizeCursor : 0);
}

// Ends a drag, or, when none is under way, selects the row under the pointer and opens its editor.
void CValueListBox::OnLButtonUp(Point p) {
  if (!m_bDragging) {
    m_nCurRow = RowFromPoint(p);
    OpenEditor();
    return;
  }
  // A width of 200 allows 10 to 190. Below 20 the upper limit would fall under the lower one,
  // which std::clamp does not permit, so std::max raises it to the margin and x becomes 10.
  const int x = std::clamp(p.x, kDragMargin, std::max(kDragMargin, GetClientRect().Width() - kDragMargin));
  m_bDragging = 0;
  if (GetCapture() == this) ReleaseCapture();
  InvertLine(x);
  m_nDivider = x;
}

}  // namespace kit
