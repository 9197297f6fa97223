#include "viewer/setup/config_user_pt_command.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "kit/lang.h"
#include "platform/core/text.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/popup_menu.h"
#include "viewer/live/ptz_file.h"
#include "viewer/setup/user_ptz_file.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::uint32_t kShown = plat::WS_CHILD | plat::WS_VISIBLE;
constexpr std::uint32_t kGridLines = 0x1;  // the code table's only extended style

plat::DialogTemplate PageTemplate() {
  plat::DialogTemplate t{"User PTZ Command", "System", 10, 373, 230, {}};
  t.items = {
      DialogItem{K::kStatic, IDC_UPTZ_TABLE_FRAME, "", 231, 7, 135, 60, kShown},
      DialogItem{K::kListView, IDC_UPTZ_NAMES, "", 231, 85, 135, 91,
                 kShown | plat::WS_BORDER | plat::WS_VSCROLL | plat::WS_TABSTOP | plat::LVS_REPORT |
                     plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS},
      DialogItem{K::kButton, IDC_UPTZ_MENU, "&Menu", 232, 178, 50, 14, kShown | plat::WS_TABSTOP},
      DialogItem{K::kStatic, IDC_UPTZ_LENGTH_LABEL, "Length : ", 289, 180, 29, 12, kShown},
      DialogItem{K::kComboBox, IDC_UPTZ_LENGTH, "", 322, 180, 44, 30,
                 kShown | plat::WS_TABSTOP | plat::CBS_DROPDOWNLIST | plat::WS_VSCROLL},
      DialogItem{K::kStatic, IDC_UPTZ_FILE_LABEL, "FILE", 233, 195, 16, 12, kShown},
      DialogItem{K::kEdit, IDC_UPTZ_FILE, "", 250, 194, 116, 14,
                 kShown | plat::WS_BORDER | plat::ES_READONLY | plat::ES_AUTOHSCROLL},
      DialogItem{K::kEdit, IDC_UPTZ_NAME, "", 233, 209, 133, 14,
                 plat::WS_CHILD | plat::WS_BORDER | plat::WS_DISABLED | plat::ES_AUTOHSCROLL},
  };
  return t;
}

// The two cell lists, which the template cannot make: (x, y, width, height)
// in dialog units.
constexpr plat::Rect kCellsLowDu = plat::Rect::XYWH(7, 7, 109, 216);
// Starts at x = 7 + 109 = 116, where the first list ends, so the two stand side by side without a
// gap.
constexpr plat::Rect kCellsHighDu = plat::Rect::XYWH(116, 7, 109, 216);

// The command menu: the entries show their shortcuts, which nothing binds.
struct CommandMenuEntry {
  int id;  // 0: a separator
  const char* text;
};
constexpr CommandMenuEntry kCommandMenu[] = {
    {ID_UPTZ_NEW, "&New PT Commad\tCtrl+N"},
    {ID_UPTZ_ADD, "&Add PT Commad\tCtrl+A"},
    {ID_UPTZ_SAVE_COMMAND, "Sa&ve PT Commad\tCtrl+V"},
    {ID_UPTZ_DELETE, "&Delete PT Commad\tCtrl+D"},
    {0, ""},
    {ID_UPTZ_LOAD_FILE, "&Load User PT File\tCtrl+L"},
    {ID_UPTZ_SAVE_FILE, "&Save User PT File\tCtrl+S"},
    {0, ""},
    {ID_UPTZ_OPERATE, "&Operate Command\tCtrl+O"},
};

// Two digits with a leading zero, so 5 becomes "05" and 171 becomes "ab"; the buffer has room for
// both and the terminator.
std::string Hex2(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", b);
  return text;
}

// The one place where the name length is limited, used for names typed in as well as for those
// written to the file.
std::string CommandName(std::string_view text) { return plat::CutToUtf16Units(text, kPtzNameChars); }

// Both directions share the flags; the overwrite prompt has a meaning for saving only.
plat::FileDialogRequest CommandFileRequest(bool save, std::string_view name, std::string_view filter) {
  plat::FileDialogRequest req;
  req.save = save;
  req.defaultExt = "TL";
  req.fileName = name;
  req.filter = filter;
  req.flags = plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT;
  return req;
}

}  // namespace

CConfigUserPtCommand::CConfigUserPtCommand(UserPtzFileOwner& owner) : plat::Dialog(PageTemplate()), m_pOwner(&owner) {
  OnCommand(IDC_UPTZ_MENU, plat::BN_CLICKED, &CConfigUserPtCommand::OnMenuButton);
  OnCommand(IDC_UPTZ_LENGTH, plat::CBN_SELCHANGE, &CConfigUserPtCommand::OnLengthChange);
  OnMessage(plat::WM_NOTIFY, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    const auto* n = reinterpret_cast<const plat::NMITEMACTIVATE*>(l);
    if (!n || n->hdr.id != IDC_UPTZ_NAMES) return 0;
    if (n->hdr.code == plat::NM_CLICK)
      OnCommandSelect();
    else if (n->hdr.code == plat::NM_DBLCLK)
      OnOperateCommand();
    return 0;
  });
  const std::pair<int, void (CConfigUserPtCommand::*)()> commands[] = {
      {ID_UPTZ_NEW, &CConfigUserPtCommand::OnNewCommand},
      {ID_UPTZ_ADD, &CConfigUserPtCommand::OnAddCommand},
      {ID_UPTZ_SAVE_COMMAND, &CConfigUserPtCommand::OnSaveCommand},
      {ID_UPTZ_DELETE, &CConfigUserPtCommand::OnDeleteCommand},
      {ID_UPTZ_LOAD_FILE, &CConfigUserPtCommand::OnLoadFile},
      {ID_UPTZ_SAVE_FILE, &CConfigUserPtCommand::OnSaveFile},
      {ID_UPTZ_OPERATE, &CConfigUserPtCommand::OnOperateCommand},
      {ID_UPTZ_REMOVE_ROW, &CConfigUserPtCommand::OnRemoveRow},
  };
  for (const auto& [id, handler] : commands) OnCommand(id, [this, handler = handler](unsigned) { (this->*handler)(); });
}

// The child windows are members and the cell lists point at items in m_pCells, so the windows are
// destroyed before the members go.
CConfigUserPtCommand::~CConfigUserPtCommand() { Destroy(); }

bool CConfigUserPtCommand::OnInitDialog() {
  // Created with an empty rectangle; its real place comes from the hidden frame control further
  // down.
  if (m_codeTable.Create(this, plat::Rect{}, kShown | plat::WS_TABSTOP, IDC_UPTZ_CODE_TABLE)) {
    m_codeTable.FillCharTable();
    m_codeTable.SetExtendedStyle(0);
    m_codeTable.SetExtendedStyle(kGridLines);
  }
  m_listCellsLow.Create(this, plat::DialogUnitsToPixels(kCellsLowDu, BaseUnits()),
                        kShown | plat::WS_BORDER | plat::WS_VSCROLL, IDC_UPTZ_CELLS_LOW);
  m_listCellsHigh.Create(this, plat::DialogUnitsToPixels(kCellsHighDu, BaseUnits()),
                         kShown | plat::WS_BORDER | plat::WS_VSCROLL, IDC_UPTZ_CELLS_HIGH);
  for (int k = 1; k <= kUserPtzCells; ++k) {
    auto& cell = m_pCells[std::size_t(k - 1)];
    // m_pCells owns the item and the list gets a bare pointer, so an item must not be replaced
    // while its list is in use.
    cell = std::make_unique<kit::CValueItem>("No " + std::to_string(k), "", kit::VALUE_ITEM_EDIT, "");
    CellList(k).AddItem(cell.get());
  }
  if (plat::Window* frame = Item(IDC_UPTZ_TABLE_FRAME)) {
    // The frame's rectangle is in screen coordinates and MoveWindow for a child needs the
    // parent's. The frame only marks the place and is hidden afterwards.
    if (m_codeTable.IsCreated()) m_codeTable.MoveWindow(ScreenToClient(frame->GetWindowRect()));
    frame->ShowWindow(plat::SW_HIDE);
  }
  NameList().InsertColumn(0, "", NameList().GetClientRect().Width() - 4);

  LoadFile(m_pOwner->PtzFile());
  // Commands without bytes are dropped from both the list and the slots, so
  // that row k stays the command of slot k.
  if (m_nLoadedCount >= 1 && m_nLoadedCount <= kPtzSlotsPerCamera) {
    // The commands to keep are copied out first, because the slots are cleared before they are
    // refilled. With lengths 3, 0 and 2, the first and third command end up in slots 0 and 1.
    std::vector<PtzCommandSlot> kept;
    for (int n = 0; n < m_nLoadedCount; ++n)
      if (m_slots[std::size_t(n)].length > 0) kept.push_back(m_slots[std::size_t(n)]);
    m_slots.fill(PtzCommandSlot{});
    NameList().DeleteAllItems();
    for (std::size_t n = 0; n < kept.size(); ++n) {
      m_slots[n] = kept[n];
      NameList().InsertItem(int(n), kept[n].name);
    }
  }
  m_nLoadedCount = 0;

  m_bNewMode = 0;
  m_bRowChosen = 0;
  NameEdit().EnableWindow(false);
  FillLengthList();
  return true;
}

// The given text is the fallback when the language file has no such key. It returns nothing, which
// lets callers leave with "return Tell(...)".
void CConfigUserPtCommand::Tell(std::string_view key, std::string_view text) {
  plat::MessageBox(this, kit::ReadLangString("ERR_MSG", key, text), "", plat::MB_OK);
}

// Reads the whole file before it touches the page, so a failed load keeps the old commands. An
// empty path means no file is set and fails without a message. The path may be the owner's own
// string, as in OnInitDialog; assigning it to itself does no harm.
bool CConfigUserPtCommand::LoadFile(const std::string& path) {
  if (path.empty()) return false;
  const std::optional<std::vector<PtzCommandSlot>> commands = LoadUserPtzFile(path);
  if (!commands) {
    plat::MessageBox(this, "Can not Read File : " + path, "", plat::MB_OK);
    return false;
  }
  NameList().DeleteAllItems();
  m_slots.fill(PtzCommandSlot{});
  for (std::size_t n = 0; n < commands->size(); ++n) {
    NameList().InsertItem(int(n), (*commands)[n].name);
    m_slots[n] = (*commands)[n];
  }
  m_nLoadedCount = std::int32_t(commands->size());
  m_pOwner->PtzFile() = path;
  m_strFile = path;
  if (plat::Window* file = Item(IDC_UPTZ_FILE)) file->SetWindowText(m_strFile);
  return true;
}

void CConfigUserPtCommand::FillLengthList() {
  plat::ComboBox& lengths = LengthList();
  lengths.ResetContent();
  // Position n - 1 stands for length n, hence the + 1 and - 1 wherever the selection is used.
  for (int n = 1; n <= kPtzCommandBytes; ++n) lengths.AddString(std::to_string(n));
  lengths.SetCurSel(0);
}

void CConfigUserPtCommand::ClearCells() {
  for (int k = 1; k <= kUserPtzCells; ++k) SetCell(k, "");
}

void CConfigUserPtCommand::ShowSlotBytes(int n, int count) {
  for (int k = 1; k <= count && k <= kPtzCommandBytes; ++k)
    SetCell(k, Hex2(m_slots[std::size_t(n)].bytes[std::size_t(k - 1)]));
}

void CConfigUserPtCommand::TakeCells(PtzCommandSlot& slot) {
  const int length = LengthList().GetCurSel() + 1;
  // With nothing selected GetCurSel is -1, which makes the length 0 and is raised to 1; a taken
  // command thus has at least one byte.
  slot.length = std::clamp(length, 1, kPtzCommandBytes);
  // Only the low eight bits are kept, so a cell worth 0x1ff is stored as 0xff. Bytes past the
  // length keep their former values.
  for (int k = 1; k <= slot.length; ++k) slot.bytes[std::size_t(k - 1)] = std::uint8_t(HexToInt(GetCell(k)) & 0xFFu);
}

// Returns -1 unless a row was picked on purpose and the mark still lies within the list and the
// slots. After the last of 5 rows is removed, a mark left at 4 fails the test against 4 rows.
int CConfigUserPtCommand::ChosenRow() const {
  const int row = NameList().GetSelectionMark();
  return m_bRowChosen && row >= 0 && row < NameList().GetItemCount() && row < kPtzSlotsPerCamera ? row : -1;
}

void CConfigUserPtCommand::ChooseRow(int row) { NameList().SetSelectionMark(row); }

void CConfigUserPtCommand::OnMenuButton() {
  plat::Window* button = Item(IDC_UPTZ_MENU);
  if (!button) return;
  plat::PopupMenu menu;
  for (const CommandMenuEntry& e : kCommandMenu) {
    if (e.id == 0)
      menu.AppendSeparator();
    else
      menu.AppendItem(e.id, e.text);
  }
  const plat::Rect at = button->GetWindowRect();
  menu.Track(*this, {at.left, at.bottom});
}

// Clears the chosen row as well, so that Save and Delete refuse until a row is picked and the
// cells belong to the command being entered.
void CConfigUserPtCommand::OnNewCommand() {
  ClearCells();
  NameEdit().EnableWindow(true);
  m_bNewMode = 1;
  m_bRowChosen = 0;
  ChooseRow(-1);
}

void CConfigUserPtCommand::OnAddCommand() {
  const std::string name = CommandName(NameEdit().GetWindowText());
  if (!m_bNewMode) return Tell("MSG_008", "Please Select New Pt Command.");
  if (name.empty()) return Tell("MSG_009", "Please Insert Command Name");
  // The row count is also the next free slot, which holds as long as rows and slots are packed
  // alike.
  const int n = NameList().GetItemCount();
  if (n >= kPtzSlotsPerCamera) return Tell("MSG_010", "User Pantilt Cmd is full(100)");
  PtzCommandSlot& slot = m_slots[std::size_t(n)];
  // The slot is reset first because TakeCells writes no further than the chosen length.
  slot = PtzCommandSlot{};
  slot.name = name;
  NameList().InsertItem(n, name);
  TakeCells(slot);
  m_bNewMode = 0;
  NameEdit().SetWindowText("");
  NameEdit().EnableWindow(false);
  // The new row becomes the chosen one, so length changes and Save act on it right away.
  m_bRowChosen = 1;
  ChooseRow(n);
}

void CConfigUserPtCommand::OnCommandSelect() {
  m_bNewMode = 0;
  NameEdit().SetWindowText("");
  NameEdit().EnableWindow(false);
  // Has to be set before ChosenRow is asked, which otherwise answers -1.
  m_bRowChosen = 1;
  ClearCells();
  const int a = ChosenRow();
  if (a < 0) return;
  const int length = m_slots[std::size_t(a)].length;
  ShowSlotBytes(a, length);
  // A slot of length 0 shows no bytes and selects -1, a blank length.
  LengthList().SetCurSel(length - 1);
}

// Applies the new length to the chosen slot at once and refills the cells from the slot's stored
// bytes. Going from 3 to 2 rewrites cells 1 and 2 and blanks cell 3, but the third byte stays in
// the slot and shows again when the length returns to 3. Without a chosen row the list only holds
// the length that Add will take.
void CConfigUserPtCommand::OnLengthChange() {
  const int a = ChosenRow();
  if (a < 0 || m_slots[std::size_t(a)].length < 1) return;
  PtzCommandSlot& slot = m_slots[std::size_t(a)];
  const int was = slot.length;
  const int m = std::clamp(LengthList().GetCurSel() + 1, 1, kPtzCommandBytes);
  ShowSlotBytes(a, m);
  for (int k = m + 1; k <= was; ++k) SetCell(k, "  ");
  slot.length = m;
  LengthList().SetFocus();
}

void CConfigUserPtCommand::OnSaveCommand() {
  const int a = ChosenRow();
  if (a < 0) return Tell("MSG_011", "Please Select Pt Cmd List");
  PtzCommandSlot& slot = m_slots[std::size_t(a)];
  const std::string name = CommandName(NameEdit().GetWindowText());
  // OnCommandSelect empties the name edit, so an empty text means that the name is to stay.
  if (!name.empty()) slot.name = name;
  TakeCells(slot);
}

void CConfigUserPtCommand::OnDeleteCommand() {
  const int a = ChosenRow();
  if (a < 0) return Tell("MSG_011", "Please Select Pt Cmd List");
  // The first rows are the default commands; the bar on deleting them is here, while OnRemoveRow
  // takes whichever row is chosen.
  if (a < kUserPtzDefaultCommands) return Tell("MSG_012", "Can't Delete Default Pt Cmd");
  OnRemoveRow();
  ChooseRow(0);
}

void CConfigUserPtCommand::OnRemoveRow() {
  // The row goes with its slot, so the rows after it keep their commands.
  const int a = ChosenRow();
  if (a < 0) return;
  NameList().DeleteItem(a);
  // Moves each later slot one place down. The bound is on n + 1, so the last read is the last
  // slot, which is then blanked because its contents have moved.
  for (int n = a; n + 1 < kPtzSlotsPerCamera; ++n) m_slots[std::size_t(n)] = m_slots[std::size_t(n + 1)];
  m_slots.back() = PtzCommandSlot{};
}

void CConfigUserPtCommand::OnOperateCommand() {
  if (ChosenRow() < 0) Tell("MSG_011", "Please Select Pt Cmd List");
}

void CConfigUserPtCommand::OnLoadFile() {
  const std::optional<std::string> path = plat::GetFileName(
      this, CommandFileRequest(false, "*.TL", "user pantilt command(*.tl)|*.tl|All Files (*.*)|*.*||"));
  if (!path) return;
  if (!LoadFile(*path)) return;  // told; the page stays as it was
  // The slots now hold another file's commands, so length, cells and selection left from the old
  // one are reset.
  FillLengthList();
  ClearCells();
  m_bNewMode = 0;
  m_bRowChosen = 0;
  ChooseRow(-1);
}

void CConfigUserPtCommand::OnSaveFile() {
  // Bytes entered for a new command without a name are in no slot yet and would be missing from
  // the file, so the save stops until they are named or cleared.
  if (m_bNewMode && NameEdit().GetWindowText().empty()) {
    for (int k = 1; k <= kUserPtzCells; ++k)
      if (!GetCell(k).empty()) return Tell("MSG_006", "Please Insert Command Name or Clear Command Data.");
  }
  const std::optional<std::string> path = plat::GetFileName(
      this, CommandFileRequest(true, "user_command", "User Pantilt Files (*.tl)|*.tl|All Files (*.*)|*.*||"));
  if (!path) return;
  m_pOwner->PtzFile() = *path;
  std::string text;
  const int rows = NameList().GetItemCount();
  for (int k = 0; k < kPtzSlotsPerCamera; ++k) {
    const PtzCommandSlot& slot = m_slots[std::size_t(k)];
    if (slot.length <= 0) continue;
    // The row's text is preferred for the name and the slot's own serves when there is no such
    // row. The whole text is put together before the file is written in one call.
    text += FormatUserPtzLine(CommandName(k < rows ? NameList().GetItemText(k, 0) : slot.name), slot);
  }
  if (!SaveUserPtzFile(*path, text)) plat::MessageBox(this, "Can not Write File : " + *path, "", plat::MB_OK);
}

}  // namespace viewer
