#include "viewer/setup/ddns_page.h"

#include "viewer/setup/setup_bridge.h"

#include "kit/lang.h"
#include "platform/core/profile.h"
#include "platform/ui/msgbox.h"
#include "viewer/settings/options.h"
#include "viewer/setup/ddns_loader.h"
#include "viewer/setup/setup_dlg.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::uint32_t kChild = plat::WS_CHILD | plat::WS_VISIBLE;
constexpr std::uint32_t kEdit = kChild | plat::WS_BORDER | plat::WS_TABSTOP | plat::ES_AUTOHSCROLL;
constexpr std::uint32_t kPush = kChild | plat::WS_TABSTOP;
constexpr std::string_view kSection = "CONFIG_DDNS", kInfo = "DDNS_INFO";

// The URL label and edit lack WS_VISIBLE, so the user does not see them, yet the edit holds the
// template that OnConnect and OnDestroy read back. Without that control both would get an empty
// URL.
plat::DialogTemplate PageTemplate() {
  plat::DialogTemplate t{"DDNS", "MS Sans Serif", 9, 203, 141, {}};
  t.items = {
      DialogItem{K::kGroupBox, IDC_DDNS_INFO_GROUP, "DDNS INFO", 7, 4, 189, 58, kChild},
      DialogItem{K::kStatic, IDC_DDNS_MEMBER_LABEL, "Member ID", 14, 17, 48, 8, kChild},
      DialogItem{K::kEdit, IDC_DDNS_MEMBER, "", 64, 15, 80, 12, kEdit},
      DialogItem{K::kStatic, IDC_DDNS_NAME_LABEL, "Name ", 14, 32, 48, 8, kChild},
      DialogItem{K::kEdit, IDC_DDNS_NAME, "", 64, 30, 80, 12, kEdit},
      DialogItem{K::kButton, IDC_DDNS_SAVE, "Save", 150, 14, 40, 14, kPush},
      DialogItem{K::kButton, IDC_DDNS_LOAD, "Load", 150, 30, 40, 14, kPush},
      DialogItem{K::kStatic, IDC_DDNS_URL_LABEL, "DDNS ", 14, 47, 48, 8, plat::WS_CHILD},
      DialogItem{K::kEdit, IDC_DDNS_URL, "", 64, 45, 126, 12, plat::WS_CHILD | plat::WS_BORDER | plat::ES_AUTOHSCROLL},
      DialogItem{K::kGroupBox, IDC_DDNS_DVR_GROUP, "DVR INFO", 7, 66, 189, 70, kChild},
      DialogItem{K::kStatic, IDC_DDNS_ADDRESS_LABEL, "IP Address ", 14, 79, 48, 8, kChild},
      DialogItem{K::kEdit, IDC_DDNS_ADDRESS, "", 64, 77, 80, 12, kEdit | plat::ES_READONLY},
      DialogItem{K::kEdit, IDC_DDNS_PORT, "", 148, 77, 42, 12, kEdit | plat::ES_READONLY},
      DialogItem{K::kStatic, IDC_DDNS_USER_LABEL, "User ID ", 14, 95, 48, 8, kChild},
      DialogItem{K::kEdit, IDC_DDNS_USER, "", 64, 93, 80, 12, kEdit},
      DialogItem{K::kStatic, IDC_DDNS_PASSWORD_LABEL, "Password ", 14, 111, 48, 8, kChild},
      DialogItem{K::kEdit, IDC_DDNS_PASSWORD, "", 64, 109, 80, 12, kEdit | plat::ES_PASSWORD},
      DialogItem{K::kButton, IDC_DDNS_CONNECT, "Connect", 150, 108, 40, 14, kPush},
  };
  return t;
}

// The captions and their language keys (the template's own texts differ).
struct Caption {
  int id;
  const char* key;
};
constexpr Caption kCaptions[] = {
    {IDC_DDNS_INFO_GROUP, "DDNS INFO"},
    {IDC_DDNS_MEMBER_LABEL, "Member ID"},
    {IDC_DDNS_NAME_LABEL, "Name"},
    {IDC_DDNS_SAVE, "SAVE"},
    {IDC_DDNS_LOAD, "LOAD"},
    {IDC_DDNS_DVR_GROUP, "DVR INFO"},
    {IDC_DDNS_ADDRESS_LABEL, "IP Address"},
    {IDC_DDNS_USER_LABEL, "User ID"},
    {IDC_DDNS_PASSWORD_LABEL, "Password"},
    {IDC_DDNS_CONNECT, "CONNECT"},
};

}  // namespace

Cddnsdlg::Cddnsdlg() : plat::Dialog(PageTemplate()) {
  OnCommand(IDC_DDNS_CONNECT, plat::BN_CLICKED, &Cddnsdlg::OnConnect);
  OnCommand(IDC_DDNS_SAVE, plat::BN_CLICKED, &Cddnsdlg::OnSave);
  OnCommand(IDC_DDNS_LOAD, plat::BN_CLICKED, &Cddnsdlg::OnLoad);
  OnMessage(plat::WM_DESTROY, [this](plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    OnDestroy();
    return DefWindowProc(plat::WM_DESTROY, w, l);
  });
}

// The window goes while the handlers and fields are still here.
Cddnsdlg::~Cddnsdlg() { Destroy(); }

// A control that does not exist reads as empty text, so callers need no null test.
std::string Cddnsdlg::ItemText(int id) const {
  const plat::Window* w = Item(id);
  return w ? w->GetWindowText() : std::string();
}

// Save and Load are left out, so they stay usable while the other controls are disabled.
void Cddnsdlg::EnableControls(bool enable) {
  for (int id : {IDC_DDNS_URL, IDC_DDNS_MEMBER, IDC_DDNS_NAME, IDC_DDNS_ADDRESS, IDC_DDNS_PORT, IDC_DDNS_USER,
                 IDC_DDNS_PASSWORD, IDC_DDNS_CONNECT})
    if (plat::Window* w = Item(id)) w->EnableWindow(enable);
}

// Copies one way, from the fields to the controls. Text put in the URL edit by other means is
// replaced by m_strUrlTemplate at the next call.
void Cddnsdlg::ShowFields() {
  if (plat::Window* w = Item(IDC_DDNS_URL)) w->SetWindowText(m_strUrlTemplate);
  if (plat::Window* w = Item(IDC_DDNS_ADDRESS)) w->SetWindowText(m_strLookupAddress);
  if (plat::Window* w = Item(IDC_DDNS_PORT)) w->SetWindowText(m_strLookupPort);
}

bool Cddnsdlg::OnInitDialog() {
  // Without an owner the controls are enabled; with one, only a manual mode of 0 enables them.
  EnableControls(m_pOwner ? m_pOwner->GetManualMode() == 0 : true);
  const plat::ProfileFile opt(BuildIniPaths().opt);
  // The template goes into the field first and reaches its edit through ShowFields below, so this
  // read must come before that call.
  m_strUrlTemplate = opt.GetString(kInfo, "DDNS", "EMPTY", 260);
  Item(IDC_DDNS_MEMBER)->SetWindowText(opt.GetString(kInfo, "GROUP", "EMPTY", 260));
  Item(IDC_DDNS_NAME)->SetWindowText(opt.GetString(kInfo, "NAME", "EMPTY", 260));
  // The password field starts empty: OK then keeps the stored password.
  Item(IDC_DDNS_USER)->SetWindowText(m_pOwner ? m_pOwner->GetUserId() : std::string());
  ShowFields();
  for (const Caption& c : kCaptions) Item(c.id)->SetWindowText(kit::ReadLangString(kSection, c.key, c.key));
  ItemAs<plat::Edit>(IDC_DDNS_PASSWORD)->SetLimitText(8);
  return true;
}

void Cddnsdlg::OnConnect() {
  // The wait below dispatches messages, so another click could enter here before the first look-up
  // has returned.
  if (m_bBusy) return;
  const std::string url =
      SubstituteLookupUrl(ItemText(IDC_DDNS_URL), ItemText(IDC_DDNS_MEMBER), ItemText(IDC_DDNS_NAME));
  // Cleared before the exchange, so that a failed look-up does not leave the previous address on
  // show.
  m_strLookupAddress.clear();
  // The dialog keeps painting while the service answers, but takes no input
  // and cannot close until it has.
  m_bBusy = true;
  plat::Window* top = GetTopLevel();
  // The earlier state is remembered so that a window someone else had disabled is not enabled here
  // by mistake.
  const bool wasEnabled = top && top->IsWindowEnabled();
  if (wasEnabled) top->EnableWindow(false);
  const LookupReply reply = FetchLookupAnswerPumped(url, m_limits);
  if (wasEnabled) top->EnableWindow(true);
  m_bBusy = false;

  // The answer is handled only after the window is enabled again and the busy flag is down, so the
  // message box does not open over a dialog that is still locked.
  const DdnsAnswer answer = ReadDdnsAnswer(reply.status, reply.body);
  m_bLookupOk = answer.found;
  if (answer.found) {
    m_strLookupAddress = answer.address;
    m_strLookupPort = answer.port;
  } else {
    plat::MessageBox(this, answer.message, "", plat::MB_OK);
  }
  ShowFields();
}

void Cddnsdlg::OnSave() {
  const std::filesystem::path file = BuildIniPaths().ddns;
  if (SaveDdnsEntry(file, ItemText(IDC_DDNS_MEMBER), ItemText(IDC_DDNS_NAME)) == DdnsSaveResult::kFull)
    plat::MessageBox(this, AddressBookFullText(ItemText(IDC_DDNS_NAME), file, kMaxDdnsEntries), "",
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void Cddnsdlg::OnLoad() {
  CDdnsLoaderDlg loader;
  // The dialog takes no input while the loader runs.
  if (loader.DoModal(GetTopLevel()) != plat::IDOK || !loader.HasChoice()) return;
  // The member id is kept under the group key, which is why m_strGroup fills the member field. The
  // title is not taken over, and nothing is looked up until Connect is pressed.
  Item(IDC_DDNS_MEMBER)->SetWindowText(loader.m_strGroup);
  Item(IDC_DDNS_NAME)->SetWindowText(loader.m_strName);
}

// Reads the controls rather than the fields, so edits are kept however the window comes to close.
// The user id, password and looked-up address are not written here.
void Cddnsdlg::OnDestroy() {
  plat::ProfileFile opt(BuildIniPaths().opt);
  opt.WriteString(kInfo, "DDNS", ItemText(IDC_DDNS_URL));
  opt.WriteString(kInfo, "GROUP", ItemText(IDC_DDNS_MEMBER));
  opt.WriteString(kInfo, "NAME", ItemText(IDC_DDNS_NAME));
}

}  // namespace viewer
