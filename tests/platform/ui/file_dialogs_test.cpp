/*
 * Exercises the filter-string parser and the file, colour and font choosers, the latter through
 * two kinds of hook. A handler takes the dialog's place and sees just the request, while a probe
 * is told what the real dialog shows and returns the user's answer, with nullopt for cancel. Hooks
 * are set through free functions and stay until replaced, and several lambdas hold references to a
 * test's locals. An empty hook is therefore put back once a test is done with it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/testing.h"
#include "platform/ui/colour_dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/font_dialog.h"

using namespace plat;

namespace {

namespace pt = plat::testing;
namespace fs = std::filesystem;

TEST(FileFilter, ReadsPairsUpToTheEmptyPair) {
  struct Case {
    const char* text;
    std::vector<FileFilter> want;
  };
  // Fields are taken two at a time, description then patterns. In the third row the patterns split
  // at each semicolon and the blank before *.gif is dropped.
  const Case cases[] = {
      {"Gif Files (*.gif)|*.gif||", {{"Gif Files (*.gif)", {"*.gif"}}}},
      {"user pantilt command(*.tl)|*.tl|All Files (*.*)|*.*||",
       {{"user pantilt command(*.tl)", {"*.tl"}}, {"All Files (*.*)", {"*.*"}}}},
      {"Pictures|*.bmp;*.jpg; *.gif||", {{"Pictures", {"*.bmp", "*.jpg", "*.gif"}}}},
      {"A|*.a||B|*.b||", {{"A", {"*.a"}}}},  // the empty pair ends the list
      {"A|*.a|B||", {{"A", {"*.a"}}}},       // a description without patterns ends it
      {"A|*.a", {{"A", {"*.a"}}}},           // no closing bars
      {"", {}},
      {"||", {}},
      {"NoBar", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.text), c.want) << c.text;
}

TEST(FileDialog, HandlerGetsTheRequestAndAnswers) {
  FileDialogRequest seen;
  SetFileDialogHandler([&](Window*, const FileDialogRequest& r) -> std::optional<std::string> {
    // The request is copied so that it can be checked after GetFileName has returned.
    seen = r;
    return r.save ? std::optional<std::string>("/tmp/x.tl") : std::nullopt;
  });
  // The fields go by position: save, title, default extension, initial name, folder, filter,
  // flags.
  FileDialogRequest open{false, "Select file", "", "", "/tmp", "Gif Files (*.gif)|*.gif||", OFN_HIDEREADONLY};
  EXPECT_EQ(GetFileName(nullptr, open), std::nullopt);
  EXPECT_EQ(seen.title, "Select file");
  EXPECT_EQ(seen.initialFolder, "/tmp");
  FileDialogRequest save = open;
  save.save = true;
  EXPECT_EQ(GetFileName(nullptr, save), "/tmp/x.tl");
  // The handler refers to the local request, so it must not outlast this scope; without it the
  // next tests reach the real dialog.
  SetFileDialogHandler({});
}

// The real dialog, answered once it is up.
class RealFileDialog : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so no later test calls a probe whose captured
  // locals are gone.
  void TearDown() override { SetFileDialogProbe({}); }
  pt::TempFolder dir_{"file_dialog"};
};

TEST_F(RealFileDialog, SaveShowsTheFiltersNameAndAddsTheDefaultExtension) {
  FileDialogShown shown;
  SetFileDialogProbe([&](const FileDialogShown& s) -> std::optional<std::string> {
    shown = s;
    return "commands";
  });
  FileDialogRequest req{true,
                        "",
                        "TL",
                        "user_command",
                        dir_.Path().string(),
                        "User Pantilt Files (*.tl)|*.tl|All Files (*.*)|*.*||",
                        OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT};
  const std::optional<std::string> got = GetFileName(nullptr, req);
  ASSERT_TRUE(got);
  // The bare answer "commands" has no extension, so ".TL" is added in the case given, and the
  // initial folder goes in front.
  EXPECT_EQ(fs::path(*got), dir_ / "commands.TL");
  EXPECT_TRUE(shown.save);
  EXPECT_TRUE(shown.confirmOverwrite);
  EXPECT_EQ(shown.typedName, "user_command");
  EXPECT_EQ(shown.defaultSuffix, "TL");
  // The dialog reports the folder with links resolved, hence the canonical form on the expected
  // side.
  EXPECT_EQ(fs::path(shown.folder), fs::canonical(dir_.Path()));
  // The patterns are appended to the description even when it already names them, which gives
  // "(*.tl) (*.tl)".
  EXPECT_EQ(shown.nameFilters, (std::vector<std::string>{"User Pantilt Files (*.tl) (*.tl)", "All Files (*.*) (*.*)"}));
}

TEST_F(RealFileDialog, OpenTakesAnExistingFileAndShowsNoPatternAsName) {
  ASSERT_TRUE(pt::WriteFileBytes(dir_ / "cams.tl", "Stop/1/00/\r\n"));
  FileDialogShown shown;
  SetFileDialogProbe([&](const FileDialogShown& s) -> std::optional<std::string> {
    shown = s;
    return "cams.tl";
  });
  FileDialogRequest req{
      false, "Select file", "TL", "*.TL", dir_.Path().string(), "user pantilt command(*.tl)|*.tl||", OFN_HIDEREADONLY};
  const std::optional<std::string> got = GetFileName(nullptr, req);
  ASSERT_TRUE(got);
  EXPECT_EQ(fs::path(*got), dir_ / "cams.tl");
  EXPECT_FALSE(shown.save);
  EXPECT_FALSE(shown.confirmOverwrite);
  EXPECT_EQ(shown.title, "Select file");
  // The initial name "*.TL" is a pattern, so the name field stays empty, whereas a plain name such
  // as "user_command" is shown.
  EXPECT_EQ(shown.typedName, "");
}

TEST_F(RealFileDialog, CancelGivesNothing) {
  SetFileDialogProbe([](const FileDialogShown&) { return std::optional<std::string>(); });
  FileDialogRequest req;
  req.initialFolder = dir_.Path().string();
  EXPECT_EQ(GetFileName(nullptr, req), std::nullopt);
}

TEST(ColourDialog, RealDialogShowsTheInitialColourAndReturnsThePick) {
  // Starting empty tells a probe that never ran from one that was shown some colour.
  std::optional<COLORREF> shown;
  SetColorDialogProbe([&](COLORREF c) -> std::optional<COLORREF> {
    shown = c;
    return RGB(200, 100, 50);
  });
  EXPECT_EQ(ChooseColor(nullptr, RGB(10, 20, 30)), RGB(200, 100, 50));
  EXPECT_EQ(shown, RGB(10, 20, 30));
  SetColorDialogProbe([](COLORREF) { return std::optional<COLORREF>(); });
  EXPECT_EQ(ChooseColor(nullptr, RGB(1, 2, 3)), std::nullopt);
  SetColorDialogProbe({});
}

TEST(ColourDialog, HandlerReplacesTheDialog) {
  // Flipping all 24 colour bits makes the answer depend on the colour passed in: 0 becomes
  // RGB(255, 255, 255).
  SetColorDialogHandler([](Window*, COLORREF c) { return std::optional<COLORREF>(c ^ 0xFFFFFF); });
  EXPECT_EQ(ChooseColor(nullptr, RGB(0, 0, 0)), RGB(255, 255, 255));
  SetColorDialogHandler({});
}

TEST(FontDialog, RealDialogShowsTheInitialFontAndReturnsThePick) {
  Font initial;
  initial.face = "DejaVu Sans";
  initial.height = -16;
  std::optional<Font> shown;
  SetFontDialogProbe([&](const Font& f) -> std::optional<Font> {
    shown = f;
    // The pick starts as a copy of the shown font, so face and height must come back unchanged
    // beside the new weight and slant.
    Font pick = f;
    pick.weight = FW_BOLD;
    pick.italic = true;
    return pick;
  });
  const std::optional<Font> got = ChooseFont(nullptr, initial);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->face, "DejaVu Sans");
  EXPECT_EQ(shown->height, -16);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->face, "DejaVu Sans");
  EXPECT_EQ(got->weight, FW_BOLD);
  EXPECT_TRUE(got->italic);
  SetFontDialogProbe([](const Font&) { return std::optional<Font>(); });
  EXPECT_EQ(ChooseFont(nullptr, initial), std::nullopt);
  SetFontDialogProbe({});
}

TEST(FontDialog, HandlerReplacesTheDialog) {
  SetFontDialogHandler([](Window*, const Font& f) {
    Font g = f;
    g.face = "Liberation Sans";
    return std::optional<Font>(g);
  });
  EXPECT_EQ(ChooseFont(nullptr, Font{})->face, "Liberation Sans");
  SetFontDialogHandler({});
}

}  // namespace
