/*
 * Builds one control of each kind from a table of rows, using a fake skin for the rectangles, and
 * compares the resulting windows with a second table of expectations. Setup creates and places the
 * controls; the PAL switch then repositions some of them. Both tables and the key list share the
 * same row order, so a new row has to be added to each.
 */
#include "kit/skin_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/testing/testing.h"
#include "platform/ui/controls.h"

using namespace kit;

namespace {
using namespace plat;

// Rectangles by key, each with a PAL place 100 pixels lower; no images.
class FakeSkin : public SkinSource {
 public:
  std::string ImagePath(std::string_view /*section*/, std::string_view /*key*/) const override { return ""; }
  Rect ReadRect(std::string_view /*section*/, std::string_view key, bool pal) const override {
    // at() throws for a key without a rectangle, so a misspelt key in a row fails the test instead
    // of giving an empty place.
    const Rect r = rects.at(std::string(key));
    return pal ? Rect::XYWH(r.left, r.top + 100, r.Width(), r.Height()) : r;
  }
  std::map<std::string, Rect> rects;
};

// Window rectangles are in screen coordinates, while the skin's are relative to the parent, which
// itself sits at 40, 40.
Rect InParent(const Window& parent, const Window& child) { return parent.ScreenToClient(child.GetWindowRect()); }

// Expected result for one row; row indexes both the control rows and the keys, and moves has to
// agree with that row's kMoves or kStays.
struct Placed {
  const char* name;
  std::size_t row;
  std::uint32_t style;  // bits the control must have
  bool shown;
  bool moves;
};

// Every kind from one table: made with its kind's style, at its place, in
// its start state; the PAL move takes only the rows that move.
TEST(SkinControlRows, EachKindIsMadePlacedAndMovedForPalByItsRow) {
  FakeSkin skin;
  const char* keys[] = {"A", "B", "C", "D", "E", "F", "G"};
  // Lefts run 10, 40 up to 190 with a width of 25, so no two rectangles are equal and a mixed-up
  // row shows.
  for (int i = 0; i < 7; ++i) skin.rects[keys[i]] = Rect::XYWH(10 + 30 * i, 5, 25, 12);
  Window parent;
  parent.Create(nullptr, Rect::XYWH(40, 40, 260, 160), WS_POPUP | WS_VISIBLE);
  CSkinButton toggle, momentary;
  Button check, radio;
  ComboBox list;
  Static text, hidden;
  using Kind = SkinControlKind;
  constexpr auto kMoves = SkinPalMove::kMoves, kStays = SkinPalMove::kStays;
  // The rows point at the controls above, which therefore have to outlive every use of the table.
  const SkinControlRow rows[] = {
      {Kind::kButton, &toggle, "T", "POS", "A", 11, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kPlain,
       kSkinStartShown | kSkinStartCheckOn | kSkinStartTabStop, kStays},
      {Kind::kButton, &momentary, "M", "POS", "B", 12, SKIN_TYPE_MOMENTARY, 0, SkinImageSet::kWithCheck,
       kSkinStartShown | kSkinStartSkinDisabled, kMoves},
      {Kind::kCheck, &check, "", "POS", "C", 13, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kPlain, kSkinStartTabStop, kStays},
      {Kind::kRadio, &radio, "", "POS", "D", 14, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kPlain,
       kSkinStartShown | kSkinStartGroup, kMoves},
      {Kind::kList, &list, "", "POS", "E", 15, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kPlain, kSkinStartShown, kStays},
      {Kind::kStatic, &text, "", "POS", "F", 16, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kPlain,
       kSkinStartShown | kSkinStartCentred, kMoves},
      {Kind::kStatic, &hidden, "", "POS", "G", 17, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kPlain, 0, kMoves},
  };
  SetupSkinControls(parent, skin, rows);
  plat::testing::PumpUntilIdle();
  const Placed placed[] = {
      {"toggle", 0, WS_TABSTOP, true, false},
      {"momentary", 1, 0, true, true},
      {"check", 2, WS_TABSTOP | BS_AUTOCHECKBOX, false, false},
      {"radio", 3, WS_GROUP | BS_RADIOBUTTON, true, true},
      {"list", 4, CBS_DROPDOWNLIST, true, false},
      {"text", 5, SS_CENTER, true, true},
      {"hidden text", 6, 0, false, true},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.name);
    const Window& w = *rows[p.row].control;
    EXPECT_EQ(w.GetDlgCtrlID(), rows[p.row].id);
    // Tests only that the listed bits are present; a row with 0 asks for none.
    EXPECT_EQ(w.GetStyle() & p.style, p.style);
    EXPECT_EQ(w.IsWindowVisible(), p.shown);
    EXPECT_EQ(InParent(parent, w), skin.rects[keys[p.row]]);
  }
  // The start flags show up here: check-on gives both the check and the ON picture state, and
  // skin-disabled gives the DISABLED state on a button that is still shown.
  EXPECT_EQ(toggle.GetCheck(), 1);
  EXPECT_EQ(toggle.GetState(), SKIN_STATE_ON);
  EXPECT_EQ(momentary.GetState(), SKIN_STATE_DISABLED);
  EXPECT_EQ(FindSkinButton(rows, 12), &momentary);
  EXPECT_EQ(FindSkinButton(rows, 16), nullptr) << "a text is no button";

  // PAL goes first so that the second pass proves the way back: a moving control goes from top 5
  // to 105 and returns to 5.
  for (bool pal : {true, false}) {
    PlaceMovingSkinControls(skin, rows, pal);
    plat::testing::PumpUntilIdle();
    for (const Placed& p : placed) {
      SCOPED_TRACE(std::string(p.name) + (pal ? " PAL" : " NTSC"));
      const Window& w = *rows[p.row].control;
      // For rows that stay, the normal rectangle is expected in both passes. The hidden text moves
      // too and must remain hidden.
      EXPECT_EQ(InParent(parent, w), skin.ReadRect("POS", keys[p.row], pal && p.moves));
      EXPECT_EQ(w.IsWindowVisible(), p.shown);
    }
  }
}

}  // namespace
