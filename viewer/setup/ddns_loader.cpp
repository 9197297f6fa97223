#include "viewer/setup/ddns_loader.h"

#include "kit/lang.h"
#include "platform/core/profile.h"
#include "viewer/settings/options.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::string_view kSection = "CONFIG_DDNS_LOADER";

plat::DialogTemplate LoaderTemplate() {
  constexpr std::uint32_t kPush = plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP;
  plat::DialogTemplate t{"DDNS Loader", "MS Sans Serif", 9, 187, 113, {}};
  t.items = {
      DialogItem{K::kListView, IDC_DDNS_LOADER_LIST, "", 7, 7, 173, 80,
                 kPush | plat::WS_BORDER | plat::LVS_REPORT | plat::LVS_SINGLESEL},
      DialogItem{K::kButton, plat::IDOK, "OK", 7, 92, 50, 14, kPush | plat::BS_DEFPUSHBUTTON},
      DialogItem{K::kButton, plat::IDCANCEL, "Cancel", 68, 92, 50, 14, kPush},
      DialogItem{K::kButton, IDC_DDNS_LOADER_DELETE, "Delete", 130, 92, 50, 14, kPush},
  };
  return t;
}

}  // namespace

CDdnsLoaderDlg::CDdnsLoaderDlg() : plat::Dialog(LoaderTemplate()) {
  OnCommand(IDC_DDNS_LOADER_DELETE, plat::BN_CLICKED, &CDdnsLoaderDlg::OnDelete);
  OnMessage(plat::WM_NOTIFY, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    const auto* n = reinterpret_cast<const plat::NMITEMACTIVATE*>(l);
    if (!n || n->hdr.id != IDC_DDNS_LOADER_LIST) return 0;
    if (n->hdr.code == plat::NM_CLICK)
      OnListClick(n->iItem);
    else if (n->hdr.code == plat::NM_DBLCLK)
      OnListDblClk(n->iItem);
    return 0;
  });
}

bool CDdnsLoaderDlg::OnInitDialog() {
  m_strFile = BuildIniPaths().ddns;
  m_bClicked = 0;
  FillList();
  SetWindowText(kit::ReadLangString(kSection, "DDNS Loader", "DDNS Loader"));
  Item(plat::IDOK)->SetWindowText(kit::ReadLangString("CONFIG_MAIN", "OK", "OK"));
  Item(plat::IDCANCEL)->SetWindowText(kit::ReadLangString("CONFIG_MAIN", "Cancel", "Cancel"));
  Item(IDC_DDNS_LOADER_DELETE)->SetWindowText(kit::ReadLangString("CONFIG_MAIN", "Delete", "Delete"));
  return true;
}

void CDdnsLoaderDlg::FillList() {
  plat::ListView* list = List();
  list->DeleteAllItems();
  // Columns go in only while there are none, so a second call refills the rows without adding
  // three more columns.
  if (list->GetColumnCount() == 0) {
    int column = 0;
    for (const char* key : {"Title", "Group", "Name"})
      list->InsertColumn(column++, kit::ReadLangString(kSection, key, key), 80);
  }
  auto add = [list](const DdnsEntry& e) {
    const int row = list->InsertItem(list->GetItemCount(), e.title);
    list->SetItemText(row, 1, e.group);
    list->SetItemText(row, 2, e.name);
  };
  // An empty list shows a sample row, which is never written.
  if (plat::GetProfileInt(m_strFile, "DDNS", "number", 0) == 0) {
    add({"name", "group", "name"});
    return;
  }
  for (const DdnsEntry& e : ReadDdnsBook(m_strFile)) add(e);
}

std::vector<DdnsEntry> CDdnsLoaderDlg::Rows() const {
  std::vector<DdnsEntry> rows;
  if (const plat::ListView* list = List())
    for (int i = 0; i < list->GetItemCount(); ++i)
      rows.push_back({list->GetItemText(i, 0), list->GetItemText(i, 1), list->GetItemText(i, 2)});
  return rows;
}

// A row outside the list clears the flag and all three texts, so an earlier choice does not
// survive a click beside the rows. With three rows, 2 is taken, while 3 and -1 both clear.
void CDdnsLoaderDlg::Choose(int row) {
  const plat::ListView* list = List();
  m_bChosen = list && row >= 0 && row < list->GetItemCount();
  m_strTitle = m_bChosen ? list->GetItemText(row, 0) : std::string();
  m_strGroup = m_bChosen ? list->GetItemText(row, 1) : std::string();
  m_strName = m_bChosen ? list->GetItemText(row, 2) : std::string();
}

void CDdnsLoaderDlg::OnListClick(int row) {
  Choose(row);
  m_bClicked = 1;
}

// When the list has no rows, row -1 does get through: Choose clears the texts and the dialog ends
// with IDOK, but HasChoice() is false.
void CDdnsLoaderDlg::OnListDblClk(int row) {
  // A double click beside the rows of a list that has some is a slip.
  if (row < 0 && List()->GetItemCount() > 0) return;
  Choose(row);
  EndDialog(plat::IDOK);
}

void CDdnsLoaderDlg::OnDelete() {
  plat::ListView* list = List();
  const int mark = list->GetSelectionMark();
  if (mark < 0) return;
  list->DeleteItem(mark);
  // Rows() must be read after DeleteItem: with row 1 of three gone, the old row 2 is now row 1 and
  // is written in that place.
  WriteDdnsBook(m_strFile, Rows());
}

}  // namespace viewer
