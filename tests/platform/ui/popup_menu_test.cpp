// The pop-up menu, opened at a point and driven by the user's keys and mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/ui/popup_menu.h"

using namespace plat;

namespace {

namespace pt = plat::testing;

constexpr int kOpen = 101, kGreyed = 102, kSave = 103, kQuit = 104;

// The owner is held by pointer so that a test can destroy it while the menu is open. The menu has
// five entries, the separator included, and entry indexes in the tests count it.
class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = std::make_unique<Window>();
    ASSERT_TRUE(owner->Create(nullptr, Rect::XYWH(40, 40, 400, 300), WS_POPUP | WS_VISIBLE));
    pt::PumpUntilIdle();
    menu.AppendItem(kOpen, "&Open\tCtrl+O");
    menu.AppendItem(kGreyed, "&Greyed", MF_GRAYED);
    menu.AppendSeparator();
    menu.AppendItem(kSave, "&Save", MF_CHECKED);
    menu.AppendItem(kQuit, "&Quit");
  }
  void TearDown() override {
    // A menu left open by a failed case is closed before the next.
    if (IsPopupMenuOpen()) pt::Key(*owner, WM_KEYDOWN, VK_ESCAPE);
    pt::PumpUntilIdle();
  }
  // Track returns before anything is chosen, and pumping lets the menu appear. The result is a
  // snapshot of its frame and entries. A gtest ASSERT cannot be used in a function that returns a
  // value, so a menu that did not open yields an empty snapshot.
  pt::ShownPopupMenu Open() {
    EXPECT_TRUE(menu.Track(*owner, owner->ClientToScreen(Point{100, 50})));
    pt::PumpUntilIdle();
    std::optional<pt::ShownPopupMenu> shown = pt::OpenPopupMenu();
    EXPECT_TRUE(shown.has_value());
    return shown.value_or(pt::ShownPopupMenu{});
  }
  void Press(unsigned vk) { pt::Press(*owner, vk); }
  void Click(Point screen) {
    // The pointer first arrives 3 pixels to the left, so the menu sees it move onto the spot
    // before the button goes down.
    pt::MouseAtScreen(WM_MOUSEMOVE, {screen.x - 3, screen.y});
    pt::MouseAtScreen(WM_MOUSEMOVE, screen);
    pt::MouseAtScreen(WM_LBUTTONDOWN, screen);
    pt::MouseAtScreen(WM_LBUTTONUP, screen);
    pt::PumpUntilIdle();
  }
  static Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Collects WM_COMMAND parameters in order of arrival, so comparing whole vectors catches a
  // missing, a wrong and a repeated command alike.
  std::vector<WPARAM> Commands(const pt::MessageRecorder& rec) const {
    std::vector<WPARAM> out;
    for (const auto& m : rec.Only({WM_COMMAND})) out.push_back(m.wParam);
    return out;
  }

  std::unique_ptr<Window> owner;
  PopupMenu menu;
};

TEST_F(PopupMenuTest, OpensAtThePointWithItsEntries) {
  const pt::ShownPopupMenu shown = Open();
  const Point at = owner->ClientToScreen(Point{100, 50});
  EXPECT_EQ(shown.frame.left, at.x);
  EXPECT_EQ(shown.frame.top, at.y);
  ASSERT_EQ(shown.items.size(), 5u);
  // The separator takes a place in the list and reports -1 as its id.
  const int ids[] = {kOpen, kGreyed, -1, kSave, kQuit};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shown.items[i].id, ids[i]) << i;
    EXPECT_TRUE(shown.frame.Contains(Centre(shown.items[i].place))) << i;
  }
  EXPECT_EQ(shown.items[0].text, "&Open\tCtrl+O");
  EXPECT_FALSE(shown.items[1].enabled);
  EXPECT_TRUE(shown.items[3].checked);
  EXPECT_FALSE(shown.items[4].checked);
  EXPECT_LT(shown.items[0].place.top, shown.items[4].place.top);
}

TEST_F(PopupMenuTest, TheChosenItemPostsItsCommandToTheOwnerOnce) {
  struct Case {
    const char* how;
    std::vector<unsigned> keys;  // typed after opening
    int clickItem;               // or the entry clicked, -1 for none
    std::vector<WPARAM> commands;
  };
  // No entry is highlighted at first: Down goes to Open, and a second Down skips the greyed entry
  // and the separator to reach Save. Up from the start goes to Quit.
  const Case cases[] = {
      {"Down Enter", {VK_DOWN, VK_RETURN}, -1, {MAKEWPARAM(kOpen, 0)}},
      {"greyed passed over", {VK_DOWN, VK_DOWN, VK_RETURN}, -1, {MAKEWPARAM(kSave, 0)}},
      {"Up wraps to the last", {VK_UP, VK_RETURN}, -1, {MAKEWPARAM(kQuit, 0)}},
      {"mnemonic", {'S'}, -1, {MAKEWPARAM(kSave, 0)}},
      {"click", {}, 4, {MAKEWPARAM(kQuit, 0)}},
      {"click on greyed", {}, 1, {}},
      {"Escape", {VK_DOWN, VK_ESCAPE}, -1, {}},
  };
  for (const Case& c : cases) {
    const pt::ShownPopupMenu shown = Open();
    // Created anew for each case after the menu is up, so commands from earlier cases are not
    // counted.
    pt::MessageRecorder rec({owner.get()});
    for (unsigned vk : c.keys) Press(vk);
    if (c.clickItem >= 0) Click(Centre(shown.items[std::size_t(c.clickItem)].place));
    pt::PumpUntilIdle();
    EXPECT_EQ(Commands(rec), c.commands) << c.how;
    // A choice must close the menu by itself. For cases without a command it may still be open, as
    // after a click on the greyed entry, and Escape then closes it for the next case.
    if (!c.commands.empty()) { EXPECT_FALSE(IsPopupMenuOpen()) << c.how; }
    if (IsPopupMenuOpen()) Press(VK_ESCAPE);
    EXPECT_FALSE(IsPopupMenuOpen()) << c.how;
    EXPECT_EQ(Commands(rec), c.commands) << c.how;  // nothing more on closing
  }
}

TEST_F(PopupMenuTest, AClickOutsideClosesItWithNoCommandAndReachesNothingElse) {
  const pt::ShownPopupMenu shown = Open();
  pt::MessageRecorder rec({owner.get()});
  // The menu's left edge is at client x 100, so x 20 lies beside it but still inside the owner.
  const Point outside = owner->ClientToScreen(Point{20, 250});
  ASSERT_FALSE(shown.frame.Contains(outside));
  pt::MouseAtScreen(WM_LBUTTONDOWN, outside);
  pt::MouseAtScreen(WM_LBUTTONUP, outside);
  pt::PumpUntilIdle();
  EXPECT_FALSE(IsPopupMenuOpen());
  EXPECT_FALSE(pt::OpenPopupMenu().has_value());
  // The click that closes the menu is used up by it: the owner must get neither a command nor the
  // button press.
  EXPECT_TRUE(rec.Only({WM_COMMAND, WM_LBUTTONDOWN}).empty());
  // The next click is the window's again.
  pt::MouseAtScreen(WM_LBUTTONDOWN, outside);
  pt::MouseAtScreen(WM_LBUTTONUP, outside);
  EXPECT_EQ(rec.Only({WM_LBUTTONDOWN}).size(), 1u);
}

TEST_F(PopupMenuTest, AnOwnerGoneWhileItIsOpenGetsNothing) {
  Open();
  // Destroyed with the menu still open; pumping afterwards lets any pending work run against an
  // owner that no longer exists.
  owner->Destroy();
  owner.reset();
  pt::PumpUntilIdle();
  // Its menu went with it; nothing is left to choose from.
  EXPECT_FALSE(IsPopupMenuOpen());
  owner = std::make_unique<Window>();  // for TearDown
  ASSERT_TRUE(owner->Create(nullptr, Rect::XYWH(40, 40, 100, 100), WS_POPUP | WS_VISIBLE));
}

TEST_F(PopupMenuTest, OpeningAnotherClosesTheFirst) {
  Open();
  PopupMenu other;
  other.AppendItem(kQuit, "Only");
  ASSERT_TRUE(other.Track(*owner, owner->ClientToScreen(Point{10, 10})));
  pt::PumpUntilIdle();
  const std::optional<pt::ShownPopupMenu> shown = pt::OpenPopupMenu();
  ASSERT_TRUE(shown.has_value());
  // The first menu has five entries and this one has one, so the count tells which of them is
  // open.
  ASSERT_EQ(shown->items.size(), 1u);
  pt::MessageRecorder rec({owner.get()});
  Press(VK_DOWN);
  Press(VK_RETURN);
  // The single command shows that the keys went to the second menu; in the first, Down and Enter
  // would have sent kOpen.
  EXPECT_EQ(Commands(rec), (std::vector<WPARAM>{MAKEWPARAM(kQuit, 0)}));
  EXPECT_FALSE(IsPopupMenuOpen());
}

}  // namespace
