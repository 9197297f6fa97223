// The user PTZ command page: up to 30 named commands of up to 32 bytes, the
// bytes edited as two-digit hexadecimal cells in two name/value lists, a
// table of the printable character codes beside them, and load and save of
// the command file. The setup dialog keeps it unshown; tests create it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/value_list_box.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "viewer/live/ptz_table.h"
#include "viewer/setup/char_code_list.h"

namespace viewer {

constexpr int IDC_UPTZ_CELLS_LOW = 1067, IDC_UPTZ_CELLS_HIGH = 1068, IDC_UPTZ_TABLE_FRAME = 1069;
constexpr int IDC_UPTZ_NAMES = 1070, IDC_UPTZ_MENU = 1057, IDC_UPTZ_LENGTH_LABEL = 1074;
constexpr int IDC_UPTZ_LENGTH = 2080, IDC_UPTZ_FILE_LABEL = 2076, IDC_UPTZ_FILE = 2082, IDC_UPTZ_NAME = 2078;
constexpr int IDC_UPTZ_CODE_TABLE = 4098;

// The command menu's commands.
constexpr int ID_UPTZ_LOAD_FILE = 40001, ID_UPTZ_SAVE_FILE = 40002, ID_UPTZ_ADD = 40003;
constexpr int ID_UPTZ_REMOVE_ROW = 40004, ID_UPTZ_NEW = 40005, ID_UPTZ_OPERATE = 40007;
constexpr int ID_UPTZ_SAVE_COMMAND = 40010, ID_UPTZ_DELETE = 40011;

constexpr int kUserPtzCells = 32;
constexpr int kUserPtzDefaultCommands = 13;  // the stop command and the twelve moves

// The live view's PTZ command file, which the page reads when it opens and
// points elsewhere when the user loads or saves a file.
class UserPtzFileOwner {
 public:
  virtual ~UserPtzFileOwner() = default;
  virtual std::string& PtzFile() = 0;
};

class CConfigUserPtCommand : public plat::Dialog {
 public:
  explicit CConfigUserPtCommand(UserPtzFileOwner& owner);
  ~CConfigUserPtCommand() override;

  bool OnInitDialog() override;

  // Reads the file into the slots and the name list; a file that cannot be
  // read is told and changes nothing.
  bool LoadFile(const std::string& path);

  void OnMenuButton();
  void OnCommandSelect();
  void OnLengthChange();
  void OnNewCommand();
  void OnAddCommand();
  void OnSaveCommand();
  void OnDeleteCommand();
  void OnRemoveRow();
  void OnOperateCommand();
  void OnLoadFile();
  void OnSaveFile();

  // Byte cell k (1 to 32): row k - 1 of the first list up to 16, else row
  // k - 17 of the second.
  kit::CValueListBox& CellList(int k) { return k <= 16 ? m_listCellsLow : m_listCellsHigh; }
  static int CellRow(int k) { return k <= 16 ? k - 1 : k - 17; }
  std::string GetCell(int k) { return CellList(k).GetItemValue(CellRow(k)); }
  void SetCell(int k, std::string_view text) { CellList(k).SetItemValue(CellRow(k), text); }

  const PtzCommandSlot& Slot(int n) const { return m_slots[std::size_t(n)]; }
  plat::ListView& NameList() const { return *ItemAs<plat::ListView>(IDC_UPTZ_NAMES); }
  plat::ComboBox& LengthList() const { return *ItemAs<plat::ComboBox>(IDC_UPTZ_LENGTH); }
  plat::Edit& NameEdit() const { return *ItemAs<plat::Edit>(IDC_UPTZ_NAME); }
  CCharCodeList& CodeTable() { return m_codeTable; }
  const std::string& FileText() const { return m_strFile; }
  bool IsNewMode() const { return m_bNewMode != 0; }
  bool IsRowChosen() const { return m_bRowChosen != 0; }
  std::int32_t LoadedCount() const { return m_nLoadedCount; }

 private:
  void Tell(std::string_view key, std::string_view text);
  void ClearCells();
  void ShowSlotBytes(int n, int count);
  void TakeCells(PtzCommandSlot& slot);
  void FillLengthList();
  int ChosenRow() const;
  void ChooseRow(int row);

  UserPtzFileOwner* m_pOwner;
  std::array<std::unique_ptr<kit::CValueItem>, kUserPtzCells> m_pCells;
  CCharCodeList m_codeTable;
  kit::CValueListBox m_listCellsLow, m_listCellsHigh;
  std::string m_strFile;
  std::uint8_t m_bNewMode = 0;
  std::uint8_t m_bRowChosen = 0;
  std::int32_t m_nLoadedCount = 0;
  std::array<PtzCommandSlot, kPtzSlotsPerCamera> m_slots{};
};

}  // namespace viewer
