// The DDNS page of the setup dialog: the member look-up that finds the DVR's
// address. Until the look-up is built the page has no controls and never has
// a result, so OK in DDNS mode is refused ("MSG_016").
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace viewer {

class CSetupDlg;

class Cddnsdlg : public plat::Dialog {
 public:
  Cddnsdlg();
  void SetOwner(CSetupDlg* owner) { m_pOwner = owner; }
  // The look-up's controls follow the connection mode.
  void EnableControls(bool enable) { m_bEnabled = enable; }
  bool ControlsEnabled() const { return m_bEnabled; }

  // A successful look-up and what it returned.
  bool m_bLookupOk = false;
  std::string m_strAddress, m_strUserId, m_strPassword, m_strPort;

 private:
  CSetupDlg* m_pOwner = nullptr;
  bool m_bEnabled = true;
};

}  // namespace viewer
