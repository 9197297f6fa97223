// The skin the viewer ships, as its own windows read it: every control that
// the live window and the playback window create stands at a rectangle of
// its own inside its window, clear of the pictures and of the texts drawn
// there, and every bitmap the skin names was drawn by the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/skin_button.h"
#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/gfx/bitmap.h"
#include "tests/support/skin_files.h"
#include "tests/support/window_places.h"
#include "tests/viewer/live/live_view_fixture.h"
#include "tests/viewer/playback/playback_fixture.h"
#include "viewer/link/dvr_link.h"
#include "viewer/playback/playback_dlg.h"

namespace {

using namespace viewer;
namespace fs = std::filesystem;
using plat::Rect;
using namespace testsupport;

// Every control of `window` (client coordinates): inside it and not empty;
// the ones it shows, and the areas it draws in, cover none of each other.
std::vector<PlacedArea> ControlsOf(const plat::Window& window) {
  std::vector<PlacedArea> out;
  // The link's window is a child of the live window, but no control.
  for (plat::Window* w : window.Children())
    if (!(w->GetStyle() & plat::WS_POPUP) && !dynamic_cast<CDvrLink*>(w))
      out.push_back({NameOf(*w), window.ScreenToClient(w->GetWindowRect()), w->IsWindowVisible()});
  return out;
}

// The images a skin button loaded: present and at the button's size.
void ExpectImagesAtSize(const plat::Window& parent) {
  for (plat::Window* w : parent.Children()) {
    auto* b = dynamic_cast<kit::CSkinButton*>(w);
    if (!b) continue;
    const Rect r = b->GetClientRect();
    for (int s : {0, 1, 4}) {
      EXPECT_FALSE(b->Image(s).IsNull()) << NameOf(*b) << " has no image for state " << s;
      EXPECT_EQ(b->Image(s).GetSize(), (plat::Size{r.Width(), r.Height()})) << NameOf(*b) << " state " << s;
    }
  }
}

class ShippedViewerSkin : public livetest::LiveView {
 protected:
  void OpenWithPlayback() { pbtest::OpenLiveAndPlayback(frame_, view_, dlg_); }
  CPlaybackDlg* dlg_ = nullptr;
};

TEST_F(ShippedViewerSkin, EveryBitmapItNamesIsDrawnBesideTheProgram) {
  const fs::path ini = fs::path(CORVANE_BIN_DIR) / "ini" / "res.ini";
  const auto named = BitmapsNamedIn(ini);
  for (const auto& [section, key, value] : named) {
    plat::Bitmap b;
    EXPECT_EQ(kit::CSkinIniReader::LoadBitmapFile(b, value), 1) << "[" << section << "] " << key << " = " << value;
  }
  EXPECT_GT(named.size(), 150u);
}

TEST_F(ShippedViewerSkin, LiveWindowGivesEveryControlItsOwnPlaceClearOfThePicturesAndTexts) {
  OpenWithPlayback();
  std::vector<PlacedArea> parts = ControlsOf(*view_);
  EXPECT_GE(parts.size(), 40u);
  ExpectImagesAtSize(*view_);
  for (const auto& [name, r] : std::vector<std::pair<std::string, Rect>>{{"the pictures", view_->m_rcImageArea},
                                                                         {"the logo", view_->m_rcLogo},
                                                                         {"the date", view_->m_rcSysDate},
                                                                         {"the time", view_->m_rcSysTime},
                                                                         {"the status", view_->m_rcCurStatus},
                                                                         {"the quality", view_->m_rcImgQuality},
                                                                         {"the recorded share", view_->m_rcRecPercent},
                                                                         {"the played share", view_->m_rcPlayPercent},
                                                                         {"the frame rate", view_->m_rcImgFrame},
                                                                         {"the PTZ camera", view_->m_rcPtzCamera}})
    parts.push_back({name, r, true});
  ExpectOwnPlaces(view_->GetClientRect(), parts);
}

TEST_F(ShippedViewerSkin, PlaybackWindowGivesEveryControlItsOwnPlaceClearOfThePicturesAndTexts) {
  OpenWithPlayback();
  std::vector<PlacedArea> parts = ControlsOf(*dlg_);
  EXPECT_GE(parts.size(), 37u);
  ExpectImagesAtSize(*dlg_);
  parts.push_back({"the pictures", dlg_->ImageArea(), true});
  for (int k = 0; k < kTextRectCount; ++k)
    parts.push_back({"text " + std::to_string(k), dlg_->TextRect(PlaybackTextRect(k)), true});
  ExpectOwnPlaces(dlg_->GetClientRect(), parts);
}

// Started from another folder, the windows find every bitmap of their skin
// beside the program: nothing is reported missing.
TEST_F(ShippedViewerSkin, StartedFromAnotherFolderTheWindowsFindTheirBitmaps) {
  folder_ = std::make_unique<plat::testing::ScopedProgramFolder>(fs::path(CORVANE_BIN_DIR));
  plat::testing::TempFolder elsewhere{"corvane_elsewhere"};
  fs::current_path(elsewhere.Path());
  OpenWithPlayback();
  EXPECT_TRUE(boxes_.Calls().empty()) << boxes_.Calls()[0].text;
  ExpectImagesAtSize(*view_);
  ExpectImagesAtSize(*dlg_);
  view_.reset();
  frame_.reset();
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
}

}  // namespace
