/*
 * Checks when a tool tip appears, whose text it shows and what puts it away. The tests move a
 * simulated pointer and let time pass; when a tip is due, the window gets WM_NOTIFY with
 * TTN_NEEDTEXT and fills in the text, and CurrentToolTip tells what is showing. The handlers note
 * what they were asked for, so the tests can also prove that no question was put. One group of
 * tests covers tips for child controls, the last test covers tips for points of a window's own
 * area.
 */
#include "platform/ui/tool_tip.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

using namespace plat;

namespace {
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;
using plat::testing::RunFor;

// The extra 250 ms leave room for a late timer, so a tip that is due has appeared by the end of
// the wait.
constexpr int kWait = kToolTipDelayMs + 250;

// A window with three child controls that answers tips from a table by id.
struct Fixture {
  Window owner;
  Window exitButton, speedText, slider;
  std::map<int, std::string> texts{{1069, "Exit the program"}, {1023, "Playing speed"}, {1067, "Position"}};
  std::vector<int> asked;  // ids in the order the window was asked
  Fixture() {
    owner.Create(nullptr, Rect::XYWH(30, 30, 300, 120), WS_POPUP | WS_VISIBLE);
    exitButton.Create(&owner, Rect::XYWH(10, 10, 60, 24), WS_CHILD | WS_VISIBLE, 1069);
    speedText.Create(&owner, Rect::XYWH(80, 10, 60, 24), WS_CHILD | WS_VISIBLE, 1023);
    slider.Create(&owner, Rect::XYWH(10, 60, 200, 20), WS_CHILD | WS_VISIBLE, 1067);
    // The handler captures this, so a Fixture has to stay at its address while its window lives.
    // An id missing from texts would get an empty text, as the map's operator[] inserts one.
    owner.OnMessage(WM_NOTIFY, [this](WPARAM w, LPARAM l) -> LRESULT {
      auto* info = reinterpret_cast<NMTTDISPINFO*>(l);
      if (info->hdr.code != TTN_NEEDTEXT) return 0;
      EXPECT_EQ(int(w), info->hdr.id);
      EXPECT_EQ(info->hdr.from->GetDlgCtrlID(), info->hdr.id);
      asked.push_back(info->hdr.id);
      info->text = texts[info->hdr.id];
      return 0;
    });
    PumpUntilIdle();
  }
  // The point is in the owner's client coordinates, also when it lies over a child.
  void Hover(Point p, int ms = kWait) {
    Mouse(owner, WM_MOUSEMOVE, p);
    RunFor(ms);
  }
  std::string Shown() {
    auto tip = CurrentToolTip();
    return tip ? tip->text : std::string("(none)");
  }
};

// The first three points fall inside the controls' rectangles: the exit button, for one, spans x
// 10 to 70 and y 10 to 34. The last one lies clear of them.
constexpr Point kOnExit{30, 20}, kOnSpeed{100, 20}, kOnSlider{100, 70}, kOnOwner{250, 100};

TEST(ToolTip, OffUntilEnabledAndOnlyForAWindowThatExists) {
  // Create is never called on this window, so enabling must be refused.
  Window unmade;
  EXPECT_FALSE(EnableToolTips(unmade, true));
  EXPECT_FALSE(AreToolTipsEnabled(unmade));
  Fixture f;
  f.Hover(kOnExit);
  EXPECT_EQ(f.Shown(), "(none)");
  EXPECT_TRUE(f.asked.empty());
  ASSERT_TRUE(EnableToolTips(f.owner, true));
  EXPECT_TRUE(AreToolTipsEnabled(f.owner));
  f.Hover(kOnSpeed);
  EXPECT_EQ(f.Shown(), "Playing speed");
}

TEST(ToolTip, TheWindowAnswersForTheControlUnderThePointerAfterTheDelay) {
  Fixture f;
  EnableToolTips(f.owner, true);
  // 100 ms is less than the delay, so this stops while the tip is still pending.
  f.Hover(kOnExit, 100);
  EXPECT_EQ(f.Shown(), "(none)");  // not yet
  RunFor(kWait);
  EXPECT_EQ(f.Shown(), "Exit the program");
  EXPECT_EQ(CurrentToolTip()->control, &f.exitButton);
  f.Hover({40, 22});  // moving within the control asks nothing more
  f.Hover(kOnSlider);
  EXPECT_EQ(f.Shown(), "Position");
  EXPECT_EQ(CurrentToolTip()->control, &f.slider);
  f.Hover(kOnOwner);  // the window's own area is no control
  EXPECT_EQ(f.Shown(), "(none)");
  // Two questions for four moves: neither the second move inside the exit button nor the owner's
  // bare area led to one.
  EXPECT_EQ(f.asked, (std::vector<int>{1069, 1067}));
}

TEST(ToolTip, TextsAreCutTo79CharactersAndAnEmptyTextShowsNothing) {
  Fixture f;
  EnableToolTips(f.owner, true);
  f.texts[1069] = std::string(100, 'x');
  // The text is 82 bytes long. Cutting after 79 characters keeps 80 bytes; cutting after 79 bytes
  // would split the first two-byte character.
  f.texts[1023] = std::string(78, 'a') + "\xC3\xA9\xC3\xA9";  // 80 characters, the last two of two bytes
  f.texts[1067] = "";
  f.Hover(kOnExit);
  EXPECT_EQ(f.Shown(), std::string(79, 'x'));
  f.Hover(kOnSpeed);
  EXPECT_EQ(f.Shown(), std::string(78, 'a') + "\xC3\xA9");
  f.Hover(kOnSlider);
  EXPECT_EQ(f.Shown(), "(none)");
  // The slider was asked although its answer was empty, so it is the answer that suppresses the
  // tip.
  EXPECT_EQ(f.asked, (std::vector<int>{1069, 1023, 1067}));
}

TEST(ToolTip, ADisabledControlHasItsTipAHiddenOneHasNone) {
  Fixture f;
  EnableToolTips(f.owner, true);
  f.exitButton.EnableWindow(false);
  // With the control hidden, the pointer is over the owner's own area, which has no tip.
  f.speedText.ShowWindow(SW_HIDE);
  f.Hover(kOnExit);
  EXPECT_EQ(f.Shown(), "Exit the program");
  f.Hover(kOnSpeed);
  EXPECT_EQ(f.Shown(), "(none)");
}

TEST(ToolTip, APressPutsTheTipAwayUntilThePointerGoesToAnotherControl) {
  Fixture f;
  EnableToolTips(f.owner, true);
  f.Hover(kOnExit);
  ASSERT_EQ(f.Shown(), "Exit the program");
  Mouse(f.owner, WM_LBUTTONDOWN, kOnExit);
  Mouse(f.owner, WM_LBUTTONUP, kOnExit);
  EXPECT_EQ(f.Shown(), "(none)");
  // Still inside the exit button, so resting there again must not bring the tip back.
  f.Hover({35, 25});
  EXPECT_EQ(f.Shown(), "(none)");
  f.Hover(kOnSpeed);
  f.Hover(kOnExit);
  EXPECT_EQ(f.Shown(), "Exit the program");
}

TEST(ToolTip, SwitchingOffOrDestroyingTheWindowPutsTheTipAway) {
  {
    Fixture f;
    EnableToolTips(f.owner, true);
    f.Hover(kOnExit);
    ASSERT_EQ(f.Shown(), "Exit the program");
    EnableToolTips(f.owner, false);
    EXPECT_FALSE(AreToolTipsEnabled(f.owner));
    EXPECT_EQ(f.Shown(), "(none)");
    f.Hover(kOnSpeed);
    EXPECT_EQ(f.Shown(), "(none)");
  }
  {
    // Held by pointer so that the test chooses the moment the window goes away.
    auto f = std::make_unique<Fixture>();
    EnableToolTips(f->owner, true);
    f->Hover(kOnExit, 100);
    f.reset();  // gone while its tip was due
    // Runs past the time the tip was due; one still pending would come up now.
    RunFor(kWait);
    EXPECT_FALSE(CurrentToolTip());
  }
}

}  // namespace

TEST(AreaToolTip, TheWindowIsAskedForEachPointOfItsOwnArea) {
  Window area, child;
  ASSERT_FALSE(EnableAreaToolTips(area, true));
  area.Create(nullptr, Rect::XYWH(30, 30, 200, 100), WS_POPUP | WS_VISIBLE);
  child.Create(&area, Rect::XYWH(150, 10, 40, 20), WS_CHILD | WS_VISIBLE, 7);
  std::vector<Point> asked;
  area.OnMessage(WM_NOTIFY, [&](WPARAM w, LPARAM l) -> LRESULT {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(l);
    if (info->hdr.code != TTN_NEEDTEXT) return 0;
    EXPECT_EQ(info->hdr.from, &area);
    EXPECT_EQ(int(w), info->hdr.id);
    // A point has no control id, so the id carries the point itself and ToolTipAreaPoint unpacks
    // it.
    const Point p = ToolTipAreaPoint(info->hdr.id);
    asked.push_back(p);
    // The right part answers with an empty text, which shows that being asked and showing a tip
    // are separate things.
    info->text = p.x < 100 ? "left " + std::to_string(p.x) + "," + std::to_string(p.y) : "";
    return 0;
  });
  PumpUntilIdle();
  const auto rest = [&](Point p) {
    Mouse(area, WM_MOUSEMOVE, p);
    RunFor(kWait);
    auto tip = CurrentToolTip();
    EXPECT_TRUE(!tip || tip->control == &area);
    return tip ? tip->text : std::string("(none)");
  };
  EXPECT_EQ(rest({20, 30}), "(none)");  // off until enabled
  EXPECT_TRUE(asked.empty());
  ASSERT_TRUE(EnableAreaToolTips(area, true));
  EXPECT_TRUE(AreAreaToolTipsEnabled(area));
  EXPECT_EQ(rest({20, 30}), "left 20,30");
  // One pixel further counts as a new place and brings a new question, unlike a move inside a
  // control.
  EXPECT_EQ(rest({21, 30}), "left 21,30");
  EXPECT_EQ(rest({120, 50}), "(none)");  // an empty answer shows nothing
  EXPECT_EQ(rest({160, 20}), "(none)");  // a child is not the window's area
  EXPECT_EQ(asked, (std::vector<Point>{{20, 30}, {21, 30}, {120, 50}}));
  // A press puts the tip away until the pointer moves on.
  EXPECT_EQ(rest({40, 40}), "left 40,40");
  Mouse(area, WM_LBUTTONDOWN, {40, 40});
  Mouse(area, WM_LBUTTONUP, {40, 40});
  RunFor(kWait);
  EXPECT_EQ(CurrentToolTip(), std::nullopt);
  ASSERT_TRUE(EnableAreaToolTips(area, false));
  EXPECT_EQ(rest({50, 50}), "(none)");
  // Three questions from before plus the one at (40, 40). Neither the wait after the press nor the
  // rest at (50, 50) with tips off added another.
  EXPECT_EQ(asked.size(), 4u);
}
