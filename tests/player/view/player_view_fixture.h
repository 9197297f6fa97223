// A program folder for the view tests: a res.ini with known rectangles and
// small flat-coloured bitmaps, and the frame and view made over it.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/profile.h"
#include "platform/gfx/bitmap.h"
#include "platform/testing/testing.h"
#include "player/view/player_frame.h"
#include "player/view/player_view.h"

namespace playertest {

// Flat and all different, so one pixel read from the surface tells which bitmap was drawn there.
constexpr plat::COLORREF kSkinColor = plat::RGB(40, 40, 40);
constexpr plat::COLORREF kOverlayColor = plat::RGB(0, 0, 200);
constexpr plat::COLORREF kLogoColor = plat::RGB(200, 0, 0);
// FixtureResIni spells the same size out as text in POS_SKIN, so both have to change together.
constexpr int kSkinWidth = 1000, kSkinHeight = 700;
// The corner given by POS_OVERLAY_TERM, <10><20>; the tile rectangles the tests expect are counted
// from it.
constexpr int kVideoX = 10, kVideoY = 20;

// Builds the whole skin text. The arguments change only [INFO]; every rectangle stays the same, so
// a control that stands elsewhere in a PAL run was moved by the player, not by the skin.
inline std::string FixtureResIni(int pal, bool toolTips) {
  std::string s;
  s += "[MAIN]\r\nNTSKIN=skin.bmp\r\nPALSKIN=skin.bmp\r\nLOGO=logo.bmp\r\nOVERLAY=overlay.bmp\r\nTIME=time.bmp\r\n";
  s += "SLIDERUP=button.bmp\r\nSLIDERDN=button.bmp\r\n";
  // Rectangles read <left><top><width><height>.
  s += "[MAIN POS]\r\nPOS_SKIN=<0><0><1000><700>\r\nPOS_LOGO=<800><10><100><50>\r\nPOS_OVERLAY=<0><0><16><16>\r\n";
  s += "POS_OVERLAY_TERM=<10><20><720><480>\r\nPOS_SLIDE=<10><510><710><18>\r\n";
  s += "POS_EXIT=<950><10><40><20>\r\nPOS_OPEN=<900><40><40><20>\r\nPOS_BACKUP=<900><70><40><20>\r\n";
  s += "POS_EDIT=<900><100><40><20>\r\nPOS_SPEED_UP=<760><300><20><20>\r\nPOS_SPEED_DN=<740><300><20><20>\r\n";
  s += "POS_SPEED_VAL=<790><300><40><20>\r\nPOS_DELAY_UP=<760><330><20><20>\r\nPOS_DELAY_DN=<740><330><20><20>\r\n";
  s += "POS_DELAY_VAL=<790><330><40><20>\r\n";
  s += "[NAVIGATION POS]\r\n";
  // Two parallel lists, because the keys differ: button 1 is POS_RWPLAY but its lamp is
  // POS_STATE_RW. Both rows share the column, so index 3 (PAUSE) stands at 10 + 40 * 3 = 130.
  const char* nav[7] = {"START", "RWPLAY", "BPLAY", "PAUSE", "FPLAY", "FFPLAY", "END"};
  const char* lamp[7] = {"START", "RW", "BP", "PAUSE", "FP", "FF", "END"};
  for (int i = 0; i < 7; ++i) {
    s += std::string("POS_") + nav[i] + "=<" + std::to_string(10 + 40 * i) + "><540><36><24>\r\n";
    s += std::string("POS_STATE_") + lamp[i] + "=<" + std::to_string(10 + 40 * i) + "><570><36><8>\r\n";
  }
  s += "[MODE POS]\r\nPOS_MODE1=<740><100><30><20>\r\nPOS_MODE4=<740><130><30><20>\r\n";
  s += "POS_MODE9=<740><160><30><20>\r\nPOS_MODE16=<740><190><30><20>\r\n";
  s += "[CH POS]\r\n";
  // Channels count from 1 and fill rows of four: channel 6 has i - 1 = 5, so column 1, row 1, at
  // <754><414>.
  for (int i = 1; i <= 16; ++i)
    s += "POS_CH" + std::to_string(i) + "=<" + std::to_string(740 + 14 * ((i - 1) % 4)) + "><" +
         std::to_string(400 + 14 * ((i - 1) / 4)) + "><12><12>\r\n";
  s += "POS_PAGE_VAL=<800><470><30><16>\r\nPOS_PREV_PAGE=<770><470><20><16>\r\nPOS_NEXT_PAGE=<840><470><20><16>\r\n";
  // The clock test overrides a key of this section and has to spell its name the same way.
  s += "[STSTEM TIME POS]\r\nPOS_SYS_HOUR=<760><600><10><16>\r\nPOS_SYS_COLON1=<780><600><4><16>\r\n";
  s += "POS_SYS_MIN=<784><600><10><16>\r\nPOS_SYS_SEC=<808><600><10><16>\r\nPOS_SYS_COLON2=<804><600><4><16>\r\n";
  s += "POS_SYS_AMPM=<830><600><20><16>\r\n";
  s += "[TIME INFO POS]\r\nPOS_S_TIME_TEXT=<740><220><200><14>\r\nPOS_S_DATE=<740><236><200><14>\r\n";
  s += "POS_S_TIME=<740><252><200><14>\r\nPOS_E_TIME_TEXT=<740><620><200><14>\r\nPOS_E_DATE=<740><636><200><14>\r\n";
  s += "POS_E_TIME=<740><652><200><14>\r\nPOS_CUR_PLAY_TIME=<740><670><200><14>\r\n";
  s += "[INFO]\r\nPAL=" + std::to_string(pal) + "\r\n";
  // Off is tested by leaving the key out, not by writing 0.
  if (toolTips) s += "TOOLTIP_ON=1\r\n";
  s += "MODE=4\r\n";
  // TTIP_CH is longer than the text the view keeps, and there is no TTIP_OPEN, so the tests see
  // both the cut and the default.
  s += "[TOOL_TIP]\r\nTTIP_EXIT=Leave the player\r\nTTIP_CH=" + std::string(100, 'c') + "\r\nTTIP_NULL=-\r\n";
  const char* sections[] = {"BTN_EXIT", "BTN_OPEN", "BTN_BACKUP", "BTN_EDIT", "BTN_START", "BTN_PAUSE", "BTN_FPLAY"};
  for (const char* sec : sections) s += std::string("[") + sec + "]\r\nNORMAL=button.bmp\r\nDOWN=button.bmp\r\n";
  return s;
}

// Writes the skin file and the bitmaps into `folder`.
inline void WriteFixtureFolder(const std::filesystem::path& folder, int pal = 0, bool toolTips = true) {
  // Makes missing parents too, which the test with the deep folder relies on.
  std::filesystem::create_directories(folder);
  plat::testing::WriteFileBytes(folder / "res.ini", FixtureResIni(pal, toolTips));
  // One bitmap serves both standards, so it has the PAL height of 700 + 104 = 804 rows.
  plat::Bitmap(kSkinWidth, kSkinHeight + 104, kSkinColor).SaveBmp(folder / "skin.bmp");
  plat::Bitmap(16, 16, kOverlayColor).SaveBmp(folder / "overlay.bmp");
  plat::Bitmap(100, 50, kLogoColor).SaveBmp(folder / "logo.bmp");
  plat::Bitmap(160, 16, plat::RGB(255, 255, 0)).SaveBmp(folder / "time.bmp");
  plat::Bitmap(40, 24, plat::RGB(90, 90, 90)).SaveBmp(folder / "button.bmp");
}

// A frame and its view over a program folder.
struct PlayerUnderTest {
  // The view is given a plain pointer to this frame, so the frame has to outlive it.
  std::unique_ptr<player::CMainFrame> frame;
  std::unique_ptr<player::CRQZPlayerView> view;
  // How long the engine waits for an answer to its question.
  int askWaitMs = 5000;

  // Returns false at the first step that fails and leaves what was made to the destructor. The
  // folder must already hold res.ini. Arguments go to the view as they are; none means a start
  // without a file.
  bool Start(const std::filesystem::path& folder, const std::vector<std::string>& args = {}) {
    frame = std::make_unique<player::CMainFrame>(folder);
    if (!frame->PreCreateAndCreate()) return false;
    view = std::make_unique<player::CRQZPlayerView>();
    // Copied once, before the view is created, so a test has to change askWaitMs before calling
    // Start.
    view->m_nAskWaitMs = askWaitMs;
    if (!view->CreateView(frame.get(), args)) return false;
    frame->ShowWindow(plat::SW_SHOW);
    // Handles what creating and showing the windows queued, so a test starts from a settled view.
    plat::testing::PumpUntilIdle();
    return true;
  }
  // The view goes before the frame it points to; the last pump handles messages left over from
  // closing, so they do not reach the next test.
  ~PlayerUnderTest() {
    view.reset();
    frame.reset();
    plat::PumpMessages();
  }
};

}  // namespace playertest
