#include "viewer/playback/event_list_dlg.h"

#include <system_error>

#include "kit/lang.h"
#include "viewer/playback/playback_dlg.h"

namespace viewer {

namespace {

constexpr int kColumnUnits[3] = {4, 7, 9};
constexpr int kListWidthParts = 20;
constexpr int kListBorder = 6;
constexpr int kCentred = plat::LVCFMT_CENTER;

}  // namespace

plat::DialogTemplate EventListTemplate() {
  plat::DialogTemplate t;
  t.caption = "Event List";
  t.fontFace = "Microsoft Sans Serif";
  t.fontPoints = 9;
  t.cx = 260;
  t.cy = 200;
  using K = plat::DialogItemKind;
  t.items.emplace_back(K::kListView, IDC_EVENT_LIST, "", 7, 7, 246, 162,
                       plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_BORDER | plat::LVS_REPORT);
  t.items.emplace_back(K::kButton, plat::IDOK, "OK", 105, 177, 50, 16);
  return t;
}

CEventListDlg::CEventListDlg() : plat::Dialog(EventListTemplate()) {
  OnMessage(plat::WM_NOTIFY, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    const auto* n = reinterpret_cast<const plat::NMITEMACTIVATE*>(l);
    if (n && n->hdr.code == plat::NM_DBLCLK && n->hdr.id == IDC_EVENT_LIST) OnDblClk(n->iItem);
    return 0;
  });
  OnCommand(IDC_EVENT_DELETE_LOG, &CEventListDlg::OnDeleteLog);
  OnMessage(plat::WM_DESTROY, &CEventListDlg::OnDestroy);
}

CEventListDlg::~CEventListDlg() {
  if (IsCreated()) Destroy();
  // Covers a dialog whose window is already gone or was never created; if WM_DESTROY has cleared
  // the owner's pointer, this call changes nothing.
  OnDestroy();
}

int CEventListDlg::RunModal(CPlaybackDlg* owner, bool load) {
  m_pOwner = owner;
  if (owner) {
    owner->m_pEventListDlg = this;
    m_eventLogPath = owner->EventLogPath();
  }
  // Without a path from the owner or an earlier setting, the bare file name is used, relative to
  // the current directory.
  if (m_eventLogPath.empty()) m_eventLogPath = kEventLogFileName;
  m_bLoadAtStart = load ? 1 : 0;
  // Without a parent: the playback window's own buttons still take clicks.
  return DoModal(nullptr);
}

bool CEventListDlg::OnInitDialog() {
  for (std::size_t i = 0; i < m_szEventName.size(); ++i) m_szEventName[i] = std::string(EventNames()[i]);
  SetupColumns();
  if (m_bLoadAtStart) LoadEventFile();
  SetWindowText(kit::ReadLangString("EVENT_WIN", "EVENT LIST", "EVENT LIST"));
  if (plat::Window* ok = Item(plat::IDOK)) ok->SetWindowText(kit::ReadLangString("CONFIG_MAIN", "OK", "OK"));
  return true;
}

void CEventListDlg::SetupColumns() {
  plat::ListView* list = List();
  if (!list) return;
  list->SetExtendedStyle(list->GetExtendedStyle() | plat::LVS_EX_GRIDLINES | plat::LVS_EX_FULLROWSELECT);
  const int unit = (list->GetWindowRect().Width() - kListBorder) / kListWidthParts;
  static const char* const keys[3] = {"CHANNEL", "ALARM TYPE", "Date/Time"};
  for (int c = 0; c < 3; ++c)
    list->InsertColumn(c, kit::ReadLangString("EVENT_WIN", keys[c], keys[c]), kColumnUnits[c] * unit, kCentred);
}

void CEventListDlg::LoadEventFile() {
  plat::ListView* list = List();
  if (!list) return;
  // Rows and stamps are emptied together and before the file is read, so an unreadable file leaves
  // an empty list and no stale stamps.
  list->DeleteAllItems();
  m_itemData.clear();
  const auto bytes = ReadEventLogFile(m_eventLogPath);
  if (!bytes) return;
  for (const EventRow& row : ParseEventLog(*bytes)) AddRecord(row);
}

void CEventListDlg::AddRecord(const EventRow& row) {
  plat::ListView* list = List();
  const int i = list->InsertItem(list->GetItemCount(), row.channelText);
  // A failed insert must leave before the push_back below, or the stamps of later rows would shift
  // by one.
  if (i < 0) return;
  list->SetItemText(i, 1, row.name);
  list->SetItemText(i, 2, row.timeText);
  m_itemData.push_back(row.stamp);  // rows are only ever appended
}

std::uint32_t CEventListDlg::ItemStamp(int row) const {
  return row >= 0 && std::size_t(row) < m_itemData.size() ? m_itemData[std::size_t(row)] : 0;
}

// A double-click beside the rows arrives with row -1: nothing is played, but the dialog still
// closes.
void CEventListDlg::OnDblClk(int row) {
  plat::ListView* list = List();
  if (m_pOwner && list && row >= 0 && row < list->GetItemCount()) {
    const std::uint32_t stamp = ItemStamp(row);
    // The channel text only has to name a channel from 1 to 16; the number itself is not passed
    // on, playback gets the stamp alone.
    if (EventRowChannel(list->GetItemText(row, 0))) {
      m_pOwner->m_bModalBusy = 0;
      m_pOwner->PlayFromEvent(stamp);
    }
  }
  EndDialog(plat::IDOK);
}

void CEventListDlg::OnDestroy() {
  // The comparison keeps a list from clearing the pointer of another list that has registered with
  // the same owner since.
  if (m_pOwner && m_pOwner->m_pEventListDlg == this) m_pOwner->m_pEventListDlg = nullptr;
}

void CEventListDlg::OnDeleteLog() {
  std::error_code ec;
  // The error code form does not throw when the file is missing or locked; the dialog closes
  // either way.
  std::filesystem::remove(m_eventLogPath.empty() ? std::filesystem::path(kEventLogFileName) : m_eventLogPath, ec);
  EndDialog(plat::IDOK);
}

}  // namespace viewer
