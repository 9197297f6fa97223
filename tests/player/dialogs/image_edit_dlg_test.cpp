/*
 * Drives the picture editor without anyone at the screen: it reloads a temporary BMP, runs
 * filters, saves JPEGs, prints and closes. The fixture writes a small res.ini and a picture with
 * known grey levels, opens the editor on both, and then sends it command messages by button id.
 * Results are read back from the picture's bytes, from a grab of the window, and from output files
 * handed to external decoders. The beep and print hooks are set through free functions rather than
 * on the editor, so they have to be cleared again after use. Cases whose decoder is not installed
 * skip themselves.
 */
#include "player/dialogs/image_edit_dlg.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/print_dialog.h"
#include "tests/platform/media/media_test_util.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
namespace pt = plat::testing;
using mediatest::HaveTool;
using mediatest::Quote;
using mediatest::RunTool;

TEST(EditorNames, AreTheRecordTimeInTheGivenFolder) {
  EXPECT_EQ(EditorJpegName("/p/Backup", {2006, 8, 29, 17, 5, 12}), fs::path("/p/Backup/20060829_170512.jpg"));
  EXPECT_EQ(EditorJpegName("/p", {2010, 12, 1, 0, 0, 9}), fs::path("/p/20101201_000009.jpg"));
}

TEST(EditorBmp, WritesTheTemporaryFileTheLoaderTakesBack) {
  pt::TempFolder dir("editor_bmp");
  // Five 24-bit pixels make 15 bytes, and the source rows are packed with no fill. In the file
  // each row is padded to a multiple of four, so 16 bytes, which is why biSizeImage below is 2 *
  // 16 = 32.
  std::vector<std::uint8_t> px(3 * 5 * 2);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 7);
  plat::BitmapInfoHeader hd;
  hd.biWidth = 5, hd.biHeight = 2, hd.biBitCount = 24, hd.biSizeImage = 32;
  ASSERT_TRUE(WriteBmpFile(dir / "tmp.bmp", px.data(), 5, 2, hd));
  // The BMP file header is 14 bytes and the info header 40, then come two padded rows: 54 + 32 =
  // 86 bytes.
  EXPECT_EQ(fs::file_size(dir / "tmp.bmp"), 54u + 2 * 16);
  const auto image = CImageFilter().LoadBmp(dir / "tmp.bmp");
  ASSERT_TRUE(image);
  // The loaded image keeps the padded stride of 16 while the source has 15, so the same pixel byte
  // sits at index 30 in one and 29 in the other.
  EXPECT_EQ(image->Pixels()[16 + 14], px[15 + 14]);  // second row, last byte
  EXPECT_EQ(image->Pixels()[15], 0);                 // fill byte
  // The writer reports a folder that does not exist by returning false; it is not expected to
  // create it.
  EXPECT_FALSE(WriteBmpFile(dir / "missing" / "tmp.bmp", px.data(), 5, 2, hd));
}

class Host : public EditorHost {
 public:
  // Holds the argument of each call in order, so a test can compare the whole list and notice a
  // repeated call as well as a wrong value.
  std::vector<bool> shows;
  void ShowMainWindow(bool show) override { shows.push_back(show); }
};

// An editor over a res.ini of its own: the picture at (10, 40), the texts
// and buttons laid out below it.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream ini(ini_);
    ini << "[EDIT POS]\r\nPOS_OVERLAY_TERM=<10><40><720><480>\r\n";
    const char* buttons[] = {"POS_BRIGHT",      "POS_DARK", "POS_SHARPEN", "POS_BLUR", "POS_CONTRAST_UP",
                             "POS_CONTRAST_DN", "POS_SAVE", "POS_PRINT",   "POS_CLOSE"};
    for (int i = 0; i < 9; ++i) ini << buttons[i] << "=<" << 10 + 80 * i << "><5><70><20>\r\n";
    ini << "POS_COMMAND=<740><100><200><20>\r\nPOS_SAVE_OK=<740><200><200><30>\r\n"
        << "POS_IMG_WIDTH=<740><140><200><20>\r\n";
    // The stream is closed before CreateSkinned reads the file; otherwise the last lines could
    // still be in its buffer and the dialog would miss those positions.
    ini.close();
    plat::SetMessageBeepHandler([this](unsigned) { ++beeps_; });
    ASSERT_TRUE(editor_.CreateSkinned(dir_.Path(), ini_));
    // A picture of grey 100 with a bright top-left block, 720 x 480.
    std::vector<std::uint8_t> px(720 * 480 * 3, 100);
    // A positive biHeight means the rows are stored bottom-up, so buffer rows 380 to 479 are the
    // top 100 rows of the picture as seen.
    for (int y = 380; y < 480; ++y)
      for (int x = 0; x < 100; ++x) std::memset(&px[(std::size_t(y) * 720 + std::size_t(x)) * 3], 220, 3);
    plat::BitmapInfoHeader hd;
    hd.biWidth = 720, hd.biHeight = 480, hd.biBitCount = 24, hd.biSizeImage = std::uint32_t(px.size());
    ASSERT_TRUE(WriteBmpFile(dir_ / "tmp.bmp", px.data(), 720, 480, hd));
    Open(false, hd);
  }
  // The handlers hold references to the fixture or to a test's locals, which are gone after the
  // test. An empty handler removes them so that no later call reaches dead objects.
  void TearDown() override {
    plat::SetMessageBeepHandler({});
    plat::SetPrintDialogHandler({});
  }
  // The record and the bitmap header have to be in place before the load message is sent, because
  // the message itself carries no data. Pumping until idle lets the window paint before a test
  // grabs it.
  void Open(bool pal, const plat::BitmapInfoHeader& hd) {
    editor_.SetRecord(pal, 960, 700, record_);
    editor_.SetBitmapInfo(hd);
    editor_.SendMessage(WM_EDIT_LOADPICTURE);
    editor_.ShowWindow(plat::SW_SHOW);
    pt::PumpUntilIdle();
  }
  // Sends the editor the notification a clicked button would give its parent, so neither mouse
  // position nor button state matters. The pump then runs whatever the command left in the queue.
  void Press(int id) {
    editor_.SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(unsigned(id), plat::BN_CLICKED));
    pt::PumpUntilIdle();
  }
  // Counts the yellow pixels inside the rectangle of the save notice, which tells whether the
  // notice is on screen without reading its text. Red and green must be above 200 and blue below
  // 60, so white and grey do not count.
  int Yellow() {
    const plat::Bitmap shot = pt::Grab(editor_);
    const plat::Rect r = editor_.TextRect(CImageEditDlg::kSaveOk);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const plat::COLORREF c = shot.GetPixel(x, y);
        n += plat::GetRValue(c) > 200 && plat::GetGValue(c) > 200 && plat::GetBValue(c) < 60;
      }
    return n;
  }
  // First byte of a pixel, with the row counted from the bottom of the picture. A row is 720 * 3 =
  // 2160 bytes, already a multiple of four, so no fill enters the index.
  int Byte(int x, int row) const { return editor_.Picture()->Pixels()[(std::size_t(row) * 720 + std::size_t(x)) * 3]; }

  // The order of these members matters: ini_ and record_ are built from dir_, and editor_ keeps a
  // pointer to host_, so host_ has to be constructed before it and destroyed after it.
  pt::TempFolder dir_{"editor.test"};
  fs::path ini_ = dir_ / "res.ini";
  Host host_;
  CImageEditDlg editor_{&host_};
  // The channel is zero-based: 2 is printed as "03 CH". The first two times are the ends of the
  // range on the printed page; the third is the picture's own time and gives the saved file its
  // name.
  EditPictureRecord record_{
      2, dir_ / "tmp.bmp", {2006, 8, 29, 17, 0, 0}, {2006, 8, 29, 18, 30, 0}, {2006, 8, 29, 17, 5, 12}};
  int beeps_ = 0;
};

TEST_F(EditorTest, ButtonsSetTheirLabelsAndRunTheirFilterOnce) {
  EXPECT_EQ(editor_.CommandLabel(), "NONE");
  ASSERT_TRUE(editor_.Picture());
  struct Case {
    int id;
    std::string label;
    int low, high;  // bytes 100 and 220 after the press, from the previous row's values
  } cases[] = {
      {kEditBright, "BRIGHT" + std::string(25, ' '), 110, 230},
      {kEditDark, "DARK" + std::string(28, ' '), 100, 220},
      {kEditContrastUp, "CONTRAST UP" + std::string(16, ' '), 98, 227},      // 100 - 28*10/128 = 98
      {kEditContrastDown, "CONTRAST DOWN" + std::string(2, ' '), 100, 220},  // 98 + 300/128 = 100
  };
  // The rows depend on each other, since each filter works on the bytes the previous one left. The
  // contrast change is truncated toward zero: going down from 227, 99 * 10 / 128 = 7.7 counts as 7
  // and gives 220.
  for (const Case& c : cases) {
    Press(c.id);
    EXPECT_EQ(editor_.CommandLabel(), c.label);
    // The operation has to be cleared once it has run; if it stayed pending, a later repaint or
    // command could apply the filter a second time.
    EXPECT_EQ(editor_.PendingOperation(), kEditNone) << c.label;
    EXPECT_EQ(Byte(400, 100), c.low) << c.label;
    EXPECT_EQ(Byte(50, 450), c.high) << c.label;
  }
  EXPECT_EQ(cases[0].label.size(), 31u);
  EXPECT_EQ(cases[3].label.size(), 15u);
  // Drawn: the picture shows inside the picture rectangle's margin.
  const plat::COLORREF c = pt::Grab(editor_).GetPixel(10 + 400, 40 + 300);
  // The sample lies outside the bright block, where the grey is back at 100 after the four
  // presses. The tolerance accepts 98 to 104.
  EXPECT_NEAR(plat::GetRValue(c), 101, 3);
}

TEST_F(EditorTest, SavesCountUpAndTheNoticeComesOnlyAfterTheFileIsWritten) {
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  const char* names[] = {"20060829_170512.jpg", "20060829_170512(1).jpg", "20060829_170512(2).jpg"};
  // The record time does not change between presses, so each save wants the same name and has to
  // move on to the next free number.
  for (const char* name : names) {
    Press(kEditSave);
    EXPECT_EQ(editor_.LastSaved(), dir_ / "Backup" / name);
    EXPECT_GT(Yellow(), 20) << name;
    // Eleven bytes are exactly the PPM type line and the size line, "P6\n" and "720 480\n", so the
    // comparison proves that the file decodes and has the full size.
    EXPECT_EQ(RunTool("djpeg -pnm " + Quote(dir_ / "Backup" / name) + " | head -c 11"), "P6\n720 480\n") << name;
  }
  EXPECT_EQ(beeps_, 3);
  EXPECT_EQ(editor_.CommandLabel(), "SAVE" + std::string(28, ' '));
  pt::RunFor(1300);
  EXPECT_EQ(Yellow(), 0);  // gone a second later
  // The Backup folder cannot be made (a file of its name): no file, no notice.
  fs::remove_all(dir_ / "Backup");
  std::ofstream(dir_ / "Backup") << "x";
  Press(kEditSave);
  EXPECT_EQ(beeps_, 3);
  EXPECT_EQ(Yellow(), 0);
}

TEST_F(EditorTest, PalPicturesSaveWholeAndMoveTheLastThreeButtons) {
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  // Taken before the PAL picture is opened, as the positions move then. The indices follow the
  // button list in SetUp: 6 is save, 7 print, 8 close. The shift of 96 is the difference between
  // 576 and 480 rows.
  const int saveTop = editor_.Button(6).GetWindowRect().top, brightTop = editor_.Button(0).GetWindowRect().top;
  plat::BitmapInfoHeader hd;
  hd.biWidth = 720, hd.biHeight = 576, hd.biBitCount = 24, hd.biSizeImage = 720 * 576 * 3;
  Open(true, hd);
  for (int i = 6; i < 9; ++i) EXPECT_EQ(editor_.Button(i).GetWindowRect().top, saveTop + 96) << i;
  EXPECT_EQ(editor_.Button(0).GetWindowRect().top, brightTop);
  Press(kEditSave);
  EXPECT_EQ(RunTool("djpeg -pnm " + Quote(editor_.LastSaved()) + " | head -c 11"), "P6\n720 576\n");
}

TEST_F(EditorTest, PrintsOnePageWithItsTimesAndThePicture) {
  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  const fs::path pdf = dir_ / "print.pdf";
  unsigned flags = 0;
  // Answers in place of the print dialog: the page goes to a PDF at 150 dots per inch, and the
  // flags the editor asked for are kept for checking.
  plat::SetPrintDialogHandler([&](plat::Window*, unsigned f) -> std::optional<plat::PrintSetup> {
    flags = f;
    return plat::PrintSetup{.printer = {}, .outputFile = pdf, .resolution = 150};
  });
  Press(kEditPrint);
  EXPECT_EQ(flags, 0x0014000Cu);
  EXPECT_EQ(editor_.CommandLabel(), "PRINT" + std::string(28, ' '));
  const std::string text = RunTool("pdftotext -layout " + Quote(pdf) + " -");
  for (const char* want : {"RQZ IMAGE EDIT", "VER 1.4", "BACKUP DATE/TIME", "2006-08-29 17:00:00", "~",
                           "2006-08-29 18:30:00", "03 CH", "2006-08-29 17:05:12", "720 * 480 PIXEL"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_NE(text.find(std::string(89, '_')), std::string::npos);
  EXPECT_EQ(RunTool("pdfinfo " + Quote(pdf) + " | grep Pages: | tr -s ' '"), "Pages: 1\n");
  // The picture lies at (x0, top + u(120)) = (150, 364) dots, in grey 100.
  ASSERT_EQ(RunTool("pdftoppm -r 15 -gray " + Quote(pdf) + " " + Quote(dir_ / "page") + " && echo ok"), "ok\n");
  const std::vector<std::uint8_t> pgm = mediatest::ReadFile(dir_ / "page-1.pgm");
  int w = 0, h = 0, used = 0;
  // The %n conversion is not counted in the result, hence 2 for width and height. It stores the
  // header's length up to "255"; one more byte, the line end, comes before the pixels.
  ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(pgm.data()), "P5 %d %d 255%n", &w, &h, &used), 2);
  auto grey = [&](int x, int y) {
    return int(pgm[std::size_t(used + 1) + std::size_t(y) * std::size_t(w) + std::size_t(x)]);
  };
  // Rendering at 15 dots per inch divides the 150 dpi positions by ten, so the picture starts near
  // (15, 37). The sample is 60 across and 50 down from that corner.
  EXPECT_NEAR(grey(15 + 60, 37 + 50), 100, 20);
  ASSERT_GT(h, 100);
  EXPECT_GT(grey(5, 80), 240);  // the margin stays white
  // A cancelled dialog prints nothing.
  fs::remove(pdf);
  plat::SetPrintDialogHandler([](plat::Window*, unsigned) { return std::optional<plat::PrintSetup>(); });
  Press(kEditPrint);
  EXPECT_FALSE(fs::exists(pdf));
}

// Through the real dialog: with no printer installed it offers a PDF file.
TEST_F(EditorTest, WithoutAPrinterTheDialogPrintsToAFile) {
  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  if (!plat::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed";
  const fs::path pdf = dir_ / "real.pdf";
  int shown = 0;
  // Works one level below the handler used in the other print tests: the dialog is really built,
  // and the driver sees what it shows and answers it. The count proves that it was asked exactly
  // once.
  plat::SetPrintDialogDriver([&](const plat::ShownPrintDialog& s) -> std::optional<plat::PrintDialogAnswer> {
    ++shown;
    EXPECT_TRUE(s.offersFile);
    EXPECT_FALSE(s.pageRangeShown);
    return plat::PrintDialogAnswer{.file = pdf};
  });
  Press(kEditPrint);
  // The driver refers to locals of this test and TearDown does not reset it, so it is removed here
  // as soon as the press is done.
  plat::SetPrintDialogDriver({});
  EXPECT_EQ(shown, 1);
  const std::string text = RunTool("pdftotext -layout " + Quote(pdf) + " -");
  for (const char* want : {"BACKUP DATE/TIME", "2006-08-29 17:00:00", "2006-08-29 18:30:00", "2006-08-29 17:05:12"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // The picture, grey 100, a little above the middle of the sheet.
  ASSERT_EQ(RunTool("pdftoppm -r 15 -gray " + Quote(pdf) + " " + Quote(dir_ / "real") + " && echo ok"), "ok\n");
  const std::vector<std::uint8_t> pgm = mediatest::ReadFile(dir_ / "real-1.pgm");
  int w = 0, h = 0, used = 0;
  ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(pgm.data()), "P5 %d %d 255%n", &w, &h, &used), 2);
  EXPECT_NEAR(int(pgm[std::size_t(used + 1) + std::size_t(37 + 50) * std::size_t(w) + std::size_t(15 + 60)]), 100, 20);
}

TEST_F(EditorTest, APrinterThatRefusesTheDocumentIsReported) {
  pt::MessageBoxRecorder boxes;
  plat::SetPrintDialogHandler([&](plat::Window*, unsigned) -> std::optional<plat::PrintSetup> {
    return plat::PrintSetup{.printer = {}, .outputFile = dir_ / "missing" / "print.pdf"};
  });
  // Called directly rather than through Press, because the return value is part of what is
  // checked. The output folder does not exist, so the document cannot be started.
  EXPECT_FALSE(editor_.PrintPicture());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, kNoPrinterDriver);
}

TEST_F(EditorTest, CloseShowsTheMainWindowAgainAndDropsThePicture) {
  Press(kEditClose);
  EXPECT_EQ(host_.shows, std::vector<bool>{true});
  EXPECT_FALSE(editor_.Picture());
  EXPECT_FALSE(editor_.PictureShown());
  EXPECT_FALSE(editor_.IsWindowVisible());
}

TEST_F(EditorTest, APictureThatDoesNotLoadRunsNoOperation) {
  std::ofstream(dir_ / "tmp.bmp") << "not a picture";
  plat::BitmapInfoHeader hd;
  // SetUp has already loaded a good picture. The failed load has to drop it, or the filter below
  // would run on the old one.
  Open(false, hd);
  EXPECT_FALSE(editor_.Picture());
  Press(kEditBright);
  EXPECT_EQ(editor_.PendingOperation(), kEditNone);
  EXPECT_EQ(editor_.CommandLabel(), "BRIGHT" + std::string(25, ' '));
}

}  // namespace
