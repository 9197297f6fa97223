/*
 * Checks how backup files are recognised, scanned, listed and selected, and when the next part is
 * offered. Most file tests lay out records byte by byte with RecordBytes and PartBuilder, write
 * them to a temporary folder of their own and compare what the engine functions report with
 * offsets kept while building. The later groups build on the earlier ones: a file must scan as a
 * part before a list can hold it, and selection works on list entries. The last group runs the
 * same scan and listing on backups from the writer peer, and is skipped when its tools are not
 * installed.
 */
#include "player/engine/backup_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/bytes.h"
#include "platform/testing/testing.h"
#include "player/engine/mapped_file_reader.h"
#include "tests/player/backup_writer_peer.h"

using namespace player;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSector = 512;
// The tests of long parts work out from this window size where the search for the last record
// begins, so they follow a change of the constant.
constexpr std::uint64_t W = kReaderWindowSize;

// The defaults describe a record that a scan accepts both as first and as last: a known model, a
// known marker and a codestream end. Tests change one field at a time, so a refusal can be put
// down to that field. Four sectors make 2048 bytes.
struct Rec {
  RecordTime time{2008, 5, 6, 7, 8, 9};
  std::uint32_t model = 0x30016;
  std::uint32_t sectors = 4;  // header included
  std::uint32_t audio = 0;
  std::uint8_t marker = 0xFA;
  bool codestreamEnd = true;  // D9 FF in the record's last sector
};

// One record as the recorder stores it: header, then body sectors.
Bytes RecordBytes(const Rec& r) {
  // Sectors must be at least 1, because the span below covers a whole header sector. The zero fill
  // matters too: stray bytes in the body could read as a marker or a codestream end.
  Bytes rec(r.sectors * kSector, 0);
  const std::span<std::uint8_t> h(rec.data(), kSector);
  h[0] = r.marker;
  h[1] = h[2] = h[3] = 0xFF;
  plat::WriteLe32At(h, 4, r.model);
  plat::WriteLe32At(h, 64, r.sectors);
  // The year is stored as a count from 1996, so 2008 is written as 12; month, day and the clock
  // fields are stored as they are.
  plat::WriteLe32At(h, 96, std::uint32_t(r.time.year - 1996));
  plat::WriteLe32At(h, 100, std::uint32_t(r.time.month));
  plat::WriteLe32At(h, 104, std::uint32_t(r.time.day));
  plat::WriteLe32At(h, 108, std::uint32_t(r.time.hour));
  plat::WriteLe32At(h, 112, std::uint32_t(r.time.minute));
  plat::WriteLe32At(h, 116, std::uint32_t(r.time.second));
  plat::WriteLe32At(h, 220, r.audio);
  // A record of one sector is all header and gets no codestream end. Otherwise the pair goes to
  // offset 100 of the last sector; the offset has to be even, or the scan would not count it.
  if (r.codestreamEnd && r.sectors > 1) {
    const std::size_t last = (r.sectors - 1) * kSector;
    rec[last + 100] = 0xD9;
    rec[last + 101] = 0xFF;
  }
  return rec;
}

// A frame-stream part laid out by hand: a 64 KiB head area, then records
// placed sector by sector.
class PartBuilder {
 public:
  // 0x10000 bytes are 128 sectors, so the first record added without padding lands at 0x10000,
  // where the scan begins to look for records.
  PartBuilder() : m_bytes(0x10000, 0) {}

  // Appends a record and returns its header offset.
  std::uint64_t Add(const Rec& r) {
    // The size before the insert is the offset of the new header. It stays on a sector boundary
    // only while padding before it is a multiple of 512 bytes.
    const std::uint64_t at = m_bytes.size();
    const Bytes rec = RecordBytes(r);
    m_bytes.insert(m_bytes.end(), rec.begin(), rec.end());
    return at;
  }
  // Appends sectors of filler (no marker, no codestream end).
  void Pad(std::size_t bytes) { m_bytes.resize(m_bytes.size() + bytes, 0); }
  // Sets the total size instead of adding to it; a size below the current one would cut off
  // records already added.
  void PadTo(std::size_t size) { m_bytes.resize(size, 0); }
  std::size_t Size() const { return m_bytes.size(); }
  // Gives write access to the laid-out bytes, so a test can plant single bytes in a record or take
  // a cut copy of the part.
  Bytes& Data() { return m_bytes; }

  std::filesystem::path Write(const std::filesystem::path& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(m_bytes.data()), std::streamsize(m_bytes.size()));
    return path;
  }

 private:
  Bytes m_bytes;
};

// Times from this helper differ in the second alone, so a test's record order can be read from one
// number.
RecordTime At(int second) { return {2008, 5, 6, 7, 8, second}; }

// A small valid part: three records a second apart.
PartBuilder SmallPart(std::uint32_t model = 0x30016) {
  // The default records take 2048 bytes each, so the headers lie at 0x10000, 0x10800 and 0x11000
  // and the file is 71680 bytes long. The times must differ: a record with the start time is not
  // accepted as the last one.
  PartBuilder b;
  for (int i = 0; i < 3; ++i) {
    Rec r;
    r.time = At(i);
    r.model = model;
    b.Add(r);
  }
  return b;
}

// Truncates the file, so a loop can reuse one name without bytes of a longer earlier case staying
// behind.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ---- probe

TEST(ProbeFileType, TheFirstMarkedBlockDecides) {
  // Marks count only at the start of a whole 512-byte block, and the lowest marked block wins.
  // With 1300 bytes the block at 1024 has 276 bytes and is ignored; with 1536 bytes the same
  // marker is found.
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> marks;  // offset, bytes
    std::size_t size;
    BackupFileKind kind;
  };
  const std::string rec = "\xFA\xFF\xFF\xFF", recB = "\xFB\xFF\xFF\xFF", grp = "ZQLT";
  const Case cases[] = {
      {"empty", {}, 0, BackupFileKind::Unknown},
      {"zeros", {}, 4096, BackupFileKind::Unknown},
      {"record at 0", {{0, rec}}, 512, BackupFileKind::FrameStream},
      {"second marker", {{1024, recB}}, 2048, BackupFileKind::FrameStream},
      {"group at 0", {{0, grp}}, 512, BackupFileKind::Group},
      {"group before records", {{1536, grp}, {4096, rec}}, 8192, BackupFileKind::Group},
      {"records before a group", {{512, rec}, {1024, grp}}, 2048, BackupFileKind::FrameStream},
      {"marker off a block start", {{100, rec}}, 1024, BackupFileKind::Unknown},
      {"marker in a short last block", {{1024, rec}}, 1300, BackupFileKind::Unknown},
      {"marker in the last whole block", {{1024, rec}}, 1536, BackupFileKind::FrameStream},
      {"after a read chunk's end", {{128 * 512 + 512, grp}}, 128 * 512 + 1024, BackupFileKind::Group},
      {"three bytes of marker", {{0, "\xFA\xFF\xFF\x00"}}, 512, BackupFileKind::Unknown},
  };
  plat::testing::TempFolder dir;
  for (const Case& c : cases) {
    Bytes b(c.size, 0);
    // The literal of the three-byte case ends at its zero byte when it becomes a std::string, so
    // three bytes are copied and the fourth is the zero already in the buffer. Each mark must fit
    // within the case's size.
    for (const auto& [at, s] : c.marks) std::copy(s.begin(), s.end(), b.begin() + std::ptrdiff_t(at));
    const auto path = dir / "probe.bin";
    WriteBytes(path, b);
    EXPECT_EQ(ProbeFileType(path), c.kind) << c.what;
  }
  // A path that cannot be read as a file, whether missing or a folder, gives the same answer as a
  // file without marks.
  EXPECT_EQ(ProbeFileType(dir / "missing.rqz"), BackupFileKind::Unknown);
  EXPECT_EQ(ProbeFileType(dir.Path()), BackupFileKind::Unknown);
}

TEST(ProbeFileType, LooksAtNoMoreThanTheBlockLimit) {
  plat::testing::TempFolder dir;
  // Blocks count from 0, so the block numbered limit - 1 is the last one looked at and the block
  // numbered limit is the first one ignored.
  for (const auto& [block, kind] : {std::pair{kProbeBlockLimit - 1, BackupFileKind::FrameStream},
                                    std::pair{kProbeBlockLimit, BackupFileKind::Unknown}}) {
    const auto path = dir / "limit.bin";
    // The file is opened without truncation, so the marker of the first round would still be there
    // in the second and be found below the limit.
    std::filesystem::remove(path);
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    const std::uint8_t marker[4] = {0xFA, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(::pwrite(fd, marker, 4, off_t(block * kSector)), 4);
    // Extends the file to the end of the marked block, since a marker in a short last block does
    // not count. The range skipped before the marker reads as zeros.
    ASSERT_EQ(::ftruncate(fd, off_t((block + 1) * kSector)), 0);
    ::close(fd);
    EXPECT_EQ(ProbeFileType(path), kind) << block;
  }
}

// ---- record times and kinds

TEST(RecordTimes, CoarseSecondsOrderTheRecords) {
  // The result is true only when b is strictly later than a; equal times give false. The cases
  // across a month and a year end show that larger units outweigh smaller ones.
  struct Case {
    RecordTime a, b;
    bool later;
  };
  const Case cases[] = {
      {At(5), At(5), false},
      {At(5), At(6), true},
      {At(6), At(5), false},
      {{2008, 1, 31, 23, 59, 59}, {2008, 2, 1, 0, 0, 0}, true},
      {{2004, 12, 31, 23, 59, 59}, {2005, 1, 1, 0, 0, 0}, true},
      {{2005, 1, 1, 0, 0, 0}, {2004, 12, 31, 23, 59, 59}, false},
      {{2008, 5, 6, 7, 8, 9}, {2008, 5, 6, 7, 9, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeNotBefore(c.a, c.b), c.later) << CoarseSeconds(c.a);
}

TEST(RecordTimes, ReadFromTheLow16BitsWith1996Added) {
  // The high halves hold junk that must be dropped: year 0x0001000C gives 12 and so 2008, hour
  // 0x00050016 gives 0x16, which is 22, and second 0x00010000 gives 0.
  viewer::FrameRecordHeader h;
  h.year = 0x0001000C;
  h.month = 0xFFFF0003;
  h.day = 17;
  h.hour = 0x00050016;
  h.minute = 59;
  h.second = 0x00010000;
  EXPECT_EQ(ReadRecordTime(h), (RecordTime{2008, 3, 17, 22, 59, 0}));
}

// The low byte names the channels in hex digits that read as decimal: 0x04, 0x08 and 0x16 give 2,
// 3 and 4. The third byte then adds 0, 8 or 4 for 1, 2 or 3, so 0x20016 gives 4 + 8 = 12. Other
// values in either byte give 0, as 0x10 does, and the top byte is ignored.
TEST(PartType, FromChannelAndGenerationBytes) {
  struct Case {
    std::uint32_t model, type;
  };
  const Case cases[] = {
      {0x10004, 2}, {0x20004, 10}, {0x30004, 6},  {0x10008, 3}, {0x20008, 11},
      {0x30008, 7}, {0x10016, 4},  {0x20016, 12}, {0x30016, 8}, {0x00016, 0},
      {0x40008, 0}, {0x10010, 0},  {0x4, 0},      {0x30005, 0}, {0xFF030016, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(PartTypeOf(c.model), c.type) << std::hex << c.model;
}

// ---- part scan

TEST(ScanPart, FindsTheFirstAndLastRecordOfASmallPart) {
  plat::testing::TempFolder dir;
  PartBuilder b;
  Rec r;
  r.audio = 1;
  r.time = At(1);
  const auto first = b.Add(r);
  r.time = At(2);
  b.Add(r);
  r.time = At(3);
  // First and last record differ in the audio flag, so the check below shows that the entry takes
  // it from the first one.
  r.audio = 0;
  const auto last = b.Add(r);
  PartEntry e;
  ASSERT_TRUE(ScanPart(b.Write(dir / "a.rqz"), e));
  EXPECT_EQ(e.path, dir / "a.rqz");
  EXPECT_EQ(e.firstRecordOffset, first);
  EXPECT_EQ(e.lastRecordOffset, last);
  EXPECT_EQ(e.audioFlag, 1u);
  EXPECT_EQ(e.partType, 8u);
  EXPECT_EQ(e.startTime, At(1));
  EXPECT_EQ(e.endTime, At(3));
}

TEST(ScanPart, FirstRecordRules) {
  struct Case {
    const char* what;
    // The search covers 128 sectors from 0x10000, so a header 127 sectors in is the last that can
    // be found and one at 128 is missed.
    std::size_t skipSectors;   // filler after the head area
    std::uint32_t firstModel;  // a record before the good one; 0: none
    std::uint8_t marker;
    bool found;
  };
  const Case cases[] = {
      {"right at the record area", 0, 0, 0xFA, true},
      {"the second marker", 0, 0, 0xFB, true},
      {"in the last block searched", 127, 0, 0xFA, true},
      {"past the blocks searched", 128, 0, 0xFA, false},
      {"after an unknown channel byte", 0, 0x30005, 0xFA, true},
      {"after a channel byte of ten", 0, 0x10010, 0xFA, true},
  };
  plat::testing::TempFolder dir;
  for (const Case& c : cases) {
    PartBuilder b;
    b.Pad(c.skipSectors * kSector);
    // A record whose model gives part type 0 must not become the first one. It fills 0x10000 to
    // 0x107FF, so the good record is expected at 0x10800.
    if (c.firstModel) {
      Rec odd;
      odd.model = c.firstModel;
      odd.time = At(0);
      b.Add(odd);
    }
    Rec r;
    r.marker = c.marker;
    r.time = At(1);
    r.model = 0x20008;
    const auto first = b.Add(r);
    // A second record with a later time is needed for success, because a part with one record
    // alone is refused.
    r.time = At(2);
    b.Add(r);
    PartEntry e;
    const bool ok = ScanPart(b.Write(dir / "p.rqz"), e);
    EXPECT_EQ(ok, c.found) << c.what;
    if (ok) {
      EXPECT_EQ(e.firstRecordOffset, first) << c.what;
      EXPECT_EQ(e.partType, 11u) << c.what;
    }
  }
}

// A last record needs a codestream end and a time other than the start time. Records that fail
// either test are passed over on the way back and do not stop the search: in a, b2, same, same the
// answer is b2 at index 1.
TEST(ScanPart, LastRecordRules) {
  plat::testing::TempFolder dir;
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    int lastIndex;  // -1: the scan fails
  };
  Rec a, b2, c3, noEnd, same;
  a.time = At(1);
  b2.time = At(2);
  c3.time = At(3);
  noEnd.time = At(4);
  noEnd.codestreamEnd = false;
  same.time = At(1);
  Rec other = c3;
  other.marker = 0xFB;
  other.model = 0x99;  // any marker counts for the last record
  const Case cases[] = {
      {"plain", {a, b2, c3}, 2},
      {"a record without a codestream end is passed", {a, b2, noEnd}, 1},
      {"the start time never ends a part", {a, same, same}, -1},
      {"a later record before equal ones", {a, b2, same, same}, 1},
      {"one record alone", {a}, -1},
      {"no codestream end at all", {a, noEnd, noEnd}, -1},
      {"either marker, any model", {a, b2, other}, 2},
  };
  for (const Case& c : cases) {
    PartBuilder pb;
    std::vector<std::uint64_t> at;
    // The offsets run parallel to the case's records, so lastIndex serves for both lists.
    for (const Rec& r : c.recs) at.push_back(pb.Add(r));
    PartEntry e;
    const bool ok = ScanPart(pb.Write(dir / "l.rqz"), e);
    ASSERT_EQ(ok, c.lastIndex >= 0) << c.what;
    if (ok) {
      EXPECT_EQ(e.lastRecordOffset, at[std::size_t(c.lastIndex)]) << c.what;
      EXPECT_EQ(e.endTime, c.recs[std::size_t(c.lastIndex)].time) << c.what;
    }
  }
}

// The end of a stored codestream is the pair D9 FF at an even offset of a
// sector: the last record below carries only the bytes given, and without
// a pair that counts the search goes back to the first record, which never
// ends a part.
TEST(ScanPart, TheCodestreamEndCountsOnlyAtAnEvenOffset) {
  plat::testing::TempFolder dir;
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // offset in the last sector, value
    bool found;
  };
  const Case cases[] = {
      {"at the sector's start", {{0, 0xD9}, {1, 0xFF}}, true},
      {"inside", {{100, 0xD9}, {101, 0xFF}}, true},
      {"its last pair", {{510, 0xD9}, {511, 0xFF}}, true},
      {"at an odd offset", {{101, 0xD9}, {102, 0xFF}}, false},
      {"D9 as the sector's last byte", {{511, 0xD9}}, false},
      {"the other order", {{100, 0xFF}, {101, 0xD9}}, false},
      {"an odd D9 before an even pair", {{99, 0xD9}, {100, 0xD9}, {101, 0xFF}}, true},
      {"an even D9 without FF, then an odd pair", {{100, 0xD9}, {103, 0xD9}, {104, 0xFF}}, false},
      {"D9 everywhere, no FF", {{0, 0xD9}, {1, 0xD9}, {2, 0xD9}, {3, 0xD9}}, false},
  };
  for (const Case& c : cases) {
    PartBuilder pb;
    Rec first, last;
    first.time = At(1);
    last.time = At(2);
    // Leaves out the pair that RecordBytes would put at offset 100; otherwise the record would be
    // accepted whatever bytes the case plants.
    last.codestreamEnd = false;
    pb.Add(first);
    const std::uint64_t lastAt = pb.Add(last);
    // The last record ends the file, so its last sector is the last 512 bytes. The pairs are read
    // from even offsets: with D9 at 99 and 100 and FF at 101, the pair at 100 still counts.
    const std::size_t sector = pb.Size() - kSector;
    for (const auto& [at, v] : c.bytes) pb.Data()[sector + at] = v;
    PartEntry e;
    const bool ok = ScanPart(pb.Write(dir / "e.rqz"), e);
    ASSERT_EQ(ok, c.found) << c.what;
    if (ok) { EXPECT_EQ(e.lastRecordOffset, lastAt) << c.what; }
  }
}

// In a long part the search for the last record begins one window and one
// sector before the last, partial window: the records after it are not seen.
TEST(ScanPart, ALongPartIsSearchedFromBeforeItsLastWindows) {
  plat::testing::TempFolder dir;
  // The sizes cover a partial last window, none at all and one of a single sector. The search
  // starts at 2 * W - 512 for the first two and at W - 512 for the third.
  for (const std::uint64_t size : {3 * W + 1000, 3 * W, 2 * W + 512}) {
    PartBuilder pb;
    std::vector<std::uint64_t> at;
    std::vector<RecordTime> times;
    int i = 0;
    // Adds whole records while they fit, which leaves less than 4096 bytes to fill up to the
    // wanted size.
    while (pb.Size() + 8 * kSector <= size) {
      Rec r;
      r.sectors = 8;
      // Each record is one second after the one before, so an end time points to one record and
      // only the first has the start time.
      r.time = {2008, 5, 6, 7, (i / 60) % 60, i % 60};
      times.push_back(r.time);
      at.push_back(pb.Add(r));
      ++i;
    }
    pb.PadTo(std::size_t(size));
    const std::uint64_t start = size - size % W - W - kSector;
    // The last record whose codestream end lies at or before the start.
    std::size_t want = 0;
    // In an eight-sector record the codestream end is in the last sector, 7 * 512 = 3584 bytes
    // after the header. Offsets rise with k, so the last match kept is the nearest one before the
    // start.
    for (std::size_t k = 0; k < at.size(); ++k)
      if (at[k] + 7 * kSector <= start) want = k;
    PartEntry e;
    ASSERT_TRUE(ScanPart(pb.Write(dir / "long.rqz"), e)) << size;
    EXPECT_EQ(e.lastRecordOffset, at[want]) << size;
    EXPECT_EQ(e.endTime, times[want]) << size;
  }
}

TEST(ScanPart, OffsetsPast4GiBAreKeptWhole) {
  plat::testing::TempFolder dir;
  const auto path = dir / "big.rqz";
  const std::uint64_t size = (std::uint64_t(5) << 30) + 1000;
  const std::uint64_t start = size - size % W - W - kSector;
  // The record is 2048 bytes long, so placed 4096 bytes before the start it lies wholly in the
  // part of the file that is searched. An offset cut to 32 bits would come out 4 GiB too low.
  const std::uint64_t lastAt = start - 4096;
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  Rec r;
  r.time = At(1);
  const Bytes first = RecordBytes(r);
  r.time = At(5);
  r.audio = 3;
  const Bytes last = RecordBytes(r);
  ASSERT_EQ(::pwrite(fd, first.data(), first.size(), 0x10000), ssize_t(first.size()));
  ASSERT_EQ(::pwrite(fd, last.data(), last.size(), off_t(lastAt)), ssize_t(last.size()));
  // Only the two records are written; the rest is a hole that reads as zeros, so the test need not
  // write 5 GiB.
  ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
  ::close(fd);
  PartEntry e;
  ASSERT_TRUE(ScanPart(path, e));
  EXPECT_EQ(e.firstRecordOffset, 0x10000u);
  EXPECT_EQ(e.lastRecordOffset, lastAt);
  EXPECT_EQ(e.endTime, At(5));
}

TEST(ScanPart, DamagedOrShortFilesAreNotParts) {
  plat::testing::TempFolder dir;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Each cut removes something a part needs: the record area, the rest of the first header, or the
  // later record that could end the part. The last cut keeps 0x10000 + 2048 bytes, one complete
  // record.
  PartBuilder good = SmallPart();
  Bytes cutHead(good.Data().begin(), good.Data().begin() + 0x8000);
  Bytes headOnly(good.Data().begin(), good.Data().begin() + 0x10000);
  Bytes cutInFirst(good.Data().begin(), good.Data().begin() + 0x10000 + 300);
  Bytes firstOnly(good.Data().begin(), good.Data().begin() + 0x10000 + 4 * kSector);
  const Case cases[] = {
      {"empty", {}},
      {"shorter than the head area", cutHead},
      {"only the head area", headOnly},
      {"cut inside the first header", cutInFirst},
      {"only the first record", firstOnly},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "d.rqz", c.bytes);
    PartEntry e;
    // A value no scan yields here; finding it again shows that a failed scan leaves the caller's
    // entry as it was.
    e.partType = 77;
    EXPECT_FALSE(ScanPart(dir / "d.rqz", e)) << c.what;
    EXPECT_EQ(e.partType, 77u) << c.what;  // untouched
  }
  PartEntry e;
  EXPECT_FALSE(ScanPart(dir / "missing.rqz", e));
}

// ---- the list of parts

class PartFolder : public ::testing::Test {
 protected:
  std::filesystem::path Part(const std::string& name, std::uint32_t model = 0x30016) {
    return SmallPart(model).Write(m_dir / name);
  }
  // A refused list and an empty one both come back as no names. Order and repeats are kept, as the
  // tests below depend on both.
  std::vector<std::string> Listed(const std::string& chosen) {
    std::vector<PartEntry> parts;
    std::vector<std::string> names;
    if (!ListParts(m_dir / chosen, parts)) return names;
    for (const PartEntry& p : parts) names.push_back(p.path.filename().string());
    return names;
  }
  plat::testing::TempFolder m_dir;
};

using Names = std::vector<std::string>;

// The sequence ends at the first missing number: without a.RQ2 the existing a.RQ3 is not reached.
TEST_F(PartFolder, PartsFollowTheExtensionOrder) {
  Part("a.rqz");
  Part("a.RQ0");
  Part("a.RQ1");
  Part("a.RQ3");  // after a gap
  Part("a.rq2");  // lower case is not a part
  EXPECT_EQ(Listed("a.rqz"), (Names{"a.rqz", "a.RQ0", "a.RQ1"}));
}

TEST_F(PartFolder, AnyBaseNameWhenItIsTheOnlyBackup) {
  Part("day.rqz");
  Part("day-1.RQ0");
  Part("day-2.RQ1");
  EXPECT_EQ(Listed("day.rqz"), (Names{"day.rqz", "day-1.RQ0", "day-2.RQ1"}));
}

// A second .rqz makes the base name count. The list for b ends after b.RQ0 and does not go on with
// a.RQ1.
TEST_F(PartFolder, TwoBackupsInOneFolderKeepTheirOwnParts) {
  Part("a.rqz");
  Part("a.RQ0");
  Part("a.RQ1");
  Part("b.rqz");
  Part("b.RQ0");
  EXPECT_EQ(Listed("a.rqz"), (Names{"a.rqz", "a.RQ0", "a.RQ1"}));
  EXPECT_EQ(Listed("b.rqz"), (Names{"b.rqz", "b.RQ0"}));
}

// The chosen file is entered first and the numbered sequence then starts at RQ0 regardless, so
// choosing x.RQ0 enters it a second time.
TEST_F(PartFolder, AChosenFirstPartIsListedTwice) {
  Part("x.RQ0");
  Part("x.RQ1");
  EXPECT_EQ(Listed("x.RQ0"), (Names{"x.RQ0", "x.RQ0", "x.RQ1"}));
}

// The chosen file counts towards the limit: m.rqz and RQ0 to RQ8 make ten, and RQ9 is dropped.
TEST_F(PartFolder, TenEntriesAtMost) {
  Part("m.rqz");
  for (int i = 0; i <= 9; ++i) Part("m.RQ" + std::to_string(i));
  Names want{"m.rqz"};
  for (int i = 0; i <= 8; ++i) want.push_back("m.RQ" + std::to_string(i));
  EXPECT_EQ(Listed("m.rqz"), want);
}

// A damaged file and a folder act differently. The 100-byte c.RQ0 is skipped and c.RQ1 still
// taken, while the folder at c.RQ2 ends the sequence like a missing part, so c.RQ3 is not listed.
TEST_F(PartFolder, AnUnreadablePartIsLeftOutAndTheSequenceGoesOn) {
  Part("c.rqz");
  WriteBytes(m_dir / "c.RQ0", Bytes(100, 0));
  Part("c.RQ1");
  std::filesystem::create_directory(m_dir / "c.RQ2");  // a folder is passed over
  Part("c.RQ3");
  EXPECT_EQ(Listed("c.rqz"), (Names{"c.rqz", "c.RQ1"}));
}

TEST_F(PartFolder, NothingWhenTheChosenFileHasNoRecords) {
  WriteBytes(m_dir / "e.rqz", Bytes(0x20000, 0));
  Part("e.RQ0");
  // Starts with three entries to show that a failed call empties the caller's list and does not
  // leave old parts in it.
  std::vector<PartEntry> parts(3);
  EXPECT_FALSE(ListParts(m_dir / "e.rqz", parts));
  EXPECT_TRUE(parts.empty());
  EXPECT_FALSE(ListParts({}, parts));
}

// ---- selection, audio and the next part

TEST(SelectPart, ChannelCountAndLayoutFollowThePartType) {
  struct Case {
    std::uint32_t type;
    int channels, button;
  };
  const Case cases[] = {
      {2, 4, kLayoutButton2x2},
      {6, 4, kLayoutButton2x2},
      {10, 4, kLayoutButton2x2},
      {3, 8, kLayoutButton3x3},
      {7, 8, kLayoutButton3x3},
      {11, 8, kLayoutButton3x3},
      {4, 16, kLayoutButton4x4},
      {8, 16, kLayoutButton4x4},
      {12, 16, kLayoutButton4x4},
      {0, 99, 9999},
      {13, 99, 9999},
      {5, 99, 9999},
  };
  for (const Case& c : cases) {
    std::vector<PartEntry> parts(2);
    parts[1].partType = c.type;
    parts[1].firstRecordOffset = 0x10000;
    // The low 32 bits of this offset are zero, so a copy through a 32-bit field would give 0 and
    // fail the check.
    parts[1].lastRecordOffset = std::uint64_t(5) << 32;
    PartSelection s;
    // Values no known type sets. For types 0, 5 and 13 they must come back unchanged, while the
    // call still succeeds and sets index, type and offset.
    s.channelCount = 99;
    s.layoutButton = 9999;
    ASSERT_TRUE(SelectPart(parts, 1, s));
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.partType, c.type);
    EXPECT_EQ(s.lastRecordOffset, std::uint64_t(5) << 32);
    EXPECT_EQ(s.channelCount, c.channels) << c.type;
    EXPECT_EQ(s.layoutButton, c.button) << c.type;
  }
  std::vector<PartEntry> parts(2);
  PartSelection s;
  EXPECT_FALSE(SelectPart(parts, 2, s));
  EXPECT_FALSE(SelectPart(parts, -1, s));
  EXPECT_EQ(s.index, -1);
}

// The flag must be nonzero, and even then types 2, 3, 4, 10, 11 and 12 have no audio. Types 6, 7
// and 8, those with third model byte 3, follow the flag, and so does the unknown type 0.
TEST(PartHasAudio, OnlyWhereTheRecorderRecordsIt) {
  struct Case {
    std::uint32_t flag, type;
    bool audio;
  };
  const Case cases[] = {
      {1, 6, true},  {1, 7, true},   {1, 8, true},   {0, 8, false},  {1, 2, false}, {1, 3, false},
      {1, 4, false}, {1, 10, false}, {1, 11, false}, {1, 12, false}, {7, 0, true},
  };
  for (const Case& c : cases) {
    PartEntry p;
    p.audioFlag = c.flag;
    p.partType = c.type;
    EXPECT_EQ(PartHasAudio(p), c.audio) << c.flag << " " << c.type;
  }
}

TEST(AskNextPart, WhenToAskAndWhichPartToOpen) {
  // States 1 and 3 ask for the part after the selected one, 2 and 4 for the part before it; the
  // other states listed do not ask. State 1 with part 0 of 3 selected leads to index 1. An index
  // of -1 means there is no part to open.
  struct Case {
    int state, selected, count;
    std::string_view text;
    int index;
  };
  const Case cases[] = {
      {1, 0, 3, "Open Next File ?", 1},
      {3, 1, 3, "Open Next File ?", 2},
      {1, 2, 3, {}, -1},  // forward in the last part
      {2, 2, 3, "Open Previous File ?", 1},
      {4, 1, 3, "Open Previous File ?", 0},
      {2, 0, 3, {}, -1},  // backward in the first part
      {1, 0, 1, {}, -1},
      {0, 1, 3, {}, -1},
      {5, 1, 3, {}, -1},
      {6, 1, 3, {}, -1},
      {7, 1, 3, {}, -1},
      {8, 1, 3, {}, -1},
      {9, 1, 3, {}, -1},
      {1, -1, 3, {}, -1},
      {2, 3, 3, {}, -1},  // an index outside the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.selected << "/" << c.count);
    const NextPartQuestion q = NextPartQuestionFor(c.state, c.selected, c.count);
    EXPECT_EQ(q.text, c.text);
    for (bool yes : {false, true}) {
      std::vector<std::string> asked;
      // The callback stands in for the user's answer and records each question, so the test can
      // tell a refusal from a question that was never put.
      const NextPartChoice choice = AskNextPart(c.state, c.selected, c.count, [&](std::string_view t) {
        asked.emplace_back(t);
        return yes;
      });
      EXPECT_EQ(asked.size(), c.text.empty() ? 0u : 1u);
      if (!asked.empty()) { EXPECT_EQ(asked[0], c.text); }
      EXPECT_EQ(choice.open, yes && !c.text.empty());
      // After a no the index is -1 as well, even where a neighbouring part exists, so an index is
      // given only together with open.
      EXPECT_EQ(choice.index, choice.open ? c.index : -1);
    }
  }
}

// ---- backups made by the writer peer, from the byte tables

class WrittenBackups : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies need no check of their
    // own for the tools.
    if (!playertest::HaveWriterTools()) GTEST_SKIP() << "python3 or opj_compress missing";
  }
  playertest::WrittenBackup Write(const std::string& folder, const std::string& json) {
    auto b = playertest::WriteBackup(m_dir / folder, json);
    EXPECT_TRUE(b.ok) << json;
    return b;
  }
  static RecordTime Time(const playertest::RecordTime& t) { return {t[0], t[1], t[2], t[3], t[4], t[5]}; }
  // Each listed entry matches the written part of the same file: its first
  // record, and as the last the last one that ends a codestream (an
  // audio-only record does not).
  static void ExpectMatches(const std::vector<PartEntry>& listed, const playertest::WrittenBackup& b) {
    for (const PartEntry& e : listed) {
      const auto w = std::find_if(b.parts.begin(), b.parts.end(), [&](const auto& p) { return p.path == e.path; });
      // Checked before w is used. A failed ASSERT leaves only this helper, so the calling test
      // goes on after it.
      ASSERT_NE(w, b.parts.end()) << e.path;
      EXPECT_EQ(e.firstRecordOffset, w->firstOffset) << e.path;
      EXPECT_EQ(e.startTime, Time(w->start)) << e.path;
      const playertest::WrittenRecord* last = nullptr;
      // Runs through all records without stopping, so the last match stays. An eocOffset of 0
      // marks a record without a codestream end, such as the audio record that closes the second
      // part below.
      for (const auto& r : b.records)
        if (r.part == w->index && r.eocOffset != 0) last = &r;
      ASSERT_NE(last, nullptr) << e.path;
      EXPECT_EQ(e.lastRecordOffset, last->offset) << e.path;
      EXPECT_EQ(e.endTime, Time(last->time)) << e.path;
    }
  }
  static Names NamesOf(const std::vector<PartEntry>& listed) {
    Names n;
    for (const PartEntry& e : listed) n.push_back(e.path.filename().string());
    return n;
  }
  plat::testing::TempFolder m_dir;
};

TEST_F(WrittenBackups, PartsAreFoundWithTheirRecordsAndTimes) {
  const auto b = Write("bk", R"({"name": "day", "model": "0x30008", "parts": [
      {"records": [{"kind": "plain", "channel": 1, "repeat": 4}]},
      {"records": [{"kind": "pair", "channel": 2, "repeat": 3}, {"kind": "audio"}]},
      {"records": [{"kind": "quad", "channel": 4, "repeat": 2}, {"kind": "field", "channel": 0}]}]})");
  ASSERT_EQ(b.parts.size(), 3u);
  EXPECT_EQ(ProbeFileType(b.parts[0].path), BackupFileKind::FrameStream);
  std::vector<PartEntry> listed;
  ASSERT_TRUE(ListParts(b.parts[0].path, listed));
  EXPECT_EQ(NamesOf(listed), (Names{"day.rqz", "day.RQ0", "day.RQ1"}));
  ExpectMatches(listed, b);
  // Model 0x30008 gives 3 for eight channels plus 4 for third byte 3, hence type 7 for the listed
  // parts.
  for (const PartEntry& e : listed) EXPECT_EQ(e.partType, 7u);
}

TEST_F(WrittenBackups, AMissingOrDamagedPartEndsOrBreaksTheSequence) {
  // One part description reused as text in both layouts, so the parts differ only in being whole,
  // missing or cut.
  const std::string plain = R"({"records": [{"kind": "plain", "repeat": 3}]})";
  const auto b =
      Write("gap", R"({"parts": [)" + plain + "," + plain + R"(, {"missing": true, "records": []},)" + plain + "]}");
  std::vector<PartEntry> listed;
  ASSERT_TRUE(ListParts(b.parts[0].path, listed));
  EXPECT_EQ(NamesOf(listed), (Names{"backup.rqz", "backup.RQ0"}));
  ExpectMatches(listed, b);

  // A part cut inside its first record is left out; the next one is taken.
  const auto c =
      Write("cut", R"({"parts": [)" + plain + R"(, {"cut": 65800, "records": [{"kind": "plain"}]},)" + plain + "]}");
  // 65800 is 65536 + 264, so the cut falls inside the 512-byte header of the first record. The
  // list is reused from above; the call replaces its contents.
  ASSERT_TRUE(ListParts(c.parts[0].path, listed));
  EXPECT_EQ(NamesOf(listed), (Names{"backup.rqz", "backup.RQ1"}));
}

TEST_F(WrittenBackups, ALastRecordPast4GiBInASparsePart) {
  // 5 GiB ends on a window: the search starts one window and a sector back.
  const auto b = Write("big", R"({"parts": [{"size": 5368709120, "records": [
      {"kind": "plain", "repeat": 2}, {"kind": "plain", "channel": 3, "at": -1400832}]}]})");
  ASSERT_EQ(b.records.size(), 3u);
  PartEntry e;
  ASSERT_TRUE(ScanPart(b.parts[0].path, e));
  EXPECT_EQ(e.lastRecordOffset, b.records[2].offset);
  // Makes sure the writer really placed the record beyond 32 bits; the comparison above alone
  // would also hold for a low offset.
  EXPECT_GT(e.lastRecordOffset, std::uint64_t(1) << 32);
  EXPECT_EQ(e.endTime, Time(b.records[2].time));
}

}  // namespace
