// The link's named states as the windows read them: the status line of each
// connection state, the play status of a stop's result word and which
// transport modes run towards the record's end or start.
#include <gtest/gtest.h>

#include "viewer/link/link_states.h"

using namespace viewer;

namespace {

TEST(LinkStates, EachConnectionStateShowsItsStatusLine) {
  const struct {
    ConnectionState state;
    StatusLineCode line;
  } cases[] = {
      {kConnectionIdle, kStatusDisconnected},
      {kConnectionConnected, kStatusConnected},
      {kConnectionConnecting, kStatusConnecting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    EXPECT_EQ(StatusLineOf(c.state), c.line);
  }
}

TEST(LinkStates, AStopsResultWordShowsAPlayStatusOnlyWhenKnown) {
  const struct {
    std::uint32_t word;
    std::optional<PlayStatus> status;
  } cases[] = {
      {0, std::nullopt},           {1, kPlayStatusStopped}, {2, kPlayStatusNoImage},
      {3, std::nullopt},           {0x101, std::nullopt},  // the whole word counts, not its low byte
      {0xFFFFFFFFu, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(StopResultStatus(c.word), c.status);
  }
}

TEST(LinkStates, TransportModesByTheirDirection) {
  const struct {
    TransportMode mode;
    bool forward, backward;
  } cases[] = {
      {kTransportNone, false, false},       {kTransportPause, false, false},   {kTransportForward, true, false},
      {kTransportFastForward, true, false}, {kTransportFastBack, false, true}, {kTransportBack, false, true},
      {TransportMode(6), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    EXPECT_EQ(IsForwardTransport(c.mode), c.forward);
    EXPECT_EQ(IsBackwardTransport(c.mode), c.backward);
  }
}

}  // namespace
