/*
 * Drives a real Form1 as a user would, through its lists, option buttons, menu and mouse input,
 * and checks the result text, the enabled controls and the public figures behind them. The fixture
 * creates a new form for each test and fixes the locale, because the decimal separator follows it.
 * A usual test picks a mode first, then an entry of that mode's list, then presses CountBTN and
 * reads Text1. That order is needed, as the list of the other mode is disabled and ignores
 * choices.
 */
#include "calculator/form1.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/core/app.h"
#include "platform/testing/testing.h"

namespace tallyrec {
namespace {

using plat::testing::PumpUntilIdle;

// Stands above and below the two result lines, so a full comparison with it also shows that no
// older result is left in the box.
constexpr const char* kRule = "=============================\r\n";

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may
  // not survive the change. The name is kept only as a pointer and must outlive the object; the
  // tests pass literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // An unset variable is unset again rather than left empty, which is why old_ is optional. Nested
  // objects for the same variable unwind in reverse order, so each puts back what the one outside
  // it had set.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The locale guard is declared before the form, so it is in place before the form is built and is
// undone only after the form is gone. A test may cover it with a ScopedEnv of its own for a block.
class Form1Test : public ::testing::Test {
 protected:
  // The figures below are written with ".": the user's own locale must not
  // change them.
  ScopedEnv numeric{"LC_ALL", "C"};
  void SetUp() override {
    // A failed assertion here stops the test before its body runs, so no test works on a form
    // without a window.
    ASSERT_TRUE(form.CreateForm(0, 0, plat::WS_POPUP | plat::WS_VISIBLE));
    PumpUntilIdle();
  }
  void TearDown() override {
    // Destroying the window can leave messages in the queue; they are handled here, before the
    // next test makes its own form.
    form.Destroy();
    PumpUntilIdle();
  }
  // The user's picks, through the controls' own notifications.
  void PickChannel(int c, int resolution, int quality, int rate) {
    // All three arguments are positions in the lists, not sizes or rates: rate 8 means 30 FPS for
    // NTSC and 25 for PAL.
    form.Combo7[std::size_t(c)].Choose(resolution);
    form.Combo8[std::size_t(c)].Choose(quality);
    form.Combo9[std::size_t(c)].Choose(rate);
  }
  std::string Text() const { return form.Text1.GetWindowText(); }
  Form1 form;
};

struct Pick {
  // Positions in Combo7, Combo8 and Combo9, in that order.
  int resolution, quality, rate;
};
// One full set of choices and what the form must show for it. The field capacity decides both the
// option button and the list that entry belongs to: true means a duration in Combo5, false a disk
// in Combo6.
struct EstimateCase {
  const char* name;
  bool ntsc;
  Pick channels[4];
  bool capacity;
  int entry;                  // of the duration or the disk list
  // For the whole duration in capacity mode, but for a single hour in time mode. The same default
  // channels therefore show 23895 for a day and 996 for the 80G disk.
  std::int64_t channelGB[4];  // ten-thousandths
  const char* lines;          // the two middle lines
};

// Worked examples first, then both systems at the extremes of resolution,
// quality and rate; the figures come from an exact decimal reckoning.
// clang-format off
const EstimateCase kCases[] = {
    {"DefaultsOneDay", true, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true, 4, {23895, 23895, 23895, 23895},
     "RECORD DURATION : 1 Day\r\nRECORD CAPACITY : 9.558GB\r\n"},
    {"Defaults80G", true, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, 0, {996, 996, 996, 996},
     "HDD SIZE : 80G\r\nRECORD TIME : 200.8032Hr  \r\n"},
    {"NtscLargestThirtyDays", true, {{0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}}, true, 13,
     {21505737, 21505737, 21505737, 21505737}, "RECORD DURATION : 30 Day\r\nRECORD CAPACITY : 8602.2948GB\r\n"},
    {"NtscSmallestOneHour", true, {{1, 4, 0}, {1, 4, 0}, {1, 4, 0}, {1, 4, 0}}, true, 0, {378, 378, 378, 378},
     "RECORD DURATION : 1 Hour\r\nRECORD CAPACITY : 0.1512GB\r\n"},
    {"PalLargestThirtyDays", false, {{0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}}, true, 13,
     {19775391, 19775391, 19775391, 19775391}, "RECORD DURATION : 30 Day\r\nRECORD CAPACITY : 7910.1564GB\r\n"},
    {"PalSmallestOneHour", false, {{1, 4, 0}, {1, 4, 0}, {1, 4, 0}, {1, 4, 0}}, true, 0, {412, 412, 412, 412},
     "RECORD DURATION : 1 Hour\r\nRECORD CAPACITY : 0.1648GB\r\n"},
    // 21.09375 GB lies exactly halfway between two ten-thousandths.
    {"PalHalfwayFourDays", false, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, true, 7,
     {210938, 210938, 210938, 210938}, "RECORD DURATION : 4 Day\r\nRECORD CAPACITY : 84.3752GB\r\n"},
    {"NtscSmallest750G", true, {{1, 4, 0}, {1, 4, 0}, {1, 4, 0}, {1, 4, 0}}, false, 8, {378, 378, 378, 378},
     "HDD SIZE : 750G\r\nRECORD TIME : 4960.3175Hr  \r\n"},
    {"NtscLargest80G", true, {{0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}}, false, 0, {29869, 29869, 29869, 29869},
     "HDD SIZE : 80G\r\nRECORD TIME : 6.6959Hr  \r\n"},
    {"PalLargest80G", false, {{0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}}, false, 0, {27466, 27466, 27466, 27466},
     "HDD SIZE : 80G\r\nRECORD TIME : 7.2817Hr  \r\n"},
    {"PalSmallest750G", false, {{1, 4, 0}, {1, 4, 0}, {1, 4, 0}, {1, 4, 0}}, false, 8, {412, 412, 412, 412},
     "HDD SIZE : 750G\r\nRECORD TIME : 4550.9709Hr  \r\n"},
    {"PalMixedSevenDays", false, {{0, 1, 3}, {1, 2, 5}, {0, 3, 6}, {1, 4, 7}}, true, 10,
     {662146, 500647, 1053204, 865173}, "RECORD DURATION : 7 Day\r\nRECORD CAPACITY : 308.117GB\r\n"},
    {"PalMixed500G", false, {{0, 1, 3}, {1, 2, 5}, {0, 3, 6}, {1, 4, 7}}, false, 7, {3941, 2980, 6269, 5150},
     "HDD SIZE : 500G\r\nRECORD TIME : 272.6281Hr  \r\n"},
};
// clang-format on

TEST_F(Form1Test, Estimates) {
  // One form serves all the rows, so each row has to set every choice again; anything left out
  // would carry over from the row before.
  for (const EstimateCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The video system comes first because changing it puts every channel back to the first
    // resolution and rate, which would undo picks made earlier.
    form.Combo1.Choose(c.ntsc ? 0 : 1);
    for (int ch = 0; ch < 4; ++ch)
      PickChannel(ch, c.channels[ch].resolution, c.channels[ch].quality, c.channels[ch].rate);
    // The mode has to be clicked before the entry is chosen, since it enables the list that the
    // next line uses.
    form.Option1[c.capacity ? 0 : 1].Click();
    (c.capacity ? form.Combo5 : form.Combo6).Choose(c.entry);
    form.CountBTN.Click();
    // The total adds the four rounded channel figures: in PalMixedSevenDays 662146 + 500647 +
    // 1053204 + 865173 = 3081170, shown as 308.117GB.
    EXPECT_EQ(Text(), std::string(kRule) + c.lines + kRule);
    for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_EQ(form.ChannelGB[ch].raw, c.channelGB[ch]) << ch;
  }
}

TEST_F(Form1Test, LoadsDefaults) {
  EXPECT_TRUE(form.IsNtsc);
  // The flag starts as false, which means time mode, although neither option button is checked
  // yet.
  EXPECT_FALSE(form.IsCapacityMode);
  EXPECT_EQ(form.Combo1.GetCurSel(), 0);
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(form.Combo7[c].GetCount(), 2);
    EXPECT_EQ(form.Combo7[c].GetWindowText(), "NTSC-704*240");
    EXPECT_EQ(form.Combo8[c].GetWindowText(), "HIGHEST");
    EXPECT_EQ(form.Combo9[c].GetCount(), 9);
    // The text is padded on the left to the eight characters of "12.5 FPS", so the spaces are part
    // of what is compared.
    EXPECT_EQ(form.Combo9[c].GetWindowText(), "   1 FPS");
    // The figures behind the lists are already set for the default choices, without any pick by
    // the user.
    EXPECT_EQ(form.PictureSizeKB[c], Currency::FromInt(29));
    EXPECT_EQ(form.FrameRate[c], Currency::FromInt(1));
  }
  EXPECT_EQ(form.Combo5.GetCount(), 14);
  EXPECT_EQ(form.Combo5.GetLBText(12), "21Day ");
  EXPECT_EQ(form.Combo6.GetCount(), 9);
  // CB_ERR means no entry is selected: duration and disk have no default, unlike the channel
  // lists.
  EXPECT_EQ(form.Combo5.GetCurSel(), plat::CB_ERR);
  EXPECT_EQ(form.Combo6.GetCurSel(), plat::CB_ERR);
  EXPECT_EQ(form.Option1[0].GetCheck(), plat::BST_UNCHECKED);
  EXPECT_EQ(form.Option1[1].GetCheck(), plat::BST_UNCHECKED);
  EXPECT_EQ(form.GetWindowText(), "MJPEG series DVR record time calculator Ver 0.4");
  EXPECT_EQ(form.menu.GetPopupText(0), "LANGUAGE(&L)");
  EXPECT_EQ(form.menu.GetMenuItemText(IDM_LANGUAGE_ENG), "ENGLISH(&E)");
  EXPECT_EQ(form.menu.GetMenuItemText(IDM_LANGUAGE_CHT), "CHINESE(&C)");
}

TEST_F(Form1Test, ControlsEnableAsChoicesChange) {
  struct State {
    bool label4, combo5, label5, combo6, count, clear;
  };
  // Reads the controls anew at each call, so every step below is compared with the form as it is
  // at that moment.
  auto state = [&] {
    return State{form.Label1[4].IsWindowEnabled(), form.Combo5.IsWindowEnabled(),   form.Label1[5].IsWindowEnabled(),
                 form.Combo6.IsWindowEnabled(),    form.CountBTN.IsWindowEnabled(), form.ClearBTN.IsWindowEnabled()};
  };
  // Compares field by field and names the step, so a failure tells which control was wrong and
  // when.
  auto expect = [&](const char* step, State want) {
    State s = state();
    EXPECT_EQ(s.label4, want.label4) << step;
    EXPECT_EQ(s.combo5, want.combo5) << step;
    EXPECT_EQ(s.label5, want.label5) << step;
    EXPECT_EQ(s.combo6, want.combo6) << step;
    EXPECT_EQ(s.count, want.count) << step;
    EXPECT_EQ(s.clear, want.clear) << step;
  };
  expect("start", {false, false, false, false, false, false});
  // Choosing a mode enables only its own label and list. Calculate stays off until an entry is
  // chosen.
  form.Option1[0].Click();
  expect("capacity mode", {true, true, false, false, false, false});
  EXPECT_TRUE(form.IsCapacityMode);
  form.Option1[1].Click();
  expect("time mode", {false, false, true, true, false, false});
  EXPECT_FALSE(form.IsCapacityMode);
  EXPECT_EQ(form.Option1[0].GetCheck(), plat::BST_UNCHECKED);
  EXPECT_EQ(form.Option1[1].GetCheck(), plat::BST_CHECKED);
  // The first entry chosen enables both Calculate and Clear, even though the result box has
  // nothing in it yet.
  form.Combo6.Choose(0);
  expect("disk chosen", {false, false, true, true, true, true});
  // Clear switches itself off and leaves Calculate on; the next calculation switches Clear on
  // again.
  form.ClearBTN.Click();
  expect("cleared", {false, false, true, true, true, false});
  form.CountBTN.Click();
  expect("calculated", {false, false, true, true, true, true});
  form.Option1[0].Click();
  expect("back to capacity: Calculate stays", {true, true, false, false, true, true});
  // A disabled list ignores the user.
  form.Combo6.Choose(3);
  // Combo6 is disabled in capacity mode, so the attempt to choose entry 3 changes nothing and the
  // 80 from entry 0 stays.
  EXPECT_EQ(form.HddSizeGB, Currency::FromInt(80));
}

TEST_F(Form1Test, PalResetsChannelsAndKeepsQuality) {
  // The channels get different qualities, 1, 1 and 4, and channel 3 keeps 0, so the sizes expected
  // after the switch show that each channel kept its own.
  PickChannel(0, 1, 1, 8);
  PickChannel(1, 0, 1, 5);
  PickChannel(2, 0, 4, 3);
  EXPECT_EQ(form.PictureSizeKB[0], Currency::FromInt(16));
  EXPECT_EQ(form.FrameRate[0], Currency::FromInt(30));
  EXPECT_EQ(form.FrameRate[1], Currency::FromRaw(75000));
  form.Combo1.Choose(1);
  EXPECT_FALSE(form.IsNtsc);
  // PAL sizes at the first resolution for the kept qualities 1, 1, 4 and 0. Channel 0 had been on
  // the second resolution, so its 28 also shows that the resolution was reset.
  const int want[4] = {28, 28, 21, 32};
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(form.Combo7[c].GetCurSel(), 0);
    EXPECT_EQ(form.Combo7[c].GetLBText(0), "PAL-704*288");
    EXPECT_EQ(form.Combo7[c].GetLBText(1), "PAL-352*288");
    EXPECT_EQ(form.Combo9[c].GetCurSel(), 0);
    EXPECT_EQ(form.Combo9[c].GetLBText(7), "12.5 FPS");
    EXPECT_EQ(form.PictureSizeKB[c], Currency::FromInt(want[c])) << c;
    EXPECT_EQ(form.FrameRate[c], Currency::FromInt(1));
  }
  EXPECT_EQ(form.Combo8[0].GetCurSel(), 1);
  form.Combo9[3].Choose(3);
  EXPECT_EQ(form.FrameRate[3], Currency::FromRaw(41000));
  // Going back to NTSC works the same way: channel 0 still has quality 1 and now gets 26 at the
  // first resolution.
  form.Combo1.Choose(0);
  EXPECT_EQ(form.PictureSizeKB[0], Currency::FromInt(26));
  EXPECT_EQ(form.Combo7[0].GetLBText(0), "NTSC-704*240");
}

// Each mode keeps its own input. A calculation in time mode works with gigabytes per hour but must
// not overwrite RecordHours, or the return to capacity mode would no longer give the figure for
// one day.
TEST_F(Form1Test, CapacityAfterTimeUsesTheEarlierDuration) {
  form.Option1[0].Click();
  form.Combo5.Choose(4);  // 1 Day
  form.Option1[1].Click();
  form.Combo6.Choose(0);
  form.CountBTN.Click();
  EXPECT_EQ(Text(), std::string(kRule) + "HDD SIZE : 80G\r\nRECORD TIME : 200.8032Hr  \r\n" + kRule);
  EXPECT_EQ(form.RecordHours, Currency::FromInt(24));
  form.Option1[0].Click();
  form.CountBTN.Click();
  EXPECT_EQ(Text(), std::string(kRule) + "RECORD DURATION : 1 Day\r\nRECORD CAPACITY : 9.558GB\r\n" + kRule);
}

TEST_F(Form1Test, FiguresUseTheDecimalSeparatorOfTheUsersLocale) {
  // The test builds its own German locale, so it doesn't depend on what the machine has installed.
  // Without the tool or the locale source it is skipped, not failed.
  if (!plat::testing::HaveTool("localedef")) GTEST_SKIP() << "localedef is not installed";
  plat::testing::TempFolder locales{"tallyrec_locale"};
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no de_DE locale source to build from";
  // LOCPATH tells the C library where to find compiled locales. The guard is declared after the
  // folder, so the variable is put back before the folder object is destroyed.
  ScopedEnv path{"LOCPATH", locales.Path().string()};

  form.Option1[0].Click();
  form.Combo5.Choose(4);  // 1 Day
  {
    // Covers the fixture's "C" until the end of the block. The locale is changed while the form is
    // already open, so the separator must be looked up at each calculation and not once at the
    // start.
    ScopedEnv german{"LC_ALL", "de_DE.UTF-8"};
    form.CountBTN.Click();
    EXPECT_EQ(Text(), std::string(kRule) + "RECORD DURATION : 1 Day\r\nRECORD CAPACITY : 9,558GB\r\n" + kRule);
    form.Option1[1].Click();
    form.Combo6.Choose(0);  // 80G
    form.CountBTN.Click();
    EXPECT_EQ(Text(), std::string(kRule) + "HDD SIZE : 80G\r\nRECORD TIME : 200,8032Hr  \r\n" + kRule);
  }
  {
    // Only the numeric category counts.
    ScopedEnv all{"LC_ALL", ""};
    // LC_NUMERIC and LANG disagree on purpose; the comma expected below shows that the numeric
    // category wins over the general setting.
    ScopedEnv german{"LC_NUMERIC", "de_DE.UTF-8"};
    ScopedEnv english{"LANG", "C"};
    form.CountBTN.Click();
    EXPECT_EQ(Text(), std::string(kRule) + "HDD SIZE : 80G\r\nRECORD TIME : 200,8032Hr  \r\n" + kRule);
  }
  {
    // A locale the system does not have leaves the point.
    ScopedEnv missing{"LC_ALL", "xx_XX.UTF-8"};
    form.CountBTN.Click();
    EXPECT_EQ(Text(), std::string(kRule) + "HDD SIZE : 80G\r\nRECORD TIME : 200.8032Hr  \r\n" + kRule);
  }
}

// Calculate can't be reached in capacity mode alone without a duration, because it is enabled only
// by choosing an entry. The test therefore picks a disk first and then changes the mode, which
// leaves Calculate enabled. The duration line is then blank and the capacity 0.
TEST_F(Form1Test, CapacityWithoutDurationIsZero) {
  form.Option1[1].Click();
  form.Combo6.Choose(2);
  form.Option1[0].Click();
  form.CountBTN.Click();
  EXPECT_EQ(Text(), std::string(kRule) + "RECORD DURATION : \r\nRECORD CAPACITY : 0GB\r\n" + kRule);
}

// The same route the other way round: a duration enables Calculate, then time mode finds no disk
// and reports 0 hours.
TEST_F(Form1Test, TimeWithoutDiskIsZero) {
  form.Option1[0].Click();
  form.Combo5.Choose(0);
  form.Option1[1].Click();
  form.CountBTN.Click();
  EXPECT_EQ(Text(), std::string(kRule) + "HDD SIZE : \r\nRECORD TIME : 0Hr  \r\n" + kRule);
}

TEST_F(Form1Test, CalculateTwiceKeepsOnlyTheSecondAndClearEmpties) {
  form.Option1[0].Click();
  form.Combo5.Choose(0);
  form.CountBTN.Click();
  // Entry 13 is 30 days. The comparison is with the whole text, so the line for one hour must have
  // been replaced and not added to.
  form.Combo5.Choose(13);
  form.CountBTN.Click();
  EXPECT_EQ(Text(), std::string(kRule) + "RECORD DURATION : 30 Day\r\nRECORD CAPACITY : 286.7432GB\r\n" + kRule);
  form.ClearBTN.Click();
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(form.ClearBTN.IsWindowEnabled());
}

TEST_F(Form1Test, MouseClicksReachTheProcedures) {
  // Real input on the toolkit's widgets: option button, then the list by its
  // notification, then the Calculate button.
  plat::testing::Mouse(form.Option1[1], plat::WM_LBUTTONDOWN, {8, 8});
  plat::testing::Mouse(form.Option1[1], plat::WM_LBUTTONUP, {8, 8});
  PumpUntilIdle();
  EXPECT_EQ(form.Option1[1].GetCheck(), plat::BST_CHECKED);
  EXPECT_TRUE(form.Combo6.IsWindowEnabled());
  // The list is still chosen through its notification; only the two buttons get real mouse
  // messages.
  form.Combo6.Choose(0);
  plat::testing::Mouse(form.CountBTN, plat::WM_LBUTTONDOWN, {20, 20});
  plat::testing::Mouse(form.CountBTN, plat::WM_LBUTTONUP, {20, 20});
  PumpUntilIdle();
  EXPECT_EQ(Text(), std::string(kRule) + "HDD SIZE : 80G\r\nRECORD TIME : 200.8032Hr  \r\n" + kRule);
}

TEST_F(Form1Test, LanguageSwitchesCaptionsAndBack) {
  struct Caption {
    // Points to a control of the fixture's form, so one table can be read again after each change
    // of language.
    plat::Window* control;
    const char* eng;
    const char* cht;
  };
  // clang-format off
  const Caption captions[] = {
      {&form.Option1[0], "Recoding capacity", "計算錄影容量"}, {&form.Option1[1], "Recording time", "計算錄影時間"},
      {&form.Label1[0], "Video system", "影像系統"},           {&form.Label1[1], "Resolution", "解析度"},
      {&form.Label1[2], "Quality", "畫質"},                    {&form.Label1[3], "Record speed", "速度"},
      {&form.Label1[4], "Record duration", "錄影時間"},        {&form.Label1[5], "HDD size", "硬碟容量"},
      {&form.ClearBTN, "Clear", "清除"},                       {&form.CountBTN, "Calculate", "計算"},
  };
  // clang-format on
  for (const Caption& c : captions) EXPECT_EQ(c.control->GetWindowText(), c.eng);
  // The menu command has to reach the form for this to work; the loop below then expects every
  // caption in the table to have changed.
  ASSERT_TRUE(form.menu.Choose(IDM_LANGUAGE_CHT));
  for (const Caption& c : captions) EXPECT_EQ(c.control->GetWindowText(), c.cht);
  // What stays in English.
  EXPECT_EQ(form.GetWindowText(), "MJPEG series DVR record time calculator Ver 0.4");
  EXPECT_EQ(form.Label1[6].GetWindowText(), "CH1");
  EXPECT_EQ(form.Label1[9].GetWindowText(), "CH4");
  EXPECT_EQ(form.menu.GetMenuItemText(IDM_LANGUAGE_ENG), "ENGLISH(&E)");
  EXPECT_EQ(form.Combo8[0].GetLBText(0), "HIGHEST");
  // The result text must stay in English while the captions are Chinese, so a whole calculation is
  // run before switching back.
  form.Option1[0].Click();
  form.Combo5.Choose(4);
  form.CountBTN.Click();
  EXPECT_EQ(Text(), std::string(kRule) + "RECORD DURATION : 1 Day\r\nRECORD CAPACITY : 9.558GB\r\n" + kRule);
  // Switching back must restore every caption exactly, including the spelling "Recoding capacity"
  // that the form uses.
  ASSERT_TRUE(form.menu.Choose(IDM_LANGUAGE_ENG));
  for (const Caption& c : captions) EXPECT_EQ(c.control->GetWindowText(), c.eng);
}

}  // namespace
}  // namespace tallyrec
