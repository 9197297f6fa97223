/*
 * Writes AVI files through AviFile and checks both the bytes and the refusals. The long-file test
 * parses the result with the helpers' own chunk reader, then has ffprobe and ffmpeg read it if
 * they are installed. Jpeg supplies the frames and Format the stream format. The order of calls is
 * Create, CreateStream, SetFormat, Write at rising positions, then Close; the other tests step
 * outside it or write where no data fits.
 */
#include "platform/media/riff_avi.h"

#include <gtest/gtest.h>

#include "platform/media/jpeg.h"
#include "tests/platform/media/media_test_util.h"

using namespace mediatest;

namespace {

// Encodes a noisy test picture in memory. The seed drives both the waves and the noise, so equal
// arguments give equal input pixels.
std::vector<std::uint8_t> Jpeg(int w, int h, unsigned seed) {
  auto px = TestPicture(w, h, seed);
  // Noise keeps the frames large, so a few of them fill a lowered RIFF limit.
  std::mt19937 rng(seed);
  // Adds 0 to 63 and wraps past 255, so 218 + 63 becomes 25. That does no harm, as no test here
  // compares pixels.
  for (auto& b : px) b = std::uint8_t(b + (rng() % 64));
  plat::JpegProps p;
  plat::JpegInit(&p);
  std::vector<std::uint8_t> out(std::size_t(w) * h * 3 + 4096);
  p.source = px.data();
  p.width = p.jpegWidth = w;
  p.height = p.jpegHeight = h;
  p.jpegOut = out.data();
  p.jpegSize = out.size();
  p.quality = 90;
  EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteBuffer), plat::JPEG_OK);
  out.resize(p.jpegSize);
  plat::JpegFree(&p);
  return out;
}

// Builds a 40-byte bitmap info header for MJPG. put stores 32-bit values low byte first, so 160
// becomes A0 00 00 00; the two 16-bit fields hold values under 256 and need only their low byte
// set.
std::vector<std::uint8_t> Format(int w, int h) {
  std::vector<std::uint8_t> f(40, 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = std::uint8_t(v >> (8 * i));
  };
  put(0, 40);
  put(4, std::uint32_t(w));
  put(8, std::uint32_t(h));
  f[12] = 1;
  f[14] = 24;
  put(16, plat::FourCC("MJPG"));
  return f;
}

TEST(RiffAvi, LongFileContinuesInAvixPartsAndStaysReadable) {
  ScopedDir dir{"corvane_avix"};
  const auto path = dir.Path() / "long.avi";
  // Lowered to 256 KiB so that 90 frames spill into at least three RIFF parts without a huge file.
  const std::uint64_t limit = 256 * 1024;
  const int frames = 90, w = 160, h = 120;
  std::vector<std::vector<std::uint8_t>> jpegs;
  for (int i = 0; i < 6; ++i) jpegs.push_back(Jpeg(w, h, unsigned(i)));
  {
    auto f = plat::AviFile::Create(path, limit);
    ASSERT_TRUE(f);
    plat::AviStreamInfo info;
    info.type = plat::FourCC("vids");
    info.handler = plat::FourCC("MJPG");
    info.scale = 1;
    info.rate = 15;
    info.name = "long";
    ASSERT_EQ(f->CreateStream(info), 0);
    auto fmt = Format(w, h);
    for (int i = 0; i < frames; ++i) {
      // Repeated for every frame with the same bytes, which must stay allowed after writing has
      // begun.
      ASSERT_TRUE(f->SetFormat(0, i, fmt.data(), fmt.size()));
      const auto& j = jpegs[std::size_t(i) % jpegs.size()];
      ASSERT_TRUE(f->Write(0, i, j.data(), j.size(), plat::AVI_INDEX_KEYFRAME)) << i;
    }
    EXPECT_GE(f->RiffCount(), 3);
    ASSERT_TRUE(f->Close());
  }

  // Our own reading of the layout.
  auto b = ReadFile(path);
  std::vector<Chunk> top;
  ASSERT_TRUE(ParseChunks(b, 0, b.size(), &top));
  ASSERT_GE(top.size(), 3u);
  EXPECT_EQ(top[0].type, "AVI ");
  std::uint32_t indexed = 0;
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].id, "RIFF");
    EXPECT_EQ(top[i].type, i == 0 ? "AVI " : "AVIX");
    // The stored size leaves out the 8-byte chunk header, which still counts towards the limit.
    EXPECT_LE(top[i].size + 8u, limit) << "part " << i;
    const Chunk* movi = top[i].Find("LIST", "movi");
    ASSERT_TRUE(movi);
    auto ix = movi->All("ix00");
    ASSERT_EQ(ix.size(), 1u);
    // The entry count is at byte 4, the 64-bit base at 12, and 8-byte entries start at 24: entry 2
    // has its offset at 40 and its size at 44.
    std::uint32_t n = U32(b, ix[0]->data + 4);
    std::uint64_t base = U64(b, ix[0]->data + 12);
    for (std::uint32_t k = 0; k < n; ++k) {
      std::uint32_t off = U32(b, ix[0]->data + 24 + 8 * k), size = U32(b, ix[0]->data + 28 + 8 * k);
      // A set top bit would mark a frame that is not a key frame; the lower 31 bits are the size.
      EXPECT_EQ(size & 0x80000000u, 0u) << "key frame";
      // Entries point at frame data, so the chunk id lies 8 bytes before it and the stored size 4
      // bytes before.
      EXPECT_EQ(Id(U32(b, std::size_t(base + off - 8))), "00dc");
      EXPECT_EQ(U32(b, std::size_t(base + off - 4)), size & 0x7FFFFFFFu);
    }
    indexed += n;
  }
  EXPECT_EQ(indexed, std::uint32_t(frames));

  const Chunk* hdrl = top[0].Find("LIST", "hdrl");
  ASSERT_TRUE(hdrl);
  const Chunk* strl = hdrl->Find("LIST", "strl");
  ASSERT_TRUE(strl);
  const Chunk* indx = strl->Find("indx");
  ASSERT_TRUE(indx);
  EXPECT_EQ(U32(b, indx->data + 4), std::uint32_t(top.size()));  // one entry per part
  std::uint32_t duration = 0;
  for (std::size_t i = 0; i < top.size(); ++i) {
    // Entries here are 16 bytes, with the duration in the last 4: entry 1 starts at 40 and has its
    // duration at 52. Unlike the frame entries, the offset points at the chunk header itself.
    std::uint64_t off = U64(b, indx->data + 24 + 16 * i);
    EXPECT_EQ(Id(U32(b, std::size_t(off))), "ix00");
    duration += U32(b, indx->data + 24 + 16 * i + 12);
  }
  EXPECT_EQ(duration, std::uint32_t(frames));
  const Chunk* dmlh = hdrl->Find("LIST", "odml")->Find("dmlh");
  ASSERT_TRUE(dmlh);
  EXPECT_EQ(U32(b, dmlh->data), std::uint32_t(frames));
  const Chunk* strh = strl->Find("strh");
  EXPECT_EQ(U32(b, strh->data + 32), std::uint32_t(frames));  // stream length: all parts
  const Chunk* idx1 = top[0].Find("idx1");
  ASSERT_TRUE(idx1);
  const Chunk* avih = hdrl->Find("avih");
  // This count covers the first part only, unlike the two totals above. idx1 takes 16 bytes a
  // frame, so 480 bytes would mean 30 frames.
  EXPECT_EQ(U32(b, avih->data + 16), idx1->size / 16);  // first part's frames

  // Placed after the layout checks, so those run even without the tools.
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  int status = 0;
  std::string out = RunTool(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of default=nw=1:nk=1 " +
          Quote(path),
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::stoi(out), frames);
  // RunTool captures standard output only, so the error stream is merged into it; an empty result
  // means ffmpeg decoded every part without complaint.
  std::string err = RunTool("ffmpeg -nostdin -v error -i " + Quote(path) + " -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "");
}

TEST(RiffAvi, WritesOnlyAtTheNextPositionAndKeepsTheFirstFormat) {
  ScopedDir dir{"corvane_avipos"};
  auto f = plat::AviFile::Create(dir.Path() / "p.avi");
  ASSERT_TRUE(f);
  plat::AviStreamInfo info;
  info.type = plat::FourCC("vids");
  info.scale = 1;
  info.rate = 10;
  ASSERT_EQ(f->CreateStream(info), 0);
  auto fmt = Format(8, 8), other = Format(16, 16);
  std::uint8_t data[3] = {1, 2, 3};
  EXPECT_FALSE(f->Write(0, 1, data, 3, 0));  // a gap
  EXPECT_FALSE(f->Write(1, 0, data, 3, 0));  // no such stream
  ASSERT_TRUE(f->SetFormat(0, 0, fmt.data(), fmt.size()));
  ASSERT_TRUE(f->Write(0, 0, data, 3, 0));
  EXPECT_EQ(f->CreateStream(info), -1);  // the header is laid out
  // Position 1 is the next one to write. The same bytes are accepted again there, a different
  // format is not.
  EXPECT_TRUE(f->SetFormat(0, 1, fmt.data(), fmt.size()));
  EXPECT_FALSE(f->SetFormat(0, 1, other.data(), other.size()));
  // The two refused writes must not have moved the position.
  EXPECT_EQ(f->Length(0), 1);
  EXPECT_TRUE(f->Close());
}

TEST(RiffAvi, CreateAndWriteFailuresAreReported) {
  ScopedDir dir{"corvane_avifail"};
  std::ofstream(dir.Path() / "plain") << "x";
  EXPECT_FALSE(plat::AviFile::Create(dir.Path() / "plain" / "x.avi"));
  EXPECT_FALSE(plat::AviFile::Create("/proc/corvane_no_such.avi"));

  auto f = plat::AviFile::Create("/dev/full");  // opens, but no byte fits
  ASSERT_TRUE(f);
  plat::AviStreamInfo info;
  info.type = plat::FourCC("vids");
  info.scale = 1;
  info.rate = 10;
  // Still succeeds on the full device; the first Write is where the failure has to show.
  ASSERT_EQ(f->CreateStream(info), 0);
  std::uint8_t data[4] = {};
  EXPECT_FALSE(f->Write(0, 0, data, 4, 0));
  // A failed write must not count as a frame.
  EXPECT_EQ(f->Length(0), 0);
  // Close has to report the failure too, so a caller that checks only the end still learns of it.
  EXPECT_FALSE(f->Close());
}

}  // namespace
