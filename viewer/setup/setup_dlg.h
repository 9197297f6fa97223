// The setup dialog: a tab sheet with the IP/PORT, DDNS and SAVE pages over
// the live view's options, and the only way the pages reach those options.
// Connection mode, PTZ type and baud rate change at once; everything else on
// OK, which first checks the entry and stores nothing when it refuses it.
// Cancel undoes nothing already changed. While the DDNS page waits for its
// look-up, neither OK nor Cancel closes the dialog.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tab_sheet.h"
#include "viewer/setup/config_connections.h"
#include "viewer/setup/config_ptz_save.h"
#include "viewer/setup/config_user_pt_command.h"
#include "viewer/setup/ddns_page.h"
#include "viewer/setup/setup_target.h"

namespace viewer {

constexpr int IDC_SETUP_PLACEHOLDER = 1108;
constexpr int IDC_SETUP_REQUEST = 1173;

class CSetupDlg : public plat::Dialog, public UserPtzFileOwner {
 public:
  CSetupDlg();
  ~CSetupDlg() override;

  void SetView(SetupTarget* view) { m_pView = view; }

  // The PTZ command file of a type: the program folder's "PTZ" folder and the
  // type's file, or "" for a type without one.
  static std::string PtzFilePath(int type);

  // The bridge.
  std::string GetHostAddress() const;
  std::string GetUserId() const;
  std::string GetPassword() const;
  std::uint32_t GetPort() const;
  std::uint8_t GetPtzType() const;
  std::uint8_t GetPtzBaud() const;
  std::uint8_t GetRotateInterval() const;
  std::uint8_t GetRequestSpeedIndex() const;
  std::int32_t GetFullScreen() const;
  std::int32_t GetManualMode() const;
  std::string GetRecordPath() const;
  std::string GetIpLabel() const;
  void SetManualMode(std::int32_t mode);
  void SetConnection(std::string_view address, std::uint32_t port, std::string_view userId, std::string_view password);
  void SetIpLabel(std::string_view label);
  void SetSaveOptions(std::uint8_t ptzType, std::uint8_t rotateInterval, std::uint8_t speedCode,
                      std::int32_t fullScreen, std::string_view recordPath);
  void SetPtzType(std::uint32_t type);
  void SetPtzBaud(std::uint8_t position);
  // The block as stored (for values a page writes back untouched).
  const ViewerOptions& Options() const;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnShowWindow();

  plat::TabSheet m_sheet;
  CConfigConnections m_pageConnections;
  CConfigPtzSave m_pagePtzSave;
  Cddnsdlg m_pageDdns;
  SetupTarget* m_pView = nullptr;
  std::string& PtzFile() override;
  std::string m_strNoViewPtzFile;
  // Made with the dialog and never added to its sheet: nothing shows it.
  CConfigUserPtCommand m_pageUserPtz{*this};
  std::uint32_t m_nPtzType = 0;

 private:
  ViewerOptions& Opt() const;
};

}  // namespace viewer
