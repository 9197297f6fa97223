#include "viewer/setup/config_connections.h"

#include <algorithm>

#include "kit/lang.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/ui/msgbox.h"
#include "viewer/settings/options.h"
#include "viewer/setup/numbered_list.h"
#include "viewer/setup/page_texts.h"
#include "viewer/setup/setup_bridge.h"
#include "viewer/setup/setup_dlg.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::uint32_t kChild = plat::WS_CHILD | plat::WS_VISIBLE;
constexpr std::uint32_t kEdit = kChild | plat::WS_BORDER | plat::WS_TABSTOP | plat::ES_AUTOHSCROLL;
constexpr std::string_view kSection = "CONFIG_IP_PORT";

plat::DialogTemplate PageTemplate() {
  plat::DialogTemplate t{"IP/PORT", "MS Sans Serif", 9, 234, 173, {}};
  t.items = {
      DialogItem{K::kGroupBox, -1, "", 7, 4, 220, 90, kChild},
      DialogItem{K::kStatic, IDC_CNN_NAME_LABEL, "NAME", 14, 16, 42, 8, kChild},
      DialogItem{K::kEdit, IDC_CNN_NAME, "", 58, 14, 82, 12, kEdit},
      DialogItem{K::kStatic, IDC_CNN_ADDRESS_LABEL, "ADDRESS", 14, 31, 42, 8, kChild},
      DialogItem{K::kEdit, IDC_CNN_ADDRESS, "", 58, 29, 82, 12, kEdit},
      DialogItem{K::kStatic, IDC_CNN_PORT_LABEL, "PORT", 14, 46, 42, 8, kChild},
      DialogItem{K::kEdit, IDC_CNN_PORT, "", 58, 44, 40, 12, kEdit | plat::ES_NUMBER},
      DialogItem{K::kStatic, IDC_CNN_USER_LABEL, "USER ID", 14, 61, 42, 8, kChild},
      DialogItem{K::kEdit, IDC_CNN_USER, "", 58, 59, 82, 12, kEdit},
      DialogItem{K::kStatic, IDC_CNN_PASSWORD_LABEL, "PASSWORD", 14, 76, 42, 8, kChild},
      DialogItem{K::kEdit, IDC_CNN_PASSWORD, "", 58, 74, 82, 12, kEdit | plat::ES_PASSWORD},
      DialogItem{K::kButton, IDC_CNN_MANUAL, "MANUAL", 150, 16, 70, 10,
                 kChild | plat::WS_GROUP | plat::WS_TABSTOP | plat::BS_AUTORADIOBUTTON},
      DialogItem{K::kButton, IDC_CNN_DDNS, "DDNS", 150, 30, 70, 10, kChild | plat::BS_AUTORADIOBUTTON},
      DialogItem{K::kButton, IDC_CNN_SAVE, "Save", 150, 52, 56, 14, kChild | plat::WS_TABSTOP},
      DialogItem{K::kButton, IDC_CNN_DELETE, "Delete", 150, 70, 56, 14, kChild | plat::WS_TABSTOP},
      DialogItem{K::kListView, IDC_CNN_LIST, "", 7, 99, 220, 68,
                 kChild | plat::WS_BORDER | plat::WS_TABSTOP | plat::LVS_REPORT | plat::LVS_SINGLESEL |
                     plat::LVS_SHOWSELALWAYS},
  };
  return t;
}

}  // namespace

namespace {
// The order is shared by reading and writing: position 0 is the name, 1 the address and 2 the
// port. AddressRows and ReadAddressBook index by it, so a reordered table would swap the fields.
constexpr NumberedKey kAddressKeys[] = {{"id", 383}, {"ip", 127}, {"port", 127}};

std::vector<std::vector<std::string>> AddressRows(const std::vector<AddressEntry>& entries) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(entries.size());
  for (const AddressEntry& e : entries) rows.push_back({e.name, e.address, e.port});
  return rows;
}
}  // namespace

std::vector<AddressEntry> ReadAddressBook(const std::filesystem::path& file) {
  std::vector<AddressEntry> entries;
  // Each row has one text per key in kAddressKeys, which is what makes the indexes 0 to 2 valid;
  // the texts are moved out because the rows are not used again.
  for (auto& row : ReadNumberedList(file, "CNN", kAddressKeys, kMaxAddressEntries))
    entries.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
  return entries;
}

std::string AddressBookText(const std::vector<AddressEntry>& entries) {
  // Uses the same section and key table as ReadAddressBook, so what is written here can be read
  // back there.
  return NumberedListText("CNN", kAddressKeys, AddressRows(entries));
}

bool WriteAddressBook(const std::filesystem::path& file, const std::vector<AddressEntry>& entries) {
  if (entries.empty()) return false;
  return WriteWholeUtf16File(file, AddressBookText(entries));
}

CConfigConnections::CConfigConnections() : plat::Dialog(PageTemplate()) {
  OnCommand(IDC_CNN_MANUAL, plat::BN_CLICKED, &CConfigConnections::OnManual);
  OnCommand(IDC_CNN_DDNS, plat::BN_CLICKED, &CConfigConnections::OnDdns);
  OnCommand(IDC_CNN_SAVE, plat::BN_CLICKED, &CConfigConnections::OnSave);
  OnCommand(IDC_CNN_DELETE, plat::BN_CLICKED, &CConfigConnections::OnDelete);
  OnMessage(plat::WM_NOTIFY, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    const auto* n = reinterpret_cast<const plat::NMITEMACTIVATE*>(l);
    if (n && n->hdr.id == IDC_CNN_LIST && n->hdr.code == plat::NM_DBLCLK) OnListDblClk(n->iItem);
    return 0;
  });
}

bool CConfigConnections::OnInitDialog() {
  SetLanguageTexts(*this, kSection,
                   {IDC_CNN_NAME_LABEL, IDC_CNN_ADDRESS_LABEL, IDC_CNN_USER_LABEL, IDC_CNN_MANUAL, IDC_CNN_DDNS,
                    IDC_CNN_PORT_LABEL, IDC_CNN_PASSWORD_LABEL, IDC_CNN_SAVE, IDC_CNN_DELETE});
  // Sets the buttons without telling the owner, unlike OnManual, so opening the page does not
  // change the stored mode.
  SelectMode(1);
  // FillList and the later writes use this path, so it has to be set before the list is filled.
  m_strFile = BuildIniPaths().cnn;
  FillList();
  if (plat::Edit* e = EditOf(IDC_CNN_PASSWORD)) e->SetLimitText(8);
  return true;
}

// Sets member and both buttons in one place, so that exactly one button is checked; any value but
// 0 counts as manual.
void CConfigConnections::SelectMode(int manual) {
  m_bManual = manual;
  if (auto* b = ItemAs<plat::Button>(IDC_CNN_MANUAL)) b->SetCheck(manual ? plat::BST_CHECKED : plat::BST_UNCHECKED);
  if (auto* b = ItemAs<plat::Button>(IDC_CNN_DDNS)) b->SetCheck(manual ? plat::BST_UNCHECKED : plat::BST_CHECKED);
}

void CConfigConnections::SetOwner(CSetupDlg* owner) {
  m_pOwner = owner;
  m_bManual = owner ? owner->GetManualMode() : 1;
  if (m_bManual == 1)
    OnManual();
  else if (m_bManual == 0)
    OnDdns();
}

void CConfigConnections::OnManual() {
  SelectMode(1);
  if (m_pOwner) m_pOwner->SetManualMode(1);
}

void CConfigConnections::OnDdns() {
  SelectMode(0);
  if (m_pOwner) m_pOwner->SetManualMode(0);
}

// Fills members first and then the edits that exist. The host address has no member here and goes
// straight into its edit; the mode is only remembered, the buttons are not touched.
void CConfigConnections::LoadFromSettings() {
  if (!m_pOwner) return;
  m_strUserId = m_pOwner->GetUserId();
  m_strPassword = m_pOwner->GetPassword();
  m_nPort = m_pOwner->GetPort();
  m_strLabel = m_pOwner->GetIpLabel();
  m_bManual = m_pOwner->GetManualMode();
  if (plat::Edit* e = EditOf(IDC_CNN_ADDRESS)) e->SetWindowText(m_pOwner->GetHostAddress());
  // Shown as a signed number: 8000 reads "8000", but a stored 4294967295 reads "-1".
  if (plat::Edit* e = EditOf(IDC_CNN_PORT)) e->SetWindowText(std::to_string(std::int32_t(m_nPort)));
  WriteBoundTexts();
}

// Counterpart of WriteBoundTexts for the user id, password and entry name. A missing edit leaves
// its member as it was.
void CConfigConnections::ReadBoundTexts() {
  if (plat::Edit* e = EditOf(IDC_CNN_USER)) m_strUserId = e->GetWindowText();
  if (plat::Edit* e = EditOf(IDC_CNN_PASSWORD)) m_strPassword = e->GetWindowText();
  if (plat::Edit* e = EditOf(IDC_CNN_NAME)) m_strLabel = e->GetWindowText();
}

void CConfigConnections::WriteBoundTexts() {
  if (plat::Edit* e = EditOf(IDC_CNN_USER)) e->SetWindowText(m_strUserId);
  if (plat::Edit* e = EditOf(IDC_CNN_PASSWORD)) e->SetWindowText(m_strPassword);
  if (plat::Edit* e = EditOf(IDC_CNN_NAME)) e->SetWindowText(m_strLabel);
}

void CConfigConnections::Apply() {
  // Before the window exists there are no edits to read, and the address would be passed on as an
  // empty text.
  if (!m_pOwner || !IsCreated()) return;
  ReadBoundTexts();
  const plat::Edit* address = EditOf(IDC_CNN_ADDRESS);
  m_pOwner->SetConnection(address ? address->GetWindowText() : std::string(), m_nPort, m_strUserId, m_strPassword);
  m_pOwner->SetIpLabel(m_strLabel);
}

// Covers the five edits only; the mode buttons, Save, Delete and the list stay usable.
void CConfigConnections::EnableEdits(bool enable) {
  for (int id : {IDC_CNN_NAME, IDC_CNN_ADDRESS, IDC_CNN_PORT, IDC_CNN_USER, IDC_CNN_PASSWORD})
    if (plat::Window* w = Item(id)) w->EnableWindow(enable);
}

void CConfigConnections::FillList() {
  plat::ListView* list = List();
  if (!list) return;
  list->DeleteAllItems();
  // DeleteAllItems removes rows and not columns, so a second call must not insert the columns
  // again.
  if (list->GetColumnCount() == 0) {
    list->InsertColumn(0, kit::ReadLangString(kSection, "NAME", "NAME"), 166);
    list->InsertColumn(1, kit::ReadLangString(kSection, "IP", "IP"), 110);
    list->InsertColumn(2, kit::ReadLangString(kSection, "PORT", "PORT"), 70);
  }
  const plat::ProfileFile ini(m_strFile);
  // The count is read here as well because ReadAddressBook gives an empty result for both 0 and a
  // negative number. Only 0, or a missing key, brings up the default row; a negative number leaves
  // the list empty.
  const int number = ini.GetInt("CNN", "number", 0);
  if (number == 0) {
    // Shown, never written: the book stays as it was until Save.
    const int row = list->InsertItem(0, "INTRANET");
    list->SetItemText(row, 1, kShownDefaultAddress);
    list->SetItemText(row, 2, "50000");
    return;
  }
  const std::vector<AddressEntry> entries = ReadAddressBook(m_strFile);
  for (const AddressEntry& e : entries) {
    const int row = list->InsertItem(list->GetItemCount(), e.name);
    list->SetItemText(row, 1, e.address);
    list->SetItemText(row, 2, e.port);
  }
}

// Reads the book back from the list view, so the default row of FillList is among the rows once a
// save takes place.
std::vector<AddressEntry> CConfigConnections::Rows() const {
  std::vector<AddressEntry> rows;
  if (const plat::ListView* list = List()) {
    for (int i = 0; i < list->GetItemCount(); ++i)
      rows.push_back({list->GetItemText(i, 0), list->GetItemText(i, 1), list->GetItemText(i, 2)});
  }
  return rows;
}

bool CConfigConnections::WriteAddressFile() { return WriteAddressBook(m_strFile, Rows()); }

void CConfigConnections::OnSave() {
  plat::ListView* list = List();
  if (!list) return;
  m_strName = EditOf(IDC_CNN_NAME)->GetWindowText();
  m_strAddress = TrimBlanks(EditOf(IDC_CNN_ADDRESS)->GetWindowText());
  m_strPort = EditOf(IDC_CNN_PORT)->GetWindowText();
  int found = -1;
  for (int i = 0; i < list->GetItemCount() && found < 0; ++i)
    if (plat::EqualsNoCase(list->GetItemText(i, 0), m_strName)) found = i;
  if (found < 0) {
    if (list->GetItemCount() >= kMaxAddressEntries) {
      plat::MessageBox(this, AddressBookFullText(m_strName, m_strFile, kMaxAddressEntries), "",
                       plat::MB_OK | plat::MB_ICONEXCLAMATION);
      return;
    }
    found = list->InsertItem(list->GetItemCount(), m_strName);
  }
  list->SetItemText(found, 1, m_strAddress);
  list->SetItemText(found, 2, m_strPort);
  WriteAddressFile();
}

void CConfigConnections::OnDelete() {
  plat::ListView* list = List();
  // A selection mark below 0 means that no row was picked, so neither list nor file is touched.
  if (!list || list->GetSelectionMark() < 0) return;
  list->DeleteItem(list->GetSelectionMark());
  WriteAddressFile();
}

// The book holds no user id or password, so those two edits keep their contents.
void CConfigConnections::OnListDblClk(int row) {
  const plat::ListView* list = List();
  if (!list) return;
  m_strName = list->GetItemText(row, 0);
  m_strAddress = list->GetItemText(row, 1);
  m_strPort = list->GetItemText(row, 2);
  EditOf(IDC_CNN_NAME)->SetWindowText(m_strName);
  EditOf(IDC_CNN_ADDRESS)->SetWindowText(m_strAddress);
  EditOf(IDC_CNN_PORT)->SetWindowText(m_strPort);
}

}  // namespace viewer
