/*
 * Checks conversion between Windows-1252, UTF-8 and UTF-16, the choice of a file's encoding from
 * its bytes, and case folding limited to ASCII. Several tests walk a table of cases and name the
 * failing row through SCOPED_TRACE. Malformed input is expected to give marks and no error, so the
 * expected strings also fix how many marks a bad sequence yields.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Windows-1252 0x80..0x9F as Windows converts them; the five bytes without
// an assigned character map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {
    u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
    0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
};

TEST(Cp1252, HighRangeDecodesAndRoundTrips) {
  for (int b = 0x80; b <= 0x9F; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, char(b));
    const std::string utf8 = AnsiToUtf8(byte);
    // Index 0 stands for byte 0x80 and index 31 for 0x9F, so the loop's bounds and the table's
    // size must change together.
    EXPECT_EQ(Utf8ToUtf16(utf8), std::u16string(1, kHigh[b - 0x80]));
    EXPECT_EQ(Utf8ToAnsi(utf8), byte);
  }
}

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  // The first byte is a zero, so both directions must go by length and not stop at a terminator.
  for (int b = 0; b < 256; ++b) all += char(b);
  const std::string utf8 = AnsiToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
  EXPECT_EQ(AnsiToUtf8("\xA0\xE9\xFF"), "\u00A0\u00E9\u00FF");  // Latin-1 half maps straight
}

TEST(Cp1252, CharactersWithoutAFormBecomeTheMissingMark) {
  struct Case {
    std::string utf8;
    char missing;
    std::string ansi;
  };
  // U+0080 and U+0081 part ways: byte 0x80 is taken by the euro sign, so U+0080 has no byte left,
  // while 0x81 is unassigned and keeps its control character. The literal before "5" is split
  // because a hex escape takes in every hex digit that follows it.
  const std::vector<Case> cases = {
      {"caf\u00E9 \u20AC5", '#',
       "caf\xE9 \x80"
       "5"},
      {"\u0100", '#', "#"},          // Latin Extended-A outside the page
      {"\u65E5\u672C", '#', "##"},   // one mark a character, not a byte
      {"a\U0001F600b", '#', "a#b"},  // a pair is one character
      {"\u0080", '#', "#"},          // 0x80 is the euro sign, not U+0080
      {"\u0081\u008D\u009D", '#', "\x81\x8D\x9D"},
      {"x\xFFy", '#', "x#y"},  // a malformed byte has no form either
      {"\u0100", '?', "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8, c.missing), c.ansi);
  }
}

TEST(Utf, ConversionsAndReplacement) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
    bool valid;
  };
  // Each undecodable byte gives its own U+FFFD: E2 82 cut short yields two marks, not one for the
  // sequence.
  const std::vector<Case> cases = {
      {"", u"", true},
      {"abc", u"abc", true},
      {"\u00E9\u20AC", u"\u00E9\u20AC", true},
      {"\U0001F600", u"\U0001F600", true},
      {"\x80", u"\uFFFD", false},                                // lone continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},                      // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},            // an encoded surrogate
      {"\xE2\x82", u"\uFFFD\uFFFD", false},                      // cut short
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
      {"a\xFF"
       "b",
       u"a\uFFFDb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(IsValidUtf8(c.utf8), c.valid);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    // A byte turned into U+FFFD has lost its value, so only valid rows can be converted back.
    if (c.valid) { EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8); }
  }
  const std::u16string unpaired = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  EXPECT_EQ(Utf16ToUtf8(unpaired), "a\uFFFDb\uFFFD");
}

TEST(Utf, LengthAndCutCountUtf16Units) {
  struct Case {
    std::string text;
    // Counted in UTF-16 units although text and cut hold UTF-8: U+1F600 is four bytes but two
    // units.
    std::size_t n;
    std::string cut;
  };
  const std::string s = "a\u00E9\U0001F600z";  // units: 1 + 1 + 2 + 1
  const std::vector<Case> cases = {
      {s, 0, ""},
      {s, 2, "a\u00E9"},
      {s, 3, "a\u00E9"},  // the pair does not fit in one unit, and is not split
      {s, 4, "a\u00E9\U0001F600"},
      {s, 5, s},
      {s, 99, s},
  };
  EXPECT_EQ(Utf16Length(s), 5u);
  EXPECT_EQ(Utf16Length(""), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(CutToUtf16Units(c.text, c.n), c.cut);
  }
}

TEST(TextFiles, DecodeTellsTheEncoding) {
  struct Case {
    std::string bytes;
    std::string text;
    TextEncoding enc;
  };
  using std::string_literals::operator""s;
  // The s suffix keeps the zero bytes, at which a plain literal would end. In the first row the
  // units after the mark are 0041, 00E9, 003D and the pair D83D DE00, which is U+1F600.
  const std::vector<Case> cases = {
      {"\xFF\xFE"
       "A\0\xE9\0=\0\x3D\xD8\x00\xDE"s,
       "A\u00E9=\U0001F600", TextEncoding::Utf16Le},
      {"\xFF\xFE"s, "", TextEncoding::Utf16Le},
      {"\xEF\xBB\xBFk=\xC3\xA9", "k=\u00E9", TextEncoding::Utf8},
      {"k=\xC3\xA9", "k=\u00E9", TextEncoding::Utf8},
      {"plain", "plain", TextEncoding::Utf8},
      {"caf\xE9 \x80", "caf\u00E9 \u20AC", TextEncoding::Ansi},
      {"\xC3", "\u00C3", TextEncoding::Ansi},  // not valid UTF-8, so Windows-1252
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextEncoding found = TextEncoding::Utf8;
    EXPECT_EQ(DecodeText(c.bytes, &found), c.text);
    EXPECT_EQ(found, c.enc);
  }
}

TEST(TextFiles, EncodeWritesEachEncodingAndDecodesBack) {
  using std::string_literals::operator""s;
  // FF FE comes first, then each unit low byte first: D83D DE00 is stored as 3D D8 00 DE.
  EXPECT_EQ(EncodeText("A\U0001F600\n", TextEncoding::Utf16Le),
            "\xFF\xFE"
            "A\0\x3D\xD8\x00\xDE\n\0"s);
  EXPECT_EQ(EncodeText("caf\u00E9\u20AC\u65E5", TextEncoding::Ansi), "caf\xE9\x80#");
  EXPECT_EQ(EncodeText("\u00E9", TextEncoding::Utf8), "\xC3\xA9");  // no byte-order mark
  // Windows-1252 has a byte for each character here, so no mark creeps in. The accented letter
  // matters too: pure ASCII written as Ansi would be found as Utf8.
  const std::string text = "[s]\r\nk=caf\u00E9 \u20AC";
  for (TextEncoding enc : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16Le}) {
    TextEncoding found;
    EXPECT_EQ(DecodeText(EncodeText(text, enc), &found), text);
    EXPECT_EQ(found, enc);
  }
}

TEST(Text, EqualsNoCaseFoldsAsciiOnly) {
  EXPECT_TRUE(EqualsNoCase("Section_1", "sECTION_1"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  // In UTF-8 these are C3 89 and C3 A9, which differ by 0x20 just as ASCII cases do, so folding by
  // that bit alone would match them.
  EXPECT_FALSE(EqualsNoCase("\u00C9", "\u00E9"));
  EXPECT_FALSE(EqualsNoCase("@", "`"));  // neighbours of the letter ranges
  EXPECT_FALSE(EqualsNoCase("[", "{"));
}

}  // namespace
}  // namespace plat
