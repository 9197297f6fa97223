// Audio of frame-stream backups: the lanes of a block, which lane plays in
// which state, and the player's audio path end to end: a backup's µ-law tone
// split, played into a private sound server and found in its monitor; with
// no server the output refuses quietly and nothing waits. Cases that open a
// device run in a forked child: the toolkit meets the server once per
// process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "player/engine/audio_out.h"
#include "player/engine/engine_view.h"
#include "player/engine/frame_stream.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/sound_server.h"
#include "viewer/common/frame_record.h"

using namespace player;

namespace {

// A block whose lane k holds `lanes[k]`, then the end pair 0x80 0x80.
std::vector<std::uint8_t> Block(const std::array<std::vector<std::uint8_t>, 4>& lanes) {
  // Filling with 0x80 first gives each lane its end pair without writing one, and leaves an unused
  // lane with the pair at its start. Lanes are interleaved: byte j of lane k is at 4 * j + k.
  std::vector<std::uint8_t> b(1024, 0x80);
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t j = 0; j < lanes[k].size(); ++j) b[4 * j + k] = lanes[k][j];
  return b;
}

// Copies only the counted bytes; whatever the buffer holds beyond the count is not part of the
// lane.
std::vector<std::uint8_t> LaneOf(const AudioLanes& l, int k) {
  return {l.buffers[std::size_t(k)].begin(), l.buffers[std::size_t(k)].begin() + l.counts[std::size_t(k)]};
}

TEST(AudioLanes, EachLaneRunsToItsEndPairLessOneByteAndOnlyTakenLanesAreRead) {
  const std::vector<std::uint8_t> a = {1, 2, 3, 4, 5}, b = {9, 0x80, 8, 7}, none = {};
  struct Case {
    const char* what;
    std::array<std::vector<std::uint8_t>, 4> lanes;
    std::uint32_t count, mask;
    std::array<std::vector<std::uint8_t>, 4> want;
  };
  const Case cases[] = {
      {"two lanes", {a, b, none, none}, 20, 0xF, {{{1, 2, 3, 4}, {9, 0x80, 8}, {}, {}}}},
      {"the end pair in the first group", {none, a, none, none}, 20, 0x3, {{{}, {1, 2, 3, 4}, {}, {}}}},
      {"lanes outside the mask", {a, b, a, b}, 20, 0x5, {{{1, 2, 3, 4}, {}, {1, 2, 3, 4}, {}}}},
      {"fewer groups than the lane", {a, b, none, none}, 3, 0x3, {{{1, 2, 3}, {9, 0x80, 8}, {}, {}}}},
      {"no groups", {a, b, a, b}, 0, 0xF, {{{}, {}, {}, {}}}},
  };
  // A lane is cut one byte before its end pair: 1 2 3 4 5 gives 1 2 3 4. A single 0x80 does not
  // end it, so 9 0x80 8 7 gives 9 0x80 8. When the group count stops the scan first, no byte is
  // dropped: three groups give 1 2 3. An empty lane stays at 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioLanes l;
    SplitAudioBlock(Block(c.lanes), c.count, c.mask, kAudioOnly, l);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(LaneOf(l, k), c.want[std::size_t(k)]) << k;
    EXPECT_EQ(l.kind, std::int32_t(kAudioOnly));
    EXPECT_EQ(l.mask, c.mask);
  }
  // A full lane of 254 bytes and a count above 255 stay inside the block.
  std::vector<std::uint8_t> full(254, 0x11);
  AudioLanes l;
  SplitAudioBlock(Block({full, full, full, full}), 1000, 0xF, kAudioTrailing, l);
  // The 254 bytes are followed by the pair in the last two groups, and one byte less makes 253.
  // The count of 1000 must not carry the scan past the 256 groups a block has.
  EXPECT_EQ(l.counts, (std::array<std::uint32_t, 4>{253, 253, 253, 253}));
  std::vector<std::uint8_t> noEnd(1024, 0x22);
  SplitAudioBlock(noEnd, 255, 0xF, kAudioTrailing, l);
  EXPECT_EQ(l.counts[0], 255u);
  // Ten bytes hold two whole groups of four; the two bytes left over belong to no group and must
  // not be read as one.
  SplitAudioBlock(std::span(noEnd).first(10), 255, 0xF, kAudioTrailing, l);
  EXPECT_EQ(l.counts[0], 2u);
}

TEST(AudioLanes, OnlyTheSelectedChannelPlaysAndOnlyInAudioModeAndNormalPlay) {
  AudioLanes l;
  SplitAudioBlock(Block({{{1}, {2}, {3}, {4}}}), 10, 0xF, kAudioOnly, l);
  // These outputs are never opened. The result names the channel that was selected, numbered from
  // 1, with 0 for none, and does not depend on a device accepting the bytes.
  CAudioOut outs[4];
  CAudioOut* ptrs[4] = {&outs[0], &outs[1], &outs[2], &outs[3]};
  struct Case {
    bool mode;
    int channel, state, played;
  };
  const Case cases[] = {{true, 1, kPlayForward, 1},     {true, 4, kPlayForward, 4},     {false, 2, kPlayForward, 0},
                        {true, 0, kPlayForward, 0},     {true, 5, kPlayForward, 0},     {true, 2, kPlayBackward, 0},
                        {true, 2, kPlayFastForward, 0}, {true, 2, kPlayStepForward, 0}, {true, 2, kPlayPause, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PlayAudioChannel(l, c.mode, c.channel, c.state, ptrs), c.played) << c.channel << " " << c.state;
  // A selected channel without an output counts as not played and must not be dereferenced.
  CAudioOut* missing[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(PlayAudioChannel(l, true, 1, kPlayForward, missing), 0);
}

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!soundtest::FirstSoundCaseInProcess()) GTEST_SKIP() << soundtest::kOwnProcess;
  }
};

TEST_F(AudioDevice, WithoutASoundServerAudioIsRefusedQuietlyAndNothingWaits) {
  plat::testing::ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/corvane/native");
  // Returns the first thing that went wrong, or an empty string, so that one comparison reports
  // the failed step by name.
  const auto run = [&]() -> std::string {
    CAudioOut out;
    if (out.Open()) return "opened without a server";
    const std::vector<std::uint8_t> bytes(255, 0x55);
    for (int i = 0; i < 200; ++i) out.Write(bytes);
    // Writes without a device have to be dropped. If they were staged instead, the 200 calls would
    // pile up bytes that nothing ever takes out.
    if (out.Staged() != 0) return "bytes staged without a device";
    out.Close();
    return "";
  };
  EXPECT_EQ(run(), "");
}

TEST_F(AudioDevice, ABackupsToneOfTheSelectedChannelPlaysIntoTheSoundServer) {
  if (!soundtest::HavePulse()) GTEST_SKIP() << "pulseaudio, parec or pactl missing";
  if (!plat::testing::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  plat::testing::TempFolder dir("corvane_audio");
  // Audio channel 2 (lane 1) carries 700 Hz; lane 0 carries 1,500 Hz.
  const auto backup = playertest::WriteBackup(dir.Path(), R"({"model":"0x30004","parts":[{"records":[
      {"kind":"audio","repeat":48,"audio":{"lanes":[{"tone":1500},{"tone":700},null,null]}}]}]})");
  ASSERT_TRUE(backup.ok);
  ASSERT_EQ(backup.records.size(), 48u);
  soundtest::SoundServer server;
  ASSERT_TRUE(server.Ready());
  // The address has to be in the environment before an output is opened, or the sound would go to
  // the user's own server and the monitor would stay silent.
  plat::testing::ScopedEnv env("PULSE_SERVER", server.Server());
  const auto file = backup.parts[0].path;
  const auto run = [&]() -> std::string {
    // Recording starts before the first block is played, so the start of the tone is not lost.
    soundtest::Recorder rec(server, server.Folder() / "monitor.raw");
    if (!rec.Started()) return "parec did not start";
    CAudioOut outs[4];
    if (!outs[1].Open()) return "could not open the sound server's output";
    CAudioOut* ptrs[4] = {&outs[0], &outs[1], &outs[2], &outs[3]};
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> block(1024);
    AudioLanes lanes;
    for (const auto& r : backup.records) {
      // The audio block of a record begins 512 bytes after the record's offset and is 1024 bytes
      // long.
      in.seekg(std::streamoff(r.offset + 512));
      in.read(reinterpret_cast<char*>(block.data()), 1024);
      if (!in) return "short fixture";
      // The bytes of each word are swapped in the file. The swap has to come before the split, or
      // neighbouring lanes would change places and the wrong tone would be heard.
      viewer::SwapWordBytes(block.data(), block.size());
      SplitAudioBlock(block, r.audioCount, r.audioMask, kAudioOnly, lanes);
      if (PlayAudioChannel(lanes, true, 2, kPlayForward, ptrs) != 2) return "not played";
    }
    // Drain waits until the staged audio has gone out, for at most the given time. The pause after
    // it gives the recorder time to take in the tail before the output closes.
    if (!outs[1].Drain(5000)) return "not drained";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    outs[1].Close();
    const int hz = soundtest::MainFrequency(rec.Stop());
    // Accepts 680 to 720 Hz, which lane 0 with its 1,500 Hz cannot reach, so a mix-up of lanes
    // fails here.
    if (std::abs(hz - 700) > 20) return "recorded " + std::to_string(hz) + " Hz";
    return "";
  };
  EXPECT_EQ(run(), "");
}

}  // namespace
