/*
 * Keeps a list of addresses in an INI file and shows it in a dialog for picking or deleting an
 * entry. A line scan gives the section names in file order, then a look-up by name gives each
 * one's values; deleting rewrites the file without the section. In the dialog, OnInitDialog fills
 * the list from m_strFile, a click copies the row into m_strName, m_strAddress and m_strPort, and
 * a double click also ends with IDOK. OnDelete acts on the m_strName left by the last click.
 */
#include "viewer/setup/ip_port_list_dlg.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::size_t kLineChars = 383, kValueChars = 127;

plat::DialogTemplate ListTemplate() {
  constexpr std::uint32_t kPush = plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP;
  plat::DialogTemplate t{"", "MS Sans Serif", 9, 179, 158, {}};
  t.items = {
      DialogItem{K::kListView, IDC_IPLIST_LIST, "", 7, 7, 165, 124,
                 kPush | plat::WS_BORDER | plat::LVS_REPORT | plat::LVS_SINGLESEL},
      DialogItem{K::kButton, plat::IDOK, "OK", 35, 137, 50, 14, kPush | plat::BS_DEFPUSHBUTTON},
      DialogItem{K::kButton, plat::IDCANCEL, "Cancel", 94, 137, 50, 14, kPush},
      DialogItem{K::kButton, IDC_IPLIST_DELETE, "Delete", 7, 137, 24, 14, plat::WS_CHILD},
  };
  return t;
}

bool ReadBytes(const std::filesystem::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Splits at LF and drops one CR before it. A blank line stays as an empty string, but a final line
// end opens no further line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

// "[]" gives an empty name, which is not the same as no section. The search for "]" starts after
// "[", so "][B]" gives "B".
std::optional<std::string> SectionOfLine(std::string_view line) {
  const std::size_t open = line.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(open + 1, close - open - 1));
}

// entries is emptied first, so a failure leaves nothing from an earlier call. Two sections of one
// name give two entries with equal values, since both are looked up by that name.
bool ReadIpPortFile(const std::filesystem::path& file, std::vector<IpPortEntry>& entries) {
  entries.clear();
  std::string text;
  if (!plat::ReadTextFile(file, text)) return false;
  const plat::ProfileFile ini(file);
  for (const std::string& line : Lines(text)) {
    const std::optional<std::string> name = SectionOfLine(plat::CutToUtf16Units(line, kLineChars));
    if (!name) continue;
    entries.push_back(
        {*name, ini.GetString(*name, "IP", "", kValueChars + 1), ini.GetString(*name, "PORT", "", kValueChars + 1)});
  }
  return true;
}

// Lines before the first header are kept, and several sections of that name all go. Kept lines end
// in CR LF whatever they had: deleting "a" from "[A]\nIP=1\n[B]\nIP=2" leaves "[B]\r\nIP=2\r\n".
bool DeleteIpPortSection(const std::filesystem::path& file, std::string_view name) {
  std::string bytes;
  if (!ReadBytes(file, bytes)) return false;
  plat::TextEncoding enc = plat::TextEncoding::Ansi;
  const std::string text = plat::DecodeText(bytes, &enc);
  std::string kept;
  bool inSection = false;
  for (const std::string& line : Lines(text)) {
    // The same cut as in ReadIpPortFile, so both agree on which lines are headers; a kept line is
    // still written whole.
    const std::optional<std::string> section = SectionOfLine(plat::CutToUtf16Units(line, kLineChars));
    if (section) inSection = plat::EqualsNoCase(*section, name);
    if (!inSection) kept += line + "\r\n";
  }
  std::filesystem::path temp = file;
  temp += ".new";
  {
    // The block ends the stream's life, which closes the temporary file before the rename; until
    // then the old list is untouched.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string encoded = plat::EncodeText(kept, enc);
    out.write(encoded.data(), std::streamsize(encoded.size()));
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

CIpPortListDlg::CIpPortListDlg() : plat::Dialog(ListTemplate()) {
  OnCommand(IDC_IPLIST_DELETE, plat::BN_CLICKED, &CIpPortListDlg::OnDelete);
  OnMessage(plat::WM_NOTIFY, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    const auto* n = reinterpret_cast<const plat::NMITEMACTIVATE*>(l);
    if (!n || n->hdr.id != IDC_IPLIST_LIST) return 0;
    if (n->hdr.code == plat::NM_CLICK)
      OnListClick(n->iItem);
    else if (n->hdr.code == plat::NM_DBLCLK)
      OnListDblClk(n->iItem);
    return 0;
  });
}

bool CIpPortListDlg::OnInitDialog() {
  FillList();
  return true;
}

// Also runs after a deletion, so old rows are cleared and columns are added just when there are
// none. A readable file without sections gives an empty list; the default entry is for a file that
// can't be read.
void CIpPortListDlg::FillList() {
  plat::ListView* list = List();
  list->DeleteAllItems();
  m_nCount = 0;
  // Columns to hold the address and port a choice takes.
  if (list->GetColumnCount() == 0) {
    int column = 0;
    for (const char* caption : {"NAME", "IP", "PORT"}) list->InsertColumn(column++, caption, 80);
  }
  auto add = [list](const IpPortEntry& e) {
    const int row = list->InsertItem(list->GetItemCount(), e.name);
    list->SetItemText(row, 1, e.address);
    list->SetItemText(row, 2, e.port);
  };
  std::vector<IpPortEntry> entries;
  if (ReadIpPortFile(m_strFile, entries)) {
    for (const IpPortEntry& e : entries) add(e);
    m_nCount = std::int32_t(entries.size());
    return;
  }
  // No file yet: an "ini" folder in the current folder (unless a name like
  // it is there), an empty file, and the default entry in both.
  std::error_code ec;
  bool iniLike = false;
  for (const auto& e : std::filesystem::directory_iterator(plat::CurrentFolder(), ec))
    iniLike = iniLike || plat::EqualsNoCase(e.path().filename().string().substr(0, 3), "ini");
  if (!iniLike) std::filesystem::create_directory(plat::CurrentFolder() / "ini", ec);
  // Append mode creates the file without truncating one that exists but couldn't be read. The
  // unnamed stream closes at the end of the statement, before AddEntry opens the file.
  std::ofstream(m_strFile, std::ios::binary | std::ios::app).flush();
  const IpPortEntry intranet{"INTRANET", "192.168.1.160", "50000"};
  add(intranet);
  AddEntry(intranet.name, intranet.address, intranet.port);
  m_nCount = 1;
}

void CIpPortListDlg::AddEntry(std::string_view section, std::string_view address, std::string_view port) {
  plat::ProfileFile ini(m_strFile);
  if (ini.GetString(section, "IP", "", kValueChars + 1).find(section) != std::string::npos) return;
  ini.WriteString(section, "IP", address);
  ini.WriteString(section, "PORT", port);
}

void CIpPortListDlg::DeleteSection(std::string_view name) { DeleteIpPortSection(m_strFile, name); }

// A row outside the list, such as -1, clears the three strings so that no earlier choice remains.
void CIpPortListDlg::Choose(int row) {
  const plat::ListView* list = List();
  const bool hit = row >= 0 && row < list->GetItemCount();
  m_strName = hit ? list->GetItemText(row, 0) : std::string();
  m_strAddress = hit ? list->GetItemText(row, 1) : std::string();
  m_strPort = hit ? list->GetItemText(row, 2) : std::string();
}

void CIpPortListDlg::OnListClick(int row) {
  Choose(row);
  m_bClicked = true;
}

// With entries in the list, a double click beside them does nothing. With none it still ends with
// IDOK, leaving name and address empty and the port "50000", so a caller has to expect an empty
// address.
void CIpPortListDlg::OnListDblClk(int row) {
  if (m_nCount > 0 && row < 0) return;
  Choose(row);
  if (m_strPort.empty()) m_strPort = "50000";
  EndDialog(plat::IDOK);
}

// The file is changed first, as FillList reads it again and so shows what it really holds.
// m_strName is cleared once it has named the section.
void CIpPortListDlg::OnDelete() {
  DeleteSection(m_strName);
  FillList();
  m_strName.clear();
  m_strAddress.clear();
  m_strPort.clear();
  m_bClicked = false;
}

}  // namespace viewer
