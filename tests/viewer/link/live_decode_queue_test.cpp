// The live decode queue on its own: how many workers decode as their share
// of the machine changes, and pictures handed in while that count changes.
#include "viewer/link/live_decode_queue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <iterator>
#include <vector>

using namespace viewer;

namespace {

// Three workers' worth, at most six: a worker is added while decoding falls
// a tenth short of three cores and taken away while one fewer would still
// make them.
TEST(LiveDecodeQueueWorkers, FollowTheirShareOfTheMachine) {
  struct Case {
    unsigned working;
    double share;
    unsigned expected;
  };
  const Case cases[] = {
      {3, 1.00, 3},                // a quiet machine: as many as it was given
      {3, 0.95, 3},                // a little short: 2.85 of 3 cores
      {3, 0.60, 4},                // each on a core shared with other work
      {4, 0.60, 5}, {5, 0.60, 5},  // 3.0 cores: enough
      {6, 0.20, 6},                // never more than the most
      {5, 1.00, 4}, {4, 1.00, 3},  // the machine quiet again
      {4, 0.80, 4},                // 3.2 with four, 2.4 with three: stays
      {3, 0.30, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.working << " at " << c.share);
    EXPECT_EQ(LiveDecodeQueue::WorkingAfter(c.working, 3, 6, c.share), c.expected);
  }
  // Without room to grow the count stays.
  EXPECT_EQ(LiveDecodeQueue::WorkingAfter(3, 3, 3, 0.2), 3u);
  EXPECT_GE(LiveDecodeQueue::MostWorkersForThisMachine(), LiveDecodeQueue::WorkersForThisMachine());
}

// Pictures handed in while workers park and wake come back, every one, in
// the order they went in; never more are handed in than twice the workers
// decoding.
TEST(LiveDecodeQueueWorkers, PicturesKeepTheirOrderWhileTheCountChanges) {
  LiveDecodeQueue queue(1, 4, nullptr);
  const unsigned counts[] = {1, 4, 2, 3, 1, 4};
  std::deque<std::size_t> handedIn;
  std::vector<std::size_t> back;
  std::size_t next = 0;
  const auto takeOldest = [&] {
    LiveDecodeQueue::Picture* p = queue.DoneFront(true);
    ASSERT_NE(p, nullptr);
    back.push_back(p->codestreamLen);
    queue.Release(p);
  };
  for (int round = 0; round < 60; ++round) {
    const unsigned working = counts[round % std::size(counts)];
    queue.SetWorking(working);
    ASSERT_EQ(queue.Working(), working);
    for (int k = 0; k < 12; ++k) {
      LiveDecodeQueue::Picture* p = queue.Free();
      if (!p) {
        takeOldest();
        continue;
      }
      // Nothing to find in it: the worker gives it back at once, not decoded.
      p->decode = true;
      p->codestreamLen = ++next;
      p->header.pictureLength = 0;
      queue.Submit(p);
      handedIn.push_back(next);
      EXPECT_LE(handedIn.size() - back.size(), 2u * working);
    }
  }
  while (back.size() < handedIn.size()) takeOldest();
  EXPECT_EQ(back, std::vector<std::size_t>(handedIn.begin(), handedIn.end()));
  EXPECT_TRUE(queue.Empty());
}

}  // namespace
