// The skin the player ships, as its own windows read it: every control that
// the main view, the AVI export panel and the picture editor create stands
// at a rectangle of its own inside its window, clear of the picture and of
// the texts drawn there, showing images drawn at its size; and every bitmap
// the skin names was drawn by the build beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/gfx/bitmap.h"
#include "platform/testing/testing.h"
#include "player/dialogs/avi_backup_dlg.h"
#include "player/dialogs/image_edit_dlg.h"
#include "player/dialogs/panel_skin.h"
#include "player/view/player_ids.h"
#include "tests/player/view/player_view_fixture.h"
#include "tests/support/skin_files.h"
#include "tests/support/window_places.h"

namespace {

namespace fs = std::filesystem;
using plat::Rect;
using namespace testsupport;

const fs::path kBin = CORVANE_BIN_DIR;
// Where a rectangle lands when its key is missing.
const Rect kDefaultRect = Rect::XYWH(0, 0, 20, 10);

Rect InParent(const plat::Window& parent, const plat::Window& child) {
  return parent.ScreenToClient(child.GetWindowRect());
}

// The images a skin button loaded: present and at the button's size.
void ExpectImagesAtSize(const kit::CSkinButton& b, const Rect& r, std::initializer_list<int> states,
                        const std::string& name) {
  for (int s : states) {
    const plat::Bitmap& im = b.Image(s);
    EXPECT_FALSE(im.IsNull()) << name << " has no image for state " << s;
    EXPECT_EQ(im.GetSize(), (plat::Size{r.Width(), r.Height()})) << name << " state " << s;
  }
}

// The shipped skin in a program folder of the test's own, so the write-back
// at close stays there.
void CopyShippedSkin(const fs::path& folder, int pal) {
  fs::copy_file(kBin / "res.ini", folder / "res.ini");
  fs::copy(kBin / "skin", folder / "skin", fs::copy_options::recursive);
  plat::WriteProfileString(folder / "res.ini", "INFO", "PAL", std::to_string(pal));
}

TEST(ShippedPlayerSkin, EveryBitmapItNamesIsDrawnBesideTheProgram) {
  const fs::path ini = kBin / "res.ini";
  ASSERT_TRUE(fs::exists(ini));
  const auto named = BitmapsNamedIn(ini);
  for (const auto& [section, key, value] : named) {
    plat::Bitmap b;
    EXPECT_TRUE(b.LoadBmp(kBin / value)) << "[" << section << "] " << key << " = " << value;
  }
  // The main window's, the export panel's and the editor's.
  EXPECT_GT(named.size(), 200u);
  const plat::ProfileFile file(ini);
  for (const char* section : {"BACKUP", "RQZ_EDIT", "BTN_AVISTART", "BTN_CLOSE_EDIT"})
    EXPECT_FALSE(file.Section(section).empty()) << section;
}

class ShippedSkinWindows : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!fs::exists(kBin / "res.ini") || !fs::exists(kBin / "skin"))
      GTEST_SKIP() << "the player's skin is not laid out (build player_skin_bitmaps)";
    CopyShippedSkin(folder_.Path(), Pal());
    ASSERT_TRUE(p_.Start(folder_.Path()));
  }
  bool Pal() const { return GetParam() != 0; }
  fs::path Ini() const { return folder_ / "res.ini"; }
  Rect Skin(const char* section, const char* key, bool pal = false) const {
    return p_.view->ReadSkinRect(section, key, pal);
  }
  std::string Value(const char* section, const std::string& key) const {
    return plat::GetProfileString(Ini(), section, key, "EMPTY");
  }
  plat::Bitmap Load(const char* section, const char* key) const {
    plat::Bitmap b;
    b.LoadBmp(folder_ / Value(section, key));
    return b;
  }
  // The view's child controls: everything but the panels and dialogs it owns.
  std::vector<plat::Window*> ViewControls() const {
    std::vector<plat::Window*> out;
    for (plat::Window* w : p_.view->Children())
      if (!dynamic_cast<plat::Dialog*>(w) && !(w->GetStyle() & plat::WS_POPUP)) out.push_back(w);
    return out;
  }
  player::CAviBackupDlg* OpenPanel() {
    p_.view->SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(unsigned(player::IDC_BACKUP), plat::BN_CLICKED));
    plat::testing::PumpUntilIdle();
    for (plat::Window* w : p_.view->Children())
      if (auto* panel = dynamic_cast<player::CAviBackupDlg*>(w)) return panel;
    return nullptr;
  }

  plat::testing::TempFolder folder_{"ardeny_shipped_skins"};
  plat::testing::MessageBoxRecorder boxes_;
  playertest::PlayerUnderTest p_;
};

TEST_P(ShippedSkinWindows, MainViewGivesEveryControlItsOwnPlaceClearOfThePicturesAndTexts) {
  const Rect window = p_.view->GetClientRect();
  const Rect skin = Skin("MAIN POS", "POS_SKIN");
  EXPECT_EQ(window, Rect::XYWH(0, 0, skin.Width(), skin.Height() + (Pal() ? 104 : 0)));
  // The code's own table: every skinned control reads a key of its own.
  std::size_t buttons = 0;
  for (const kit::SkinControlRow& row : p_.view->m_skinRows) {
    if (row.kind != kit::SkinControlKind::kButton) continue;
    ++buttons;
    SCOPED_TRACE(row.rectKey);
    EXPECT_NE(Value(row.rectSection.c_str(), row.rectKey), "EMPTY");
    const Rect want = Skin(row.rectSection.c_str(), row.rectKey.c_str(), Pal() && row.pal == kit::SkinPalMove::kMoves);
    EXPECT_EQ(InParent(*p_.view, *row.control), want);
    ExpectImagesAtSize(*kit::FindSkinButton(p_.view->m_skinRows, row.id), want, {0, 1, 3, 4}, row.section.c_str());
  }
  // Every control the view made, from the table or not; the hidden audio
  // controls too, since the audio mode shows them.
  std::vector<PlacedArea> parts;
  std::size_t controls = 0;
  for (plat::Window* w : ViewControls()) {
    parts.push_back({NameOf(*w), InParent(*p_.view, *w)});
    ++controls;
  }
  EXPECT_GE(controls, buttons + 10);
  parts.push_back(
      {"the pictures", Rect::XYWH(p_.view->m_videoOrigin.x, p_.view->m_videoOrigin.y, 720, Pal() ? 576 : 480)});
  parts.push_back({"the logo", p_.view->m_rcLogo});
  for (std::size_t i = 0; i < p_.view->m_rcClock.size(); ++i)
    parts.push_back({"clock cell " + std::to_string(i), p_.view->m_rcClock[i]});
  for (std::size_t i = 0; i < p_.view->m_rcTimeInfo.size(); ++i)
    parts.push_back({"time text " + std::to_string(i), p_.view->m_rcTimeInfo[i]});
  ExpectOwnPlaces(window, parts, kDefaultRect);
}

TEST_P(ShippedSkinWindows, ExportPanelHoldsItsListsAndButtonsOnItsBackground) {
  player::CAviBackupDlg* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->IsWindowVisible());
  EXPECT_NE(Value("MAIN POS", "POS_BACKUP_WIN"), "EMPTY");
  const Rect at = InParent(*p_.view, *panel);
  EXPECT_EQ(at, Skin("MAIN POS", "POS_BACKUP_WIN", Pal()));
  const Rect video = Rect::XYWH(p_.view->m_videoOrigin.x, p_.view->m_videoOrigin.y, 720, Pal() ? 576 : 480);
  EXPECT_TRUE(Inside(at, p_.view->GetClientRect())) << Show(at);
  EXPECT_FALSE(Overlap(at, video)) << Show(at);
  // The panel stands where the hidden audio controls are, and nowhere near a control that is seen.
  for (plat::Window* w : ViewControls()) {
    const Rect r = InParent(*p_.view, *w);
    if (w->IsWindowVisible())
      EXPECT_FALSE(Overlap(r, at)) << NameOf(*w) << " " << Show(r) << " under the panel";
    else
      EXPECT_TRUE(!Overlap(r, at) || Inside(r, at)) << NameOf(*w) << " " << Show(r) << " half under the panel";
  }
  for (const char* key : {"POS_BACKUP_SKIN", "POS_BACKUP_CHANNEL", "POS_BACKUP_FRAMERATE", "POS_BACKUP_IMAGESIZE",
                          "POS_BACKUP_START", "POS_BACKUP_STOP"})
    EXPECT_NE(Value("BACKUP POS", key), "EMPTY") << key;
  // The background covers the whole panel, so none of its bare colour shows.
  const Rect client = panel->GetClientRect();
  const Rect background = player::ReadPanelRect(Ini(), "BACKUP POS", "POS_BACKUP_SKIN");
  EXPECT_TRUE(Inside(client, background)) << Show(background);
  EXPECT_EQ(Load("BACKUP", "SKIN").GetSize(), (plat::Size{background.Width(), background.Height()}));
  std::vector<PlacedArea> parts;
  for (plat::Window* w : panel->Children()) {
    EXPECT_TRUE(w->IsWindowVisible()) << NameOf(*w);
    parts.push_back({NameOf(*w), InParent(*panel, *w)});
  }
  EXPECT_EQ(parts.size(), 5u);  // three lists, start and stop
  ExpectOwnPlaces(client, parts, kDefaultRect);
  for (kit::CSkinButton* b : {&panel->StartButton(), &panel->StopButton()})
    ExpectImagesAtSize(*b, InParent(*panel, *b), {0, 1, 4}, NameOf(*b));
  // The lists are tall enough to show their choice.
  for (plat::ComboBox* list : {panel->ChannelList(), panel->RateList(), panel->SizeList()})
    EXPECT_GE(list->GetClientRect().Height(), 18) << NameOf(*list);
}

class EditorWatch : public player::EditorHost {
 public:
  void ShowMainWindow(bool show) override { shown.push_back(show); }
  std::vector<bool> shown;
};

TEST_P(ShippedSkinWindows, EditorPlacesItsButtonsAndTextsBesideThePictureAndClosesWithTheMouse) {
  // The edit command gives the editor the main window's size.
  const Rect frame = p_.frame->GetWindowRect();
  EditorWatch host;
  player::CImageEditDlg editor(&host);
  ASSERT_TRUE(editor.CreateSkinned(folder_.Path(), Ini()));
  editor.SetRecord(Pal(), frame.Width(), frame.Height(), {});
  editor.ShowWindow(plat::SW_SHOW);
  plat::testing::PumpUntilIdle();
  const Rect window = editor.GetClientRect();
  EXPECT_EQ(window, Rect::XYWH(0, 0, frame.Width(), frame.Height()));
  // Its two backgrounds are the sizes of the main window in either standard.
  const Rect skin = Skin("MAIN POS", "POS_SKIN");
  EXPECT_EQ(Load("RQZ_EDIT", "NTSKIN").GetSize(), (plat::Size{skin.Width(), skin.Height()}));
  EXPECT_EQ(Load("RQZ_EDIT", "PALSKIN").GetSize(), (plat::Size{skin.Width(), skin.Height() + 104}));
  EXPECT_NE(Value("EDIT POS", "POS_OVERLAY_TERM"), "EMPTY");
  std::vector<PlacedArea> parts = {{"the picture", editor.PictureRect()}};
  EXPECT_EQ(editor.PictureRect().Height(), Pal() ? 576 : 480);
  for (int i = 0; i < 9; ++i) parts.push_back({"text " + std::to_string(i), editor.TextRect(i)});
  std::size_t buttons = 0;
  for (plat::Window* w : editor.Children()) {
    EXPECT_TRUE(w->IsWindowVisible()) << NameOf(*w);
    parts.push_back({NameOf(*w), InParent(editor, *w)});
    ++buttons;
  }
  EXPECT_EQ(buttons, 9u);
  ExpectOwnPlaces(window, parts, kDefaultRect);
  for (int i = 0; i < 9; ++i) {
    kit::CSkinButton& b = editor.Button(i);
    ExpectImagesAtSize(b, InParent(editor, b), {0, 1, 4}, NameOf(b));
  }
  // CLOSE, the last button, takes the user back to the main window.
  kit::CSkinButton& close = editor.Button(8);
  ASSERT_EQ(close.GetDlgCtrlID(), player::kEditClose);
  const Rect r = InParent(editor, close);
  const plat::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  plat::testing::Mouse(editor, plat::WM_LBUTTONDOWN, centre);
  plat::testing::Mouse(editor, plat::WM_LBUTTONUP, centre);
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(host.shown, std::vector<bool>{true});
  EXPECT_FALSE(editor.IsWindowVisible());
  editor.Release();
}

INSTANTIATE_TEST_SUITE_P(Standards, ShippedSkinWindows, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Pal" : "Ntsc"; });

}  // namespace
