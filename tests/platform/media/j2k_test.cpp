// JPEG 2000 decoding, against codestreams made by opj_compress.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "platform/media/j2k.h"
#include "tests/platform/media/media_test_util.h"

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// Four quadrants of known colours.
const Rgb kQuad[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 200, 20}};

// Adds 2 for the lower half and 1 for the right half. In a 64 x 48 picture (63, 0) gives 0 + 1,
// green, and (0, 47) gives 2 + 0, blue.
Rgb QuadColour(int x, int y, int w, int h) { return kQuad[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; }

// A file that cannot be opened reads as empty, which the callers check for before they decode.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Writes a PPM (or a PGM) of the quadrants and codes it with opj_compress
// (lossless, its default).
std::vector<std::uint8_t> MakeCodestream(const std::filesystem::path& dir, int w, int h, const std::string& ext,
                                         bool grey = false) {
  const auto src = dir / (grey ? "in.pgm" : "in.ppm");
  {
    std::ofstream f(src, std::ios::binary);
    f << (grey ? "P5\n" : "P6\n") << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb c = QuadColour(x, y, w, h);
        if (grey)
          f.put(char(c.g));
        else
          f.put(char(c.r)).put(char(c.g)).put(char(c.b));
      }
  }
  const auto out = dir / ("out" + ext);
  const std::string cmd =
      "opj_compress -i " + mediatest::Quote(src) + " -o " + mediatest::Quote(out) + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadAll(out);
}

class J2kTest : public ::testing::Test {
 protected:
  // A skip in SetUp() also keeps the test body from running, so no test reports a missing tool as
  // a decoder failure.
  void SetUp() override {
    if (!mediatest::HaveTool("opj_compress")) GTEST_SKIP() << "opj_compress is not installed";
  }
  mediatest::ScopedDir dir_{"j2k"};
};

TEST_F(J2kTest, KnownColoursComeBackTopDownInBgr0) {
  for (const auto& [w, h] : {std::pair{64, 48}, {720, 480}})
    for (const std::string ext : {".j2k", ".jp2"}) {
      SCOPED_TRACE(ext + " " + std::to_string(w) + "x" + std::to_string(h));
      const auto cs = MakeCodestream(dir_.Path(), w, h, ext);
      ASSERT_FALSE(cs.empty());
      std::vector<std::uint8_t> out(std::size_t(w) * h * 4, 0xEE);
      int gw = 0, gh = 0;
      plat::PictureFormat fmt;
      ASSERT_NE(plat::J2K_DecodeBuf(cs.data(), cs.size(), out.data(), out.size(), &gw, &gh, &fmt), 0);
      EXPECT_EQ(gw, w);
      EXPECT_EQ(gh, h);
      EXPECT_EQ(fmt.bmiHeader.biSize, 40u);
      EXPECT_EQ(fmt.bmiHeader.biWidth, w);
      EXPECT_EQ(fmt.bmiHeader.biHeight, -h);  // rows top-down
      EXPECT_EQ(fmt.bmiHeader.biBitCount, 32);
      EXPECT_EQ(fmt.bmiHeader.biSizeImage, std::uint32_t(w * h * 4));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Rgb c = QuadColour(x, y, w, h);
          const std::uint8_t* p = &out[(std::size_t(y) * w + x) * 4];
          ASSERT_EQ(p[0], c.b) << x << "," << y;
          ASSERT_EQ(p[1], c.g) << x << "," << y;
          ASSERT_EQ(p[2], c.r) << x << "," << y;
          ASSERT_EQ(p[3], 0) << x << "," << y;
        }
    }
}

TEST_F(J2kTest, GreyPictureFillsAllThreeColours) {
  const int w = 32, h = 32;
  const auto cs = MakeCodestream(dir_.Path(), w, h, ".j2k", true);
  ASSERT_FALSE(cs.empty());
  std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
  ASSERT_NE(plat::J2K_DecodeBuf(cs.data(), cs.size(), out.data(), out.size(), nullptr, nullptr, nullptr), 0);
  // This pixel lies in the quadrant whose red, green and blue all differ, so three equal bytes can
  // only come from the grey value.
  const std::uint8_t* last = &out[(std::size_t(h - 1) * w + (w - 1)) * 4];
  EXPECT_EQ(last[0], kQuad[3].g);
  EXPECT_EQ(last[1], kQuad[3].g);
  EXPECT_EQ(last[2], kQuad[3].g);
}

TEST_F(J2kTest, PictureLargerThanTheBufferIsRefusedUnwritten) {
  const int w = 48, h = 40;
  const auto cs = MakeCodestream(dir_.Path(), w, h, ".j2k");
  ASSERT_FALSE(cs.empty());
  const std::size_t need = std::size_t(w) * h * 4;
  // The 64 bytes past the picture show any write beyond the size that the decoder is told.
  std::vector<std::uint8_t> out(need + 64, 0xA5);
  plat::PictureFormat fmt;
  // A mark that no decoded width here equals, so a format filled in before the failure would show.
  fmt.bmiHeader.biWidth = 7;
  // One byte short: 48 x 40 x 4 is 7680 and the call offers 7679. The same buffer at exactly 7680
  // must then succeed.
  EXPECT_EQ(plat::J2K_DecodeBuf(cs.data(), cs.size(), out.data(), need - 1, nullptr, nullptr, &fmt), 0);
  for (std::uint8_t b : out) ASSERT_EQ(b, 0xA5);
  EXPECT_EQ(fmt.bmiHeader.biWidth, 7);  // format untouched on failure
  EXPECT_NE(plat::J2K_DecodeBuf(cs.data(), cs.size(), out.data(), need, nullptr, nullptr, &fmt), 0);
  for (std::size_t i = need; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5);
}

// The size a codestream claims, read before the codec spends its time on a
// picture the decoder would refuse for the buffer's size anyway.
TEST_F(J2kTest, ASizeSegmentThatDoesNotFitIsRefusedBeforeTheCodecReadsIt) {
  constexpr std::size_t kCapacity = 720 * 576 * 4;
  const auto siz = [](std::uint32_t x1, std::uint32_t y1, std::uint32_t x0 = 0, std::uint32_t y0 = 0,
                      int sampling = -1) {
    std::vector<std::uint8_t> cs = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x2F, 0x00, 0x00};
    for (const std::uint32_t v : {x1, y1, x0, y0})
      for (int shift = 24; shift >= 0; shift -= 8) cs.push_back(std::uint8_t(v >> shift));
    if (sampling >= 0) {  // the tile grid, Csiz and the first component
      cs.resize(40, 0);
      cs.insert(cs.end(), {0x00, 0x03, 0x07, std::uint8_t(sampling), std::uint8_t(sampling)});
    }
    return cs;
  };
  std::vector<std::uint8_t> cut = siz(720, 1048608);
  cut.pop_back();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> cs;
    bool claims;
  };
  const Case cases[] = {
      {"the tallest picture the buffer holds", siz(720, 576), false},
      {"one line more", siz(720, 577), true},
      {"a million lines", siz(720, 1048608, 0, 0, 1), true},
      {"wide and flat", siz(15794175, 8), true},
      {"the origin counts off", siz(800, 676, 80, 100), false},
      {"an empty picture is the codec's", siz(720, 8, 720, 0), false},
      {"beyond 32 bits of pixels", siz(0xFFFFFFFF, 0xFFFFFFFF), true},
      {"a subsampled first component is the codec's", siz(720, 1048608, 0, 0, 2), false},
      {"cut short", cut, false},
      {"no start of codestream", std::vector<std::uint8_t>(24, 0xFF), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::J2kClaimsMoreThan(c.cs.data(), c.cs.size(), kCapacity), c.claims) << c.what;
  // A real one: refused by the claim as by the decode, one byte short.
  const auto cs = MakeCodestream(dir_.Path(), 48, 40, ".j2k");
  ASSERT_FALSE(cs.empty());
  EXPECT_FALSE(plat::J2kClaimsMoreThan(cs.data(), cs.size(), 48 * 40 * 4));
  EXPECT_TRUE(plat::J2kClaimsMoreThan(cs.data(), cs.size(), 48 * 40 * 4 - 1));
}

TEST_F(J2kTest, GarbageAndDamagedCodestreamsAreRefused) {
  const auto cs = MakeCodestream(dir_.Path(), 64, 64, ".j2k");
  ASSERT_GT(cs.size(), 200u);
  std::mt19937 rng(7);
  std::vector<std::uint8_t> noise(4000);
  for (auto& b : noise) b = std::uint8_t(rng());
  std::vector<std::uint8_t> spoilt = cs;
  for (std::size_t i = 2; i + 2 < spoilt.size(); ++i) spoilt[i] ^= 0x5A;
  const std::vector<std::uint8_t> header_only(cs.begin(), cs.begin() + 40);
  const std::vector<std::uint8_t> signature_only = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                                    0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  const std::vector<std::uint8_t> tiny = {0xFF, 0x4F};
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
  } cases[] = {{"noise", &noise},
               {"spoilt", &spoilt},
               {"header only", &header_only},
               {"jp2 signature only", &signature_only},
               {"two bytes", &tiny}};
  std::vector<std::uint8_t> out(64 * 64 * 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::J2K_DecodeBuf(c.bytes->data(), c.bytes->size(), out.data(), out.size(), nullptr, nullptr, nullptr),
              0);
  }
  EXPECT_EQ(plat::J2K_DecodeBuf(nullptr, 0, out.data(), out.size(), nullptr, nullptr, nullptr), 0);
  // Cut anywhere in the main header, each in a block of its own size: the
  // size is looked for before decoding and never read past the end.
  for (std::size_t n = 2; n <= 48; ++n) {
    SCOPED_TRACE(n);
    const auto cut = std::make_unique<std::uint8_t[]>(n);
    std::memcpy(cut.get(), cs.data(), n);
    EXPECT_EQ(plat::J2K_DecodeBuf(cut.get(), n, out.data(), out.size(), nullptr, nullptr, nullptr), 0);
  }
}

// Components other than 8 bits, unsigned and 1:1 come out as the 8-bit
// value of the sample that covers each pixel: shifted to 8 bits, a signed
// one lifted by half its range, a subsampled one spread over the pixels it
// covers. The samples are coded losslessly from raw planes by opj_compress.
TEST_F(J2kTest, DeeperSignedAndSubsampledComponentsGiveTheCoveringSamplesIn8Bits) {
  struct Case {
    const char* name;
    int comps, bits;
    bool sgnd;
    int dx, dy;  // of the second and third components
  };
  const Case cases[] = {
      {"12-bit colour", 3, 12, false, 1, 1}, {"10-bit signed colour", 3, 10, true, 1, 1},
      {"4:2:0 colour", 3, 8, false, 2, 2},   {"4:2:2 colour, 9 bits", 3, 9, false, 2, 1},
      {"16-bit grey", 1, 16, false, 1, 1},   {"4-bit grey", 1, 4, false, 1, 1},
      {"signed grey", 1, 8, true, 1, 1},
  };
  const int w = 24, h = 10;  // even: opj_compress reads raw subsampled planes of w / 2 samples a line
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto subX = [&](int k) { return k == 0 ? 1 : c.dx; };
    const auto subY = [&](int k) { return k == 0 ? 1 : c.dy; };
    const auto sample = [&](int k, int x, int y) {
      const int v = (x * 37 + y * 101 + k * 59) % (1 << c.bits);
      return c.sgnd ? v - (1 << (c.bits - 1)) : v;
    };
    const auto src = dir_.Path() / "in.raw";
    {
      std::ofstream f(src, std::ios::binary);
      for (int k = 0; k < c.comps; ++k)
        for (int y = 0; y < h / subY(k); ++y)
          for (int x = 0; x < w / subX(k); ++x) {
            const int v = sample(k, x, y);
            if (c.bits > 8) f.put(char(v >> 8));
            f.put(char(v & 0xFF));
          }
    }
    std::string format = std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(c.comps) + "," +
                         std::to_string(c.bits) + (c.sgnd ? ",s" : ",u");
    if (c.comps == 3)
      format += "@1x1:" + std::to_string(c.dx) + "x" + std::to_string(c.dy) + ":" + std::to_string(c.dx) + "x" +
                std::to_string(c.dy);
    const auto out = dir_.Path() / "raw.j2k";
    const std::string cmd = "opj_compress -n 1 -F " + format + " -i " + mediatest::Quote(src) + " -o " +
                            mediatest::Quote(out) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto cs = ReadAll(out);
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4 + 8, 0xEE);
    int gotW = 0, gotH = 0;
    ASSERT_NE(plat::J2K_DecodeBuf(cs.data(), cs.size(), pixels.data(), pixels.size() - 8, &gotW, &gotH, nullptr), 0);
    ASSERT_EQ(gotW, w);
    ASSERT_EQ(gotH, h);
    const auto in8 = [&](int k, int x, int y) {
      const int v = sample(k, x / subX(k), y / subY(k)) + (c.sgnd ? 1 << (c.bits - 1) : 0);
      return c.bits >= 8 ? v >> (c.bits - 8) : v << (8 - c.bits);
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* px = &pixels[(std::size_t(y) * w + x) * 4];
        const int r = in8(0, x, y), g = c.comps == 3 ? in8(1, x, y) : r, b = c.comps == 3 ? in8(2, x, y) : r;
        ASSERT_EQ(px[2], r) << x << "," << y;
        ASSERT_EQ(px[1], g) << x << "," << y;
        ASSERT_EQ(px[0], b) << x << "," << y;
        ASSERT_EQ(px[3], 0) << x << "," << y;
      }
    for (std::size_t i = std::size_t(w) * h * 4; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0xEE);
  }
}

// Saturated colours with noise on top (so a lossy coding overshoots both
// ends of every component), coded by opj_compress with `args`.
std::vector<std::uint8_t> MakeNoisyCodestream(const std::filesystem::path& dir, int w, int h, const std::string& ext,
                                              const std::string& args, bool grey = false) {
  const auto src = dir / (grey ? "noisy.pgm" : "noisy.ppm");
  {
    std::ofstream f(src, std::ios::binary);
    f << (grey ? "P5\n" : "P6\n") << w << " " << h << "\n255\n";
    std::mt19937 rng(unsigned(w * 31 + h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb c = QuadColour(x, y, w, h);
        const auto jitter = [&](std::uint8_t v) { return char(std::clamp(int(v) + int(rng() % 61) - 30, 0, 255)); };
        if (grey)
          f.put(jitter(c.g));
        else
          f.put(jitter(c.r)).put(jitter(c.g)).put(jitter(c.b));
      }
  }
  const auto out = dir / ("noisy" + ext);
  const std::string cmd =
      "opj_compress " + args + " -i " + mediatest::Quote(src) + " -o " + mediatest::Quote(out) + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadAll(out);
}

// The size a codestream claims is the size its decode gives, wherever the
// picture lies on the reference grid; bytes that are no bare codestream or
// claim no picture claim nothing.
TEST_F(J2kTest, TheClaimedSizeIsTheDecodedOne) {
  struct Case {
    const char* name;
    int w, h;
    std::string args;
    bool grey;
  };
  const Case cases[] = {
      {"colour", 48, 40, "", false},
      {"off the origin", 33, 17, "-n 3 -d 7,5", false},
      {"grey, tiled", 90, 50, "-t 32,32", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cs = MakeNoisyCodestream(dir_.Path(), c.w, c.h, ".j2k", c.args, c.grey);
    ASSERT_FALSE(cs.empty());
    std::uint32_t cw = 0, ch = 0;
    ASSERT_TRUE(plat::J2kClaimedSize(cs.data(), cs.size(), cw, ch));
    std::vector<std::uint8_t> out(std::size_t(c.w) * c.h * 4);
    int w = 0, h = 0;
    ASSERT_NE(plat::J2K_DecodeBuf(cs.data(), cs.size(), out.data(), out.size(), &w, &h, nullptr), 0);
    EXPECT_EQ(int(cw), w);
    EXPECT_EQ(int(ch), h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  const auto jp2 = MakeCodestream(dir_.Path(), 48, 40, ".jp2");
  ASSERT_FALSE(jp2.empty());
  std::vector<std::uint8_t> empty = MakeCodestream(dir_.Path(), 48, 40, ".j2k");
  ASSERT_GT(empty.size(), 24u);
  std::copy_n(empty.begin() + 8, 4, empty.begin() + 16);  // the origin at the right edge: no columns
  const std::vector<std::uint8_t> cut(empty.begin(), empty.begin() + 23);
  for (const std::vector<std::uint8_t>* bytes : {&jp2, &std::as_const(empty), &cut}) {
    std::uint32_t w = 7, h = 7;
    EXPECT_FALSE(plat::J2kClaimedSize(bytes->data(), bytes->size(), w, h));
  }
}

std::atomic<int> g_threadsStarted{0};

// The decoder kept for a stream of pictures gives exactly the pixels of a
// one-off decode, whether it splits a picture over its threads (two helpers
// or more than there are components) or decodes it whole, and splits only
// the pictures it can put back together exactly: none with a segment beside
// the plain ones.
TEST_F(J2kTest, KeptDecoderGivesTheOneOffDecodesPixels) {
  struct Case {
    const char* name;
    int w, h;
    std::string ext, args;
    bool grey, split;
  };
  const Case cases[] = {
      {"lossy colour transform", 352, 240, ".j2k", "-r 12", false, true},
      {"lossy colour transform, hard", 720, 480, ".j2k", "-r 40", false, true},
      {"lossless, odd size", 97, 61, ".j2k", "", false, true},
      {"lossy, small code blocks", 130, 70, ".j2k", "-r 20 -b 16,16 -n 3", false, true},
      {"no colour transform", 200, 120, ".j2k", "-r 10 -mct 0", false, true},
      {"irreversible transform", 200, 120, ".j2k", "-r 10 -I", false, false},
      {"tiles", 200, 120, ".j2k", "-r 10 -t 64,64", false, false},
      {"a progression change", 200, 120, ".j2k", "-r 10 -POC T1=0,0,1,6,3,LRCP", false, false},
      {"grey", 90, 50, ".j2k", "-r 5", true, false},
      {"jp2 file", 120, 80, ".jp2", "-r 10", false, false},
  };
  for (const unsigned helpers : {2u, 4u}) {
    plat::J2kDecoder kept(helpers);
    kept.SetSplit(plat::J2kDecoder::Split::Always);
    for (int round = 0; round < 2; ++round)
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(helpers);
        const auto cs = MakeNoisyCodestream(dir_.Path(), c.w, c.h, c.ext, c.args, c.grey);
        ASSERT_FALSE(cs.empty());
        const std::size_t n = std::size_t(c.w) * c.h * 4;
        std::vector<std::uint8_t> once(n + 16, 0xEE), again(n + 16, 0xEE);
        plat::PictureFormat f1, f2;
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        ASSERT_NE(plat::J2K_DecodeBuf(cs.data(), cs.size(), once.data(), n, &w1, &h1, &f1), 0);
        ASSERT_NE(kept.Decode(cs.data(), cs.size(), again.data(), n, &w2, &h2, &f2), 0);
        EXPECT_EQ(kept.LastWasSplit(), c.split);
        EXPECT_EQ(w2, c.w);
        EXPECT_EQ(h2, c.h);
        EXPECT_EQ(std::memcmp(&f1, &f2, sizeof f1), 0);
        for (std::size_t i = 0; i < once.size(); ++i) ASSERT_EQ(again[i], once[i]) << "byte " << i;
      }
  }
}

// One decoder serves picture after picture, of changing sizes and with bad
// ones between, and no picture starts a thread (threads are counted as they
// start, below).
TEST_F(J2kTest, KeptDecoderStartsNoThreadPerPicture) {
  const auto big = MakeNoisyCodestream(dir_.Path(), 720, 480, ".j2k", "-r 12");
  const auto small = MakeCodestream(dir_.Path(), 64, 48, ".j2k");
  ASSERT_FALSE(big.empty());
  ASSERT_FALSE(small.empty());
  std::vector<std::uint8_t> spoilt = small;
  for (std::size_t i = 60; i < spoilt.size(); ++i) spoilt[i] ^= 0x5A;
  std::vector<std::uint8_t> out(720 * 480 * 4);
  for (const auto split : {plat::J2kDecoder::Split::Always, plat::J2kDecoder::Split::Never}) {
    const int before = g_threadsStarted.load();
    plat::J2kDecoder kept;
    EXPECT_EQ(g_threadsStarted.load() - before, 2);  // its helpers, once
    kept.SetSplit(split);
    const int started = g_threadsStarted.load();
    for (int k = 0; k < 12; ++k) {
      int w = 0, h = 0;
      ASSERT_NE(kept.Decode(big.data(), big.size(), out.data(), out.size(), &w, &h, nullptr), 0);
      EXPECT_EQ(w, 720);
      EXPECT_EQ(kept.LastWasSplit(), split == plat::J2kDecoder::Split::Always);
      EXPECT_EQ(kept.Decode(spoilt.data(), spoilt.size(), out.data(), out.size(), nullptr, nullptr, nullptr), 0);
      ASSERT_NE(kept.Decode(small.data(), small.size(), out.data(), out.size(), &w, &h, nullptr), 0);
      EXPECT_EQ(w, 64);
      const std::uint8_t* last = &out[(std::size_t(47) * 64 + 63) * 4];
      EXPECT_EQ(last[0], kQuad[3].b);
      EXPECT_EQ(last[2], kQuad[3].r);
      EXPECT_EQ(g_threadsStarted.load(), started);
    }
  }
}

// Left to itself the decoder splits pictures that come one straight after
// another and decodes whole those that come with time to spare.
TEST_F(J2kTest, KeptDecoderSplitsOnlyWhenOneThreadWouldFallBehind) {
  const auto cs = MakeNoisyCodestream(dir_.Path(), 352, 240, ".j2k", "-r 12");
  ASSERT_FALSE(cs.empty());
  std::vector<std::uint8_t> out(352 * 240 * 4);
  plat::J2kDecoder kept;
  ASSERT_NE(kept.Decode(cs.data(), cs.size(), out.data(), out.size(), nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(kept.LastWasSplit());  // nothing known yet
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(kept.Decode(cs.data(), cs.size(), out.data(), out.size(), nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(kept.LastWasSplit()) << k;
  }
  for (int k = 0; k < 6; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_NE(kept.Decode(cs.data(), cs.size(), out.data(), out.size(), nullptr, nullptr, nullptr), 0);
  }
  EXPECT_FALSE(kept.LastWasSplit());
}

}  // namespace

// Every thread the program starts is counted on its way to the system's
// pthread_create (through whatever stands in front of it).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*body)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  g_threadsStarted.fetch_add(1);
  return next(thread, attr, body, arg);
}
