/*
 * Shows the help sentence of one test key at a time in a read-only edit. The table kKeys supplies
 * both the button captions and the sentences, so its order must follow the button ids. A click
 * goes through the command range to OnKeyButton, which looks the sentence up and puts it in the
 * edit found by OnInitDialog.
 */
#include "viewer/setup/zig_test_help_dlg.h"

#include <cstdint>
#include <iterator>

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

struct KeyHelp {
  const char* caption;
  const char* sentence;
};
// Buttons 1107 to 1113 in order.
constexpr KeyHelp kKeys[] = {
    {"[0] DELETE NET ENTRY", "ARP 캐시에 보관된 주소를 지운다."},
    {"[1] CONNECT", "셋팅에 설정된 아이피 주소와 포트로 접속을 시도한다."},
    {"[2] SCAN WINDOW", "playback화면으로 이동한다."},
    {"[3] PLAY IMAGE", "접속되어 있는 DVR에 저장된 영상을 플레이 한다."},
    {"[4] PLAY STOP", "플레이 중인 영상을 정지한다."},
    {"[5] ESC", "playback 화면을 빠져 나간다."},
    {"[6] DISCONNECT", "연결을 종료한다."},
};
// Ids 1107 to 1113 need 7 rows; a row added without moving the last id stops the build.
static_assert(std::size(kKeys) == IDC_ZIG_LAST_KEY - IDC_ZIG_FIRST_KEY + 1);

constexpr std::uint32_t kChild = plat::WS_CHILD | plat::WS_VISIBLE;
// Left-aligned, vertically centred button captions.
constexpr std::uint32_t BS_LEFT = 0x100, BS_VCENTER = 0xC00;

plat::DialogTemplate HelpTemplate() {
  plat::DialogTemplate t{"ZIG TEST HELP", "MS Sans Serif", 9, 133, 195, {}};
  t.items.push_back(DialogItem{K::kStatic, -1, "ZIG TEST 단축키 설명", 7, 7, 119, 8, kChild});
  // Buttons stand 16 units apart: the last, i = 6, starts at 115 and ends at 129, just above the
  // edit at 133.
  for (int i = 0; i < int(std::size(kKeys)); ++i)
    t.items.push_back(DialogItem{K::kButton, IDC_ZIG_FIRST_KEY + i, kKeys[i].caption, 7, 19 + i * 16, 119, 14,
                                 kChild | plat::WS_TABSTOP | BS_LEFT | BS_VCENTER});
  t.items.push_back(DialogItem{K::kEdit, IDC_ZIG_TEXT, "", 7, 133, 119, 36,
                               kChild | plat::WS_BORDER | plat::ES_MULTILINE | plat::ES_READONLY});
  t.items.push_back(
      DialogItem{K::kButton, plat::IDOK, "OK", 41, 174, 50, 14, kChild | plat::WS_TABSTOP | plat::BS_DEFPUSHBUTTON});
  return t;
}

}  // namespace

std::string_view ZigTestSentence(int id) {
  // Guards the table index; 1109 reads row 2.
  if (id < IDC_ZIG_FIRST_KEY || id > IDC_ZIG_LAST_KEY) return {};
  return kKeys[id - IDC_ZIG_FIRST_KEY].sentence;
}

CZigTestHelpDlg::CZigTestHelpDlg() : plat::Dialog(HelpTemplate()) {
  OnCommandRange(IDC_ZIG_FIRST_KEY, IDC_ZIG_LAST_KEY, [this](int id, unsigned code) {
    // Other notifications of the same buttons are dropped.
    if (code == plat::BN_CLICKED) OnKeyButton(id);
  });
}

bool CZigTestHelpDlg::OnInitDialog() {
  m_edit = ItemAs<plat::Edit>(IDC_ZIG_TEXT);
  return true;
}

void CZigTestHelpDlg::OnKeyButton(int id) {
  m_strText = std::string(ZigTestSentence(id));
  // The edit is null until OnInitDialog has run; the text is kept in m_strText either way.
  if (m_edit) m_edit->SetWindowText(m_strText);
}

}  // namespace viewer
