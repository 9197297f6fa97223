// The DDNS page of the setup dialog: asks the dynamic-DNS service for the
// DVR's address and port by member id and name, and in DDNS mode gives them,
// with the user id and password typed here, to the dialog's OK. The template,
// member id and name live in opt.ini [DDNS_INFO], saved pairs in ddns.ini.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "viewer/setup/ddns_lookup.h"

namespace viewer {

class CSetupDlg;

constexpr int IDC_DDNS_INFO_GROUP = 1124;
constexpr int IDC_DDNS_MEMBER_LABEL = 1126, IDC_DDNS_MEMBER = 1103;
constexpr int IDC_DDNS_NAME_LABEL = 1127, IDC_DDNS_NAME = 1104;
constexpr int IDC_DDNS_SAVE = 1125, IDC_DDNS_LOAD = 1057;
constexpr int IDC_DDNS_URL_LABEL = 1128, IDC_DDNS_URL = 1102;
constexpr int IDC_DDNS_DVR_GROUP = 1129;
constexpr int IDC_DDNS_ADDRESS_LABEL = 1130, IDC_DDNS_ADDRESS = 1109, IDC_DDNS_PORT = 1110;
constexpr int IDC_DDNS_USER_LABEL = 1131, IDC_DDNS_USER = 1107;
constexpr int IDC_DDNS_PASSWORD_LABEL = 1132, IDC_DDNS_PASSWORD = 1108;
constexpr int IDC_DDNS_CONNECT = 1105;

class Cddnsdlg : public plat::Dialog {
 public:
  Cddnsdlg();
  ~Cddnsdlg() override;

  void SetOwner(CSetupDlg* owner) { m_pOwner = owner; }
  // The member id, name, address, port, user id, password and Connect
  // controls; Save and Load stay usable.
  void EnableControls(bool enable);
  const std::string& GetLookupAddress() const { return m_strLookupAddress; }
  // The texts of a control ("" without a window).
  std::string ItemText(int id) const;
  // A look-up is running: the dialog neither closes nor starts another.
  bool IsBusy() const { return m_bBusy; }

  bool OnInitDialog() override;
  void OnConnect();
  void OnSave();
  void OnLoad();
  void OnDestroy();

  CSetupDlg* m_pOwner = nullptr;
  bool m_bLookupOk = false;
  std::string m_strUrlTemplate;
  std::string m_strLookupAddress;
  std::string m_strLookupPort;
  // Time-outs and the cap on the answer (tests shorten them).
  LookupLimits m_limits;

 private:
  // The fields into their controls.
  void ShowFields();
  bool m_bBusy = false;
};

}  // namespace viewer
