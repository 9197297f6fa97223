// The export's band scaler: bands come ready in order from its own thread,
// a failed band stops the job and is reported with every band after it, and
// one scaler serves frame after frame.
#include "player/band_scaler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace player;

namespace {

TEST(BandScaler, ScalesEveryBandOnceFrameAfterFrame) {
  BandScaler scaler;
  for (int frame = 0; frame < 50; ++frame) {
    std::mutex m;
    std::vector<int> times(15, 0);
    scaler.Begin(
        [&](int band) {
          std::lock_guard lock(m);
          ++times[std::size_t(band)];
          return true;
        },
        1, 15);
    for (int band = 1; band < 15; ++band) ASSERT_TRUE(scaler.Ready(band)) << frame << ": " << band;
    scaler.Finish();
    std::vector<int> once(15, 1);
    once[0] = 0;  // not part of the job
    EXPECT_EQ(times, once);
    EXPECT_FALSE(scaler.Ready(0));
    EXPECT_FALSE(scaler.Ready(15));
  }
}

TEST(BandScaler, ABandTheHelperHasNotTakenIsScaledByTheCaller) {
  BandScaler scaler;
  std::atomic<bool> held{false}, release{false};
  std::atomic<int> onCaller{0};
  const auto caller = std::this_thread::get_id();
  // The helper holds the first band it takes until the caller has scaled the rest itself.
  scaler.Begin(
      [&](int) {
        if (std::this_thread::get_id() == caller) return ++onCaller, true;
        held = true;
        for (int i = 0; i < 5000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
      },
      0, 4);
  for (int i = 0; i < 5000 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(held);
  EXPECT_TRUE(scaler.Ready(3));
  EXPECT_EQ(onCaller.load(), 3);
  release = true;
  EXPECT_TRUE(scaler.Ready(0));
  scaler.Finish();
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
  // Bands 0 to 4, and perhaps the one the other thread took while 4 ran.
  EXPECT_GE(calls.load(), 5);
  EXPECT_LE(calls.load(), 6);
  // The next job starts clean; an empty one is ready at once.
  scaler.Begin([](int) { return true; }, 0, 3);
  EXPECT_TRUE(scaler.Ready(2));
  scaler.Begin([](int) { return true; }, 5, 5);
  scaler.Finish();
}

}  // namespace
