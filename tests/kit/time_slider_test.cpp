/*
 * Drives a slider control with simulated mouse and key input and checks that three things agree:
 * the thumb's pixel, the position in the range and the WM_HSCROLL messages sent to the parent. The
 * fixture writes its own bitmaps to a temporary folder, and its parent window appends the scroll
 * messages to one list, which tests clear before a step they want to see alone. Load() comes first
 * wherever a range matters, since it sets both images and range. Other cases cover painting with a
 * key colour and the message box for a bitmap that can't be read.
 */
#include "kit/time_slider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/testing/testing.h"

using namespace kit;

namespace {
namespace fs = std::filesystem;
using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

constexpr COLORREF kTrack = RGB(40, 40, 160), kThumb = RGB(250, 250, 0), kKey = RGB(255, 0, 255);
constexpr int kSliderX = 10, kSliderY = 10;

class TimeSlider : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "ini");
    Bitmap(600, 20, kTrack).SaveBmp(dir / "track.bmp");
    Bitmap thumb(15, 20, kThumb);
    // The key colour stands at the top left and once more inside the thumb, so the painting test
    // can tell that it is left out in both places.
    thumb.SetPixel(0, 0, kKey);
    thumb.SetPixel(7, 10, kKey);
    thumb.SaveBmp(dir / "thumb.bmp");

    parent.Create(nullptr, Rect::XYWH(20, 20, 640, 60), WS_POPUP | WS_VISIBLE);
    slider.Create(&parent, Rect::XYWH(kSliderX, kSliderY, 600, 20), WS_CHILD | WS_VISIBLE, 1085);
    parent.OnMessage(WM_HSCROLL, [this](WPARAM w, LPARAM l) -> LRESULT {
      // The position is read from the slider because the message has no room for it: HIWORD holds
      // at most 65,535, while positions go up to 86,399. Reading it here also shows that the
      // slider updates itself before it tells the parent.
      scrolls.push_back({LOWORD(w), HIWORD(w), slider.GetPos(), l});
      return 0;
    });
    PumpUntilIdle();
  }
  void Load() {
    ASSERT_EQ(slider.LoadImages((dir / "track.bmp").string(), (dir / "thumb.bmp").string(), IDC_ARROW), 1);
    slider.SetRangeAndHome(0, 86399, true);
    PumpUntilIdle();
  }
  // Input at a point of the slider's client area.
  void Input(UINT msg, int x, int y = 10) {
    Mouse(slider, msg, {x, y});
    PumpUntilIdle();
  }
  struct Scroll {
    unsigned code, thumbX;
    int pos;
    LPARAM from;
    friend bool operator==(const Scroll&, const Scroll&) = default;
  };
  LPARAM Self() { return reinterpret_cast<LPARAM>(static_cast<Window*>(&slider)); }

  // The order of these members matters: dir is taken from tmp and programFolder from dir, and
  // members are built in the order they are declared.
  plat::testing::TempFolder tmp{"time_slider"};
  const fs::path dir = tmp.Path();
  plat::testing::ScopedProgramFolder programFolder{dir};
  Window parent;
  CTimeSlider slider;
  std::vector<Scroll> scrolls;
};

TEST_F(TimeSlider, DragMapsThumbToPositionAtBothEndsAndTheMiddle) {
  Load();
  Input(WM_LBUTTONDOWN, 100);
  EXPECT_EQ(slider.GetThumbX(), 0);  // a press does not move the thumb
  EXPECT_EQ(slider.GetPos(), 0);
  EXPECT_TRUE(scrolls.empty());
  struct Step {
    int mouseX, thumbX, pos;
  };
  const Step steps[] = {
      {3, 0, 0},                             // left of the travel
      {7, 0, 0},         {8, 1, 149},        // 86,399 / 578 = 149.47 per pixel
      {296, 289, 43199},                     // 86,399 x 289 / 578 = 43,199.5
      {584, 577, 86249}, {585, 578, 86399},  // the end of the travel is the end of the day
      {600, 578, 86399}, {-50, 0, 0},        // outside the slider: it holds the capture
      {900, 578, 86399},
  };
  // The thumb's left edge is mouseX - 7, held to 0..578. For mouseX 296 that is 289, and 43,199.5
  // is cut down to 43,199. A move has to send its one message even when the thumb stays put, as
  // from 3 to 7.
  for (const Step& s : steps) {
    scrolls.clear();
    Input(WM_MOUSEMOVE, s.mouseX);
    EXPECT_EQ(slider.GetThumbX(), s.thumbX) << s.mouseX;
    EXPECT_EQ(slider.GetPos(), s.pos) << s.mouseX;
    EXPECT_EQ(scrolls, (std::vector<Scroll>{{SB_THUMBTRACK, unsigned(s.thumbX), s.pos, Self()}})) << s.mouseX;
    // The other entry point gives the same thumb for that position.
    EXPECT_EQ(slider.ThumbFromPosition(s.pos), s.thumbX) << s.mouseX;
  }
  scrolls.clear();
  // The release counts as a last move: the thumb goes from 578 to 289 and one more SB_THUMBTRACK
  // is sent, with no SB_ENDSCROLL after it.
  Input(WM_LBUTTONUP, 296);
  EXPECT_FALSE(slider.IsDragging());
  EXPECT_EQ(Window::GetCapture(), nullptr);
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{SB_THUMBTRACK, 289, 43199, Self()}}));
  scrolls.clear();
  Input(WM_MOUSEMOVE, 400);  // no longer dragging
  EXPECT_EQ(slider.GetThumbX(), 289);
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(TimeSlider, KeysMoveItAsASliderAndTellEachStep) {
  Load();
  slider.SetFocus();
  // A page is a fifth of the range, cut down to 17,279. From 86,000 a page down would reach
  // 103,279, so it stops at 86,399.
  constexpr int kPage = 86399 / 5;
  struct Case {
    int from;
    unsigned vk;
    int to;
    std::vector<unsigned> codes;  // WM_HSCROLL codes on press and release
  };
  const Case cases[] = {
      {100, VK_RIGHT, 101, {SB_LINERIGHT, SB_ENDSCROLL}},
      {100, VK_DOWN, 101, {SB_LINERIGHT, SB_ENDSCROLL}},
      {100, VK_LEFT, 99, {SB_LINELEFT, SB_ENDSCROLL}},
      {100, VK_UP, 99, {SB_LINELEFT, SB_ENDSCROLL}},
      {40000, VK_NEXT, 40000 + kPage, {SB_PAGERIGHT, SB_ENDSCROLL}},
      {40000, VK_PRIOR, 40000 - kPage, {SB_PAGELEFT, SB_ENDSCROLL}},
      {100, VK_PRIOR, 0, {SB_PAGELEFT, SB_ENDSCROLL}},        // stops at the start
      {86000, VK_NEXT, 86399, {SB_PAGERIGHT, SB_ENDSCROLL}},  // and at the end
      {43200, VK_HOME, 0, {SB_LEFT, SB_ENDSCROLL}},
      {43200, VK_END, 86399, {SB_RIGHT, SB_ENDSCROLL}},
      {0, VK_LEFT, 0, {SB_ENDSCROLL}},  // at an end: no step
      {86399, VK_END, 86399, {SB_ENDSCROLL}},
      {100, 'A', 100, {}},  // not the slider's key
  };
  for (const Case& c : cases) {
    slider.SetPosition(c.from);
    scrolls.clear();
    plat::testing::Key(parent, WM_KEYDOWN, c.vk);
    PumpUntilIdle();
    EXPECT_EQ(slider.GetPos(), c.to) << c.from << " key " << c.vk;
    EXPECT_EQ(slider.GetThumbX(), slider.ThumbFromPosition(c.to)) << c.from << " key " << c.vk;
    plat::testing::Key(parent, WM_KEYUP, c.vk);
    PumpUntilIdle();
    std::vector<unsigned> codes;
    for (const Scroll& s : scrolls) {
      codes.push_back(s.code);
      // Keys leave the high word at 0, unlike a drag, so a parent has to ask the slider for the
      // position.
      EXPECT_EQ(s.thumbX, 0u);
      EXPECT_EQ(s.pos, c.to);
      EXPECT_EQ(s.from, Self());
    }
    EXPECT_EQ(codes, c.codes) << c.from << " key " << c.vk;
  }
}

TEST_F(TimeSlider, SetPositionUsesTheSameScale) {
  Load();
  struct Case {
    int pos, thumbX;
  };
  const Case cases[] = {{0, 0},       {74, 0},      {75, 1},      {148, 1},     {149, 1},
                        {43199, 289}, {86249, 577}, {86399, 578}, {90000, 578}, {-5, 0}};
  // This direction rounds to the nearest pixel: 74 x 578 / 86,399 is 0.495 and gives 0, while 75
  // gives 0.502 and so 1.
  for (const Case& c : cases) {
    slider.SetPosition(c.pos);
    EXPECT_EQ(slider.GetThumbX(), c.thumbX) << c.pos;
    EXPECT_EQ(slider.GetPos(), std::clamp(c.pos, 0, 86399)) << c.pos;
  }
  // Every pixel of the travel shows a position that maps back to it.
  for (int x = 0; x <= CTimeSlider::kThumbTravel; ++x) {
    // PositionFromThumb cuts off less than one position, and a pixel is worth about 149, so
    // rounding finds the same pixel again. Cutting both ways would lose one: 149 x 578 / 86,399 is
    // 0.997.
    slider.SetPosition(slider.PositionFromThumb(x));
    ASSERT_EQ(slider.GetThumbX(), x);
  }
  EXPECT_TRUE(scrolls.empty());  // setting the position reports nothing
}

TEST_F(TimeSlider, ScaleCoversAnyRange) {
  Load();
  // The span of 1,156 is twice the travel, so a pixel is worth exactly 2 and the middle is 100 +
  // 289 x 2 = 678.
  slider.SetRangeAndHome(100, 1256, true);
  EXPECT_EQ(slider.GetPos(), 100);
  EXPECT_EQ(slider.PositionFromThumb(0), 100);
  EXPECT_EQ(slider.PositionFromThumb(289), 678);
  EXPECT_EQ(slider.PositionFromThumb(578), 1256);
  slider.SetPosition(1256);
  EXPECT_EQ(slider.GetThumbX(), 578);
  slider.SetPosition(678);
  EXPECT_EQ(slider.GetThumbX(), 289);
}

TEST_F(TimeSlider, ReleaseWithoutAPressOnTheSliderReportsNothing) {
  Load();
  slider.SetPosition(43199);
  // Press on the parent, outside the slider, and release over the slider.
  Mouse(parent, WM_MOUSEMOVE, {620, 45});
  Mouse(parent, WM_LBUTTONDOWN, {620, 45});
  PumpUntilIdle();
  Input(WM_MOUSEMOVE, 50);
  Input(WM_LBUTTONUP, 50);
  EXPECT_TRUE(scrolls.empty());
  EXPECT_EQ(slider.GetThumbX(), 289);
  EXPECT_EQ(slider.GetPos(), 43199);
  // A stray release does not end a later drag either.
  Input(WM_LBUTTONDOWN, 50);
  // Mouse 8 puts the thumb at 1, hence position 149. The single entry shows that the press itself
  // sent nothing.
  Input(WM_LBUTTONUP, 8);
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{SB_THUMBTRACK, 1, 149, Self()}}));
}

TEST_F(TimeSlider, PaintsTrackAndKeyedThumb) {
  Load();
  slider.SetPosition(43199);  // thumb at 289
  slider.Invalidate(false);
  Bitmap shot = plat::testing::Grab(slider);
  EXPECT_EQ(shot.GetPixel(100, 5), kTrack);
  EXPECT_EQ(shot.GetPixel(289 + 3, 5), kThumb);
  EXPECT_EQ(shot.GetPixel(289, 0), kTrack);       // the key pixel
  EXPECT_EQ(shot.GetPixel(289 + 7, 10), kTrack);  // the key colour inside the thumb too
  EXPECT_EQ(shot.GetPixel(289 + 15, 5), kTrack);
}

TEST_F(TimeSlider, ImagesThatDoNotLoadAreReported) {
  {
    plat::testing::MessageBoxRecorder boxes;
    EXPECT_EQ(slider.LoadImages((dir / "none.bmp").string(), (dir / "none.bmp").string(), IDC_ARROW), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);  // the thumb is not tried after the track
    EXPECT_EQ(boxes.Calls()[0].text, "Can't read bmp file1!\n" + (dir / "none.bmp").string());
    // The low four bits of the type select the buttons, so the mask drops any icon flags.
    EXPECT_EQ(boxes.Calls()[0].type & 0xF, MB_OK);
  }
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // LoadImages runs.
  std::ofstream(dir / "ini" / "lang.ini", std::ios::binary) << "[ERR_MSG]\r\nMSG_030=Thumb missing\r\n";
  {
    plat::testing::MessageBoxRecorder boxes;
    EXPECT_EQ(slider.LoadImages((dir / "track.bmp").string(), (dir / "none.bmp").string(), IDC_ARROW), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Thumb missing\n" + (dir / "none.bmp").string());
  }
  // Painting goes on with what loaded.
  slider.Invalidate(false);
  Bitmap shot = plat::testing::Grab(slider);
  EXPECT_EQ(shot.GetPixel(5, 5), kTrack);
}

}  // namespace
