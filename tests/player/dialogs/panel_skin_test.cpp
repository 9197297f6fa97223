#include "player/dialogs/panel_skin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/testing.h"

namespace {

namespace fs = std::filesystem;

// Names as skins written on Windows give them, against a skin folder whose
// files and folders are in mixed case.
TEST(PanelImagePath, NamesResolveInsideTheSkinFolderOrToEmpty) {
  plat::testing::TempFolder root{"corvane_panel_skin"};
  const fs::path skin = root / "skin";
  fs::create_directories(skin / "Btn" / "Edit");
  for (const char* f : {"Back.bmp", "Btn/Start_N.BMP", "Btn/Edit/save.bmp"}) std::ofstream(skin / f) << "x";
  std::ofstream(root / "outside.bmp") << "x";
  struct Case {
    const char* name;
    const char* expected;  // below the skin folder, or "EMPTY"
  } cases[] = {
      {"Back.bmp", "Back.bmp"},
      {"BACK.BMP", "Back.bmp"},
      {"btn\\start_n.bmp", "Btn/Start_N.BMP"},
      {"BTN/EDIT\\Save.BMP", "Btn/Edit/save.bmp"},
      {"\\Back.bmp", "Back.bmp"},  // pasted after the folder, a leading separator stays inside
      {"/Back.bmp", "Back.bmp"},
      {".\\btn\\..\\Back.bmp", "Back.bmp"},
      {"btn\\edit\\..\\..\\back.bmp", "Back.bmp"},
      {"missing\\New.bmp", "missing/New.bmp"},  // not there: as named, and it does not load
      {"..\\outside.bmp", "EMPTY"},
      {"btn\\..\\..\\outside.bmp", "EMPTY"},
      {"..", "EMPTY"},
      {"\\", "EMPTY"},
      {"EMPTY", "EMPTY"},
      {"", "EMPTY"},
  };
  for (const Case& c : cases) {
    const std::string expected = std::string_view(c.expected) == "EMPTY" ? "EMPTY" : (skin / c.expected).string();
    EXPECT_EQ(player::PanelImagePath(skin, c.name), expected) << c.name;
  }
}

}  // namespace
