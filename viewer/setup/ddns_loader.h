// The DDNS loader: lists the member id and name pairs of ini/ddns.ini, lets
// the user pick one (click and OK, or a double click) or delete one.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "viewer/setup/ddns_lookup.h"

namespace viewer {

constexpr int IDC_DDNS_LOADER_LIST = 2076, IDC_DDNS_LOADER_DELETE = 1100;

class CDdnsLoaderDlg : public plat::Dialog {
 public:
  CDdnsLoaderDlg();

  bool OnInitDialog() override;
  void FillList();
  void OnListClick(int row);
  void OnListDblClk(int row);
  void OnDelete();

  // Whether the texts below come from a row of the list: the page takes
  // them only then, so an OK without a choice changes nothing.
  bool HasChoice() const { return m_bChosen; }
  std::vector<DdnsEntry> Rows() const;
  plat::ListView* List() const { return ItemAs<plat::ListView>(IDC_DDNS_LOADER_LIST); }

  std::string m_strTitle, m_strGroup, m_strName;
  std::filesystem::path m_strFile;
  std::int32_t m_bClicked = 0;

 private:
  void Choose(int row);
  bool m_bChosen = false;
};

}  // namespace viewer
