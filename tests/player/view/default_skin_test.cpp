// The skin the player ships: res.ini beside the program and the bitmaps the
// build draws for it. Every key the main window reads is there, every bitmap
// it names loads at the size its place asks for, and the controls neither
// overlap nor leave the window, in NTSC and in PAL.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/gfx/bitmap.h"

namespace {
namespace fs = std::filesystem;
using plat::Rect;

// PAL adds these rows to the window and to the top of every control marked as moving. The video
// itself grows by only 576 - 480 = 96, so a moved control below it stands 8 rows further from the
// picture than in NTSC.
constexpr int kPalShift = 104;
const fs::path kSkin = fs::path(CORVANE_BIN_DIR) / "res.ini";

// A missing key comes back as the text EMPTY, which the tests compare against, so an entry that
// really held that word would count as missing.
std::string Value(const std::string& section, const std::string& key) {
  return plat::GetProfileString(kSkin, section, key, "EMPTY");
}
Rect RectOf(const std::string& section, const std::string& key) { return kit::ParseSkinRect(Value(section, key)); }
// Does not report a missing key or a failed load itself: the bitmap is returned as it stands, and
// the callers notice by comparing its size. Names in res.ini are taken relative to the program
// folder.
plat::Bitmap BitmapOf(const std::string& section, const std::string& key) {
  plat::Bitmap b;
  const std::string name = Value(section, key);
  if (name != "EMPTY") b.LoadBmp(fs::path(CORVANE_BIN_DIR) / name);
  return b;
}

// One placed control: its rectangle key, its image section (empty for the
// plain template controls), and whether it stands lower in PAL.
struct Placed {
  std::string section, key, images;
  // Read by the overlap test alone, which adds kPalShift to the top in PAL when it is set.
  bool moves;
};

// One table for all three tests, so a control added here is checked for its key, its images and
// its place at once. It holds 54 entries: 16 written out, 7 buttons, 7 lamps, 4 layouts, 16
// channels and 4 audio controls.
std::vector<Placed> Controls() {
  std::vector<Placed> c = {
      {"MAIN POS", "POS_EXIT", "BTN_EXIT", true},
      {"MAIN POS", "POS_OPEN", "BTN_OPEN", true},
      {"MAIN POS", "POS_BACKUP", "BTN_BACKUP", true},
      {"MAIN POS", "POS_EDIT", "BTN_EDIT", true},
      {"MAIN POS", "POS_SPEED_UP", "BTN_SPEED_UP", false},
      {"MAIN POS", "POS_SPEED_DN", "BTN_SPEED_DN", false},
      {"MAIN POS", "POS_SPEED_VAL", "", false},
      {"MAIN POS", "POS_DELAY_UP", "BTN_DELAY_UP", false},
      {"MAIN POS", "POS_DELAY_DN", "BTN_DELAY_DN", false},
      {"MAIN POS", "POS_DELAY_VAL", "", false},
      {"MAIN POS", "POS_SLIDE", "", true},
      {"CH POS", "POS_PAGE_VAL", "", true},
      {"CH POS", "POS_PREV_PAGE", "BTN_PREV_PAGE", true},
      {"CH POS", "POS_NEXT_PAGE", "BTN_NEXT_PAGE", true},
      {"MAIN POS", "POS_AUDIO_CTL_FLAG", "", false},
      {"MAIN POS", "POS_AUDIO_CTL_SKIP", "", false},
  };
  for (const char* k : {"START", "RWPLAY", "BPLAY", "PAUSE", "FPLAY", "FFPLAY", "END"})
    c.push_back({"NAVIGATION POS", std::string("POS_") + k, std::string("BTN_") + k, true});
  // The lamps use shorter names than the buttons above (RW for RWPLAY, BP for BPLAY), so the two
  // lists cannot share a loop. They also keep their height in PAL while the buttons move down.
  for (const char* k : {"START", "RW", "BP", "PAUSE", "FP", "FF", "END"})
    c.push_back({"NAVIGATION POS", std::string("POS_STATE_") + k, std::string("STATE_") + k, false});
  for (int n : {1, 4, 9, 16})
    c.push_back({"MODE POS", "POS_MODE" + std::to_string(n), "BTN_MODE" + std::to_string(n), false});
  for (int n = 1; n <= 16; ++n)
    c.push_back({"CH POS", "POS_CH" + std::to_string(n), "BTN_CH" + std::to_string(n), true});
  for (int n = 1; n <= 4; ++n) c.push_back({"MAIN POS", "POS_AUDIO_CTL_CH" + std::to_string(n), "", false});
  return c;
}

// These carry no flag for PAL: the overlap test puts them at the same spot in both standards.
std::vector<std::pair<std::string, std::string>> TextRects() {
  return {
      {"TIME INFO POS", "POS_S_TIME_TEXT"},   {"TIME INFO POS", "POS_S_DATE"},     {"TIME INFO POS", "POS_S_TIME"},
      {"TIME INFO POS", "POS_E_TIME_TEXT"},   {"TIME INFO POS", "POS_E_DATE"},     {"TIME INFO POS", "POS_E_TIME"},
      {"TIME INFO POS", "POS_CUR_PLAY_TIME"}, {"MAIN POS", "POS_AUDIO_TXT_TITLE"}, {"MAIN POS", "POS_AUDIO_TXT_FLAG"},
      {"MAIN POS", "POS_AUDIO_TXT_CH1"},      {"MAIN POS", "POS_AUDIO_TXT_CH2"},   {"MAIN POS", "POS_AUDIO_TXT_CH3"},
      {"MAIN POS", "POS_AUDIO_TXT_CH4"},      {"MAIN POS", "POS_AUDIO_TXT_SKIP"},  {"MAIN POS", "POS_LOGO"}};
}

bool Overlap(const Rect& a, const Rect& b) { return !a.Intersect(b).IsEmpty(); }

TEST(DefaultSkin, EveryKeyTheMainWindowReadsIsThere) {
  ASSERT_TRUE(fs::exists(kSkin));
  std::vector<std::pair<std::string, std::string>> keys = {{"MAIN POS", "POS_SKIN"},
                                                           {"MAIN POS", "POS_OVERLAY"},
                                                           {"MAIN POS", "POS_OVERLAY_TERM"},
                                                           {"MAIN POS", "POS_BACKUP_WIN"},
                                                           {"INFO", "PAL"},
                                                           {"INFO", "TOOLTIP_ON"},
                                                           {"INFO", "MODE"}};
  for (const auto& k : TextRects()) keys.push_back(k);
  for (const Placed& p : Controls()) keys.push_back({p.section, p.key});
  for (const char* k :
       {"POS_SYS_HOUR", "POS_SYS_COLON1", "POS_SYS_MIN", "POS_SYS_SEC", "POS_SYS_COLON2", "POS_SYS_AMPM"})
    keys.push_back({"STSTEM TIME POS", k});
  for (const char* k : {"TTIP_EXIT",     "TTIP_SPEED",    "TTIP_SPEEDUP",          "TTIP_SPEEDDN",
                        "TTIP_DELAY",    "TTIP_DELAYUP",  "TTIP_DELAYDN",          "TTIP_OPEN",
                        "TTIP_BACKUP",   "TTIP_EDIT",     "TTIP_SETTING",          "TTIP_MODE",
                        "TTIP_PREV",     "TTIP_NEXT",     "TTIP_NG_END",           "TTIP_NG_FFPLAY",
                        "TTIP_NG_FPLAY", "TTIP_NG_PAUSE", "TTIP_NG_BPLAY",         "TTIP_NG_RWPLAY",
                        "TTIP_NG_START", "TTIP_CH",       "TTIP_NAVIGATION_STATE", "TTIP_NULL"})
    keys.push_back({"TOOL_TIP", k});
  for (const auto& [section, key] : keys) EXPECT_NE(Value(section, key), "EMPTY") << "[" << section << "] " << key;
  EXPECT_EQ(Value("INFO", "PAL"), "0");
  // A missing key would give EMPTY and pass this line; the loop above is what catches that.
  EXPECT_NE(Value("INFO", "TOOLTIP_ON"), "0");
  // A key can be present and still parse to an empty rectangle, so the skinned controls are
  // checked for that too.
  for (const Placed& p : Controls()) {
    if (p.images.empty()) continue;
    EXPECT_FALSE(RectOf(p.section, p.key).IsEmpty()) << p.key;
  }
}

TEST(DefaultSkin, EveryBitmapLoadsAtTheSizeOfItsPlace) {
  const Rect skin = RectOf("MAIN POS", "POS_SKIN");
  // The skin sizes below are derived from this rectangle, so with an empty one the comparisons
  // would say nothing useful about the bitmaps.
  ASSERT_FALSE(skin.IsEmpty());
  EXPECT_EQ(BitmapOf("MAIN", "NTSKIN").GetSize(), (plat::Size{skin.Width(), skin.Height()}));
  EXPECT_EQ(BitmapOf("MAIN", "PALSKIN").GetSize(), (plat::Size{skin.Width(), skin.Height() + kPalShift}));
  const Rect logo = RectOf("MAIN POS", "POS_LOGO");
  EXPECT_EQ(BitmapOf("MAIN", "LOGO").GetSize(), (plat::Size{logo.Width(), logo.Height()}));
  const Rect overlay = RectOf("MAIN POS", "POS_OVERLAY");
  const plat::Bitmap ov = BitmapOf("MAIN", "OVERLAY");
  // Compared with the right and bottom edges, not the width and height: the rectangle is a region
  // inside the bitmap, which may be larger.
  EXPECT_GE(ov.Width(), overlay.right);
  EXPECT_GE(ov.Height(), overlay.bottom);
  // The clock strip: ten digits, a colon, AM and PM, as the cells name them.
  const Rect hour = RectOf("STSTEM TIME POS", "POS_SYS_HOUR");
  const int colon = RectOf("STSTEM TIME POS", "POS_SYS_COLON1").Width();
  const int ampm = RectOf("STSTEM TIME POS", "POS_SYS_AMPM").Width();
  // The strip has a single colon cell for both places, so they must be equally wide.
  EXPECT_EQ(colon, RectOf("STSTEM TIME POS", "POS_SYS_COLON2").Width());
  // The cells lie side by side in one row. With digits 8 wide, a colon of 4 and AM and PM cells of
  // 16, for example, the strip must be 80 + 4 + 32 = 116 wide.
  EXPECT_EQ(BitmapOf("MAIN", "TIME").GetSize(), (plat::Size{10 * hour.Width() + colon + 2 * ampm, hour.Height()}));
  // The slider: an 18-pixel thumb of the slider's height, a background of 8 x 8 at least.
  const Rect slide = RectOf("MAIN POS", "POS_SLIDE");
  EXPECT_EQ(BitmapOf("MAIN", "SLIDERUP").GetSize(), (plat::Size{18, slide.Height()}));
  const plat::Bitmap track = BitmapOf("MAIN", "SLIDERDN");
  EXPECT_GE(track.Width(), 8);
  EXPECT_GE(track.Height(), 8);
  for (const char* k : {"TITLE", "FLAG", "CH1", "CH2", "CH3", "CH4", "SKIP"}) {
    const Rect r = RectOf("MAIN POS", std::string("POS_AUDIO_TXT_") + k);
    EXPECT_EQ(BitmapOf("MAIN", std::string("PATH_AUDIO_BMP_") + k).GetSize(), (plat::Size{r.Width(), r.Height()})) << k;
  }
  // Every skinned control: its four images at its own size (no image for state 2).
  for (const Placed& p : Controls()) {
    if (p.images.empty()) continue;
    const Rect r = RectOf(p.section, p.key);
    for (const char* key : {"NORMAL", "DOWN", "DNCHECK", "DISABLE"})
      EXPECT_EQ(BitmapOf(p.images, key).GetSize(), (plat::Size{r.Width(), r.Height()})) << p.images << " " << key;
    EXPECT_EQ(Value(p.images, "ON"), "EMPTY");
  }
}

TEST(DefaultSkin, ControlsStayInTheWindowClearOfThePicturesAndOfEachOther) {
  const Rect skin = RectOf("MAIN POS", "POS_SKIN");
  // Only the top left corner is used; the size of the video comes from the standard, 720 x 480 or
  // 720 x 576.
  const Rect term = RectOf("MAIN POS", "POS_OVERLAY_TERM");
  for (bool pal : {false, true}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    const Rect window{0, 0, skin.Width(), skin.Height() + (pal ? kPalShift : 0)};
    const Rect video = Rect::XYWH(term.left, term.top, 720, pal ? 576 : 480);
    // A rectangle that equals its intersection with the window lies wholly inside it; the same
    // check is made for each control and text below.
    EXPECT_EQ(video.Intersect(window), video);
    std::vector<std::pair<std::string, Rect>> placed;
    for (const Placed& p : Controls())
      placed.push_back({p.key, RectOf(p.section, p.key).Offset(0, pal && p.moves ? kPalShift : 0)});
    for (const auto& [s, k] : TextRects()) placed.push_back({k, RectOf(s, k)});
    // With 54 controls and 15 texts there are 69 rectangles. Starting j at i + 1 compares each
    // pair once and no rectangle with itself, 2346 pairs for each standard.
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const auto& [name, r] = placed[i];
      EXPECT_EQ(r.Intersect(window), r) << name;
      EXPECT_FALSE(Overlap(r, video)) << name;
      for (std::size_t j = i + 1; j < placed.size(); ++j)
        EXPECT_FALSE(Overlap(r, placed[j].second)) << name << " and " << placed[j].first;
    }
  }
}

}  // namespace
