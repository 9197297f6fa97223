/*
 * Runs the setup dialog over a SetupTarget's options. Opt() picks the view's block, or a spare one
 * without a view, and the accessors work on it directly or through the setup_bridge functions.
 * OnInitDialog adds the pages, places the sheet and gives each page its owner. OnOK takes the
 * connection from the page that m_bManual selects, checks it, lets the pages store their own
 * values, then stores the connection and closes.
 */
#include "viewer/setup/setup_dlg.h"

#include "kit/lang.h"
#include "platform/core/text.h"
#include "viewer/live/ptz_file.h"
#include "viewer/setup/setup_bridge.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

plat::DialogTemplate DialogTemplate() {
  plat::DialogTemplate t{"Corvane Setup", "MS Sans Serif", 9, 251, 219, {}};
  t.items = {
      DialogItem{K::kButton, plat::IDOK, "OK", 134, 199, 53, 15,
                 plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP | plat::BS_DEFPUSHBUTTON},
      DialogItem{K::kButton, plat::IDCANCEL, "Cancel", 190, 199, 53, 15,
                 plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP},
      DialogItem{K::kStatic, IDC_SETUP_PLACEHOLDER, "", 13, 2, 128, 56, plat::WS_CHILD},
  };
  return t;
}

// A block for a dialog run without a view: nothing reaches any options.
ViewerOptions& Unattached() {
  // One static block serves every dialog without a view, so values set in one such dialog are
  // still there in the next.
  static ViewerOptions o;
  return o;
}

}  // namespace

CSetupDlg::CSetupDlg() : plat::Dialog(DialogTemplate()) {
  OnMessage(plat::WM_SHOWWINDOW, &CSetupDlg::OnShowWindow);
  OnCommand(IDC_SETUP_REQUEST, [this](unsigned) {
    if (m_pView) m_pView->RelaySetupRequest();
  });
}

CSetupDlg::~CSetupDlg() = default;

// Asked afresh on each call, so SetView takes effect at once. The view's options are referred to,
// not owned: the target has to outlive the dialog's use of it.
ViewerOptions& CSetupDlg::Opt() const { return m_pView ? m_pView->Options() : Unattached(); }
const ViewerOptions& CSetupDlg::Options() const { return Opt(); }
std::string& CSetupDlg::PtzFile() { return m_pView ? m_pView->PtzFile() : m_strNoViewPtzFile; }

std::string CSetupDlg::GetHostAddress() const { return ShownHostAddress(Opt()); }
std::string CSetupDlg::GetUserId() const { return Opt().userId; }
std::string CSetupDlg::GetPassword() const { return Opt().password; }
std::uint32_t CSetupDlg::GetPort() const { return Opt().port; }
std::uint8_t CSetupDlg::GetPtzType() const { return Opt().ptzType; }
std::uint8_t CSetupDlg::GetPtzBaud() const { return Opt().ptzBaudIndex; }
std::uint8_t CSetupDlg::GetRotateInterval() const { return Opt().rotateInterval; }
std::uint8_t CSetupDlg::GetRequestSpeedIndex() const { return std::uint8_t(SpeedPositionForCode(Opt().requestSpeed)); }
std::int32_t CSetupDlg::GetFullScreen() const { return Opt().fullScreen; }
std::int32_t CSetupDlg::GetManualMode() const { return Opt().manualMode; }
std::string CSetupDlg::GetRecordPath() const { return Opt().recordPath; }
std::string CSetupDlg::GetIpLabel() const { return ShownIpLabel(Opt()); }

// Mode 0 enables the DDNS controls, any other mode the address edits. The DDNS page has no window
// until its tab is chosen, hence the IsCreated check.
void CSetupDlg::SetManualMode(std::int32_t mode) {
  Opt().manualMode = mode;
  m_pageConnections.EnableEdits(mode != 0);
  if (m_pageDdns.IsCreated()) m_pageDdns.EnableControls(mode == 0);
}

void CSetupDlg::SetConnection(std::string_view address, std::uint32_t port, std::string_view userId,
                              std::string_view password) {
  StoreConnection(Opt(), address, port, userId, password);
}

void CSetupDlg::SetIpLabel(std::string_view label) { StoreIpLabel(Opt(), label); }

void CSetupDlg::SetSaveOptions(std::uint8_t ptzType, std::uint8_t rotateInterval, std::uint8_t speedCode,
                               std::int32_t fullScreen, std::string_view recordPath) {
  StoreSaveOptions(Opt(), ptzType, rotateInterval, speedCode, fullScreen, recordPath);
}

// Just the low byte counts: 0x102 is type 2. The option is written before BuildPtzTable, which is
// given no type itself; an unchanged type causes no rebuild.
void CSetupDlg::SetPtzType(std::uint32_t type) {
  const std::uint32_t low = type & 0xFF;
  if (low != m_nPtzType) {
    Opt().ptzType = std::uint8_t(low);
    if (m_pView) m_pView->BuildPtzTable();
  }
  m_nPtzType = low;
}

void CSetupDlg::SetPtzBaud(std::uint8_t position) { Opt().ptzBaudIndex = position; }

bool CSetupDlg::OnInitDialog() {
  const std::string caption = kit::ReadLangString("CONFIG_MAIN", "Corvane Setup", "Corvane Setup");
  SetWindowText(caption);
  Item(plat::IDOK)->SetWindowText(kit::ReadLangString("CONFIG_MAIN", "OK", "OK"));
  Item(plat::IDCANCEL)->SetWindowText(kit::ReadLangString("CONFIG_MAIN", "Cancel", "Cancel"));
  // The pages are members and stay in the sheet, so a second run of the same dialog must not add
  // them again.
  if (m_sheet.GetPageCount() == 0) {
    m_sheet.AddPage(&m_pageConnections);
    m_sheet.AddPage(&m_pageDdns);
    m_sheet.AddPage(&m_pagePtzSave);
  }
  // Starts from the stored type, so that choosing the same one again doesn't rebuild the table.
  m_nPtzType = GetPtzType();
  const plat::Rect place = Item(IDC_SETUP_PLACEHOLDER)->GetWindowRect();
  // GetWindowRect gives screen coordinates, but the sheet is a child and is placed in client ones:
  // a placeholder at client (40, 20) puts it at (15, 13).
  const plat::Point at = ScreenToClient(plat::Point{place.left, place.top});
  // Only the first page gets its window here; the others when their tab is
  // first chosen.
  m_sheet.CreateSheet(this, {at.x - 25, at.y - 7}, plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP);
  m_pageConnections.SetOwner(this);
  m_pageConnections.LoadFromSettings();
  m_pageDdns.SetOwner(this);
  m_pagePtzSave.SetOwner(this);
  return true;
}

void CSetupDlg::OnShowWindow() {
  // The indexes follow the AddPage order in OnInitDialog; a change there has to be made here too.
  m_sheet.SetTabText(0, kit::ReadLangString("CONFIG_IP_PORT", "IP/PORT", "IP/PORT"));
  m_sheet.SetTabText(1, kit::ReadLangString("CONFIG_DDNS", "DDNS", "DDNS"));
  m_sheet.SetTabText(2, kit::ReadLangString("CONFIG_PTZ_SAVE", "SAVE", "SAVE"));
}

void CSetupDlg::OnOK() {
  // The entry is checked before anything is stored: a refused OK leaves the
  // options as they were.
  if (m_pageDdns.IsBusy()) return;
  std::string address, userId, password, portText;
  if (m_pageConnections.m_bManual) {
    auto text = [this](int id) {
      const plat::Edit* e = m_pageConnections.EditOf(id);
      return e ? plat::CutToUtf16Units(e->GetWindowText(), 127) : std::string();
    };
    address = TrimBlanks(text(IDC_CNN_ADDRESS));
    userId = text(IDC_CNN_USER);
    password = text(IDC_CNN_PASSWORD);
    portText = text(IDC_CNN_PORT);
  } else {
    if (!m_pageDdns.m_bLookupOk) {
      plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "MSG_016", "Please Input correct Member ID or Name."), "",
                       plat::MB_OK);
      return;
    }
    auto text = [this](int id) { return plat::CutToUtf16Units(m_pageDdns.ItemText(id), 127); };
    // The address is the one the look-up found, not a typed one.
    address = TrimBlanks(m_pageDdns.GetLookupAddress());
    userId = text(IDC_DDNS_USER);
    // The password field starts empty; left so, the stored password stays.
    password = text(IDC_DDNS_PASSWORD);
    if (password.empty()) password = GetPassword();
    portText = text(IDC_DDNS_PORT);
  }
  const std::optional<std::uint16_t> port = ParsePort(portText);
  if (!IsUsableAddress(address) || !port) {
    plat::MessageBox(
        this, kit::ReadLangString("ERR_MSG", "MSG_015", "Please Input correct IP/PORT or Press [IP Load] button."), "",
        plat::MB_OK);
    return;
  }
  // The pages store first, so SetConnection has the last word on address, port, user and password.
  // A SAVE page whose tab was never opened has no controls to read, and its options stay as they
  // are.
  m_pageConnections.Apply();
  if (m_pagePtzSave.IsCreated()) m_pagePtzSave.Apply();
  SetConnection(address, *port, userId, password);
  EndDialog(plat::IDOK);
}

void CSetupDlg::OnCancel() {
  if (m_pageDdns.IsBusy()) return;
  EndDialog(plat::IDCANCEL);
}

// Without viewer:: the name would find this member itself, not the function from ptz_file.h.
std::string CSetupDlg::PtzFilePath(int type) { return viewer::PtzFilePath(type).string(); }

}  // namespace viewer
