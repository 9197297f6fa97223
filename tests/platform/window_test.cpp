// The window layer's message, timer, mouse and key rules.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/app.h"
#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/testing/testing.h"

using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;
using plat::testing::RecordedMessage;

namespace {

// Messages from WM_USER upwards are free for a program's own use, so these do not collide with the
// system's.
constexpr UINT kMsgA = WM_USER + 1, kMsgB = WM_USER + 2;

struct TopWindow : Window {
  // Pumps until idle after creating, so the messages that creation brings are handled before a
  // test starts to count or record.
  bool Open(Rect r = Rect::XYWH(100, 100, 300, 200)) {
    bool ok = Create(nullptr, r, WS_POPUP | WS_VISIBLE);
    PumpUntilIdle();
    return ok;
  }
};

}  // namespace

TEST(WindowMessages, SendIsImmediatePostIsQueuedInOrder) {
  TopWindow w;
  ASSERT_TRUE(w.Open());
  std::vector<int> got;
  w.OnMessage(kMsgA, [&](WPARAM wp, LPARAM) {
    got.push_back(int(wp));
    return 0;
  });
  w.OnMessage(kMsgB, [&](WPARAM, LPARAM l) { return l * 2; });
  for (int i = 0; i < 50; ++i) w.PostMessage(kMsgA, WPARAM(i));
  // The sent message overtakes the 50 posted ones: its answer, 21 * 2 = 42, is there while got is
  // still empty.
  EXPECT_EQ(w.SendMessage(kMsgB, 0, 21), 42);
  EXPECT_TRUE(got.empty());
  PumpUntilIdle();
  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[std::size_t(i)], i);
}

TEST(WindowMessages, PostsFromAnotherThreadArriveInOrderAndSendsAreMarshalled) {
  TopWindow w;
  ASSERT_TRUE(w.Open());
  std::vector<int> got;
  w.OnMessage(kMsgA, [&](WPARAM wp, LPARAM) {
    got.push_back(int(wp));
    return 0;
  });
  w.OnMessage(kMsgB, [&](WPARAM wp, LPARAM) { return LRESULT(wp + 1); });
  // Written by the worker and polled by the main thread, hence atomic. 0 means no answer yet; the
  // real answer is 9 + 1 = 10.
  std::atomic<LRESULT> sent{0};
  std::thread t([&] {
    for (int i = 0; i < 500; ++i) w.PostMessage(kMsgA, WPARAM(i));
    sent = w.SendMessage(kMsgB, 9);
  });
  // The worker's SendMessage waits until this thread handles it, so the loop has to pump; joining
  // first would leave both threads waiting. It gives up after about 500 * 10 ms.
  for (int i = 0; i < 500 && sent == 0; ++i) plat::testing::RunFor(10);
  t.join();
  // Handles posts that may still be queued when the answer arrives, before the count is taken.
  PumpUntilIdle();
  EXPECT_EQ(sent.load(), 10);
  ASSERT_EQ(got.size(), 500u);
  // ASSERT stops at the first number out of place instead of reporting up to 500 failures.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(got[std::size_t(i)], i);
}

TEST(WindowMessages, PostToDestroyedWindowFailsAndPendingOnesAreDropped) {
  TopWindow w;
  ASSERT_TRUE(w.Open());
  int count = 0;
  w.OnMessage(kMsgA, [&](WPARAM, LPARAM) { return ++count; });
  // Accepted into the queue while the window still exists, but not handled before Destroy, which
  // must discard it.
  EXPECT_TRUE(w.PostMessage(kMsgA));
  w.Destroy();
  EXPECT_FALSE(w.PostMessage(kMsgA));
  PumpUntilIdle();
  EXPECT_EQ(count, 0);
}

TEST(WindowMessages, DestroySendsParentFirstThenChildren) {
  TopWindow top;
  ASSERT_TRUE(top.Open());
  Window child;
  ASSERT_TRUE(child.Create(&top, Rect::XYWH(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, 7));
  EXPECT_EQ(top.GetDlgItem(7), &child);
  std::vector<Window*> order;
  top.OnMessage(WM_DESTROY, [&](WPARAM, LPARAM) {
    order.push_back(&top);
    return 0;
  });
  child.OnMessage(WM_DESTROY, [&](WPARAM, LPARAM) {
    order.push_back(&child);
    return 0;
  });
  top.Destroy();
  EXPECT_EQ(order, (std::vector<Window*>{&top, &child}));
  // Destroying the parent took the child with it, without a call on the child.
  EXPECT_FALSE(child.IsCreated());
  PumpUntilIdle();
}

TEST(WindowMessages, WindowMayDestroyItselfInsideItsOwnMouseHandler) {
  TopWindow w;
  ASSERT_TRUE(w.Open());
  w.OnMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) {
    // The window goes away while its own handler is still running. The release sent afterwards
    // then finds no window, which must do no harm.
    w.Destroy();
    return 0;
  });
  Mouse(w, WM_LBUTTONDOWN, {5, 5});
  Mouse(w, WM_LBUTTONUP, {5, 5});
  PumpUntilIdle();
  EXPECT_FALSE(w.IsCreated());
}

TEST(WindowTimers, DeliverByIdUntilKilled) {
  TopWindow w;
  ASSERT_TRUE(w.Open());
  int ticks1 = 0, ticks2 = 0;
  w.OnMessage(WM_TIMER, [&](WPARAM id, LPARAM) {
    (id == 1 ? ticks1 : ticks2)++;
    return 0;
  });
  ASSERT_TRUE(w.SetTimer(1, 10));
  ASSERT_TRUE(w.SetTimer(2, 10));
  // Waits for three ticks of both timers rather than for a fixed time, so a slow machine gets up
  // to about two seconds.
  for (int i = 0; i < 200 && (ticks1 < 3 || ticks2 < 3); ++i) plat::testing::RunFor(10);
  EXPECT_GE(ticks1, 3);
  EXPECT_GE(ticks2, 3);
  EXPECT_TRUE(w.KillTimer(1));
  // The timer is already gone, so a second kill has nothing to stop and answers false.
  EXPECT_FALSE(w.KillTimer(1));
  int before = ticks1;
  // Six periods of the killed timer, enough for a stray tick to show. Timer 2 is still running,
  // which does not touch ticks1.
  plat::testing::RunFor(60);
  EXPECT_EQ(ticks1, before);
}

// Two children side by side in one top-level window, recording what they get.
class MouseRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top.Open(Rect::XYWH(50, 60, 200, 100)));
    ASSERT_TRUE(a.Create(&top, Rect::XYWH(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 1));
    ASSERT_TRUE(b.Create(&top, Rect::XYWH(100, 0, 100, 100), WS_CHILD | WS_VISIBLE, 2));
    PumpUntilIdle();
    // Created last, after the queue has run empty, so the log starts without the messages of
    // setting up.
    rec = std::make_unique<plat::testing::MessageRecorder>(std::vector<Window*>{&top, &a, &b});
  }
  void TearDown() override {
    // The recorder holds pointers to the windows, so it is taken down while they still exist.
    rec.reset();
    PumpUntilIdle();
  }
  // Pumps first, so mouse messages still in the queue are in the log when it is filtered.
  std::vector<RecordedMessage> Mice() {
    PumpUntilIdle();
    return rec->Only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSELEAVE});
  }
  TopWindow top;
  Window a, b;
  std::unique_ptr<plat::testing::MessageRecorder> rec;
};

TEST_F(MouseRules, NoImplicitCaptureThePressAndTheReleaseGoWhereThePointerIs) {
  Mouse(a, WM_LBUTTONDOWN, {10, 10});
  // The points are relative to a, which is 100 wide: (150, 20) lies outside it, at (50, 20) in b.
  Mouse(a, WM_MOUSEMOVE, {150, 20});  // over b, button still down
  Mouse(a, WM_LBUTTONUP, {160, 30});
  auto log = Mice();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], (RecordedMessage{&a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)}));
  EXPECT_EQ(log[1], (RecordedMessage{&b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 20)}));
  // The release carries no MK_LBUTTON, because the flags give the state after the button went up.
  EXPECT_EQ(log[2], (RecordedMessage{&b, WM_LBUTTONUP, 0, MAKELPARAM(60, 30)}));
}

TEST_F(MouseRules, ExplicitCaptureTakesEverythingInItsOwnCoordinates) {
  a.OnMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) {
    a.SetCapture();
    return 0;
  });
  a.OnMessage(WM_LBUTTONUP, [&](WPARAM, LPARAM) {
    Window::ReleaseCapture();
    return 0;
  });
  Mouse(a, WM_LBUTTONDOWN, {10, 10});
  Mouse(a, WM_MOUSEMOVE, {150, 20});
  Mouse(a, WM_LBUTTONUP, {150, 20});
  EXPECT_EQ(Window::GetCapture(), nullptr);
  Mouse(a, WM_MOUSEMOVE, {160, 20});  // after release: back to the pointer's window
  auto log = Mice();
  ASSERT_EQ(log.size(), 4u);
  // With the capture, a gets the move although the pointer is over b, and x stays 150 in its own
  // coordinates, beyond its width.
  EXPECT_EQ(log[1], (RecordedMessage{&a, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 20)}));
  EXPECT_EQ(log[2].window, &a);
  EXPECT_EQ(log[2].msg, UINT(WM_LBUTTONUP));
  EXPECT_EQ(log[3].window, &b);
}

TEST_F(MouseRules, LeaveComesOncePerArmingAlsoWhilePressed) {
  struct Case {
    const char* name;
    bool pressed;
  };
  for (Case c : {Case{"hover", false}, Case{"pressed", true}}) {
    SCOPED_TRACE(c.name);
    // Drops the messages of the case before, so the leaves are counted per case.
    rec->Clear();
    Mouse(a, WM_MOUSEMOVE, {10, 10});
    // Armed once. The first way out uses it up, so the second trip in and out must bring no
    // further WM_MOUSELEAVE.
    a.TrackMouseLeave();
    if (c.pressed) Mouse(a, WM_LBUTTONDOWN, {10, 10});
    Mouse(a, WM_MOUSEMOVE, {20, 10});  // still inside: nothing
    Mouse(a, WM_MOUSEMOVE, {120, 10});
    Mouse(a, WM_MOUSEMOVE, {20, 10});  // back in and out again, not re-armed
    Mouse(a, WM_MOUSEMOVE, {120, 10});
    if (c.pressed) Mouse(a, WM_LBUTTONUP, {120, 10});
    auto leaves = rec->Only({WM_MOUSELEAVE});
    PumpUntilIdle();
    leaves = rec->Only({WM_MOUSELEAVE});
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].window, &a);
  }
}

TEST_F(MouseRules, LeaveIsHeldWhileCapturedAndComesOnRelease) {
  a.OnMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) {
    a.SetCapture();
    a.TrackMouseLeave();
    return 0;
  });
  Mouse(a, WM_LBUTTONDOWN, {10, 10});
  Mouse(a, WM_MOUSEMOVE, {150, 10});
  PumpUntilIdle();
  // The pointer is already outside a, but the capture keeps a the receiver of the mouse, so the
  // leave has to wait.
  EXPECT_TRUE(rec->Only({WM_MOUSELEAVE}).empty());
  Window::ReleaseCapture();
  Mouse(a, WM_LBUTTONUP, {150, 10});
  PumpUntilIdle();
  ASSERT_EQ(rec->Only({WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(MouseRules, DisabledChildPassesClicksToItsParent) {
  a.EnableWindow(false);
  Mouse(a, WM_LBUTTONDOWN, {10, 10});
  Mouse(a, WM_LBUTTONUP, {10, 10});
  auto log = Mice();
  ASSERT_EQ(log.size(), 2u);
  // The press reaches the parent in the parent's coordinates. They equal the child's here because
  // a sits at (0, 0).
  EXPECT_EQ(log[0], (RecordedMessage{&top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)}));
}

TEST_F(MouseRules, DoubleClicksOnlyForWindowsThatAskForThem) {
  b.SetDoubleClicks(true);
  for (Window* w : {&a, &b}) {
    Mouse(*w, WM_LBUTTONDOWN, {5, 5});
    Mouse(*w, WM_LBUTTONUP, {5, 5});
    // The same input for both windows: a, which did not ask for double clicks, must see an
    // ordinary second WM_LBUTTONDOWN in its place.
    Mouse(*w, WM_LBUTTONDBLCLK, {5, 5});
    Mouse(*w, WM_LBUTTONUP, {5, 5});
  }
  auto log = Mice();
  std::vector<UINT> forA, forB;
  for (auto& r : log) (r.window == &a ? forA : forB).push_back(r.msg);
  EXPECT_EQ(forA, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(forB, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST(WindowMove, PressStartsAMoveThatFollowsThePointerAndEatsTheRelease) {
  TopWindow w;
  ASSERT_TRUE(w.Open(Rect::XYWH(100, 100, 200, 100)));
  int ups = 0;
  w.OnMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) {
    // Telling the window its caption was pressed starts the move while the button is still down.
    // This is how a window without a title bar can be dragged by its client area.
    w.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION);
    return 0;
  });
  w.OnMessage(WM_LBUTTONUP, [&](WPARAM, LPARAM) { return ++ups; });
  plat::testing::MouseAtScreen(WM_LBUTTONDOWN, {110, 110});
  plat::testing::MouseAtScreen(WM_MOUSEMOVE, {140, 130});
  plat::testing::MouseAtScreen(WM_LBUTTONUP, {140, 130});
  PumpUntilIdle();
  Rect r = w.GetWindowRect();
  // The pointer went from (110, 110) to (140, 130), so the window shifts by (30, 20) from (100,
  // 100) to (130, 120).
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(ups, 0);
}

TEST(WindowMove, AMoveAskedForAfterTheReleaseDoesNotSwallowTheNextClick) {
  TopWindow w;
  ASSERT_TRUE(w.Open(Rect::XYWH(100, 100, 200, 100)));
  int downs = 0, ups = 0;
  w.OnMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) {
    ++downs;
    w.PostMessage(WM_NCLBUTTONDOWN, HTCAPTION);  // handled only after the release
    return 0;
  });
  w.OnMessage(WM_LBUTTONUP, [&](WPARAM, LPARAM) { return ++ups; });
  plat::testing::MouseAtScreen(WM_LBUTTONDOWN, {110, 110});
  plat::testing::MouseAtScreen(WM_LBUTTONUP, {110, 110});
  PumpUntilIdle();
  // Pressed 10 to the right of the first click: had a move been left running, the window would
  // have followed and left would be 110 instead of 100.
  plat::testing::MouseAtScreen(WM_LBUTTONDOWN, {120, 110});
  plat::testing::MouseAtScreen(WM_LBUTTONUP, {120, 110});
  PumpUntilIdle();
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(ups, 2);
  EXPECT_EQ(w.GetWindowRect().left, 100);
}

TEST(WindowKeys, KeysGoToTheFocusWindowAsVirtualKeys) {
  TopWindow top;
  ASSERT_TRUE(top.Open());
  Window child;
  ASSERT_TRUE(child.Create(&top, Rect::XYWH(0, 0, 10, 10)));
  child.SetFocus();
  plat::testing::MessageRecorder rec({&top, &child});
  // Addressed to the top window, yet delivered to the child, which has the focus.
  plat::testing::Key(top, WM_KEYDOWN, VK_LEFT);
  plat::testing::Key(top, WM_KEYUP, VK_LEFT);
  plat::testing::Key(top, WM_KEYDOWN, 'A');
  PumpUntilIdle();
  auto keys = rec.Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  // Three keys give four messages: pressing A also brings a WM_CHAR, while the arrow key has no
  // character and brings none.
  ASSERT_EQ(keys.size(), 4u);
  for (auto& k : keys) EXPECT_EQ(k.window, &child);
  EXPECT_EQ(keys[0].wParam, WPARAM(VK_LEFT));
  EXPECT_EQ(keys[1].msg, UINT(WM_KEYUP));
  EXPECT_EQ(keys[2].wParam, WPARAM('A'));
  EXPECT_EQ(keys[3].msg, UINT(WM_CHAR));
}

TEST(WindowPaint, PaintHandlerAndClientDrawingBothReachTheScreen) {
  TopWindow top;
  ASSERT_TRUE(top.Open(Rect::XYWH(0, 0, 40, 30)));
  int paints = 0;
  top.OnMessage(WM_PAINT, [&](WPARAM, LPARAM) {
    ++paints;
    PaintDC dc(&top);
    dc.FillSolidRect({0, 0, 40, 30}, RGB(200, 0, 0));
    return 0;
  });
  top.Invalidate();
  Bitmap shot = plat::testing::Grab(top);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(shot.GetPixel(20, 15), RGB(200, 0, 0));
  int before = paints;
  {
    // The inner block ends the DC before the screen is grabbed.
    ClientDC dc(&top);  // drawing outside WM_PAINT, as a link callback does
    dc.FillSolidRect({0, 0, 10, 10}, RGB(0, 0, 255));
  }
  shot = plat::testing::Grab(top);
  EXPECT_EQ(shot.GetPixel(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(shot.GetPixel(20, 15), RGB(200, 0, 0));
  // Drawing through the ClientDC must not lead to a WM_PAINT, whose handler would fill over the
  // blue square.
  EXPECT_EQ(paints, before);
}

// What WM_PAINT draws goes out with the paint event that sent it: an
// invalidated window is painted once, not a second time for its handler's DC.
// Drawing of the handler's outside what the event paints still goes out.
TEST(WindowPaint, AnInvalidatedWindowIsPaintedOnceAndWhatItsHandlerDrewElsewhereStillGoesOut) {
  TopWindow top;
  ASSERT_TRUE(top.Open(Rect::XYWH(0, 0, 40, 30)));
  bool corner = false;
  top.OnMessage(WM_PAINT, [&](WPARAM, LPARAM) {
    {
      PaintDC dc(&top);
      dc.FillSolidRect({0, 0, 40, 30}, RGB(0, 200, 0));  // clipped to the invalid part
    }
    if (corner) {
      // This corner lies outside the invalid part, which ends at (10, 10), so the PaintDC above
      // could not have reached it.
      ClientDC dc(&top);
      dc.FillSolidRect({30, 20, 40, 30}, RGB(0, 0, 255));
    }
    return 0;
  });
  top.Invalidate();
  // Lets the first full paint pass before counting starts. It also leaves the whole window green,
  // which the far corner is compared with in the first case.
  plat::testing::RunFor(100);
  plat::testing::PaintCounter paints(top);
  for (const bool drawsCorner : {false, true}) {
    SCOPED_TRACE(drawsCorner ? "the handler draws a corner too" : "the handler draws what was invalid");
    corner = drawsCorner;
    paints.Reset();
    top.InvalidateRect({0, 0, 10, 10});
    const int expected = drawsCorner ? 2 : 1;
    // Stops as soon as the expected number is reached. That alone would miss a surplus paint, so
    // more time follows before the exact count.
    plat::PumpMessagesUntil([&] { return paints.Count() >= expected; }, 5000);
    plat::testing::RunFor(100);  // time for a paint too many
    EXPECT_EQ(paints.Count(), expected);
    const Bitmap shot = plat::testing::GrabScreen(top);
    ASSERT_FALSE(shot.IsNull());
    EXPECT_EQ(shot.GetPixel(5, 5), RGB(0, 200, 0));
    EXPECT_EQ(shot.GetPixel(35, 25), drawsCorner ? RGB(0, 0, 255) : RGB(0, 200, 0));
  }
}

// Drawing outside WM_PAINT faster than a display refreshes is presented once
// a refresh: the first drawing after a pause at once, the last of a burst
// soon after, none lost.
TEST(WindowPaint, ClientDrawingReachesTheScreenAtOnceAfterAPauseAndTheLastOfABurstSoonAfter) {
  TopWindow top;
  ASSERT_TRUE(top.Open(Rect::XYWH(0, 0, 40, 30)));
  plat::testing::RunFor(100);
  auto draw = [&](const Rect& r, COLORREF c) {
    ClientDC dc(&top);
    dc.FillSolidRect(r, c);
  };
  draw({0, 0, 40, 30}, RGB(200, 0, 0));
  // No time is added here: the first drawing after the pause has to be on the screen once the
  // queue is empty.
  plat::testing::PumpUntilIdle();
  Bitmap shot = plat::testing::GrabScreen(top);
  ASSERT_FALSE(shot.IsNull());
  EXPECT_EQ(shot.GetPixel(20, 15), RGB(200, 0, 0));
  // A burst: pictures into two far corners, each drawn twice.
  for (COLORREF c : {RGB(0, 0, 255), RGB(0, 160, 0)}) {
    draw({0, 0, 8, 8}, c);
    plat::testing::PumpUntilIdle();
    // The two corners do not touch, so presenting just the latest rectangle would lose the other
    // one. The second colour shows that the newer picture won.
    draw({32, 22, 40, 30}, c);
    plat::testing::PumpUntilIdle();
  }
  plat::testing::RunFor(100);
  shot = plat::testing::GrabScreen(top);
  EXPECT_EQ(shot.GetPixel(4, 4), RGB(0, 160, 0));
  EXPECT_EQ(shot.GetPixel(36, 26), RGB(0, 160, 0));
  // The middle was not part of the burst and must keep the red of the first drawing.
  EXPECT_EQ(shot.GetPixel(20, 15), RGB(200, 0, 0));
}

TEST(WindowPaint, OnlyTheInvalidPartIsErasedAndPainted) {
  TopWindow top;
  ASSERT_TRUE(top.Open(Rect::XYWH(0, 0, 40, 30)));
  top.SetBackgroundColor(RGB(0, 0, 0));
  std::vector<Rect> painted;
  top.OnMessage(WM_PAINT, [&](WPARAM, LPARAM) {
    painted.push_back(top.GetPaintRect());
    PaintDC dc(&top);
    dc.FillSolidRect({0, 0, 40, 30}, RGB(0, 200, 0));  // clipped to the invalid part
    return 0;
  });
  // Gets the first full paint done, so that the overlay is drawn on a finished window.
  plat::testing::Grab(top);
  {
    ClientDC dc(&top);  // an overlay drawn outside WM_PAINT
    dc.FillSolidRect({30, 0, 40, 10}, RGB(255, 0, 0));
  }
  // Forgets the full paint, so that what follows records just the small invalid part.
  painted.clear();
  top.InvalidateRect({0, 20, 10, 30});
  Bitmap shot = plat::testing::Grab(top);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], (Rect{0, 20, 10, 30}));
  // Erasing the whole window would make this pixel black, and a fill without clipping would make
  // it green.
  EXPECT_EQ(shot.GetPixel(35, 5), RGB(255, 0, 0));  // the overlay stays
  EXPECT_EQ(shot.GetPixel(5, 25), RGB(0, 200, 0));
}

// The desktop's close request is WM_CLOSE; Alt+F4 typed into the window (its
// focus child here) is the system menu's Close, whose default sends WM_CLOSE.
// A window that refuses SC_CLOSE still goes on the desktop's close.
TEST(WindowClose, DesktopCloseIsWmCloseAndAltF4IsTheSystemMenusClose) {
  enum class By { Desktop, AltF4 };
  struct Case {
    By by;
    bool refusesSysClose;
    std::vector<UINT> expected;  // WM_SYSCOMMAND / WM_CLOSE reaching the top
    bool stays;
  } cases[] = {
      {By::Desktop, false, {WM_CLOSE}, false},
      {By::Desktop, true, {WM_CLOSE}, false},
      {By::AltF4, false, {WM_SYSCOMMAND, WM_CLOSE}, false},
      {By::AltF4, true, {WM_SYSCOMMAND}, true},
  };
  for (const Case& c : cases) {
    TopWindow top;
    ASSERT_TRUE(top.Open());
    Window child;
    ASSERT_TRUE(child.Create(&top, Rect::XYWH(10, 10, 50, 50), WS_CHILD | WS_VISIBLE));
    child.SetFocus();
    if (c.refusesSysClose) {
      // Answering without passing the message on keeps the default from running, and it is the
      // default that would send WM_CLOSE.
      top.OnMessage(WM_SYSCOMMAND, [](WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    plat::testing::MessageRecorder rec({&top, &child});
    if (c.by == By::Desktop) {
      plat::testing::RequestClose(top);
    } else {
      plat::testing::Key(top, WM_SYSKEYDOWN, VK_F4);
    }
    PumpUntilIdle();
    std::vector<UINT> got;
    for (const RecordedMessage& m : rec.Only({WM_SYSCOMMAND, WM_CLOSE})) {
      EXPECT_EQ(m.window, &top);
      // The low four bits of a system command are reserved for the system, so they are masked off
      // before comparing.
      if (m.msg == WM_SYSCOMMAND) { EXPECT_EQ(m.wParam & 0xFFF0, SC_CLOSE); }
      got.push_back(m.msg);
    }
    EXPECT_EQ(got, c.expected) << int(c.by) << c.refusesSysClose;
    EXPECT_EQ(top.IsCreated(), c.stays) << int(c.by) << c.refusesSysClose;
    if (c.by == By::AltF4) {
      // The key itself reaches the focus window as a system key, Alt down.
      const auto keys = rec.Only({WM_SYSKEYDOWN, WM_KEYDOWN, WM_CHAR});
      // One key message in total: the system key must not show up as a plain WM_KEYDOWN or a
      // WM_CHAR as well.
      ASSERT_EQ(keys.size(), 1u);
      // The key's own lParam is put in on both sides, so this compares the other fields; the one
      // bit that matters is checked next.
      EXPECT_EQ(keys[0], (RecordedMessage{&child, WM_SYSKEYDOWN, VK_F4, keys[0].lParam}));
      // Bit 29 of lParam says that Alt was held when the key went down.
      EXPECT_NE(keys[0].lParam & (LPARAM(1) << 29), 0);
    }
  }
}

TEST(WindowPaint, WorkerThreadDrawsThroughTheSurface) {
  TopWindow top;
  ASSERT_TRUE(top.Open(Rect::XYWH(0, 0, 40, 30)));
  std::thread t([&] {
    ClientDC dc(&top);
    dc.FillSolidRect({0, 0, 40, 30}, RGB(0, 128, 0));
  });
  // This thread does not pump while it waits, so the worker's drawing must get by without help
  // from the window's thread.
  t.join();
  // (39, 29) is the last pixel of a 40 x 30 window, so the fill is seen to reach the far corner.
  EXPECT_EQ(plat::testing::Grab(top).GetPixel(39, 29), RGB(0, 128, 0));
}

TEST(WindowCommands, CommandsReachTheirHandlerByControlId) {
  TopWindow top;
  ASSERT_TRUE(top.Open());
  std::vector<std::pair<int, unsigned>> got;
  top.OnCommand(10, [&](unsigned code) { got.push_back({10, code}); });
  top.OnCommandRange(20, 29, [&](int id, unsigned code) { got.push_back({id, code}); });
  // The low word holds the control id and the high word the notification code. BN_CLICKED is 0,
  // which is why {10, 0} is expected.
  top.SendMessage(WM_COMMAND, MAKEWPARAM(10, BN_CLICKED));
  top.SendMessage(WM_COMMAND, MAKEWPARAM(25, 3));
  top.SendMessage(WM_COMMAND, MAKEWPARAM(30, 0));  // no handler: nothing
  EXPECT_EQ(got, (std::vector<std::pair<int, unsigned>>{{10, 0}, {25, 3}}));
}

namespace {

// A window whose handlers are members, bound by pointer, each noting what it got.
struct BoundWindow : TopWindow {
  std::vector<std::string> got;
  BoundWindow() {
    // The parameter list of the member decides how wParam and lParam are unpacked: not at all, as
    // they are, as int, as a Point, or as flags and a Point.
    OnMessage(WM_USER + 10, &BoundWindow::Plain);
    OnMessage(WM_USER + 11, &BoundWindow::Words);
    OnMessage(WM_USER + 12, &BoundWindow::Narrow);
    OnMessage(WM_LBUTTONDOWN, &BoundWindow::At);
    OnMessage(WM_MOUSEMOVE, &BoundWindow::FlagsAt);
    OnMessage(WM_USER + 13, &BoundWindow::Answer);
    IgnoreMessage(WM_USER + 14);
    OnCommand(40, &BoundWindow::Clicked);
    OnCommand(41, &BoundWindow::Code);
    // Bound to one code, so other codes from control 42 are not passed on; control 40 above takes
    // any code.
    OnCommand(42, BN_CLICKED, &BoundWindow::Clicked);
    OnCommandRange(50, 59, &BoundWindow::Ranged);
    OnCommandRange(60, 69, &BoundWindow::RangedCode);
  }
  void Plain() { got.push_back("plain"); }
  void Words(WPARAM w, LPARAM l) { got.push_back("words " + std::to_string(w) + " " + std::to_string(l)); }
  void Narrow(int w, int l) { got.push_back("narrow " + std::to_string(w) + " " + std::to_string(l)); }
  void At(Point p) { got.push_back("at " + std::to_string(p.x) + "," + std::to_string(p.y)); }
  void FlagsAt(unsigned flags, Point p) {
    got.push_back("flags " + std::to_string(flags) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  // Its value becomes the result of SendMessage. The void members leave that result at 0.
  LRESULT Answer() { return 7; }
  void Clicked() { got.push_back("clicked"); }
  void Code(unsigned code) { got.push_back("code " + std::to_string(code)); }
  void Ranged(int id) { got.push_back("ranged " + std::to_string(id)); }
  void RangedCode(int id, unsigned code) { got.push_back("ranged " + std::to_string(id) + " " + std::to_string(code)); }
};

}  // namespace

TEST(WindowCommands, MemberHandlersGetTheWordsTheirParametersAskFor) {
  BoundWindow top;
  ASSERT_TRUE(top.Open());
  struct Case {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT result;
    std::vector<std::string> got;
  };
  // Without the cast to 16 bits, the sign of -3 would fill the upper half too and destroy the 9.
  // As built, the low half is 0xFFFD, which a handler must read as -3 and not as 65533.
  const LPARAM minus3at9 = LPARAM(std::uint16_t(-3)) | (LPARAM(9) << 16);
  const Case cases[] = {
      {WM_USER + 10, 1, 2, 0, {"plain"}},
      {WM_USER + 11, 5, 6, 0, {"words 5 6"}},
      {WM_USER + 12, WPARAM(-1), -2, 0, {"narrow -1 -2"}},
      {WM_LBUTTONDOWN, 1, minus3at9, 0, {"at -3,9"}},  // signed 16-bit halves
      {WM_MOUSEMOVE, 8, minus3at9, 0, {"flags 8 at -3,9"}},
      {WM_USER + 13, 0, 0, 7, {}},
      {WM_USER + 14, 0, 0, 0, {}},
      {WM_COMMAND, MAKEWPARAM(40, 5), 0, 0, {"clicked"}},
      {WM_COMMAND, MAKEWPARAM(41, 5), 0, 0, {"code 5"}},
      {WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), 0, 0, {"clicked"}},
      {WM_COMMAND, MAKEWPARAM(42, 5), 0, 0, {}},  // another notice of the same control
      {WM_COMMAND, MAKEWPARAM(57, 3), 0, 0, {"ranged 57"}},
      {WM_COMMAND, MAKEWPARAM(61, 4), 0, 0, {"ranged 61 4"}},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so a message meant to reach no handler shows as an empty list.
    top.got.clear();
    EXPECT_EQ(top.SendMessage(c.msg, c.w, c.l), c.result) << c.msg;
    EXPECT_EQ(top.got, c.got) << c.msg;
  }
}
