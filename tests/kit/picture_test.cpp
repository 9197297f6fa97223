/*
 * Checks the flipping of picture rows, JPEG encoding into memory and JPEG writing to a file. The
 * round trips turn a generated picture into a DIB, encode it, decode it with the platform's reader
 * or the djpeg tool, and compare the result with the source picture. The file tests work in
 * temporary folders and also make writes fail, to see that an earlier snapshot survives. Parts
 * that need djpeg are left out where it is not installed.
 */
#include "kit/picture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "platform/media/jpeg.h"
#include "tests/platform/media/media_test_util.h"

using namespace kit;

using namespace mediatest;

namespace {

// The cases cover an odd count of rows, a single row, which must stay as it is, and even counts,
// where no row is in the middle.
TEST(FlipRows, ReversesRowsAndKeepsTheMiddleOne) {
  struct Case {
    int width, rows, bpp;
  } cases[] = {{2, 3, 3}, {5, 1, 3}, {3, 4, 4}, {1, 2, 4}};
  for (const Case& c : cases) {
    const std::size_t row = std::size_t(c.width) * c.bpp;
    std::vector<std::uint8_t> px(row * c.rows);
    // Numbers the bytes so that each is unique: the largest case has 3 * 4 * 4 = 48 bytes, so the
    // 8-bit value never wraps.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i);
    auto before = px;
    FlipRows(px.data(), c.width, c.rows, c.bpp);
    for (int r = 0; r < c.rows; ++r)
      EXPECT_TRUE(std::equal(px.begin() + r * row, px.begin() + (r + 1) * row, before.begin() + (c.rows - 1 - r) * row))
          << c.width << "x" << c.rows << "x" << c.bpp << " row " << r;
  }
}

TEST(FlipRows, PaddedRowsMoveWholeWithoutShearing) {
  const int w = 101, h = 5;
  // 101 pixels of 3 bytes make 303, rounded up to a multiple of 4. Stepping by 303 instead would
  // shift each row one byte further than the last.
  const std::size_t stride = 304;  // 303 bytes of pixels, 1 of padding
  std::vector<std::uint8_t> px(stride * h);
  // Row y is filled with y + 1, so after the flip it must hold h - y: row 0 goes from 1 to 5.
  for (int y = 0; y < h; ++y)
    for (std::size_t i = 0; i < stride; ++i) px[y * stride + i] = i < 303 ? std::uint8_t(y + 1) : 0xEE;
  FlipRows(px.data(), w, h, 3, stride);
  for (int y = 0; y < h; ++y) {
    for (std::size_t i = 0; i < 303; ++i) ASSERT_EQ(px[y * stride + i], std::uint8_t(h - y)) << y << "," << i;
    // Padding is alike in every row, so this shows that no pixel byte ended up in it.
    EXPECT_EQ(px[y * stride + 303], 0xEE);
  }
}

// Encodes a picture as the captures do and reads it back as the player does
// (bottom-up, rows padded), and with djpeg (top-down).
class EncodeRoundTrip : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EncodeRoundTrip, Kind3DibComesBackUpright) {
  const auto [w, h] = GetParam();
  auto px = TestPicture(w, h);
  auto dib = ToDib(px, w, h);
  std::vector<std::uint8_t> jpeg(600000);
  std::size_t n = EncodeJpeg(jpeg.data(), dib.data(), w, h, 3, jpeg.size(), 70);
  ASSERT_GT(n, 0u);
  // The decoder is given jpeg.size() as the length of its input, so the buffer is cut to the bytes
  // really written.
  jpeg.resize(n);

  plat::JpegProps p;
  ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  p.jpegIn = jpeg.data();
  p.jpegSize = jpeg.size();
  // The first read fetches only the size stored in the JPEG, which lands in jpegWidth and
  // jpegHeight. The fields set after it describe the wanted output for the second read.
  ASSERT_EQ(plat::JpegRead(&p, plat::JpegOp::ReadParams), plat::JPEG_OK);
  EXPECT_EQ(p.jpegWidth, w);
  EXPECT_EQ(p.jpegHeight, h);
  std::vector<std::uint8_t> out(dib.size());
  p.width = w;
  // A negative height asks for bottom-up rows, the layout FromDib takes back apart.
  p.height = -h;
  // The bytes that fill a row up to a multiple of 4: width 101 gives 304 - 303 = 1, width 100
  // gives 300 - 300 = 0.
  p.rowPadding = int(((std::size_t(w) * 3 + 3) & ~std::size_t(3)) - std::size_t(w) * 3);
  p.pixels = out.data();
  p.pixelsSize = out.size();
  ASSERT_EQ(plat::JpegRead(&p, plat::JpegOp::ReadImage), plat::JPEG_OK);
  plat::JpegFree(&p);
  // JPEG loses detail, so the pictures are compared by signal-to-noise ratio and not byte by byte.
  EXPECT_GT(Psnr(FromDib(out.data(), w, h), px), 30.0);

  // GTEST_SKIP leaves the test, so it stands after the checks that need no tool.
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  ScopedDir dir{"corvane_enc"};
  std::ofstream(dir.Path() / "f.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  int dw = 0, dh = 0;
  auto viaDjpeg = Djpeg(dir.Path() / "f.jpg", &dw, &dh);
  ASSERT_EQ(dw, w);
  ASSERT_EQ(dh, h);
  EXPECT_GT(Psnr(viaDjpeg, px), 30.0);
}

TEST_P(EncodeRoundTrip, Kind4DibComesBackWithItsColours) {
  const auto [w, h] = GetParam();
  auto px = TestPicture(w, h);
  // The 4 is bytes per pixel and must match the 4 given to EncodeJpeg. The decoded picture has 3
  // bytes per pixel and a positive height, so it compares with px directly, without FromDib.
  auto dib = ToDib(px, w, h, 4);
  std::vector<std::uint8_t> jpeg(600000);
  std::size_t n = EncodeJpeg(jpeg.data(), dib.data(), w, h, 4, jpeg.size(), 70);
  ASSERT_GT(n, 0u);
  jpeg.resize(n);
  plat::JpegProps p;
  ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  std::vector<std::uint8_t> out(std::size_t(w) * h * 3);
  p.jpegIn = jpeg.data();
  p.jpegSize = jpeg.size();
  p.width = w;
  p.height = h;
  p.pixels = out.data();
  p.pixelsSize = out.size();
  ASSERT_EQ(plat::JpegRead(&p, plat::JpegOp::ReadImage), plat::JPEG_OK);
  plat::JpegFree(&p);
  EXPECT_GT(Psnr(out, px), 30.0);
}

TEST_P(EncodeRoundTrip, WriteJpegFileTakesPackedOrPaddedTopDownRows) {
  // Skips at the start, unlike the first round trip, because djpeg is the only judge of the files
  // here.
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  const auto [w, h] = GetParam();
  auto px = TestPicture(w, h);
  ScopedDir dir{"corvane_wjf"};
  // No stride is given, so the rows are taken as packed, w * 3 bytes each.
  ASSERT_TRUE(WriteJpegFile(dir.Path() / "packed.jpg", px.data(), w, h, 80));
  // The snapshot's captured rows, padded to 4 bytes, top-down after the flip.
  auto dib = ToDib(px, w, h);
  const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
  // ToDib gives bottom-up rows while WriteJpegFile takes them top-down; without the flip the
  // picture would come back upside down.
  FlipRows(dib.data(), w, h, 3, stride);
  ASSERT_TRUE(WriteJpegFile(dir.Path() / "padded.jpg", dib.data(), w, h, 80, stride));
  for (const char* name : {"packed.jpg", "padded.jpg"}) {
    int dw = 0, dh = 0;
    auto back = Djpeg(dir.Path() / name, &dw, &dh);
    ASSERT_EQ(dw, w) << name;
    ASSERT_EQ(dh, h) << name;
    EXPECT_GT(Psnr(back, px), 30.0) << name;
  }
}

// Only width 101 needs row padding; the other three give rows that are already a multiple of 4
// bytes.
INSTANTIATE_TEST_SUITE_P(Widths, EncodeRoundTrip,
                         ::testing::Values(std::pair{100, 50}, std::pair{101, 75}, std::pair{352, 288},
                                           std::pair{720, 480}));

TEST(EncodeJpeg, QualityIsClampedToTheLibraryRange) {
  const int w = 64, h = 48;
  auto dib = ToDib(TestPicture(w, h), w, h);
  auto encode = [&](int q) {
    std::vector<std::uint8_t> j(200000);
    // A failed encode returns 0 and leaves an empty vector. The asserts below rule that out first,
    // because two empty results would compare equal.
    j.resize(EncodeJpeg(j.data(), dib.data(), w, h, 3, j.size(), q));
    return j;
  };
  auto low = encode(-5), high = encode(250);
  ASSERT_FALSE(low.empty());
  ASSERT_FALSE(high.empty());
  EXPECT_EQ(low, encode(0));
  EXPECT_EQ(high, encode(100));
  // Shows that quality changes the output at all; without it the two equalities above would prove
  // nothing.
  EXPECT_NE(low, encode(50));
}

TEST(EncodeJpeg, FailuresGiveZero) {
  const int w = 320, h = 240;
  auto dib = ToDib(TestPicture(w, h), w, h);
  std::vector<std::uint8_t> out(1000, 0x77);
  // The buffer has 1000 bytes but the call is told 600, so byte 600 serves as a guard that must
  // keep its 0x77.
  EXPECT_EQ(EncodeJpeg(out.data(), dib.data(), w, h, 3, 600, 70), 0u);  // does not fit
  EXPECT_EQ(out[600], 0x77);
  EXPECT_EQ(EncodeJpeg(out.data(), dib.data(), 0, 0, 3, out.size(), 70), 0u);
  // JPEG stores each side in 16 bits, so a width of 100000 cannot be expressed.
  EXPECT_EQ(EncodeJpeg(out.data(), dib.data(), 100000, 1, 3, out.size(), 70), 0u);
  EXPECT_EQ(EncodeJpeg(nullptr, dib.data(), w, h, 3, 600000, 70), 0u);
}

TEST(WriteJpegFile, ReportsAFileThatWasNotWritten) {
  ScopedDir dir{"corvane_wjfail"};
  std::ofstream(dir.Path() / "plain") << "x";
  auto px = TestPicture(40, 30);
  // "plain" is a regular file, so nothing can be created beneath it.
  EXPECT_FALSE(WriteJpegFile(dir.Path() / "plain" / "snap.jpg", px.data(), 40, 30, 80));
  EXPECT_FALSE(WriteJpegFile("/proc/corvane_snap.jpg", px.data(), 40, 30, 80));
  // This device opens normally and refuses the data, so the failure shows only if the result of
  // writing is checked.
  EXPECT_FALSE(WriteJpegFile("/dev/full", px.data(), 40, 30, 80));  // the disk fills up
  EXPECT_FALSE(WriteJpegFile(dir.Path() / "zero.jpg", px.data(), 0, 0, 80));
  // A picture that cannot be encoded must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "zero.jpg"));
}

// Caps the size any file of this process may grow to, as a full disk would;
// a write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    // Ignored before the limit drops, since the signal's default action would end the test
    // process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = m_old;
    // Only the soft limit changes. The hard one stays, so the destructor may raise the soft limit
    // again without privileges.
    cap.rlim_cur = bytes;
    m_ok = setrlimit(RLIMIT_FSIZE, &cap) == 0;
  }
  ~FileSizeCap() {
    // The limit goes back before the handler does, so the default action is never in force under
    // the cap.
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  bool Ok() const { return m_ok; }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_ok = false;
};

// Gives bare names in whatever order the directory yields them, so comparing with a fixed list
// suits only a folder with one entry.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

TEST(WriteJpegFile, AFailedWriteLeavesThePreviousSnapshotAsItWas) {
  ScopedDir dir{"corvane_wjfull"};
  const auto target = dir.Path() / "snap.jpg";
  const auto small = TestPicture(40, 30);
  ASSERT_TRUE(WriteJpegFile(target, small.data(), 40, 30, 80));
  const auto good = ReadFile(target);
  ASSERT_GT(good.size(), 200u);

  // A big picture at full quality is far larger than the room left.
  const auto big = TestPicture(640, 480, 3);
  {
    // The cap leaves 100 bytes more than the old file needs, so that picture would still fit and
    // the big one does not. The block ends before the files are read and written again.
    FileSizeCap cap(good.size() + 100);
    ASSERT_TRUE(cap.Ok());
    EXPECT_FALSE(WriteJpegFile(target, big.data(), 640, 480, 100));
  }
  EXPECT_EQ(ReadFile(target), good);
  // A temporary file left by the failed write would show up here as a second entry.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::filesystem::path>{"snap.jpg"});

  // With room again the new picture replaces the old one whole.
  ASSERT_TRUE(WriteJpegFile(target, big.data(), 640, 480, 100));
  // Also confirms that the big picture really exceeds the cap used above.
  EXPECT_GT(ReadFile(target).size(), good.size() + 100);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::filesystem::path>{"snap.jpg"});
  if (HaveTool("djpeg")) {
    int w = 0, h = 0;
    EXPECT_FALSE(Djpeg(target, &w, &h).empty());
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
}

TEST(WriteJpegFile, ReplacingASnapshotKeepsItsLinkAndPermissions) {
  namespace fs = std::filesystem;
  ScopedDir dir{"corvane_wjlink"};
  const auto target = dir.Path() / "snap.jpg", link = dir.Path() / "latest.jpg";
  const auto first = TestPicture(40, 30), second = TestPicture(64, 48, 5);
  ASSERT_TRUE(WriteJpegFile(target, first.data(), 40, 30, 80));
  // A mode picked for the test: a replacement made as a new file would have to take it over, or
  // group access would change.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("snap.jpg", link);
  // Writes through the link. Renaming a new file onto this path would replace the link itself and
  // leave snap.jpg with the first picture.
  ASSERT_TRUE(WriteJpegFile(link, second.data(), 64, 48, 80));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(link), ReadFile(target));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(dir.Path()).size(), 2u);
  if (HaveTool("djpeg")) {
    int w = 0, h = 0;
    EXPECT_FALSE(Djpeg(target, &w, &h).empty());
    EXPECT_EQ(w, 64);
  }
}

TEST(WriteJpegFile, KeepsANameOutsideTheAnsiCodePage) {
  ScopedDir dir{"corvane_wjname"};
  // Chinese characters, the euro sign and an umlaut stand together in one name, so a conversion to
  // a narrow code page would damage some of them.
  const std::filesystem::path name = std::filesystem::path(u8"CAM1_2006-08-29 快照 €ü.jpg");
  auto px = TestPicture(40, 30);
  ASSERT_TRUE(WriteJpegFile(dir.Path() / name, px.data(), 40, 30, 80));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / name));
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    ++count;
    // The only entry must have exactly this name, so a picture stored under a changed name is
    // caught too.
    EXPECT_EQ(e.path().filename(), name);
  }
  EXPECT_EQ(count, 1);
  if (HaveTool("djpeg")) {
    int w = 0, h = 0;
    EXPECT_FALSE(Djpeg(dir.Path() / name, &w, &h).empty());
  }
}

}  // namespace
