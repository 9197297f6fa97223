// Wave output: the µ-law table against G.711's own values, a tone played
// into a private sound server and found again in its null sink's monitor,
// and no server at all, where every write is refused at once. Each case that
// opens a device needs a process of its own (the toolkit connects to the
// sound server once per process), as ctest gives every case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/wave_out.h"
#include "platform/testing/testing.h"
#include "tests/player/sound_server.h"

using namespace plat;

namespace {

// G.711 µ-law encoding, written from the standard's segment table.
std::uint8_t EncodeMuLaw(int sample) {
  const int sign = sample < 0 ? 0x80 : 0;
  int magnitude = std::min(std::abs(sample), 32635) + 0x84;
  int exponent = 7;
  while (exponent > 0 && !(magnitude & (0x4000 >> (7 - exponent)))) --exponent;
  const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
  return std::uint8_t(~(sign | (exponent << 4) | mantissa));
}

std::vector<std::uint8_t> Tone(int hz, int samples) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i)
    out[std::size_t(i)] = EncodeMuLaw(int(16000 * std::sin(2 * M_PI * hz * i / double(kWaveRate))));
  return out;
}

class WaveOutDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!soundtest::FirstSoundCaseInProcess()) GTEST_SKIP() << soundtest::kOwnProcess;
  }
};

TEST(MuLaw, DecodesToTheStandardsLinearValues) {
  const std::pair<std::uint8_t, int> cases[] = {{0xFF, 0},    {0x7F, 0},     {0x80, 32124}, {0x00, -32124},
                                                {0xF0, 120},  {0x70, -120},  {0xEF, 132},   {0xDF, 396},
                                                {0x9F, 8316}, {0x8F, 16764}, {0x1F, -8316}};
  for (const auto& [code, linear] : cases) EXPECT_EQ(MuLawToLinear(code), linear) << int(code);
  // Each code decodes to the value that encodes back to it.
  for (int c = 0; c < 256; ++c) {
    if (c == 0x7F) continue;  // negative zero encodes as positive zero
    EXPECT_EQ(EncodeMuLaw(MuLawToLinear(std::uint8_t(c))), c) << c;
  }
}

TEST_F(WaveOutDevice, WithoutASoundServerOpenFailsAndWritesAreRefusedAtOnce) {
  plat::testing::ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/corvane/native");
  const auto run = [&]() -> std::string {
    WaveOut out;
    if (out.Open()) return "opened without a server";
    const auto tone = Tone(1000, 1100);
    for (int i = 0; i < 10; ++i)
      if (out.Write(tone, 60000)) return "a write was taken";
    if (!out.Drain(60000)) return "drain waited";
    out.Close();
    return "";
  };
  EXPECT_EQ(run(), "");
}

TEST_F(WaveOutDevice, ATonePlaysIntoTheSoundServerAtItsFrequency) {
  if (!soundtest::HavePulse()) GTEST_SKIP() << "pulseaudio, parec or pactl missing";
  soundtest::SoundServer server;
  ASSERT_TRUE(server.Ready());
  plat::testing::ScopedEnv env("PULSE_SERVER", server.Server());
  const auto recording = server.Folder() / "monitor.raw";
  const auto run = [&]() -> std::string {
    soundtest::Recorder rec(server, recording);
    if (!rec.Started()) return "parec did not start";
    WaveOut out;
    if (!out.Open()) return "could not open the sound server's output";
    const auto tone = Tone(1000, 1104);  // whole cycles: the chunks join without a step
    // A sound server starved by a loaded host may take seconds to start
    // playing: the waits here are the test's, not the player's two seconds.
    constexpr int kStarvedServerMs = 20000;
    for (int i = 0; i < 12; ++i)
      if (!out.Write(tone, kStarvedServerMs)) return "write " + std::to_string(i) + " refused";
    if (!out.Drain(kStarvedServerMs)) return "not drained";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    out.Close();
    const int hz = soundtest::MainFrequency(rec.Stop());
    if (std::abs(hz - 1000) > 20) return "recorded " + std::to_string(hz) + " Hz";
    return "";
  };
  EXPECT_EQ(run(), "");
}

}  // namespace
