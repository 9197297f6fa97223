/*
 * Writes files whose bytes reveal their own offset, reads them back through CMappedFileReader and
 * compares both the data and the position. The same reads run in plain mode, in mapped mode and
 * with read-ahead switched on, since all three must give the same bytes. File sizes are expressed
 * in window sizes, so that reads land before, across and after window edges. Other tests cut the
 * file while it is open, switch read-ahead from a second thread, or use offsets beyond 4 GiB.
 */
#include "player/engine/mapped_file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/testing/testing.h"

using namespace player;

namespace {

// Sizes and offsets are built from this, so the edge cases follow the window size when it changes.
constexpr std::uint64_t W = kReaderWindowSize;
using Bytes = std::vector<std::uint8_t>;

// Every 4-byte group holds its own index, so a byte tells where it came from.
std::uint8_t PatternAt(std::uint64_t offset) { return std::uint8_t((offset >> 2) >> (8 * (offset & 3))); }

// The n bytes a correct read at `from` returns. Offsets 4 to 7 hold 01 00 00 00 and offsets 1024
// to 1027 hold 00 01 00 00, so data taken from a wrong window does not match.
Bytes Pattern(std::uint64_t from, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = PatternAt(from + i);
  return b;
}

// The stream closes on return, so the file is complete before a reader opens it. The whole content
// is built in memory first, which suits files of a few windows only.
std::filesystem::path WritePatternFile(const plat::testing::TempFolder& dir, const char* name, std::uint64_t size) {
  const auto path = dir / name;
  std::ofstream f(path, std::ios::binary);
  const Bytes b = Pattern(0, std::size_t(size));
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return path;
}

// Called while a reader has the file open, to take away data the reader counted on when it opened.
void Truncate(const std::filesystem::path& path, std::uint64_t size) { std::filesystem::resize_file(path, size); }

TEST(MappedFileReader, WithoutAFileNothingReadsOrSeeks) {
  plat::testing::TempFolder dir;
  CMappedFileReader r;
  std::uint8_t b[16];
  EXPECT_EQ(r.Read(b, sizeof b), 0u);
  // Without a file even a seek to 0 is refused.
  EXPECT_FALSE(r.Seek(kSeekBegin, 0));
  EXPECT_EQ(r.GetSize(), 0u);
  EXPECT_FALSE(r.Open(dir / "missing.rqz"));
  EXPECT_FALSE(r.Open(dir.Path()));  // a folder is not a file
  EXPECT_FALSE(r.IsOpen());
}

// Opening a second file has to undo everything the first one left behind: the mapping, the
// read-ahead and the position. The first file has two windows so that it really is mapped.
TEST(MappedFileReader, OpenLeavesTheFileBeforeAndStartsAtZero) {
  plat::testing::TempFolder dir;
  const auto a = WritePatternFile(dir, "a.rqz", 2 * W);
  const auto b = dir / "b.rqz";
  {
    // The inner block closes the stream, so the 11 bytes are in the file before Open looks at its
    // size.
    std::ofstream f(b, std::ios::binary);
    f << "second file";
  }
  CMappedFileReader r;
  ASSERT_TRUE(r.OpenMapped(a));
  r.StartPreload();
  ASSERT_TRUE(r.Seek(kSeekBegin, 1000));
  ASSERT_TRUE(r.Open(b));
  EXPECT_FALSE(r.IsMapped());
  EXPECT_FALSE(r.IsPreloadEnabled());
  EXPECT_EQ(r.GetPosition(), 0u);
  EXPECT_EQ(r.GetSize(), 11u);
  // Zero-filled and longer than the 11 bytes read, so the text stays terminated for the string
  // comparison.
  char text[16] = {};
  EXPECT_EQ(r.Read(text, sizeof text), 11u);
  EXPECT_STREQ(text, "second file");
  r.Close();
  EXPECT_EQ(r.Read(text, 1), 0u);
  EXPECT_EQ(r.GetPosition(), 0u);
}

// OpenMapped still succeeds one byte below the window size; only IsMapped tells the caller that
// plain reads are in use.
TEST(MappedFileReader, AFileShorterThanAWindowStaysInPlainMode) {
  plat::testing::TempFolder dir;
  const auto path = WritePatternFile(dir, "short.rqz", W - 1);
  CMappedFileReader r;
  ASSERT_TRUE(r.OpenMapped(path));
  EXPECT_FALSE(r.IsMapped());
  Bytes b(1000);
  // Lands at W - 1 - 500 = W - 501, so a request for 1000 bytes gets the 500 that are left and the
  // position stops at the end.
  ASSERT_TRUE(r.Seek(kSeekEnd, -500));
  EXPECT_EQ(r.Read(b.data(), b.size()), 500u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 500), Pattern(W - 501, 500));
  EXPECT_EQ(r.GetPosition(), W - 1);
}

// Seeks to `seek`, reads n bytes: what comes back and where the reader is.
struct EdgeCase {
  const char* what;
  std::uint64_t seek;
  std::size_t n;
  // Less than n only where the file ends first.
  std::size_t got;
};

// Runs the list twice, without and with read-ahead. One reader goes through all the cases of a
// round, so their order matters: each seek starts from the window the case before left current.
// The file must be at least one window long, or the reader stays in plain mode and the ASSERT on
// IsMapped ends the run.
void CheckEdges(std::uint64_t size, const std::vector<EdgeCase>& cases) {
  plat::testing::TempFolder dir;
  const auto path = WritePatternFile(dir, "edges.rqz", size);
  for (bool preload : {false, true}) {
    CMappedFileReader r;
    ASSERT_TRUE(r.OpenMapped(path));
    ASSERT_TRUE(r.IsMapped());
    if (preload) r.StartPreload();
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (preload ? " (read-ahead)" : ""));
      ASSERT_TRUE(r.Seek(kSeekBegin, std::int64_t(c.seek)));
      EXPECT_EQ(r.GetPosition(), c.seek);
      Bytes b(c.n, 0xEE);
      ASSERT_EQ(r.Read(b.data(), c.n), c.got);
      EXPECT_EQ(Bytes(b.begin(), b.begin() + std::ptrdiff_t(c.got)), Pattern(c.seek, c.got));
      EXPECT_EQ(r.GetPosition(), c.seek + c.got);
      // The next read goes on from there.
      std::uint8_t next = 0;
      const bool more = c.seek + c.got < size;
      // Reads one byte without a new seek, which shows that the reader's data follows its position
      // and not just that GetPosition gives the right number.
      ASSERT_EQ(r.Read(&next, 1), more ? 1u : 0u);
      if (more) { EXPECT_EQ(next, PatternAt(c.seek + c.got)); }
    }
  }
}

TEST(MappedFileReader, WindowEdgesWithAPartialLastWindow) {
  // Two full windows and a half one. The read at W - 100 takes 100 bytes from the first window and
  // 412 from the second; the one at 2 * W - 7 takes 7 and then 4089 from the partial window. At
  // the end only 100 of 512 bytes are left.
  const std::uint64_t size = 2 * W + W / 2;
  CheckEdges(size, {
                       {"first window", 0, 512, 512},
                       {"across the first edge", W - 100, 512, 512},
                       {"ending at the first window's end", W - 512, 512, 512},
                       {"ending at the last full window's end", 2 * W - 512, 512, 512},
                       {"into the partial window", 2 * W + 100, 512, 512},
                       {"across into the partial window", 2 * W - 7, 4096, 4096},
                       {"past the end", size - 100, 512, 100},
                       {"at the end", size, 512, 0},
                       {"a whole window across an edge", W / 3, std::size_t(W), std::size_t(W)},
                       {"back to the start", 0, 16, 16},
                   });
}

TEST(MappedFileReader, WindowEdgesWhenTheFileEndsOnAWindow) {
  // No partial window follows here, so a position at the very end belongs to no window at all. The
  // seek there must still succeed and the read return 0.
  const std::uint64_t size = 2 * W;
  CheckEdges(size, {
                       {"ending at the file's end", size - 512, 512, 512},
                       {"past the end", size - 10, 512, 10},
                       {"at the end", size, 1, 0},
                       {"first window again", 10, 10, 10},
                   });
}

TEST(MappedFileReader, SeekOriginsInBothModes) {
  plat::testing::TempFolder dir;
  // Long enough to be mapped, with 1000 bytes in the last window.
  const std::uint64_t size = W + 1000;
  const auto path = WritePatternFile(dir, "seek.rqz", size);
  // The modes differ in two rows: mapped, a seek to -1 from the beginning stops at 0 and one to 10
  // past the end stops at the size, while plain mode refuses both. The other rows agree, so size +
  // 1 from the beginning and -5001 from 5000 fail in either mode. INT64_MAX added to 5000 does not
  // fit in 64 signed bits and must be refused, not wrapped.
  struct Case {
    int origin;
    std::int64_t offset;
    bool okPlain;
    std::uint64_t plain;  // position after, when it succeeded
    bool okMapped;
    std::uint64_t mapped;
  };
  const std::uint64_t from = 5000;  // position before each seek
  const Case cases[] = {
      {kSeekBegin, 77, true, 77, true, 77},
      {kSeekBegin, -1, false, 0, true, 0},
      {kSeekBegin, std::int64_t(size), true, size, true, size},
      {kSeekBegin, std::int64_t(size) + 1, false, 0, false, 0},
      {kSeekCurrent, 100, true, from + 100, true, from + 100},
      {kSeekCurrent, -5001, false, 0, false, 0},
      {kSeekCurrent, INT64_MAX, false, 0, false, 0},
      {kSeekEnd, -10, true, size - 10, true, size - 10},
      {kSeekEnd, 10, false, 0, true, size},
      {kSeekEnd, -std::int64_t(size) - 1, false, 0, false, 0},
      {7, 0, false, 0, false, 0},
  };
  for (bool mapped : {false, true}) {
    CMappedFileReader r;
    ASSERT_TRUE(mapped ? r.OpenMapped(path) : r.Open(path));
    ASSERT_EQ(r.IsMapped(), mapped);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (mapped ? "mapped " : "plain ") << c.origin << " " << c.offset);
      // Goes back to 5000 before each case, as the relative seeks depend on it.
      ASSERT_TRUE(r.Seek(kSeekBegin, std::int64_t(from)));
      const bool ok = mapped ? c.okMapped : c.okPlain;
      ASSERT_EQ(r.Seek(c.origin, c.offset), ok);
      // A refused seek must leave the position where it was.
      const std::uint64_t want = ok ? (mapped ? c.mapped : c.plain) : from;
      EXPECT_EQ(r.GetPosition(), want);
      std::uint8_t b = 0;
      // At the end of the file there is no byte to compare.
      if (want < size) {
        ASSERT_EQ(r.Read(&b, 1), 1u);
        EXPECT_EQ(b, PatternAt(want));
      }
    }
  }
}

TEST(MappedFileReader, SequentialReadsGiveTheWholeFile) {
  plat::testing::TempFolder dir;
  const std::uint64_t size = 4 * W + 12345;
  const auto path = WritePatternFile(dir, "whole.rqz", size);
  const Bytes want = Pattern(0, std::size_t(size));
  // Odd read sizes so that reads straddle every window edge.
  for (std::size_t step : {std::size_t(512), std::size_t(4099), std::size_t(W)}) {
    for (bool preload : {false, true}) {
      SCOPED_TRACE(testing::Message() << step << (preload ? " read-ahead" : ""));
      CMappedFileReader r;
      ASSERT_TRUE(r.OpenMapped(path));
      if (preload) r.StartPreload();
      Bytes got;
      Bytes b(step);
      // The count only bounds the loop should Read never come up short; normally the short read at
      // the end of the file leaves it.
      for (int guard = 0; guard < 100000; ++guard) {
        const std::size_t n = r.Read(b.data(), step);
        got.insert(got.end(), b.begin(), b.begin() + std::ptrdiff_t(n));
        if (n < step) break;
      }
      EXPECT_TRUE(got == want);
      EXPECT_EQ(r.GetPosition(), size);
    }
  }
}

// Read-ahead is asked for data that no longer exists, and that failure must not spoil reads lying
// wholly in the first window.
TEST(MappedFileReader, AFailedReadAheadStillReturnsWhatWasRead) {
  plat::testing::TempFolder dir;
  const auto path = WritePatternFile(dir, "cut.rqz", 3 * W);
  CMappedFileReader r;
  ASSERT_TRUE(r.OpenMapped(path));
  // The next window vanishes before it is read ahead: the request fails.
  Truncate(path, W);
  r.StartPreload();
  Bytes b(512);
  std::uint64_t total = 0;
  // W / 512 reads of 512 bytes use up exactly the first window, which is all that the cut left.
  // The read after the loop then finds the end at W.
  for (int i = 0; i < int(W / 512); ++i) {
    ASSERT_EQ(r.Read(b.data(), b.size()), 512u) << "read " << i;
    ASSERT_EQ(b, Pattern(total, 512));
    total += 512;
  }
  EXPECT_EQ(r.Read(b.data(), b.size()), 0u);
  EXPECT_EQ(r.GetPosition(), W);
}

TEST(MappedFileReader, AFileCutShortUnderTheReaderEndsTheReadsCleanly) {
  plat::testing::TempFolder dir;
  const auto path = WritePatternFile(dir, "shrink.rqz", 3 * W);
  for (bool preload : {false, true}) {
    CMappedFileReader r;
    ASSERT_TRUE(r.OpenMapped(path));
    if (preload) r.StartPreload();
    Truncate(path, W + 1000);
    Bytes b(4096);
    // This was inside the file when it was opened but lies past the new end at W + 1000, so going
    // by the old size would be wrong.
    EXPECT_FALSE(r.Seek(kSeekBegin, std::int64_t(2 * W)));
    ASSERT_TRUE(r.Seek(kSeekBegin, std::int64_t(W - 96)));
    // 96 bytes up to the window edge and the 1000 that remain behind it.
    EXPECT_EQ(r.Read(b.data(), b.size()), 1096u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 1096), Pattern(W - 96, 1096));
    EXPECT_EQ(r.Read(b.data(), b.size()), 0u);
    // Restore the size for the second round.
    const Bytes all = Pattern(0, std::size_t(3 * W));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size()));
  }
}

TEST(MappedFileReader, UnmapGoesOnWithPlainReadsFromThePosition) {
  plat::testing::TempFolder dir;
  const auto path = WritePatternFile(dir, "unmap.rqz", 2 * W);
  CMappedFileReader r;
  ASSERT_TRUE(r.OpenMapped(path));
  r.StartPreload();
  // Placed in the second window, so the plain read after Unmap has to carry on at W + 103 and not
  // at the start of the window or of the file.
  ASSERT_TRUE(r.Seek(kSeekBegin, std::int64_t(W + 3)));
  Bytes b(100);
  ASSERT_EQ(r.Read(b.data(), 100), 100u);
  r.Unmap();
  EXPECT_FALSE(r.IsMapped());
  EXPECT_FALSE(r.IsPreloadEnabled());
  ASSERT_EQ(r.Read(b.data(), 100), 100u);
  EXPECT_EQ(b, Pattern(W + 103, 100));
  // Mapping again starts over at 0.
  ASSERT_TRUE(r.MapFirstWindow());
  // The position is not kept by mapping again, so a caller who wants to go on where it was must
  // seek.
  ASSERT_EQ(r.Read(b.data(), 100), 100u);
  EXPECT_EQ(b, Pattern(0, 100));
}

TEST(MappedFileReader, ReadAheadStartsAndStopsRepeatedly) {
  plat::testing::TempFolder dir;
  const auto path = WritePatternFile(dir, "toggle.rqz", 3 * W);
  CMappedFileReader r;
  ASSERT_TRUE(r.OpenMapped(path));
  // One byte more than a quarter window, so the fourth read ends at W + 4 and the reads cross each
  // edge at a different place.
  Bytes b(W / 4 + 1);
  std::uint64_t pos = 0;
  for (int i = 0; i < 20; ++i) {
    if (i % 2 == 0) r.StartPreload();
    ASSERT_EQ(r.Read(b.data(), b.size()), b.size());
    ASSERT_EQ(b, Pattern(pos, b.size()));
    pos += b.size();
    // Rewinds before a read would come up short. That happens after the eleventh read, in a round
    // with read-ahead on, so the seek must not switch it off.
    if (pos + b.size() > 3 * W) {
      ASSERT_TRUE(r.Seek(kSeekBegin, 0));
      pos = 0;
    }
    if (i % 2 == 1) r.StopPreload();
    EXPECT_EQ(r.IsPreloadEnabled(), i % 2 == 0);
  }
}

// The user-interface thread switches read-ahead while the playback thread
// reads on: every byte still comes from its own place.
TEST(MappedFileReader, ReadAheadSwitchedFromAnotherThreadWhileReading) {
  plat::testing::TempFolder dir;
  const std::uint64_t size = 6 * W + 777;
  const auto path = WritePatternFile(dir, "race.rqz", size);
  CMappedFileReader r;
  ASSERT_TRUE(r.OpenMapped(path));
  // Atomic because the two threads share it without a lock.
  std::atomic<bool> reading{true};
  std::thread ui([&] {
    // Switches up to 40 times, about 1 ms apart, and leaves sooner once the reading is done.
    for (int i = 0; i < 40 && reading.load(); ++i) {
      r.StartPreload();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      r.StopPreload();
    }
  });
  const Bytes want = Pattern(0, std::size_t(size));
  Bytes b(3000);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(r.Seek(kSeekBegin, 0));
    std::uint64_t at = 0;
    // Every block is compared at its own offset; a read of 0 bytes ends the pass, and `at` must
    // then equal the file size.
    for (std::size_t n = 0; (n = r.Read(b.data(), b.size())) > 0; at += n)
      ASSERT_TRUE(std::equal(b.begin(), b.begin() + std::ptrdiff_t(n), want.begin() + std::ptrdiff_t(at))) << at;
    EXPECT_EQ(at, size);
  }
  // The other thread refers to both `r` and `reading`, so it has to be joined before they go out
  // of scope.
  reading = false;
  ui.join();
}

// Records written near the end of a sparse file larger than 4 GiB are found
// where they are, in both modes.
TEST(MappedFileReader, FilesOver4GiBUseWholeOffsets) {
  plat::testing::TempFolder dir;
  const auto path = dir / "big.rqz";
  // Ends W / 2 + 4321 bytes past 5 GiB, beyond what a 32-bit offset can hold.
  const std::uint64_t size = (std::uint64_t(5) << 30) + W / 2 + 4321;
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the file is a hole that reads as zeros and only the
    // four records written below take up content.
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    // One record in the last full window, one in the last partial one, one
    // right at the end, and one 4 GiB in (where a 32-bit offset lands at 0).
    for (const std::uint64_t at : {size - W, size - 4096, size - 512, std::uint64_t(1) << 32}) {
      const Bytes rec = Pattern(at, 512);
      ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), off_t(at)), 512);
    }
    ::close(fd);
  }
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "plain");
    CMappedFileReader r;
    ASSERT_TRUE(mapped ? r.OpenMapped(path) : r.Open(path));
    EXPECT_EQ(r.GetSize(), size);
    Bytes b(512);
    // The record at 4 GiB starts with group 1 << 30, bytes 00 00 00 40. An offset cut to 32 bits
    // would read zeros from the hole at the start and so not match.
    for (const std::uint64_t at : {size - W, size - 4096, std::uint64_t(1) << 32}) {
      ASSERT_TRUE(r.Seek(kSeekBegin, std::int64_t(at)));
      EXPECT_EQ(r.GetPosition(), at);
      ASSERT_EQ(r.Read(b.data(), 512), 512u);
      EXPECT_EQ(b, Pattern(at, 512)) << at;
    }
    ASSERT_TRUE(r.Seek(kSeekEnd, -512));
    EXPECT_EQ(r.GetPosition(), size - 512);
    ASSERT_EQ(r.Read(b.data(), 512), 512u);
    EXPECT_EQ(b, Pattern(size - 512, 512));
    EXPECT_EQ(r.Read(b.data(), 512), 0u);
    // Counts from the end, where the last read stopped, so it lands at size - 1024.
    ASSERT_TRUE(r.Seek(kSeekCurrent, -1024));
    EXPECT_EQ(r.GetPosition(), size - 1024);
  }
}

}  // namespace
