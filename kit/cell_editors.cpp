#include "kit/cell_editors.h"

#include <algorithm>

#include "platform/gfx/dc.h"

namespace kit {

using namespace plat;

namespace {

// Sends the list's parent the end of an edit, as if from the list.
void SendEndLabelEdit(Window& editor, int row, int column, const std::string* text, std::intptr_t data, unsigned mask) {
  Window* list = editor.GetParent();
  Window* parent = list ? list->GetParent() : nullptr;
  if (!parent) return;
  NMLVDISPINFO n{{list, editor.GetDlgCtrlID(), LVN_ENDLABELEDITW}, {}};
  n.item.mask = mask;
  n.item.iItem = row;
  n.item.iSubItem = column;
  n.item.pszText = text ? text->c_str() : nullptr;
  n.item.cchTextMax = text ? int(text->size()) : 0;
  n.item.lParam = data;
  parent->SendMessage(WM_NOTIFY, WPARAM(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&n.hdr));
}

const Font* ListFont(Window& editor) {
  auto* list = dynamic_cast<Control*>(editor.GetParent());
  return list ? list->GetFont() : nullptr;
}

// Escape (cancelling) and Enter end an edit: the list takes the focus back.
bool EndKey(Window& editor, WPARAM ch, std::int32_t& cancelled) {
  if (ch != VK_ESCAPE && ch != VK_RETURN) return false;
  // Set before the focus moves, since the kill-focus handler reads the flag to choose between the
  // text and null.
  if (ch == VK_ESCAPE) cancelled = 1;
  if (Window* list = editor.GetParent()) list->SetFocus();
  return true;
}

}  // namespace

// ---- CCellTextEdit

CCellTextEdit::CCellTextEdit(int row, int column, std::string initialText)
    : m_nRow(row), m_nColumn(column), m_strInitial(std::move(initialText)) {
  OnMessage(WM_CREATE, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (DefWindowProc(WM_CREATE, w, l) == -1) return -1;
    if (const Font* f = ListFont(*this)) SetFont(*f);
    SetWindowText(m_strInitial);
    SetFocus();
    SetSel(0, 0);
    return 0;
  });
  OnMessage(WM_CHAR, &CCellTextEdit::OnChar);
  OnMessage(WM_KILLFOCUS, [this](WPARAM w, LPARAM l) -> LRESULT {
    DefWindowProc(WM_KILLFOCUS, w, l);
    SendEndEdit();
    Destroy();
    return 0;
  });
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
    Window::DeleteLater(this);
    return 0;
  });
}

CCellTextEdit::~CCellTextEdit() { Destroy(); }

void CCellTextEdit::OnChar(WPARAM ch, LPARAM l) {
  if (EndKey(*this, ch, m_bCancelled)) return;
  DefWindowProc(WM_CHAR, ch, l);
  Widen();
}

// Grows the box to fit the typed text plus 5, never shrinks it, and stops at the list's right
// client edge. With left at 100 and text 60 wide, a box narrower than 65 gets its right edge at
// 165, or at 150 in a list 150 wide.
void CCellTextEdit::Widen() {
  Window* list = GetParent();
  if (!list) return;
  Bitmap probe(1, 1);
  DeviceContext dc(probe);
  if (const Font* f = ListFont(*this)) dc.SelectFont(*f);
  const int t = dc.GetTextExtent(GetWindowText()).cx;
  if (GetClientRect().Width() >= t + 5) return;
  const Rect now = list->ScreenToClient(GetWindowRect());
  const int right = std::min(now.left + t + 5, list->GetClientRect().right);
  MoveWindow({now.left, now.top, right, now.bottom});
}

void CCellTextEdit::SendEndEdit() {
  const std::string text = GetWindowText();
  SendEndLabelEdit(*this, m_nRow, m_nColumn, m_bCancelled ? nullptr : &text, 0, LVIF_TEXT);
}

// ---- CCellDropList

CCellDropList::CCellDropList(int row, int column, std::vector<std::string> choices)
    : m_nRow(row), m_nColumn(column), m_choices(std::move(choices)) {
  OnMessage(WM_CREATE, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (DefWindowProc(WM_CREATE, w, l) == -1) return -1;
    if (const Font* f = ListFont(*this)) SetFont(*f);
    for (const std::string& c : m_choices) AddString(c);
    SetFocus();
    return 0;
  });
  OnMessage(WM_CHAR, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (!EndKey(*this, w, m_bCancelled)) DefWindowProc(WM_CHAR, w, l);
    return 0;
  });
  OnMessage(WM_KILLFOCUS, [this](WPARAM w, LPARAM l) -> LRESULT {
    const int sel = GetCurSel();
    DefWindowProc(WM_KILLFOCUS, w, l);
    OnKillFocus(sel);
    return 0;
  });
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
    Window::DeleteLater(this);
    return 0;
  });
}

CCellDropList::~CCellDropList() { Destroy(); }

void CCellDropList::OnCloseUp() {
  if (Window* list = GetParent()) list->SetFocus();
}

void CCellDropList::OnKillFocus(int sel) {
  // With nothing selected there is no choice to report, so the editor closes without a
  // notification, cancelled or not.
  if (sel != CB_ERR) {
    const std::string text = GetWindowText();
    SendEndLabelEdit(*this, m_nRow, m_nColumn, m_bCancelled ? nullptr : &text, GetItemData(sel),
                     LVIF_TEXT | LVIF_PARAM);
  }
  // Posted rather than destroyed here, so the window outlasts the focus message still being
  // handled.
  PostMessage(WM_CLOSE);
}

}  // namespace kit
