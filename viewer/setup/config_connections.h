// The IP/PORT page: MANUAL or DDNS, the entry name, address, port, user id
// and password, and the address book ini/cnn.ini beside the program, from
// which an entry can be picked. It reaches the options only through the
// setup dialog.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"

namespace viewer {

class CSetupDlg;

constexpr int IDC_CNN_NAME_LABEL = 1127, IDC_CNN_NAME = 1074;
constexpr int IDC_CNN_ADDRESS_LABEL = 1111, IDC_CNN_ADDRESS = 1116;
constexpr int IDC_CNN_PORT_LABEL = 1112, IDC_CNN_PORT = 1118;
constexpr int IDC_CNN_USER_LABEL = 1113, IDC_CNN_USER = 1119;
constexpr int IDC_CNN_PASSWORD_LABEL = 1114, IDC_CNN_PASSWORD = 1120;
constexpr int IDC_CNN_MANUAL = 1117, IDC_CNN_DDNS = 1121;
constexpr int IDC_CNN_LIST = 1076, IDC_CNN_SAVE = 1104, IDC_CNN_DELETE = 3;

// The address book holds at most this many entries: a larger count in the
// file is read as this many, and Save adds no row past it.
constexpr int kMaxAddressEntries = 1000;

// One row of the address book.
struct AddressEntry {
  std::string name, address, port;
  friend bool operator==(const AddressEntry&, const AddressEntry&) = default;
};

// The book as the file gives it: "number" entries (capped; none when
// negative), each with its id, ip and port keys, empty when missing. No file
// reads as no entries.
std::vector<AddressEntry> ReadAddressBook(const std::filesystem::path& file);
// The file's text: [CNN], number, then id, ip and port per entry, CR LF.
std::string AddressBookText(const std::vector<AddressEntry>& entries);
// Writes the book whole as UTF-16LE with FF FE into a temporary file beside
// it and renames that over the old file, so a failure leaves the old book.
// An empty book writes nothing. False when nothing could be written.
bool WriteAddressBook(const std::filesystem::path& file, const std::vector<AddressEntry>& entries);

class CConfigConnections : public plat::Dialog {
 public:
  CConfigConnections();

  void SetOwner(CSetupDlg* owner);
  void LoadFromSettings();
  // Stores the page's connection and entry name through the dialog.
  void Apply();
  void EnableEdits(bool enable);

  void OnManual();
  void OnDdns();
  void OnSave();
  void OnDelete();
  void OnListDblClk(int row);

  void FillList();
  bool WriteAddressFile();
  std::vector<AddressEntry> Rows() const;

  CSetupDlg* m_pOwner = nullptr;
  std::string m_strName, m_strAddress, m_strPort;
  std::filesystem::path m_strFile;
  std::int32_t m_bManual = 1;
  std::string m_strUserId = "admin";
  std::string m_strPassword;
  std::uint32_t m_nPort = 8000;
  std::string m_strLabel = "UNTITLE";

  bool OnInitDialog() override;

  plat::Edit* EditOf(int id) const { return ItemAs<plat::Edit>(id); }
  plat::ListView* List() const { return ItemAs<plat::ListView>(IDC_CNN_LIST); }

 private:
  void SelectMode(int manual);
  void ReadBoundTexts();
  void WriteBoundTexts();
};

}  // namespace viewer
