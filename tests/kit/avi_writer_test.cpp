/*
 * Writes AVI files with CAviWriter into a scratch directory, then judges them by what ffprobe and
 * ffmpeg report and by reading the RIFF chunks back at their byte offsets. MakeFrames encodes
 * JPEGs, FrameOf wraps one as the record the writer takes, and the fixture gives each test a new
 * writer and directory. Files are read back only after Close. Other tests cover refused calls,
 * such as a changed frame format or a full disk.
 */
#include "kit/avi_writer.h"

#include <gtest/gtest.h>

#include "kit/picture.h"
#include "tests/platform/media/media_test_util.h"

using namespace kit;

using namespace mediatest;

namespace {

// Owns the encoded bytes. FrameOf hands out pointers into jpegs, so a Frames must outlive the
// writes made from it.
struct Frames {
  int w, h;
  std::vector<std::vector<std::uint8_t>> jpegs;
};

// JPEG frames made the way both captures make them.
Frames MakeFrames(int w, int h, int count) {
  Frames f{w, h, {}};
  for (int i = 0; i < count; ++i) {
    auto dib = ToDib(TestPicture(w, h, unsigned(i)), w, h);
    std::vector<std::uint8_t> j(600000);
    // The 600000 bytes are the room offered to the encoder; its return value becomes the vector's
    // length. A return of 0 leaves it empty, which the next check reports.
    j.resize(EncodeJpeg(j.data(), dib.data(), w, h, 3, j.size(), 70));
    EXPECT_FALSE(j.empty());
    f.jpegs.push_back(std::move(j));
  }
  return f;
}

AviVideoFrame FrameOf(const Frames& f, int i, std::uint32_t key = 0) {
  AviVideoFrame v;
  v.header.biWidth = f.w;
  v.header.biHeight = f.h;
  v.header.biBitCount = 24;
  v.header.biCompression = plat::FourCC("MJPG");
  v.header.biSizeImage = std::uint32_t(f.jpegs[std::size_t(i)].size());
  v.data = f.jpegs[std::size_t(i)].data();
  v.dataSize = std::uint32_t(f.jpegs[std::size_t(i)].size());
  v.keyFrame = key;
  return v;
}

class AviWriterTest : public ::testing::Test {
 protected:
  ScopedDir dir{"aviw"};
  CAviWriter avi;
};

TEST_F(AviWriterTest, CaptureIsReadByFfprobeAndDecodedByFfmpeg) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  const int n = 23;
  auto frames = MakeFrames(352, 240, n);
  const auto path = dir.Path() / "2006-08-29 17-05-12.avi";
  ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 15, 0, path.string()));
  for (int i = 0; i < n; ++i) ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, i)));
  ASSERT_TRUE(avi.Close());

  int status = 0;
  std::string out = RunTool(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,codec_tag_string,r_frame_rate,width,height,nb_read_frames "
      "-of default=nw=1 " +
          Quote(path),
      &status);
  ASSERT_EQ(status, 0) << out;
  // Fields stand in the order ffprobe prints them, not the order asked for. With -count_frames it
  // decodes the stream, so nb_read_frames is a count of frames read, not a number taken from the
  // header.
  EXPECT_EQ(out,
            "codec_name=mjpeg\ncodec_type=video\ncodec_tag_string=MJPG\nwidth=352\nheight=240\n"
            "r_frame_rate=15/1\nnb_read_frames=" +
                std::to_string(n) + "\n");
  // Error text is merged into standard output, so an empty string with status 0 means the frames
  // decoded without a complaint.
  std::string err = RunTool("ffmpeg -nostdin -v error -i " + Quote(path) + " -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "");
}

// A capture stopped before its first frame still leaves a file that readers
// take: each stream says what it is.
TEST_F(AviWriterTest, ACaptureWithoutFramesIsReadByFfprobe) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  struct Case {
    const char* name;
    std::uint32_t audioRate;
    const char* streams;
  } cases[] = {
      {"video", 0, "codec_name=mjpeg\ncodec_type=video\n"},
      {"video and audio", 8000,
       "codec_name=mjpeg\ncodec_type=video\n"
       "codec_name=pcm_s16le\ncodec_type=audio\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.Path() / (std::string(c.name) + ".avi");
    // One writer serves both cases, so the second pass also covers opening again after Close. An
    // audio rate of 0 gives no audio stream.
    ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 15, c.audioRate, path.string()));
    ASSERT_TRUE(avi.Close());
    int status = 0;
    const std::string out = RunTool(
        "ffprobe -v error -show_entries stream=codec_type,codec_name "
        "-of default=nw=1 " +
            Quote(path) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, c.streams);
  }
}

TEST_F(AviWriterTest, HeadersIndexAndKeyFlagsAreAsWritten) {
  const int n = 6;
  auto frames = MakeFrames(360, 240, n);
  const auto path = dir.Path() / "01_Capture.avi";
  ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 12, 0, "01_Capture"));
  const std::uint32_t keys[n] = {1, 0, 0, 1, 0, 2};  // only 1 marks a key frame
  for (int i = 0; i < n; ++i) ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, i, keys[i])));
  ASSERT_TRUE(avi.Close());

  auto b = ReadFile(path);
  std::vector<Chunk> top;
  ASSERT_TRUE(ParseChunks(b, 0, b.size(), &top));
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0].type, "AVI ");
  const Chunk* hdrl = top[0].Find("LIST", "hdrl");
  ASSERT_TRUE(hdrl);
  const Chunk* strl = hdrl->Find("LIST", "strl");
  ASSERT_TRUE(strl);
  EXPECT_EQ(U32(b, hdrl->Find("avih")->data + 24), 1u) << "one stream";

  const Chunk* strh = strl->Find("strh");
  ASSERT_TRUE(strh);
  ASSERT_EQ(strh->size, 56u);
  EXPECT_EQ(Id(U32(b, strh->data)), "vids");
  EXPECT_EQ(Id(U32(b, strh->data + 4)), "MJPG");
  EXPECT_EQ(U32(b, strh->data + 20), 1u);   // scale
  EXPECT_EQ(U32(b, strh->data + 24), 12u);  // rate
  EXPECT_EQ(U32(b, strh->data + 28), 0u);   // start
  EXPECT_EQ(U32(b, strh->data + 32), std::uint32_t(n));

  const Chunk* strf = strl->Find("strf");
  ASSERT_TRUE(strf);
  ASSERT_EQ(strf->size, 40u);
  EXPECT_EQ(U32(b, strf->data), 40u);
  EXPECT_EQ(U32(b, strf->data + 4), 360u);
  EXPECT_EQ(U32(b, strf->data + 8), 240u);
  EXPECT_EQ(U16(b, strf->data + 12), 1u);
  EXPECT_EQ(U16(b, strf->data + 14), 24u);
  EXPECT_EQ(Id(U32(b, strf->data + 16)), "MJPG");
  // FrameOf puts the size of its own JPEG into biSizeImage. That holds for one frame only, so the
  // header of the whole stream must not carry it.
  EXPECT_EQ(U32(b, strf->data + 20), 0u) << "image size cleared";

  const Chunk* strn = strl->Find("strn");
  ASSERT_TRUE(strn);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[strn->data])), "01_Capture");

  const Chunk* movi = top[0].Find("LIST", "movi");
  const Chunk* idx1 = top[0].Find("idx1");
  ASSERT_TRUE(movi);
  ASSERT_TRUE(idx1);
  // An idx1 entry is chunk id, flags, offset and size, four bytes each; six frames make 96 bytes.
  ASSERT_EQ(idx1->size, 16u * n);
  for (int i = 0; i < n; ++i) {
    std::size_t e = idx1->data + 16 * std::size_t(i);
    EXPECT_EQ(Id(U32(b, e)), "00dc");
    // 0x10 is the key frame flag. The last frame is given 2 and must come out as 0, so a mere
    // non-zero test in the writer would fail here.
    EXPECT_EQ(U32(b, e + 4), keys[i] == 1 ? 0x10u : 0u) << i;
    // The data field lies just past the four-byte 'movi' word, while index offsets count from that
    // word, hence the 4 taken off: an offset of 4 lands on movi->data itself.
    std::size_t chunk = movi->data - 4 + U32(b, e + 8);  // from the 'movi' word
    std::uint32_t size = U32(b, e + 12);
    ASSERT_EQ(size, frames.jpegs[std::size_t(i)].size());
    EXPECT_EQ(Id(U32(b, chunk)), "00dc");
    EXPECT_EQ(U32(b, chunk + 4), size);
    EXPECT_TRUE(std::equal(frames.jpegs[std::size_t(i)].begin(), frames.jpegs[std::size_t(i)].end(),
                           b.begin() + std::ptrdiff_t(chunk + 8)));
  }
  const Chunk* ix = movi->Find("ix00");
  ASSERT_TRUE(ix);
  // ix00 has a 24-byte header, then an offset and a size for each frame, so the size for frame 3
  // is at 28 + 24 = 52. Its top bit marks frames that are not key frames, the reverse of the flag
  // in idx1.
  for (int i = 0; i < n; ++i) EXPECT_EQ(U32(b, ix->data + 28 + 8 * std::size_t(i)) >> 31, keys[i] == 1 ? 0u : 1u) << i;
}

TEST_F(AviWriterTest, NoVideoStreamOrNoFileWritesNothing) {
  auto frames = MakeFrames(64, 48, 1);
  EXPECT_FALSE(avi.WriteVideoFrame(FrameOf(frames, 0)));  // before any Open
  EXPECT_FALSE(avi.IsOpen());
  // A frame rate of 0 opens the file without a video stream, so the frame is refused although the
  // writer counts as open.
  ASSERT_TRUE(avi.Open(dir.Path() / "none.avi", plat::FourCC("MJPG"), 0, 0, "none"));
  EXPECT_TRUE(avi.IsOpen());
  EXPECT_FALSE(avi.WriteVideoFrame(FrameOf(frames, 0)));
  EXPECT_TRUE(avi.Close());
}

TEST_F(AviWriterTest, LongStreamNameIsCutTo63Characters) {
  auto frames = MakeFrames(64, 48, 1);
  const std::string name = std::string(40, 'a') + std::string(40, 'b');
  const std::string wide = std::string(60, 'c') + "€€€€€";  // cut inside no character
  // The limit counts characters, not bytes. The first name keeps 40 a's and 23 b's. The second
  // keeps 60 c's and three euro signs of three UTF-8 bytes each: 63 characters, 69 bytes.
  for (const auto& [given, want] : {std::pair{name, name.substr(0, 63)}, std::pair{wide, wide.substr(0, 60 + 9)}}) {
    const auto path = dir.Path() / "name.avi";
    ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 15, 0, given));
    ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, 0)));
    ASSERT_TRUE(avi.Close());
    auto b = ReadFile(path);
    std::vector<Chunk> top;
    ASSERT_TRUE(ParseChunks(b, 0, b.size(), &top));
    const Chunk* strn = top[0].Find("LIST", "hdrl")->Find("LIST", "strl")->Find("strn");
    ASSERT_TRUE(strn);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[strn->data])), want);
  }
}

TEST_F(AviWriterTest, OpenReplacesAnExistingFileAndCloseKeepsThePath) {
  const auto path = dir.Path() / "again.avi";
  // The temporary stream is closed at the end of the statement, so the old content is in the file
  // before Open. Leftovers would show in the size and chunk checks below.
  std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
  auto frames = MakeFrames(64, 48, 2);
  ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 15, 0, "again"));
  ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, 0)));
  EXPECT_TRUE(avi.Close());
  EXPECT_FALSE(avi.IsOpen());
  EXPECT_EQ(avi.Path(), path);
  auto b = ReadFile(path);
  std::vector<Chunk> top;
  ASSERT_TRUE(ParseChunks(b, 0, b.size(), &top));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_LT(b.size(), 200000u);
  EXPECT_TRUE(avi.Close()) << "closing a closed writer";
}

TEST_F(AviWriterTest, AudioRateAddsAnEmptyAudioStream) {
  auto frames = MakeFrames(64, 48, 2);
  const auto path = dir.Path() / "audio.avi";
  ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 15, 8000, "audio"));
  ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, 0)));
  ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, 1)));
  ASSERT_TRUE(avi.Close());
  auto b = ReadFile(path);
  std::vector<Chunk> top;
  ASSERT_TRUE(ParseChunks(b, 0, b.size(), &top));
  auto lists = top[0].Find("LIST", "hdrl")->All("LIST");
  ASSERT_EQ(lists.size(), 3u);  // video strl, audio strl, odml
  const Chunk* strh = lists[1]->Find("strh");
  EXPECT_EQ(Id(U32(b, strh->data)), "auds");
  EXPECT_EQ(U32(b, strh->data + 24), 8000u);
  EXPECT_EQ(U32(b, strh->data + 32), 0u);
}

TEST_F(AviWriterTest, FailedOpenLeavesTheWriterClosed) {
  // A regular file stands where the path needs a directory, so x.avi cannot be created.
  std::ofstream(dir.Path() / "plain") << "x";
  EXPECT_FALSE(avi.Open(dir.Path() / "plain" / "x.avi", plat::FourCC("MJPG"), 15, 0, "x"));
  EXPECT_FALSE(avi.IsOpen());
}

TEST_F(AviWriterTest, AFailedFrameKeepsItsPositionForTheNext) {
  auto frames = MakeFrames(64, 48, 3);
  const auto path = dir.Path() / "pos.avi";
  ASSERT_TRUE(avi.Open(path, plat::FourCC("MJPG"), 15, 0, "pos"));
  ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, 0)));
  AviVideoFrame other = FrameOf(frames, 1);
  // Open was given no size, so the first frame sets it to 64 by 48. Only the header differs here;
  // the JPEG itself is unchanged.
  other.header.biWidth = 128;  // a format the stream does not have
  EXPECT_FALSE(avi.WriteVideoFrame(other));
  ASSERT_TRUE(avi.WriteVideoFrame(FrameOf(frames, 2)));
  ASSERT_TRUE(avi.Close());
  auto b = ReadFile(path);
  std::vector<Chunk> top;
  ASSERT_TRUE(ParseChunks(b, 0, b.size(), &top));
  // Two entries of 16 bytes: the refused frame leaves no index entry and does not raise the stream
  // length.
  EXPECT_EQ(top[0].Find("idx1")->size, 32u);
  EXPECT_EQ(U32(b, top[0].Find("LIST", "hdrl")->Find("LIST", "strl")->Find("strh")->data + 32), 2u);
}

TEST_F(AviWriterTest, AFullDiskIsReported) {
  auto frames = MakeFrames(64, 48, 1);
  // On Linux /dev/full opens normally but fails writes for lack of space, so the error has to
  // surface in the frame call and again in Close.
  ASSERT_TRUE(avi.Open("/dev/full", plat::FourCC("MJPG"), 15, 0, "full"));
  EXPECT_FALSE(avi.WriteVideoFrame(FrameOf(frames, 0)));
  EXPECT_FALSE(avi.Close());
}

}  // namespace
