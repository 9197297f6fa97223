/*
 * Checks how skin settings are read: bracketed numbers become a Rect, ini keys become strings or
 * rectangles, and bitmaps are found by Windows-style names. The SkinReader fixture writes a small
 * ini file for each test, while ParseSkinRect and LoadBitmapFile are called without a reader. A
 * MessageBoxRecorder is set up before Open, because a failed Open reports itself in a message box.
 */
#include "kit/skin_ini_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/testing/testing.h"

using namespace kit;

namespace {
namespace fs = std::filesystem;
using plat::Rect;

using plat::testing::TempFolder;
const auto WriteFile = &plat::testing::WriteFileBytes;
struct RectCase {
  const char* name;
  std::string value;
  // Edges, not sizes: the text gives x, y, width and height, so <10><20><120><30> has right 10 +
  // 120 and bottom 20 + 30.
  Rect expected;
};

TEST(SkinRect, ConvertsBracketedNumbers) {
  // 10 characters, 245 zeros and then digits that run across the cut at 259.
  const std::string longValue = "<1><2><3><" + std::string(245, '0') + "1234567>" + std::string(37, 'x');
  // The first 259 characters hold 10 + 245 + 4, so the last number is read as 1234 and the bottom
  // edge is 2 + 1234 = 1236.
  ASSERT_EQ(longValue.size(), 300u);
  // Numbers that are missing or have no leading digits count as 0. In "<10> <20><120><30>" the
  // blank takes the place of y, so the width is 20 and the height 120.
  const RectCase cases[] = {
      {"plain", "<10><20><120><30>", {10, 20, 130, 50}},
      {"missing key default", "EMPTY", {0, 0, 0, 0}},
      {"two numbers only", "<5><6>", {5, 6, 5, 6}},
      {"negative x", "<-4><0><10><10>", {-4, 0, 6, 10}},
      {"blank is a token", "<10> <20><120><30>", {10, 0, 30, 120}},
      {"runs of brackets are one separator", "<<10>><<20>><>30<>40>", {10, 20, 40, 60}},
      {"leading blanks and sign", "< 7><+8>< -2><x9>", {7, 8, 5, 8}},
      {"digits stop at other characters", "<12px><3.9><4><5>", {12, 3, 16, 8}},
      {"fifth number ignored", "<1><2><3><4><5>", {1, 2, 4, 6}},
      {"cut at 259 characters", longValue, {1, 2, 4, 1236}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSkinRect(c.value), c.expected) << c.name;
}

class SkinReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ini = dir / "res.ini";
    WriteFile(ini,
              "[MAIN]\r\nLIVE_SKIN=skin\\live.bmp\r\nPOS=<10><20><120><30>\r\n"
              "LONG=" + std::string(300, 'a') + "\r\n");
  }
  TempFolder tmp{"skin_reader"};
  // Initialised from tmp, so it must stay declared after it.
  const fs::path dir = tmp.Path();
  fs::path ini;
};

TEST_F(SkinReader, ReadsStringsAndRectsOfAnOpenFile) {
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  reader.Open(ini);
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_TRUE(boxes.Calls().empty());
  std::string v;
  EXPECT_EQ(reader.ReadString("main", "live_skin", v), 1);
  EXPECT_EQ(v, "skin\\live.bmp");
  // The result 1 says that the file is open, not that the key exists; a missing key shows in the
  // text "EMPTY".
  EXPECT_EQ(reader.ReadString("MAIN", "NOPE", v), 1);
  EXPECT_EQ(v, "EMPTY");
  EXPECT_EQ(reader.ReadString("MAIN", "LONG", v), 1);
  // The stored value has 300 characters; a read returns at most 259.
  EXPECT_EQ(v, std::string(259, 'a'));
  EXPECT_EQ(reader.ReadRect("MAIN", "POS"), (Rect{10, 20, 130, 50}));
  EXPECT_EQ(reader.ReadRect("MAIN", "NOPE"), (Rect{0, 0, 0, 0}));
}

TEST_F(SkinReader, ClosedReaderLeavesTheBufferAndSaysSo) {
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  reader.Open(dir / "missing.ini");
  EXPECT_FALSE(reader.IsOpen());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can't open file for reading :\n");
  // The low four bits hold the button set, so the icon flags do not matter here.
  EXPECT_EQ(boxes.Calls()[0].type & 0xF, plat::MB_OK);
  // Filled beforehand to show that a failed read does not even clear the string.
  std::string v = "untouched";
  EXPECT_EQ(reader.ReadString("MAIN", "LIVE_SKIN", v), 0);
  EXPECT_EQ(v, "untouched");
  EXPECT_EQ(reader.ReadRect("MAIN", "POS"), (Rect{0, 0, 0, 0}));
}

TEST_F(SkinReader, AFolderIsNotAReadableFile) {
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  // The path exists, so existence alone is not enough for Open to succeed.
  reader.Open(dir);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(SkinReader, RectIsReadEvenWhenNotOpen) {
  // The rectangle look-up does not ask the open flag: a file that appears
  // after a failed open is read.
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  reader.Open(dir / "late.ini");
  // Written after the failed Open, so the reader must have kept the path it was given.
  WriteFile(dir / "late.ini", "[A]\r\nR=<1><2><3><4>\r\n");
  EXPECT_EQ(reader.ReadRect("A", "R"), (Rect{1, 2, 4, 6}));
}

TEST(SkinBitmaps, WindowsNamesFindTheFile) {
  TempFolder tmp{"skin_reader_bmp"};
  const fs::path dir = tmp.Path();
  fs::create_directories(dir / "Skin");
  plat::Bitmap b(3, 2, plat::RGB(10, 20, 30));
  ASSERT_TRUE(b.SaveBmp(dir / "Skin" / "Live.bmp"));

  plat::Bitmap out;
  const std::string base = dir.string();
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(out, base + "/Skin/Live.bmp"), 1);
  EXPECT_EQ(out.GetSize(), (plat::Size{3, 2}));
  EXPECT_EQ(out.GetPixel(2, 1), plat::RGB(10, 20, 30));

  plat::Bitmap viaBackslash;
  // Differs from the saved name in both separator and case.
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(viaBackslash, base + "\\Skin\\LIVE.BMP"), 1);
  EXPECT_EQ(viaBackslash.GetSize(), (plat::Size{3, 2}));

  // Two names that match without case: neither is guessed.
  ASSERT_TRUE(b.SaveBmp(dir / "Skin" / "live.BMP"));
  plat::Bitmap ambiguous;
  // LIVE.bmp fits both Live.bmp and live.BMP, so the load fails; the exact name on the next line
  // still works with both files present.
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(ambiguous, base + "/Skin/LIVE.bmp"), 0);
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(ambiguous, base + "/Skin/live.BMP"), 1);
}

TEST(SkinBitmaps, AFileThatDoesNotLoadLeavesTheBitmap) {
  TempFolder tmp{"skin_reader_bad"};
  const fs::path dir = tmp.Path();
  // Begins with the bitmap signature but has no valid header after it, so the contents must be
  // checked too.
  WriteFile(dir / "bad.bmp", "BM not really");
  plat::Bitmap keep(2, 2, plat::RGB(1, 2, 3));
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(keep, (dir / "bad.bmp").string()), 0);
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(keep, (dir / "none.bmp").string()), 0);
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(keep, "EMPTY"), 0);
  // One bitmap goes through all three failures, so a load that cleared it first would show here.
  EXPECT_EQ(keep.GetSize(), (plat::Size{2, 2}));
  EXPECT_EQ(keep.GetPixel(0, 0), plat::RGB(1, 2, 3));
}

}  // namespace
