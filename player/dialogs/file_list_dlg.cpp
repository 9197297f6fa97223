/*
 * Shows the parts as rows whose index is the part's index, which is all that links a double click
 * to the part the view opens. The list starts disabled and empty; the view fills it, and enables
 * it when it can take a request.
 */
#include "player/dialogs/file_list_dlg.h"

namespace player {

using namespace plat;

DialogTemplate FileListTemplate() {
  DialogTemplate t;
  t.caption = "FILE LIST";
  t.fontFace = "MS Sans Serif";
  t.fontPoints = 10;
  t.cx = 97;
  t.cy = 130;
  t.items.emplace_back(DialogItemKind::kListView, IDC_FILE_LIST, "", 7, 7, 83, 116,
                       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  return t;
}

CFileListDlg::CFileListDlg() : Dialog(FileListTemplate()) {
  OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
    const auto* n = reinterpret_cast<const NMITEMACTIVATE*>(l);
    // Notifications of other controls or kinds return 0, as not handled here.
    if (!n || n->hdr.id != IDC_FILE_LIST || n->hdr.code != NM_DBLCLK) return 0;
    OnDoubleClick(n->iItem);
    return 1;
  });
}

CFileListDlg::~CFileListDlg() = default;

bool CFileListDlg::Create(Window* view) {
  if (!CreateFromTemplate(view, false)) return false;
  // Set only once the window exists; creating it doesn't need the view.
  SetView(view);
  return true;
}

bool CFileListDlg::OnInitDialog() {
  if (ListView* list = List()) {
    list->InsertColumn(0, "FILE NAME", 200, LVCFMT_LEFT);
    list->EnableWindow(false);
  }
  return true;
}

void CFileListDlg::FillList(std::span<const PartEntry> parts) {
  ListView* list = List();
  if (!list) return;
  list->DeleteAllItems();
  // Row i must stay part i, because OnDoubleClick sends the row number as the part number.
  for (std::size_t i = 0; i < parts.size(); ++i) list->InsertItem(int(i), parts[i].path.filename().string());
}

void CFileListDlg::SelectItem(int index) {
  ListView* list = List();
  if (!list) return;
  list->SetFocus();
  list->SetSelectionMark(index);
}

void CFileListDlg::EnableList(bool enable) {
  if (ListView* list = List()) list->EnableWindow(enable);
}

void CFileListDlg::OnDoubleClick(int item) {
  ListView* list = List();
  // A disabled list takes no clicks: a part is being opened.
  if (item < 0 || !list || !list->IsWindowEnabled()) return;
  // Must come before SendMessage, which returns only after the view has handled the request:
  // disabling afterwards would undo an EnableList(true) made by the view meanwhile.
  list->EnableWindow(false);
  if (m_pView) m_pView->SendMessage(WM_OPEN_PART, WPARAM(item), LPARAM(kPlayForward));
}

}  // namespace player
