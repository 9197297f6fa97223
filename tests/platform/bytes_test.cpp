// Bounded little-endian reads and writes: at the end, past it, and after.
#include "platform/core/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Nine bytes, one more than the widest read, so a U64 can be tried both fitting and one byte
// short. The rising values expose byte order, and the final 0xFF sets the sign bit of the signed
// reads that end there.
constexpr std::array<std::uint8_t, 9> kData = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};

// Each read from a given offset: its value when it fits, else 0 with the
// reader failed and the position unchanged; a failure sticks.
TEST(ByteReaderTest, ReadsAtAndPastTheEnd) {
  struct Case {
    const char* what;
    std::size_t at;
    std::function<std::uint64_t(ByteReader&)> read;
    std::uint64_t value;
    std::size_t after;  // offset after a read that fits
    bool fits;
  } cases[] = {
      {"U8 first", 0, [](ByteReader& r) { return r.U8(); }, 0x01, 1, true},
      {"U8 last", 8, [](ByteReader& r) { return r.U8(); }, 0xFF, 9, true},
      {"U8 at end", 9, [](ByteReader& r) { return r.U8(); }, 0, 9, false},
      {"U16", 1, [](ByteReader& r) { return r.U16(); }, 0x0302, 3, true},
      {"U16 ending at the end", 7, [](ByteReader& r) { return r.U16(); }, 0xFF08, 9, true},
      {"U16 one short", 8, [](ByteReader& r) { return r.U16(); }, 0, 8, false},
      {"U32", 0, [](ByteReader& r) { return r.U32(); }, 0x04030201, 4, true},
      {"U32 ending at the end", 5, [](ByteReader& r) { return r.U32(); }, 0xFF080706, 9, true},
      {"U32 one short", 6, [](ByteReader& r) { return r.U32(); }, 0, 6, false},
      {"U16Be", 1, [](ByteReader& r) { return r.U16Be(); }, 0x0203, 3, true},
      {"U16Be one short", 8, [](ByteReader& r) { return r.U16Be(); }, 0, 8, false},
      {"U32Be ending at the end", 5, [](ByteReader& r) { return r.U32Be(); }, 0x060708FF, 9, true},
      {"U32Be one short", 6, [](ByteReader& r) { return r.U32Be(); }, 0, 6, false},
      {"U64", 1, [](ByteReader& r) { return r.U64(); }, 0xFF08070605040302, 9, true},
      {"U64 one short", 2, [](ByteReader& r) { return r.U64(); }, 0, 2, false},
      {"I16 sign", 7, [](ByteReader& r) { return std::uint64_t(std::int64_t(r.I16())); },
       std::uint64_t(std::int64_t(std::int16_t(0xFF08))), 9, true},
      {"I32 sign", 5, [](ByteReader& r) { return std::uint64_t(std::int64_t(r.I32())); },
       std::uint64_t(std::int64_t(std::int32_t(0xFF080706))), 9, true},
      {"Skip to end", 4, [](ByteReader& r) { return std::uint64_t(r.Skip(5)); }, 1, 9, true},
      {"Skip past", 4, [](ByteReader& r) { return std::uint64_t(r.Skip(6)); }, 0, 4, false},
      {"Bytes past", 5,
       [](ByteReader& r) {
         std::uint8_t b[5];
         return std::uint64_t(r.Bytes(b, 5));
       },
       0, 5, false},
  };
  for (const Case& c : cases) {
    ByteReader r(kData);
    ASSERT_TRUE(r.Seek(c.at)) << c.what;
    EXPECT_EQ(c.read(r), c.value) << c.what;
    EXPECT_EQ(r.Ok(), c.fits) << c.what;
    EXPECT_EQ(r.Failed(), !c.fits) << c.what;
    EXPECT_EQ(r.Offset(), c.after) << c.what;
    EXPECT_EQ(r.Remaining(), kData.size() - c.after) << c.what;
    // Failed stays failed, even after reads that fit.
    r.Seek(0);
    r.U8();
    EXPECT_EQ(r.Failed(), !c.fits) << c.what;
  }
}

// Seeking past the end fails and keeps the old position. A view moves the position on by its
// length; one that doesn't fit comes back empty, fails the reader and doesn't move it.
TEST(ByteReaderTest, SeekAndViewStayInside) {
  ByteReader r(kData);
  EXPECT_TRUE(r.Seek(9));  // the end itself is a place
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Seek(10));
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Offset(), 9u);

  ByteReader v(kData);
  v.Seek(6);
  // 6 + 3 is exactly the size, the longest view possible from here.
  const auto three = v.View(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three.data(), kData.data() + 6);  // a view, not a copy
  EXPECT_EQ(v.Offset(), 9u);
  EXPECT_TRUE(v.View(1).empty());
  EXPECT_TRUE(v.Failed());
  EXPECT_EQ(v.Offset(), 9u);

  // With a length of 0 the read must fail before the pointer is used, as there is nothing behind
  // it.
  ByteReader empty(nullptr, 0);
  EXPECT_EQ(empty.U8(), 0u);
  EXPECT_TRUE(empty.Failed());
}

// Writes that fit land little-endian; one that does not writes nothing.
TEST(ByteWriterTest, WritesAtAndPastTheEnd) {
  struct Case {
    const char* what;
    std::size_t at;
    std::function<bool(ByteWriter&)> write;
    std::vector<std::uint8_t> expected;  // the buffer of six 0xEE after it
  } cases[] = {
      {"U8 last", 5, [](ByteWriter& w) { return w.U8(0x11); }, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x11}},
      {"U16", 1, [](ByteWriter& w) { return w.U16(0x2211); }, {0xEE, 0x11, 0x22, 0xEE, 0xEE, 0xEE}},
      {"U32 ending at the end",
       2,
       [](ByteWriter& w) { return w.U32(0x44332211); },
       {0xEE, 0xEE, 0x11, 0x22, 0x33, 0x44}},
      {"U32 one short", 3, [](ByteWriter& w) { return w.U32(0x44332211); }, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"I32", 0, [](ByteWriter& w) { return w.I32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE}},
      {"U64 past", 0, [](ByteWriter& w) { return w.U64(1); }, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"Zeros", 4, [](ByteWriter& w) { return w.Zeros(2); }, {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x00}},
      {"Zeros past", 4, [](ByteWriter& w) { return w.Zeros(3); }, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"Bytes", 3, [](ByteWriter& w) { return w.Bytes("abc", 3); }, {0xEE, 0xEE, 0xEE, 'a', 'b', 'c'}},
      {"Bytes past", 4, [](ByteWriter& w) { return w.Bytes("abc", 3); }, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buf(6, 0xEE);
    ByteWriter w(buf);
    ASSERT_TRUE(w.Seek(c.at)) << c.what;
    const bool fits = c.write(w);
    EXPECT_EQ(buf, c.expected) << c.what;
    EXPECT_EQ(w.Failed(), !fits) << c.what;
    if (!fits) { EXPECT_EQ(w.Offset(), c.at) << c.what; }
  }
  std::vector<std::uint8_t> buf(4);
  ByteWriter w(buf);
  EXPECT_FALSE(w.Seek(5));
  EXPECT_TRUE(w.Failed());
  EXPECT_TRUE(w.U32(1));  // fits, but the failure stays
  EXPECT_TRUE(w.Failed());
}

// The single reads and writes at an offset: 0 or false when out of range.
TEST(ByteAtTest, SingleReadsAndWritesAtAnOffset) {
  EXPECT_EQ(ReadLe16At(kData, 7), 0xFF08u);
  // An out-of-range read gives 0, which a caller can't tell from a stored zero.
  EXPECT_EQ(ReadLe16At(kData, 8), 0u);
  EXPECT_EQ(ReadLe32At(kData, 5), 0xFF080706u);
  EXPECT_EQ(ReadLe32At(kData, 6), 0u);
  // The largest offset guards against wraparound: offset + 4 would come to 3, which looks in range
  // for nine bytes.
  EXPECT_EQ(ReadLe32At(kData, std::size_t(-1)), 0u);
  std::vector<std::uint8_t> buf(5, 0);
  // The order of the writes shapes the final bytes. This one gives 00 01 02 03 04, the next needs
  // offsets 2 to 5 of a five-byte buffer and changes nothing, and the 16-bit write then replaces
  // the first two bytes with 99 AA. The last one has room for one byte only and must leave the 04
  // alone.
  EXPECT_TRUE(WriteLe32At(buf, 1, 0x04030201));
  EXPECT_FALSE(WriteLe32At(buf, 2, 0xFFFFFFFF));
  EXPECT_TRUE(WriteLe16At(buf, 0, 0xAA99));
  EXPECT_FALSE(WriteLe16At(buf, 4, 0xFFFF));
  EXPECT_EQ(buf, (std::vector<std::uint8_t>{0x99, 0xAA, 0x02, 0x03, 0x04}));
}

}  // namespace
