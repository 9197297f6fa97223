// The in-place text editor inside a dialog: the clipboard keys and Delete
// reach the edit, as typed, and the dialog around it takes none of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/cell_editors.h"
#include "platform/testing/testing.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"

using namespace plat;

namespace {

namespace pt = plat::testing;
using K = DialogItemKind;

constexpr int kListId = 60, kEditId = 0x1234;

// A list in a dialog with OK as its default button, as the setup pages have.
class Host : public Dialog {
 public:
  Host()
      : Dialog(DialogTemplate{
            "Host",
            "MS Sans Serif",
            8,
            220,
            120,
            {DialogItem{K::kListView, kListId, "", 5, 5, 200, 80,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT},
             DialogItem{K::kButton, IDOK, "OK", 110, 100, 40, 14,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
             DialogItem{K::kButton, IDCANCEL, "Cancel", 160, 100, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP}}}) {
    OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
      const auto* n = reinterpret_cast<const NMLVDISPINFO*>(l);
      if (n->hdr.code == LVN_ENDLABELEDITW)
        ended.push_back(n->item.pszText ? std::optional<std::string>(n->item.pszText) : std::nullopt);
      return 0;
    });
  }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  ListView& List() { return *ItemAs<ListView>(kListId); }
  // A text editor over a cell, made as the list makes it.
  Window* Edit(const std::string& text) {
    auto* e = new kit::CCellTextEdit(0, 1, text);
    if (!e->Create(&List(), Rect::XYWH(60, 2, 80, 20), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, kEditId)) {
      return nullptr;
    }
    return e;
  }
  std::vector<std::optional<std::string>> ended;
  int oks = 0, cancels = 0;
};

class CellTextEditKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateFromTemplate(nullptr, false));
    host.ShowWindow(SW_SHOW);
    pt::PumpUntilIdle();
  }
  void TearDown() override {
    host.Destroy();
    pt::PumpUntilIdle();
  }
  void Press(unsigned vk, unsigned mods = 0) { pt::Press(host, vk, mods); }
  Host host;
};

TEST_F(CellTextEditKeys, CopyCutPasteAndDeleteWorkInTheEditor) {
  Window* editor = host.Edit("abc");
  ASSERT_NE(editor, nullptr);
  pt::PumpUntilIdle();
  ASSERT_EQ(Window::GetFocus(), editor);
  struct Step {
    const char* what;
    std::vector<std::pair<unsigned, unsigned>> keys;  // key, modifiers
    const char* text;                                 // the editor's text after it
  };
  const Step steps[] = {
      // The caret starts at the beginning with nothing selected.
      {"select all and copy", {{VK_END, pt::kShift}, {'C', pt::kCtrl}}, "abc"},
      {"paste at the end", {{VK_END, 0}, {'V', pt::kCtrl}}, "abcabc"},
      {"Delete at the start", {{VK_HOME, 0}, {VK_DELETE, 0}}, "bcabc"},
      {"cut the rest", {{VK_END, pt::kShift}, {'X', pt::kCtrl}}, ""},
      {"paste the cut text", {{'V', pt::kCtrl}}, "bcabc"},
      {"paste twice", {{'V', pt::kCtrl}, {'V', pt::kCtrl}}, "bcabcbcabcbcabc"},
      {"V without Ctrl types a letter", {{VK_HOME, 0}, {'V', 0}}, "Vbcabcbcabcbcabc"},
  };
  for (const Step& s : steps) {
    for (auto [vk, mods] : s.keys) Press(vk, mods);
    EXPECT_EQ(editor->GetWindowText(), s.text) << s.what;
    EXPECT_EQ(Window::GetFocus(), editor) << s.what;
  }
  EXPECT_TRUE(host.ended.empty());
  // Enter ends the edit with its text, and presses no button of the dialog.
  Press(VK_RETURN);
  ASSERT_EQ(host.ended.size(), 1u);
  EXPECT_EQ(host.ended[0], std::optional<std::string>("Vbcabcbcabcbcabc"));
  EXPECT_EQ(host.oks + host.cancels, 0);
  EXPECT_EQ(Window::GetFocus(), &host.List());
}

TEST_F(CellTextEditKeys, TheClipboardCarriesTextFromOneEditToTheNext) {
  Window* first = host.Edit("north");
  ASSERT_NE(first, nullptr);
  pt::PumpUntilIdle();
  Press(VK_END, pt::kShift);
  Press('C', pt::kCtrl);
  Press(VK_ESCAPE);  // ends it unchanged
  ASSERT_EQ(host.ended.size(), 1u);
  EXPECT_EQ(host.ended[0], std::nullopt);
  Window* second = host.Edit("");
  ASSERT_NE(second, nullptr);
  pt::PumpUntilIdle();
  ASSERT_EQ(Window::GetFocus(), second);
  Press('V', pt::kCtrl);
  EXPECT_EQ(second->GetWindowText(), "north");
  Press(VK_ESCAPE);
  EXPECT_EQ(host.oks + host.cancels, 0);
}

}  // namespace
