/*
 * Drives a plain skin button with mouse input sent through its parent window, and tells which
 * state it shows from the colour on screen. The fixture writes one solid bitmap per state and
 * hands them to the button; the tests then compare the drawn state, the reported state and the
 * messages the parent receives.
 */
#include "kit/plain_skin_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"

using namespace kit;

namespace {
namespace fs = std::filesystem;
using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

constexpr int kId = 1028;
// The index is the state number, so the colour found on screen converts straight back to a state.
// The five colours must stay distinct.
const COLORREF kColour[5] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(0, 200, 200)};

struct Fixture {
  plat::testing::TempFolder tmp{"player_button"};
  Window parent;
  CPlainSkinButton button;
  explicit Fixture(int type, bool withOn = true) {
    parent.Create(nullptr, Rect::XYWH(60, 60, 200, 100), WS_POPUP | WS_VISIBLE);
    button.Create(&parent, Rect::XYWH(20, 20, 40, 30), WS_CHILD | WS_VISIBLE, kId);
    std::vector<std::string> p;
    for (int i = 0; i < 5; ++i) {
      const fs::path f = tmp / ("state" + std::to_string(i) + ".bmp");
      Bitmap(40, 30, kColour[i]).SaveBmp(f);
      p.push_back(f.string());
    }
    // The main form gives no image for state 2.
    button.SetImages(p[0], p[1], withOn ? p[2] : "EMPTY", p[3], p[4], kId, type);
    PumpUntilIdle();
  }
  // The point is in the parent's coordinates: (30, 30) less the button's origin (20, 20) is (10,
  // 10), inside its 40 by 30 area.
  void Click() {
    for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
      Mouse(parent, m, {30, 30});
      PumpUntilIdle();
    }
  }
  int Drawn() {
    const Bitmap shot = plat::testing::Grab(button);
    // Samples the centre of the button; -1 means that no state's image is there.
    for (int i = 0; i < 5; ++i)
      if (shot.GetPixel(20, 15) == kColour[i]) return i;
    return -1;
  }
};

// Type 3 toggles here, whereas CSkinButton treats 3 as a silent momentary button, so the two
// classes must not share that assumption.
TEST(PlainSkinButton, TypeThreeTogglesOnEveryClickAsTypeZeroDoes) {
  for (int type : {0, 3, 7}) {
    SCOPED_TRACE(type);
    Fixture f(type);
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
      f.Click();
      states.push_back(f.button.GetState());
      EXPECT_EQ(f.Drawn(), states.back());
    }
    EXPECT_EQ(states, (std::vector<int>{kit::SKIN_STATE_ON, kit::SKIN_STATE_NORMAL, kit::SKIN_STATE_ON,
                                        kit::SKIN_STATE_NORMAL}));
  }
}

TEST(PlainSkinButton, MomentaryNoticesCarryNoButtonCodeAndTheClickIsACommand) {
  Fixture f(kit::SKIN_TYPE_MOMENTARY, false);
  Mouse(f.parent, WM_MOUSEMOVE, {30, 30});
  PumpUntilIdle();
  // Recording starts after the hover, so only what the press and the release cause is counted.
  plat::testing::MessageRecorder rec({&f.parent});
  Mouse(f.parent, WM_LBUTTONDOWN, {30, 30});
  PumpUntilIdle();
  EXPECT_EQ(f.Drawn(), kit::SKIN_STATE_DOWN);
  Mouse(f.parent, WM_LBUTTONUP, {30, 30});
  PumpUntilIdle();
  EXPECT_EQ(f.Drawn(), kit::SKIN_STATE_NORMAL);
  const auto notices = rec.Only({kit::WM_SKIN_BUTTON_STATE, kit::WM_SKIN_BUTTON_PRESS});
  // Two notices for the press and two for the release. Their wParam is 0 although SetImages was
  // given kId.
  ASSERT_EQ(notices.size(), 4u);
  for (const auto& m : notices) EXPECT_EQ(m.wParam, 0u);
  const auto commands = rec.Only({WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kId, BN_CLICKED));
}

TEST(PlainSkinButton, EnableSkinAndSetStateShowTheirImagesDirectly) {
  Fixture f(kit::SKIN_TYPE_MOMENTARY, false);
  f.button.EnableSkin(0);
  EXPECT_EQ(f.Drawn(), kit::SKIN_STATE_DISABLED);
  f.Click();  // a disabled skin takes no clicks
  EXPECT_EQ(f.Drawn(), kit::SKIN_STATE_DISABLED);
  f.button.SetState(kit::SKIN_STATE_ON_REENABLED);  // the export button while an export runs
  EXPECT_EQ(f.Drawn(), kit::SKIN_STATE_ON_REENABLED);
  // Enabling replaces the image forced by SetState with the normal one.
  f.button.EnableSkin(1);
  EXPECT_EQ(f.Drawn(), kit::SKIN_STATE_NORMAL);
}

}  // namespace
