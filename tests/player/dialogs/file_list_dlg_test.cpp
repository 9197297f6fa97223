#include "player/dialogs/file_list_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/player/backup_writer_peer.h"

using namespace player;

namespace {
using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A stand-in for the view: records the part requests and what the list
// showed while each was handled.
struct View : Window {
  struct Request {
    WPARAM part;
    LPARAM state;
    bool listEnabled;
  };
  std::vector<Request> requests;
  CFileListDlg* list = nullptr;
  View() {
    Create(nullptr, Rect::XYWH(100, 100, 400, 300), WS_POPUP | WS_VISIBLE);
    OnMessage(WM_OPEN_PART, [this](WPARAM w, LPARAM l) -> LRESULT {
      requests.push_back({w, l, list->List()->IsWindowEnabled()});
      return 0;
    });
  }
};

class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.Create(&view);
    // Clear of the view: the test's pointer finds the first window under it.
    dlg.SetWindowPos(600, 100);
    view.list = &dlg;
  }
  void DoubleClick(Point p) {
    ListView& l = *dlg.List();
    for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) Mouse(l, m, p);
    PumpUntilIdle();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.List()->GetItemCount(); ++i) out.push_back(dlg.List()->GetItemText(i, 0));
    return out;
  }
  View view;
  CFileListDlg dlg;
};

TEST_F(FileList, StartsHiddenEmptyAndDisabledWithItsOneColumn) {
  EXPECT_EQ(dlg.GetWindowText(), "FILE LIST");
  EXPECT_FALSE(dlg.IsWindowVisible());
  ListView* list = dlg.List();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsWindowEnabled());
  EXPECT_EQ(list->GetItemCount(), 0);
  ASSERT_EQ(list->GetColumnCount(), 1);
  EXPECT_EQ(list->GetColumnText(0), "FILE NAME");
  EXPECT_EQ(list->GetColumnWidth(0), 200);
  // Closing the window only hides it.
  dlg.ShowWindow(SW_SHOW);
  plat::testing::RequestClose(dlg);
  PumpUntilIdle();
  EXPECT_TRUE(dlg.IsCreated());
  EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(FileList, ListsTheNamesOfAWrittenBackupsPartsInPlayingOrder) {
  if (!playertest::HaveWriterTools()) GTEST_SKIP() << "python3 or opj_compress is not installed";
  plat::testing::TempFolder tmp("file_list");
  const auto b = playertest::WriteBackup(tmp / "in a folder", R"({"name": "day 3", "parts": [
      {"records": [{"kind": "plain", "channel": 0, "repeat": 3}]},
      {"ext": ".RQ0", "records": [{"kind": "plain", "channel": 1, "repeat": 3}]},
      {"ext": ".RQ1", "records": [{"kind": "plain", "channel": 2, "repeat": 3}]}]})");
  ASSERT_TRUE(b.ok);
  std::vector<PartEntry> parts;
  ASSERT_TRUE(ListParts(b.parts[0].path, parts));
  dlg.FillList(parts);
  EXPECT_EQ(Names(), (std::vector<std::string>{"day 3.rqz", "day 3.RQ0", "day 3.RQ1"}));
  dlg.SelectItem(0);
  EXPECT_EQ(dlg.List()->GetSelectionMark(), 0);
  EXPECT_EQ(Window::GetFocus(), dlg.List());
  // A shorter list replaces the names; an empty one leaves none.
  dlg.FillList(std::span(parts).first(1));
  EXPECT_EQ(Names(), (std::vector<std::string>{"day 3.rqz"}));
  dlg.FillList({});
  EXPECT_TRUE(Names().empty());
}

TEST_F(FileList, ADoubleClickOnANameAsksForThatPartOnceAndOnlyOnAName) {
  std::vector<PartEntry> parts(3);
  for (int i = 0; i < 3; ++i) parts[std::size_t(i)].path = "/backups/a.RQ" + std::to_string(i);
  dlg.FillList(parts);
  dlg.ShowWindow(SW_SHOW);
  dlg.SelectItem(0);
  PumpUntilIdle();

  // Disabled until the first playback runs: a double click does nothing.
  DoubleClick(Centre(dlg.List()->GetItemRect(1)));
  EXPECT_TRUE(view.requests.empty());

  dlg.EnableList(true);
  const Rect last = dlg.List()->GetItemRect(2);
  DoubleClick({Centre(last).x, last.bottom + 30});  // below the last name
  EXPECT_TRUE(view.requests.empty());
  EXPECT_TRUE(dlg.List()->IsWindowEnabled());

  DoubleClick(Centre(dlg.List()->GetItemRect(1)));
  ASSERT_EQ(view.requests.size(), 1u);
  EXPECT_EQ(view.requests[0].part, 1u);
  EXPECT_EQ(view.requests[0].state, LPARAM(kPlayForward));
  EXPECT_FALSE(view.requests[0].listEnabled);  // sent after the list went off
  // Until the view enables it again, no second request can come.
  DoubleClick(Centre(dlg.List()->GetItemRect(2)));
  EXPECT_EQ(view.requests.size(), 1u);
  dlg.EnableList(true);
  DoubleClick(Centre(dlg.List()->GetItemRect(2)));
  ASSERT_EQ(view.requests.size(), 2u);
  EXPECT_EQ(view.requests[1].part, 2u);
}

}  // namespace
