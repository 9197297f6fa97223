/*
 * Checks how skin settings turn into rectangles, strings and loaded bitmaps, using real files
 * written to temporary folders. The first test parses rectangle text directly. The fixture tests
 * write an ini file, open it with a reader and then ask for values, so the outcome of the open
 * decides what the later look-ups return. The remaining tests call the static bitmap loader, where
 * the program folder and the process-wide current folder decide which file a relative name
 * reaches. Message boxes are caught by a recorder, so their number and exact text can be compared.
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
// The text gives x, y, width and height, while the expected Rect holds edges: <10><20><120><30>
// becomes right 10 + 120 = 130 and bottom 20 + 30 = 50.
struct RectCase {
  const char* name;
  std::string value;
  Rect expected;
};

TEST(SkinRect, ConvertsBracketedNumbers) {
  // 10 characters, 245 zeros and then digits that run across the cut at 259.
  const std::string longValue = "<1><2><3><" + std::string(245, '0') + "1234567>" + std::string(37, 'x');
  // The value's layout matters: 10 + 245 = 255 characters come before the last digits, so a cut at
  // 259 keeps just 1234 of 1234567 and the bottom edge is 2 + 1234 = 1236.
  ASSERT_EQ(longValue.size(), 300u);
  // Text between brackets is a token even without digits, and such a token counts as 0. In "<10>
  // <20><120><30>" the blank becomes y, so 20 is the width, 120 the height and 30 is a fifth token
  // that is dropped. Numbers that are absent also count as 0, which is why "<5><6>" gives an empty
  // rectangle at 5, 6.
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
    // LONG is written with 300 letters so that it exceeds the 259 characters a read returns.
    WriteFile(ini,
              "[MAIN]\r\nLIVE_SKIN=skin\\live.bmp\r\nPOS=<10><20><120><30>\r\n"
              "LONG=" +
                  std::string(300, 'a') + "\r\n");
  }
  // Must stay declared before dir, whose initializer uses it: members are initialized in the order
  // of declaration.
  TempFolder tmp{"skin_reader"};
  const fs::path dir = tmp.Path();
  fs::path ini;
};

TEST_F(SkinReader, ReadsStringsAndRectsOfAnOpenFile) {
  // Set up before Open, so that a box raised by the open itself is recorded.
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  reader.Open(ini);
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_TRUE(boxes.Calls().empty());
  std::string v;
  // Section and key match without regard to case: the file has MAIN and LIVE_SKIN.
  EXPECT_EQ(reader.ReadString("main", "live_skin", v), 1);
  EXPECT_EQ(v, "skin\\live.bmp");
  // A key that is absent still returns 1 and yields the text EMPTY, so callers can't tell it from
  // a found key by the return value.
  EXPECT_EQ(reader.ReadString("MAIN", "NOPE", v), 1);
  EXPECT_EQ(v, "EMPTY");
  EXPECT_EQ(reader.ReadString("MAIN", "LONG", v), 1);
  EXPECT_EQ(v, std::string(259, 'a'));
  EXPECT_EQ(reader.ReadRect("MAIN", "POS"), (Rect{10, 20, 130, 50}));
  // Follows from the default text: EMPTY holds no digits, so all four numbers are 0.
  EXPECT_EQ(reader.ReadRect("MAIN", "NOPE"), (Rect{0, 0, 0, 0}));
}

TEST_F(SkinReader, ClosedReaderLeavesTheBufferAndSaysSo) {
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  reader.Open(dir / "missing.ini");
  EXPECT_FALSE(reader.IsOpen());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text,
            "Can't open file for reading :\n" + (dir / "missing.ini").string() + "\n(the file does not exist)");
  // The low four bits of the type hold the button set; icon bits above them are left out of the
  // comparison.
  EXPECT_EQ(boxes.Calls()[0].type & 0xF, plat::MB_OK);
  // A value no read would produce, to show that a closed reader returns 0 without writing even the
  // EMPTY default.
  std::string v = "untouched";
  EXPECT_EQ(reader.ReadString("MAIN", "LIVE_SKIN", v), 0);
  EXPECT_EQ(v, "untouched");
  EXPECT_EQ(reader.ReadRect("MAIN", "POS"), (Rect{0, 0, 0, 0}));
}

TEST_F(SkinReader, AFolderIsNotAReadableFile) {
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader reader;
  // The folder exists, so an existence check alone would accept it; the message has to give a
  // different reason than for an absent file.
  reader.Open(dir);
  EXPECT_FALSE(reader.IsOpen());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can't open file for reading :\n" + dir.string() + "\n(it is a folder)");
}

// Every skin bitmap that does not load is named, with the skin file that
// names it, in one message; the reader reports a name once.
TEST_F(SkinReader, BitmapsThatDoNotLoadAreNamedOnce) {
  plat::testing::MessageBoxRecorder boxes;
  // Relative bitmap names are resolved against this folder, so the files written to dir below are
  // found by bare name.
  plat::testing::ScopedProgramFolder prog(dir);
  CSkinIniReader reader;
  reader.Open(ini);
  WriteFile(dir / "bad.bmp", "BM not really");
  ASSERT_TRUE(plat::Bitmap(2, 2, plat::RGB(1, 2, 3)).SaveBmp(dir / "good.bmp"));
  plat::Bitmap b;
  EXPECT_EQ(reader.LoadSkinBitmap(b, "good.bmp"), 1);
  // EMPTY stands for a key with no value: the load fails, but the name isn't put on the list of
  // missing bitmaps.
  EXPECT_EQ(reader.LoadSkinBitmap(b, "EMPTY"), 0);
  reader.ReportMissingBitmaps(nullptr);
  EXPECT_TRUE(boxes.Calls().empty());  // nothing missing, nothing said
  EXPECT_EQ(reader.LoadSkinBitmap(b, "skin\\none.bmp"), 0);
  EXPECT_EQ(reader.LoadSkinBitmap(b, "bad.bmp"), 0);
  // The second failure of the same name must not add a second line to the report.
  EXPECT_EQ(reader.LoadSkinBitmap(b, "bad.bmp"), 0);
  // Still the size of good.bmp: the failed loads in between left the bitmap as it was.
  EXPECT_EQ(b.GetSize(), (plat::Size{2, 2}));
  reader.ReportMissingBitmaps(nullptr);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  // Names appear in the order they first failed, as full paths below the program folder with the
  // backslash turned into a slash.
  EXPECT_EQ(boxes.Calls()[0].text, "Can't load the skin bitmaps named in " + ini.string() +
                                       " (missing, or not a BMP file):\n" + (dir / "skin/none.bmp").string() + "\n" +
                                       (dir / "bad.bmp").string());
  // Already reported: not again.
  EXPECT_EQ(reader.LoadSkinBitmap(b, "bad.bmp"), 0);
  // The reader remembers names across reports, so a repeated failure leaves nothing to say and no
  // box appears.
  reader.ReportMissingBitmaps(nullptr);
  EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(SkinReader, RectIsReadEvenWhenNotOpen) {
  // The rectangle look-up does not ask the open flag: a file that appears
  // after a failed open is read.
  plat::testing::MessageBoxRecorder boxes;
  // The failed open raises a box, which the recorder above takes; this test doesn't look at it.
  CSkinIniReader reader;
  reader.Open(dir / "late.ini");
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
  // Differs from the file on disk in both separators and case, so it is found only by a search
  // that ignores case.
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(viaBackslash, base + "\\Skin\\LIVE.BMP"), 1);
  EXPECT_EQ(viaBackslash.GetSize(), (plat::Size{3, 2}));

  // Two names that match without case: neither is guessed.
  ASSERT_TRUE(b.SaveBmp(dir / "Skin" / "live.BMP"));
  plat::Bitmap ambiguous;
  // LIVE.bmp equals neither Live.bmp nor live.BMP exactly, so both are candidates and the load
  // fails. The next name matches one file exactly, and that settles it despite the other.
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(ambiguous, base + "/Skin/LIVE.bmp"), 0);
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(ambiguous, base + "/Skin/live.BMP"), 1);
}

// The skins name their bitmaps relative to the program folder: they are
// found there wherever the program was started from, and from the current
// folder when the program folder has none.
TEST(SkinBitmaps, RelativeNamesAreTakenFromTheProgramFolderFirst) {
  TempFolder prog{"skin_reader_prog"}, cwd{"skin_reader_cwd"};
  fs::create_directories(prog / "ini" / "bmp");
  fs::create_directories(cwd / "ini" / "bmp");
  ASSERT_TRUE(plat::Bitmap(3, 2, plat::RGB(10, 20, 30)).SaveBmp(prog / "ini" / "bmp" / "Live.bmp"));
  // Same name as in the program folder but another size, so the size of the loaded bitmap tells
  // which folder it came from.
  ASSERT_TRUE(plat::Bitmap(5, 5, plat::RGB(90, 90, 90)).SaveBmp(cwd / "ini" / "bmp" / "Live.bmp"));
  ASSERT_TRUE(plat::Bitmap(4, 4, plat::RGB(50, 60, 70)).SaveBmp(cwd / "ini" / "bmp" / "only_here.bmp"));
  plat::testing::ScopedProgramFolder folder(prog.Path());
  // The current folder belongs to the whole process and is put back at the end. The checks in
  // between are EXPECT, not ASSERT, because an early return would leave it changed for later
  // tests.
  const fs::path old = fs::current_path();
  fs::current_path(cwd.Path());
  plat::Bitmap b;
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(b, "ini\\bmp\\LIVE.BMP"), 1);
  EXPECT_EQ(b.GetSize(), (plat::Size{3, 2}));
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(b, "ini/bmp/only_here.bmp"), 1);
  EXPECT_EQ(b.GetSize(), (plat::Size{4, 4}));
  // A file found in neither folder is shown with its program folder path.
  EXPECT_EQ(ShownSkinPath("ini\\bmp\\none.bmp"), (prog / "ini/bmp/none.bmp").string());
  fs::current_path(old);
}

// A downloaded skin writes its names as Windows took them: any case in every
// folder, and "..". A name is found in the folder it is taken from, never
// above it, even where a file of that name lies there.
TEST(SkinBitmaps, DownloadedNamesStayInTheFolderTheyAreTakenFrom) {
  TempFolder root{"skin_reader_names"};
  const fs::path prog = root / "prog", cwd = root / "cwd";
  fs::create_directories(prog / "ini" / "bmp");
  fs::create_directories(cwd);
  const plat::Bitmap b(3, 2, plat::RGB(10, 20, 30));
  ASSERT_TRUE(b.SaveBmp(prog / "ini" / "bmp" / "Live.bmp"));
  // Lies directly above both prog and cwd, so one ".." would reach it from either starting folder.
  ASSERT_TRUE(b.SaveBmp(root / "secret.bmp"));
  plat::testing::ScopedProgramFolder folder(prog);
  const fs::path old = fs::current_path();
  fs::current_path(cwd);
  // What counts is the depth at each step: "ini\..\INI" goes down, back to the start and down
  // again, which is allowed, while "ini\..\..\" climbs one above. "..\prog\ini\bmp\Live.bmp" fails
  // although it ends at an existing file inside prog, because it leaves the folder on the way.
  const struct {
    const char* name;
    bool found;  // as prog/ini/bmp/Live.bmp
  } cases[] = {
      {"ini\\bmp\\Live.bmp", true},
      {"INI\\BMP\\live.BMP", true},
      {"Ini/bMp\\LIVE.bmp", true},
      {".\\ini\\.\\bmp\\Live.bmp", true},
      {"ini\\..\\INI\\bmp\\live.bmp", true},
      {"..\\secret.bmp", false},
      {"..\\..\\secret.bmp", false},
      {"ini\\..\\..\\SECRET.BMP", false},
      {"..\\prog\\ini\\bmp\\Live.bmp", false},
      {"..", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Bitmap out;
    EXPECT_EQ(CSkinIniReader::LoadBitmapFile(out, c.name), c.found ? 1 : 0);
    // A resolved path carries the spelling on disk, not that of the request; a refused name gives
    // an empty path.
    if (c.found)
      EXPECT_EQ(ResolveSkinPath(c.name), prog / "ini" / "bmp" / "Live.bmp");
    else
      EXPECT_TRUE(ResolveSkinPath(c.name).empty());
  }
  fs::current_path(old);
}

TEST(SkinBitmaps, AFileThatDoesNotLoadLeavesTheBitmap) {
  TempFolder tmp{"skin_reader_bad"};
  const fs::path dir = tmp.Path();
  WriteFile(dir / "bad.bmp", "BM not really");
  plat::Bitmap keep(2, 2, plat::RGB(1, 2, 3));
  // Three kinds of failure follow: a file that isn't a BMP, one that doesn't exist, and the
  // default text of an absent key. Size and pixel are checked after all of them.
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(keep, (dir / "bad.bmp").string()), 0);
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(keep, (dir / "none.bmp").string()), 0);
  EXPECT_EQ(CSkinIniReader::LoadBitmapFile(keep, "EMPTY"), 0);
  EXPECT_EQ(keep.GetSize(), (plat::Size{2, 2}));
  EXPECT_EQ(keep.GetPixel(0, 0), plat::RGB(1, 2, 3));
}

}  // namespace
