// The export's band scaler: bands come ready in order from its own thread,
// a failed band stops the job and is reported with every band after it, and
// one scaler serves frame after frame.
#include "player/band_scaler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace player;

namespace {

TEST(BandScaler, ScalesTheBandsOnItsOwnThreadInOrderFrameAfterFrame) {
  BandScaler scaler;
  for (int frame = 0; frame < 50; ++frame) {
    std::vector<int> order;
    std::atomic<bool> elsewhere{true};
    const auto caller = std::this_thread::get_id();
    scaler.Begin(
        [&](int band) {
          order.push_back(band);  // one band at a time, so no lock is needed
          if (std::this_thread::get_id() == caller) elsewhere = false;
          return true;
        },
        1, 15);
    for (int band = 1; band < 15; ++band) ASSERT_TRUE(scaler.Ready(band)) << frame << ": " << band;
    scaler.Finish();
    std::vector<int> want;
    for (int band = 1; band < 15; ++band) want.push_back(band);
    EXPECT_EQ(order, want);
    EXPECT_TRUE(elsewhere);
  }
}

TEST(BandScaler, AFailedBandStopsTheJobAndFailsItAndEveryBandAfter) {
  BandScaler scaler;
  std::atomic<int> calls{0};
  scaler.Begin(
      [&](int band) {
        ++calls;
        return band != 4;
      },
      0, 10);
  EXPECT_TRUE(scaler.Ready(3));
  EXPECT_FALSE(scaler.Ready(4));
  EXPECT_FALSE(scaler.Ready(7));
  scaler.Finish();
  EXPECT_EQ(calls.load(), 5);
  // The next job starts clean; an empty one is ready at once.
  scaler.Begin([](int) { return true; }, 0, 3);
  EXPECT_TRUE(scaler.Ready(2));
  scaler.Begin([](int) { return true; }, 5, 5);
  scaler.Finish();
}

}  // namespace
