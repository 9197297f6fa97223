// The skin the player ships, read by the player's own view: every skinned
// control stands at its place showing one of its own images, the logo and
// the empty tiles are drawn, in NTSC and in PAL.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "player/view/player_ids.h"
#include "tests/player/view/player_view_fixture.h"
#include "tests/player/xvfb_screen.h"

namespace {
namespace fs = std::filesystem;
using plat::Bitmap;
using plat::Rect;

// The shipped skin copied into a program folder of the test's own, so that
// the write-back at close stays there.
void CopyShippedSkin(const fs::path& folder, int pal) {
  const fs::path bin = CORVANE_BIN_DIR;
  // copy_file throws when the target exists, so the folder must not hold a res.ini yet.
  fs::copy_file(bin / "res.ini", folder / "res.ini");
  fs::copy(bin / "skin", folder / "skin", fs::copy_options::recursive);
  // Comes after the copying and writes to the copy, so the shipped file keeps its own PAL value.
  plat::WriteProfileString(folder / "res.ini", "INFO", "PAL", std::to_string(pal));
}

struct Control {
  int id;
  const char *section, *key, *images;
  bool moves;
};

TEST(DefaultSkinInTheView, EveryControlShowsItsOwnImageAtItsPlace) {
  // Channel ids count from 0 and the skin's keys from 1, so IDC_CH_FIRST + 15 goes with POS_CH16.
  const Control controls[] = {
      {player::IDC_EXIT, "MAIN POS", "POS_EXIT", "BTN_EXIT", true},
      {player::IDC_OPEN, "MAIN POS", "POS_OPEN", "BTN_OPEN", true},
      {player::IDC_BACKUP, "MAIN POS", "POS_BACKUP", "BTN_BACKUP", true},
      {player::IDC_EDIT, "MAIN POS", "POS_EDIT", "BTN_EDIT", true},
      {player::IDC_NG_START, "NAVIGATION POS", "POS_START", "BTN_START", true},
      {player::IDC_NG_PAUSE, "NAVIGATION POS", "POS_PAUSE", "BTN_PAUSE", true},
      {player::IDC_NG_END, "NAVIGATION POS", "POS_END", "BTN_END", true},
      {player::IDC_STATE_FIRST, "NAVIGATION POS", "POS_STATE_START", "STATE_START", false},
      {player::IDC_MODE_16, "MODE POS", "POS_MODE16", "BTN_MODE16", false},
      {player::IDC_SPEED_UP, "MAIN POS", "POS_SPEED_UP", "BTN_SPEED_UP", false},
      {player::IDC_DELAY_DN, "MAIN POS", "POS_DELAY_DN", "BTN_DELAY_DN", false},
      {player::IDC_CH_FIRST, "CH POS", "POS_CH1", "BTN_CH1", true},
      {player::IDC_CH_FIRST + 15, "CH POS", "POS_CH16", "BTN_CH16", true},
      {player::IDC_NEXT_PAGE, "CH POS", "POS_NEXT_PAGE", "BTN_NEXT_PAGE", true},
  };
  for (int pal : {0, 1}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    // Declared before the player, so it is destroyed after it and the folder is still there while
    // the player goes.
    plat::testing::TempFolder folder("shipped_skin");
    CopyShippedSkin(folder.Path(), pal);
    const fs::path ini = folder / "res.ini";
    auto rect = [&](const char* s, const char* k) {
      return kit::ParseSkinRect(plat::GetProfileString(ini, s, k, "EMPTY"));
    };
    auto image = [&](const char* s, const char* k) {
      Bitmap b;
      b.LoadBmp(folder / plat::GetProfileString(ini, s, k, "EMPTY"));
      return b;
    };
    playertest::PlayerUnderTest p;
    ASSERT_TRUE(p.Start(folder.Path()));
    const Rect skin = rect("MAIN POS", "POS_SKIN");
    EXPECT_EQ(p.frame->GetClientRect(), Rect::XYWH(0, 0, skin.Width(), skin.Height() + (pal ? 104 : 0)));
    // One picture of the window serves the logo and all the controls, so nothing in the loop below
    // may change what the window shows.
    const Bitmap shot = plat::testing::Grab(*p.frame);
    const Rect logo = rect("MAIN POS", "POS_LOGO");
    EXPECT_TRUE(playertest::ShowsAt(shot, image("MAIN", "LOGO"), {logo.left, logo.top}));
    for (const Control& c : controls) {
      SCOPED_TRACE(c.key);
      const Rect r = rect(c.section, c.key).Offset(0, pal && c.moves ? 104 : 0);
      plat::Window* w = p.view->GetDlgItem(c.id);
      // Fatal, because w is dereferenced next.
      ASSERT_NE(w, nullptr);
      // The client rectangle starts at 0, 0 and so proves the size only; the place is proved by
      // finding the image at r.left, r.top in the picture.
      EXPECT_EQ(w->GetClientRect(), Rect::XYWH(0, 0, r.Width(), r.Height()));
      // No backup is open, so a control may stand enabled or disabled; either image counts, a
      // pressed one does not.
      const bool shown = playertest::ShowsAt(shot, image(c.images, "NORMAL"), {r.left, r.top}) ||
                         playertest::ShowsAt(shot, image(c.images, "DISABLE"), {r.left, r.top});
      EXPECT_TRUE(shown);
    }
    // With nothing open every tile shows the empty-tile picture, not black.
    const Rect term = rect("MAIN POS", "POS_OVERLAY_TERM");
    // The middle of the top left tile in a 4 x 4 grid: 720 / 4 / 2 = 90 across, and 480 / 4 / 2 =
    // 60 down, or 576 / 4 / 2 = 72 in PAL.
    const plat::COLORREF centre = shot.GetPixel(term.left + 90, term.top + (pal ? 72 : 60));
    EXPECT_NE(centre, plat::RGB(0, 0, 0));
  }
}

}  // namespace
