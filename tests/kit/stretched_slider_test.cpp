/*
 * Drives a slider with simulated mouse input on its parent and checks three results: where the
 * thumb is drawn, the value kept at release and the commands the parent receives. A fixture builds
 * parent and slider with bitmaps whose colours reveal which part of them was drawn. Thumb
 * positions are left edges, whereas mouse positions and released values refer to the thumb's
 * centre, 9 pixels further right, except at the two ends.
 */
#include "kit/stretched_slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/testing.h"

using namespace kit;

namespace {
using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

constexpr int kSliderId = 1067;
constexpr int kWidth = 200, kHeight = 20;
constexpr Point kAt{10, 10};  // the slider's place on its parent
// The "Elsewhere" colours fill the parts of the bitmaps that must not be drawn; one such pixel on
// the sampled row fails DrawnThumb.
constexpr COLORREF kTrack = RGB(0, 160, 0), kTrackElsewhere = RGB(250, 250, 0);
constexpr COLORREF kThumb = RGB(220, 0, 0), kThumbElsewhere = RGB(250, 0, 250);

struct Fixture {
  Window parent;
  CStretchedSlider slider;
  explicit Fixture(bool notify = true) {
    parent.Create(nullptr, Rect::XYWH(40, 40, 260, 60), WS_POPUP | WS_VISIBLE);
    // Created as a single pixel on purpose of Place below, which gives the slider its real
    // position and size.
    slider.Create(&parent, Rect::XYWH(0, 0, 1, 1), WS_CHILD | WS_VISIBLE, kSliderId);
    // Only the top-left 8 x 8 of the background and the left 18 columns of
    // the thumb may show.
    Bitmap background(16, 16, kTrackElsewhere);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) background.SetPixel(x, y, kTrack);
    Bitmap thumb(30, kHeight + 10, kThumbElsewhere);
    for (int y = 0; y < kHeight + 10; ++y)
      for (int x = 0; x < CStretchedSlider::kThumbWidth; ++x) thumb.SetPixel(x, y, kThumb);
    slider.SetBitmaps(thumb, background);
    // Without this call the slider still has its parent window but no window to report to.
    if (notify) slider.SetNotify(&parent, kSliderId);
    slider.Place(kAt.x, kAt.y, kWidth, kHeight);
    PumpUntilIdle();
  }
  // Mouse input at slider coordinates (which may lie outside it).
  void Input(UINT msg, int x) {
    // Input goes through the parent, so slider coordinates are shifted by kAt: x = -30 becomes -20
    // on the parent, left of the slider.
    Mouse(parent, msg, {kAt.x + x, kAt.y + kHeight / 2});
    PumpUntilIdle();
  }
  // The columns the thumb covers on screen, as [first, last + 1).
  std::pair<int, int> DrawnThumb() {
    const Bitmap shot = plat::testing::Grab(slider);
    int first = -1, end = -1;
    for (int x = 0; x < shot.Width(); ++x) {
      const COLORREF c = shot.GetPixel(x, kHeight / 2);
      EXPECT_TRUE(c == kThumb || c == kTrack) << "x " << x;
      if (c == kThumb && first < 0) first = x;
      if (c == kThumb) end = x + 1;
    }
    return {first, end};
  }
};

// What the parent was told: the ids and notification codes of its commands,
// each with the slider as lParam.
std::vector<WPARAM> Commands(const plat::testing::MessageRecorder& rec, const CStretchedSlider& slider) {
  std::vector<WPARAM> out;
  for (const auto& m : rec.Only({WM_COMMAND})) {
    // The slider is cast to its Window base before the comparison, since a base subobject's
    // address may differ from that of the whole object.
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(static_cast<const Window*>(&slider)));
    out.push_back(m.wParam);
  }
  return out;
}

// The low word carries the id and the high word the notification code, as WM_COMMAND packs them.
const WPARAM kClicked = MAKEWPARAM(kSliderId, BN_CLICKED);

// A press at 100 on the track puts the left edge at 100 - 9 = 91 and keeps 100 as the value. Near
// an end the thumb's centre can't follow the pointer: at 195 it stops at 191, so the left edge is
// 182, yet the reported value is the full 200. Likewise 3 reports 0, not 9. Released off the
// slider, a track press sends no command, while a drag still does.
TEST(StretchedSlider, PressMoveAndReleaseTable) {
  struct Step {
    UINT msg;
    int x;
  };
  struct Row {
    const char* name;
    int thumbX;               // where the thumb stands before
    std::vector<Step> steps;  // a move to the first point comes first
    int released;             // the released value after
    int thumbDrawn;           // the thumb's left edge on screen after
    std::vector<WPARAM> commands;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {"press on the track centres the thumb there; the click tells the owner",
       0, {{WM_LBUTTONDOWN, 100}, {WM_LBUTTONUP, 100}}, 100, 91, {kClicked}},
      {"press on the track released off the slider tells nothing",
       0, {{WM_LBUTTONDOWN, 100}, {WM_MOUSEMOVE, 100}, {WM_LBUTTONUP, 400}}, 100, 91, {}},
      {"drag inside", 0, {{WM_LBUTTONDOWN, 9}, {WM_MOUSEMOVE, 50}, {WM_LBUTTONUP, 50}}, 50, 41, {kClicked}},
      {"drag released near the left end reports 0",
       100, {{WM_LBUTTONDOWN, 105}, {WM_MOUSEMOVE, 3}, {WM_LBUTTONUP, 3}}, 0, 0, {kClicked}},
      {"drag released near the right end reports the width",
       0, {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, kWidth - 5}, {WM_LBUTTONUP, kWidth - 5}}, kWidth, kWidth - 18,
       {kClicked}},
      {"drag ending outside the slider still reports, clamped",
       0, {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 500}, {WM_LBUTTONUP, 500}}, kWidth, kWidth - 18, {kClicked}},
      {"drag ending left of the slider reports 0",
       150, {{WM_LBUTTONDOWN, 160}, {WM_MOUSEMOVE, -30}, {WM_LBUTTONUP, -30}}, 0, 0, {kClicked}},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new slider for each row, so that no thumb position or released value carries over.
    Fixture f;
    f.slider.SetThumbX(r.thumbX);
    PumpUntilIdle();
    f.Input(WM_MOUSEMOVE, r.steps.front().x);
    // Starts after the positioning move, so only the row's own steps are recorded.
    plat::testing::MessageRecorder rec({&f.parent});
    for (const Step& s : r.steps) f.Input(s.msg, s.x);
    EXPECT_FALSE(f.slider.IsDragging());
    EXPECT_EQ(f.slider.GetReleasedValue(), r.released);
    EXPECT_EQ(f.DrawnThumb(), std::make_pair(r.thumbDrawn, r.thumbDrawn + 18));
    // The stored position matches the drawn one even when the pointer went past an end.
    EXPECT_EQ(f.slider.GetThumbX(), r.thumbDrawn);
    EXPECT_EQ(Commands(rec, f.slider), r.commands);
  }
}

TEST(StretchedSlider, DuringADragTheThumbStaysOnTheTrackAndIsDrawnWhereItIs) {
  Fixture f;
  f.Input(WM_MOUSEMOVE, 9);
  f.Input(WM_LBUTTONDOWN, 9);
  ASSERT_TRUE(f.slider.IsDragging());
  // Covers points beyond both ends, points within 9 pixels of an end, and 60 followed by 61 to
  // show that a single pixel of movement is drawn.
  for (int x : {-80, 0, 4, 60, 61, 120, kWidth - 4, kWidth + 90}) {
    SCOPED_TRACE(x);
    f.Input(WM_MOUSEMOVE, x);
    // The centre is held between 9 and 191, then 9 is taken off for the left edge: 60 gives 51,
    // and 290 gives 182.
    const int want = std::clamp(x, 9, kWidth - 9) - 9;
    EXPECT_EQ(f.slider.GetThumbX(), want);
    EXPECT_EQ(f.DrawnThumb(), std::make_pair(want, want + 18));
  }
  // Recording begins with the drag already under way, so the single command expected comes from
  // the release.
  plat::testing::MessageRecorder rec({&f.parent});
  f.Input(WM_LBUTTONUP, kWidth + 90);
  EXPECT_EQ(Commands(rec, f.slider), (std::vector<WPARAM>{kClicked}));
}

TEST(StretchedSlider, WithoutANotifyWindowADragReportsNothing) {
  Fixture f(false);
  f.Input(WM_MOUSEMOVE, 9);
  plat::testing::MessageRecorder rec({&f.parent});
  f.Input(WM_LBUTTONDOWN, 9);
  f.Input(WM_MOUSEMOVE, 80);
  f.Input(WM_LBUTTONUP, 80);
  EXPECT_FALSE(f.slider.IsDragging());
  // The drag ends normally, but with no window to notify the released value isn't updated and
  // stays 0 rather than 80.
  EXPECT_EQ(f.slider.GetReleasedValue(), 0);
  EXPECT_TRUE(Commands(rec, f.slider).empty());
}

TEST(StretchedSlider, TheOwnerMovesTheThumbAndTheDrawingClampsIt) {
  Fixture f;
  // SetThumbX takes a left edge and accepts values off the track; drawing and ThumbRect limit them
  // to 0 up to 200 - 18 = 182.
  for (auto [set, drawn] : {std::pair{37, 37}, {-5, 0}, {kWidth, kWidth - 18}, {710, kWidth - 18}}) {
    SCOPED_TRACE(set);
    f.slider.SetThumbX(set);
    EXPECT_EQ(f.DrawnThumb(), std::make_pair(drawn, drawn + 18));
    EXPECT_EQ(f.slider.ThumbRect(), (Rect{drawn, 0, drawn + 18, kHeight}));
  }
  // Moved by its window alone, it still spans its new size.
  f.slider.MoveWindow(Rect::XYWH(kAt.x, kAt.y, 120, kHeight));
  // The limit follows the current window width: 120 - 18 = 102, even though Place wasn't called
  // for the new size.
  f.slider.SetThumbX(500);
  EXPECT_EQ(f.DrawnThumb(), std::make_pair(102, 120));
  EXPECT_EQ(f.slider.Width(), 120);
  f.slider.Place(kAt.x, kAt.y, kWidth, kHeight);
  // A release that began elsewhere is no click of the slider.
  plat::testing::MessageRecorder rec({&f.parent});
  // The point 250, 50 is on the parent but outside the slider, which covers 10 to 210 across and
  // 10 to 30 down. The button is then released over the slider, at its x = 100.
  Mouse(f.parent, WM_MOUSEMOVE, {250, 50});
  Mouse(f.parent, WM_LBUTTONDOWN, {250, 50});
  f.Input(WM_MOUSEMOVE, 100);
  f.Input(WM_LBUTTONUP, 100);
  EXPECT_TRUE(Commands(rec, f.slider).empty());
}

}  // namespace
