// The playback window's part of the default skin as the build lays it out:
// every key the window reads, every bitmap drawn at the size of its place,
// a layout whose shown parts lie inside the window and never cover each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/skin_ini_reader.h"
#include "kit/time_slider.h"
#include "platform/gfx/bitmap.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

struct Key {
  const char *section, *key;
};

// The seventeen rectangles the window reads besides its buttons' places.
const Key kTextAndAreaKeys[] = {
    {"PB MAIN POS", "POS_PLAYBACK_SKIN"},    {"PB MAIN POS", "POS_PB_OVERLAY_TERM"},
    {"IMG TIME INFO", "POS_PB_P_TIME"},      {"IMG TIME INFO", "POS_PB_S_TEXT"},
    {"IMG TIME INFO", "POS_PB_S_DT"},        {"IMG TIME INFO", "POS_PB_E_TEXT"},
    {"IMG TIME INFO", "POS_PB_E_DT"},        {"IMG TIME INFO", "POS_PB_R_TEXT"},
    {"IMG TIME INFO", "POS_PB_R_DT"},        {"IMG REC INFO", "POS_PB_REC_TXT"},
    {"IMG REC INFO", "POS_PB_REC_PERCENT"},  {"IMG REC INFO", "POS_PB_PLAY_TXT"},
    {"IMG REC INFO", "POS_PB_PLAY_PERCENT"}, {"IMG REC INFO", "POS_PB_IMG_QUALITY"},
    {"IMG REC INFO", "POS_PB_STATUS"},       {"IMG REC INFO", "POS_PB_IMG_FRAME"},
    {"PB MAIN POS", "POS_PB_LOGO"},
};

struct Button {
  std::string section, posSection, posKey;
  bool shown;  // the window hides the mode steps and CH5 to CH16 whatever the skin says
};

// The 35 buttons in the order the window sets them up.
std::vector<Button> PlaybackButtons() {
  std::vector<Button> b = {
      {"BTN_PB_EXIT", "PB MAIN POS", "POS_PB_EXIT", true},
      {"BTN_PB_WHEEL", "PB MAIN POS", "POS_PB_WHEEL", true},
      {"BTN_SAVE", "PB MAIN POS", "POS_PB_SAVE", true},
      {"BTN_PRINT", "PB MAIN POS", "POS_PB_PRINT", true},
      {"BTN_EVENT", "PB MAIN POS", "POS_PB_EVENT", true},
      {"BTN_SAVE_AVI", "PB MAIN POS", "POS_PB_SAVEAVI", true},
      {"BTN_PB_MODE1", "PB MODE POS", "POS_PB_MODE1", true},
      {"BTN_PB_MODE4", "PB MODE POS", "POS_PB_MODE4", true},
      {"BTN_PB_MODE_PLUS", "PB MODE POS", "POS_PB_MODE_PLUS", false},
      {"BTN_PB_MODE_MINUS", "PB MODE POS", "POS_PB_MODE_MINUS", false},
      {"BTN_RWPLAY", "NAVIGATION POS", "POS_RWPLAY", true},
      {"BTN_BPLAY", "NAVIGATION POS", "POS_BPLAY", true},
      {"BTN_PAUSE", "NAVIGATION POS", "POS_PAUSE", true},
      {"BTN_FPLAY", "NAVIGATION POS", "POS_FPLAY", true},
      {"BTN_FFPLAY", "NAVIGATION POS", "POS_FFPLAY", true},
      {"BTN_START", "NAVIGATION POS", "POS_START", true},
      {"BTN_BSTEP_PLAY", "NAVIGATION POS", "POS_BSTEP_PLAY", true},
      {"BTN_FSTEP_PLAY", "NAVIGATION POS", "POS_FSTEP_PLAY", true},
      {"BTN_END", "NAVIGATION POS", "POS_END", true},
  };
  for (int n = 1; n <= 16; ++n)
    b.push_back({"BTN_PB_CH" + std::to_string(n), "PB CH POS", "POS_PB_CH" + std::to_string(n), n <= 4});
  return b;
}

// The calendar control takes this size from its key's top-left corner.
constexpr int kCalendarWidth = 223, kCalendarHeight = 174;

int PixelDifference(const plat::Bitmap& a, const plat::Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
  return n;
}

class PlaybackSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = fs::path(CORVANE_BIN_DIR) / "ini" / "res.ini";
    if (!fs::exists(ini_)) GTEST_SKIP() << "the skin is not laid out yet (build the viewer_skin_bitmaps target)";
    cwd_ = fs::current_path();
    fs::current_path(CORVANE_BIN_DIR);  // bitmap names are relative to the program folder
    reader_.Open(ini_);
    ASSERT_TRUE(reader_.IsOpen());
  }
  void TearDown() override {
    if (!cwd_.empty()) fs::current_path(cwd_);
  }
  std::string Value(const std::string& section, const std::string& key) const {
    std::string v;
    reader_.ReadString(section, key, v);
    return v;
  }
  // A bitmap named by a key, loaded the way the window loads it.
  plat::Bitmap Load(const std::string& section, const std::string& key) const {
    plat::Bitmap bmp;
    EXPECT_EQ(CSkinIniReader::LoadBitmapFile(bmp, Value(section, key)), 1) << "[" << section << "] " << key;
    return bmp;
  }
  plat::Rect Window() const { return reader_.ReadRect("PB MAIN POS", "POS_PLAYBACK_SKIN"); }

  fs::path ini_, cwd_;
  CSkinIniReader reader_;
};

TEST_F(PlaybackSkin, EveryKeyTheWindowReadsIsThere) {
  for (const Key& k : kTextAndAreaKeys) {
    EXPECT_NE(Value(k.section, k.key), "EMPTY") << "[" << k.section << "] " << k.key;
    EXPECT_FALSE(reader_.ReadRect(k.section, k.key).IsEmpty()) << k.key;
  }
  for (const Key& k : {Key{"PB MAIN POS", "POS_SLIDE"}, Key{"PB MAIN POS", "POS_CALENDER"}})
    EXPECT_FALSE(reader_.ReadRect(k.section, k.key).IsEmpty()) << k.key;
  for (const char* k : {"PLAYBACK_SKIN", "SLIDERUP", "SLIDERDN"}) EXPECT_NE(Value("MAIN", k), "EMPTY") << k;
  for (const Button& b : PlaybackButtons()) {
    EXPECT_FALSE(reader_.ReadRect(b.posSection, b.posKey).IsEmpty()) << b.posKey;
    for (const char* k : {"NORMAL", "DOWN", "DISABLE"})
      EXPECT_NE(Value(b.section, k), "EMPTY") << b.section << " " << k;
  }
}

TEST_F(PlaybackSkin, EveryBitmapIsDrawnAtTheSizeOfItsPlace) {
  const plat::Bitmap bg = Load("MAIN", "PLAYBACK_SKIN");
  EXPECT_EQ(bg.Width(), Window().Width());
  EXPECT_EQ(bg.Height(), Window().Height());
  plat::Bitmap logo;
  ASSERT_TRUE(logo.LoadBmp("logo/blogo.bmp"));
  EXPECT_EQ(logo.Width(), reader_.ReadRect("PB MAIN POS", "POS_PB_LOGO").Width());
  EXPECT_EQ(logo.Height(), reader_.ReadRect("PB MAIN POS", "POS_PB_LOGO").Height());
  for (const Button& b : PlaybackButtons()) {
    SCOPED_TRACE(b.section);
    const plat::Rect r = reader_.ReadRect(b.posSection, b.posKey);
    const plat::Bitmap normal = Load(b.section, "NORMAL"), down = Load(b.section, "DOWN"),
                       disabled = Load(b.section, "DISABLE");
    for (const plat::Bitmap* im : {&normal, &down, &disabled}) {
      EXPECT_EQ(im->Width(), r.Width());
      EXPECT_EQ(im->Height(), r.Height());
    }
    // The three states must be told apart at a glance, as on the live window.
    EXPECT_GT(PixelDifference(normal, down), r.Width() * r.Height() / 2);
    EXPECT_GT(PixelDifference(normal, disabled), r.Width() * r.Height() / 2);
    EXPECT_GT(PixelDifference(down, disabled), r.Width() * r.Height() / 2);
  }
}

// The thumb is drawn over the track with its top-left pixel's colour left
// out, its grip on the track's hour marks, across the whole travel.
TEST_F(PlaybackSkin, SliderTrackHoldsTheThumbsWholeTravel) {
  const plat::Rect slide = reader_.ReadRect("PB MAIN POS", "POS_SLIDE");
  const plat::Bitmap track = Load("MAIN", "SLIDERUP"), thumb = Load("MAIN", "SLIDERDN");
  EXPECT_EQ(track.Width(), slide.Width());
  EXPECT_EQ(track.Height(), slide.Height());
  EXPECT_EQ(thumb.Height(), slide.Height());
  EXPECT_GE(track.Width(), CTimeSlider::kThumbTravel + thumb.Width());
  EXPECT_EQ(thumb.Width(), 2 * CTimeSlider::kThumbGrip);
  const auto key = thumb.GetPixel(0, 0);
  int keyed = 0, shown = 0;
  for (int y = 0; y < thumb.Height(); ++y)
    for (int x = 0; x < thumb.Width(); ++x) (thumb.GetPixel(x, y) == key ? keyed : shown)++;
  EXPECT_GT(keyed, 0);
  EXPECT_GT(shown, thumb.Width() * thumb.Height() / 4);
  // No pixel of the track has the key colour, or a drawn thumb could not be told from it.
  for (int y = 0; y < track.Height(); ++y)
    for (int x = 0; x < track.Width(); ++x) ASSERT_NE(track.GetPixel(x, y), key) << x << "," << y;
}

TEST_F(PlaybackSkin, ShownPartsLieInsideTheWindowAndNeverCoverEachOther) {
  const plat::Rect window = Window();
  // Full-screen playback places the window at 0, 0 of a 1024 x 768 screen.
  EXPECT_LE(window.right, 1024);
  EXPECT_LE(window.bottom, 768);
  const plat::Rect area = reader_.ReadRect("PB MAIN POS", "POS_PB_OVERLAY_TERM");
  // Quad pictures at one tile are shown at their own size in the middle of a 720 x 480 area.
  EXPECT_EQ(area.Width(), 720);
  EXPECT_EQ(area.Height(), 480);

  struct Part {
    std::string name;
    plat::Rect r;
    bool shown;
  };
  std::vector<Part> parts;
  for (const Key& k : kTextAndAreaKeys)
    if (std::string(k.key) != "POS_PLAYBACK_SKIN") parts.push_back({k.key, reader_.ReadRect(k.section, k.key), true});
  parts.push_back({"POS_SLIDE", reader_.ReadRect("PB MAIN POS", "POS_SLIDE"), true});
  const plat::Rect cal = reader_.ReadRect("PB MAIN POS", "POS_CALENDER");
  parts.push_back({"POS_CALENDER", plat::Rect::XYWH(cal.left, cal.top, kCalendarWidth, kCalendarHeight), true});
  for (const Button& b : PlaybackButtons())
    parts.push_back({b.posKey, reader_.ReadRect(b.posSection, b.posKey), b.shown});

  for (const Part& p : parts) {
    EXPECT_FALSE(p.r.IsEmpty()) << p.name;
    EXPECT_EQ(p.r.Intersect(window), p.r) << p.name << " reaches outside the window";
  }
  for (std::size_t i = 0; i < parts.size(); ++i)
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      if (!parts[i].shown || !parts[j].shown) continue;
      EXPECT_TRUE(parts[i].r.Intersect(parts[j].r).IsEmpty()) << parts[i].name << " covers " << parts[j].name;
    }
}

}  // namespace
