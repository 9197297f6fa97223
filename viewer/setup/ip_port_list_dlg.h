// The older DVR address list, which the IP/PORT page has replaced: an INI
// file with one section per entry (keys IP and PORT). Nothing in the viewer
// opens it; whoever does sets m_strFile first.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"

namespace viewer {

constexpr int IDC_IPLIST_LIST = 1076, IDC_IPLIST_DELETE = 3;

struct IpPortEntry {
  std::string name, address, port;
  friend bool operator==(const IpPortEntry&, const IpPortEntry&) = default;
};

// The section name a line opens: the text between its first "[" and the
// next "]"; nothing when the line has no such pair.
std::optional<std::string> SectionOfLine(std::string_view line);
// The entries in file order, each with its IP and PORT (127 characters,
// empty when missing); lines are read up to 383 characters. False when the
// file cannot be read.
bool ReadIpPortFile(const std::filesystem::path& file, std::vector<IpPortEntry>& entries);
// Removes the section `name` (compared without case) with all its lines, up
// to the next section, keeping every other line and the file's encoding.
// False when the file cannot be read or written.
bool DeleteIpPortSection(const std::filesystem::path& file, std::string_view name);

class CIpPortListDlg : public plat::Dialog {
 public:
  CIpPortListDlg();

  bool OnInitDialog() override;
  void FillList();
  void AddEntry(std::string_view section, std::string_view address, std::string_view port);
  void DeleteSection(std::string_view name);
  void OnListClick(int row);
  void OnListDblClk(int row);
  void OnDelete();
  plat::ListView* List() const { return ItemAs<plat::ListView>(IDC_IPLIST_LIST); }

  std::int32_t m_nCount = 0;
  std::string m_strName, m_strAddress, m_strPort;
  std::filesystem::path m_strFile;
  bool m_bClicked = false;

 private:
  void Choose(int row);
};

}  // namespace viewer
