// The default skin as the build lays it out beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/gfx/bitmap.h"
#include "tests/support/skin_files.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

fs::path BinDir() { return CORVANE_BIN_DIR; }

// Counts the positions where the colours differ. The loops run over a's size, so the count is
// meant for two bitmaps of equal size.
int PixelDifference(const plat::Bitmap& a, const plat::Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
  return n;
}

TEST(DefaultSkin, EveryNamedBitmapIsDrawn) {
  const fs::path ini = BinDir() / "ini" / "res.ini";
  // Without a laid-out skin the test is skipped, not failed, and this happens before the working
  // directory is changed.
  if (!fs::exists(ini)) GTEST_SKIP() << "the skin is not laid out yet (build the viewer_skin_bitmaps target)";
  const fs::path cwd = fs::current_path();
  // Bitmap names in the ini, like the logo path below, are relative to the program folder, so the
  // move has to come before the first load.
  fs::current_path(BinDir());
  const auto named = testsupport::BitmapsNamedIn(ini);
  for (const auto& [section, key, value] : named) {
    plat::Bitmap bmp;
    EXPECT_EQ(CSkinIniReader::LoadBitmapFile(bmp, value), 1) << section << " " << key << " " << value;
  }
  // The loop above would also pass on an empty list; this makes sure the ini really yielded names.
  EXPECT_GT(named.size(), 150u);
  plat::Bitmap logo;
  EXPECT_TRUE(logo.LoadBmp("logo/slogo.bmp"));

  CSkinIniReader reader;
  reader.Open(ini);
  // The background covers the window; each button's images fit its place and differ.
  plat::Bitmap bg;
  std::string name;
  ASSERT_EQ(reader.ReadString("MAIN", "LIVE_SKIN", name), 1);
  ASSERT_EQ(CSkinIniReader::LoadBitmapFile(bg, name), 1);
  EXPECT_EQ(bg.GetSize().cx, reader.ReadRect("MAIN POS", "POS_LIVE_SKIN").Width());
  struct Button {
    const char *section, *posSection, *posKey;
  };
  // One sample button from each of three position sections.
  for (const Button& b : {Button{"BTN_CONNECT", "MAIN POS", "POS_CONNECT"}, Button{"BTN_CH1", "CH POS", "POS_CH1"},
                          Button{"BTN_PTZ_90", "PTZ POS", "POS_PTZ_90"}}) {
    SCOPED_TRACE(b.section);
    const plat::Rect r = reader.ReadRect(b.posSection, b.posKey);
    plat::Bitmap images[3];
    // The order matters: the comparisons below take index 0 as normal, 1 as down and 2 as
    // disabled.
    const char* keys[3] = {"NORMAL", "DOWN", "DISABLE"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(reader.ReadString(b.section, keys[i], name), 1);
      ASSERT_EQ(CSkinIniReader::LoadBitmapFile(images[i], name), 1) << name;
      EXPECT_EQ(images[i].Width(), r.Width());
      EXPECT_EQ(images[i].Height(), r.Height());
    }
    // More than half the pixels must differ: over 400 for a button of 40 x 20.
    EXPECT_GT(PixelDifference(images[0], images[1]), r.Width() * r.Height() / 2);
    EXPECT_GT(PixelDifference(images[0], images[2]), r.Width() * r.Height() / 2);
  }
  fs::current_path(cwd);
}

}  // namespace
