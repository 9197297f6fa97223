/*
 * Tests the printing layer, from the rounding of its unit conversion up to finished PDF files. The
 * dialog tests install a handler or a driver that answers in place of a user, then compare the
 * setup RunPrintDialog returns with that answer. The PdfPrint tests start from such a setup: they
 * open a document, start a page, draw on it, end both, and read the file back with the poppler
 * tools. A file is read back after its document has ended. Tests skip themselves where a printer
 * queue or a missing tool would change the outcome.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/gfx/print_document.h"
#include "platform/testing/testing.h"
#include "platform/ui/print_dialog.h"
#include "tests/platform/media/media_test_util.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;
using mediatest::HaveTool;
using mediatest::Quote;
using mediatest::RunTool;
using plat::testing::TempFolder;

// Results go to the nearest whole number: 10 * 300 / 84 is 35.7 and gives 36, while the exact
// halves 1 / 2 and -1 / 2 move outwards to 1 and -1. A zero divisor answers -1. The last case has
// a product of 6000000000, which does not fit 32 bits, so the product must be held in a wider
// type.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int n, num, den, want;
  } cases[] = {{10, 300, 84, 36}, {120, 600, 84, 857}, {1, 1, 2, 1},
               {-1, 1, 2, -1},    {3, 1, -2, -2},      {-3, -1, 2, 2},
               {7, 0, 5, 0},      {5, 5, 0, -1},       {2000000000, 3, 4, 1500000000}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want) << c.n << "*" << c.num << "/" << c.den;
}

TEST(PrintDialog, TheHandlerSeesTheFlagsAndItsAnswerIsTheSetup) {
  unsigned seen = 0;
  SetPrintDialogHandler([&](Window*, unsigned flags) -> std::optional<PrintSetup> {
    seen = flags;
    // The flags also choose the outcome: the first call has PD_NOSELECTION set and gets a setup,
    // the later call with 0 gets nullopt, which stands for a cancelled dialog.
    if (flags & PD_NOSELECTION) return PrintSetup{.printer = {}, .outputFile = "/tmp/x.pdf", .copies = 2};
    return std::nullopt;
  });
  // The number is spelled out to pin the flag values themselves: 0x4 + 0x8 + 0x40000 + 0x100000
  // has to equal the four names joined in the check below.
  const auto chosen = RunPrintDialog(nullptr, 0x0014000C);
  EXPECT_EQ(seen, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->outputFile, fs::path("/tmp/x.pdf"));
  EXPECT_EQ(chosen->copies, 2);
  EXPECT_FALSE(RunPrintDialog(nullptr, 0));  // cancelled
  // The handler writes to the local variable seen, so it must not stay installed after this test.
  SetPrintDialogHandler({});
}

// The real dialog, driven once it is up. This machine has no printer queue:
// the dialog still offers a PDF file, even to callers that hide the file,
// and shows no page-range fields that would take no input.
TEST(PrintDialog, WithoutAPrinterTheRealDialogOffersAFile) {
  if (!InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed";
  constexpr unsigned kHidden = PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE;
  EXPECT_TRUE(OffersPrintToFile(kHidden));
  EXPECT_TRUE(OffersPrintToFile(0));
  TempFolder dir("print_dialog");
  std::vector<ShownPrintDialog> shown;
  // The driver reads this variable by reference when it is called, so resetting it further down
  // turns the same driver into one that cancels.
  std::optional<PrintDialogAnswer> answer = PrintDialogAnswer{.file = dir / "chosen.pdf"};
  SetPrintDialogDriver([&](const ShownPrintDialog& s) {
    shown.push_back(s);
    return answer;
  });
  const auto chosen = RunPrintDialog(nullptr, kHidden);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].offersFile);
  EXPECT_EQ(shown[0].destinations.size(), 1u);
  EXPECT_FALSE(shown[0].pageRangeShown);
  EXPECT_FALSE(shown[0].file.empty());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->outputFile, dir / "chosen.pdf");
  EXPECT_EQ(chosen->copies, 1);
  // The sheet comes back whole: a file has no unprintable edge.
  ASSERT_TRUE(chosen->page);
  // In points, 72 to the inch. The default sheet depends on the machine, so the checks ask for an
  // upright sheet wider than 500, which holds for A4 (595 x 842) as well as Letter (612 x 792).
  EXPECT_GT(chosen->page->width, 500);
  EXPECT_GT(chosen->page->height, chosen->page->width);
  EXPECT_EQ(chosen->page->left, 0);
  EXPECT_EQ(chosen->page->top, 0);
  answer.reset();
  EXPECT_FALSE(RunPrintDialog(nullptr, kHidden));  // cancelled
  // A cancelled run still brings the dialog up, so the driver has now been called twice.
  EXPECT_EQ(shown.size(), 2u);
  SetPrintDialogDriver({});
}

// The sheet and margins picked under Properties come back as the page.
TEST(PrintDialog, TheSheetAndMarginsPickedUnderPropertiesAreTheSetup) {
  if (!InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed";
  TempFolder dir("print_dialog");
  SetPrintDialogDriver([&](const ShownPrintDialog&) {
    return std::optional<PrintDialogAnswer>(
        {.file = dir / "ledger.pdf", .paper = "Ledger", .left = 72, .top = 36, .right = 18, .bottom = 54});
  });
  const auto chosen = RunPrintDialog(nullptr, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE);
  // Cleared before the assertions, because a failed ASSERT leaves the test at once and the driver
  // refers to the local dir.
  SetPrintDialogDriver({});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->outputFile, dir / "ledger.pdf");
  ASSERT_TRUE(chosen->page);
  const PageSetup& p = *chosen->page;
  // Ledger: 17 x 11 inches.
  EXPECT_NEAR(p.width, 1224, 1);
  // 11 * 72 is 792 and 17 * 72 is 1224, so this sheet is wider than it is high without any
  // turning. The four margins differ from one another, so two that got exchanged would be noticed.
  EXPECT_NEAR(p.height, 792, 1);
  EXPECT_NEAR(p.left, 72, 0.5);
  EXPECT_NEAR(p.top, 36, 0.5);
  EXPECT_NEAR(p.right, 18, 0.5);
  EXPECT_NEAR(p.bottom, 54, 0.5);
}

// The reverse order picked in the dialog comes back with the setup; a PDF
// file has no sides, so both-sided printing asked for one comes back off
// (with a printer queue the printer's own answer comes back). The
// pages-per-sheet choice, which the job could not carry, is not offered under
// Properties.
TEST(PrintDialog, ReverseOrderIsTheSetupAndPagesPerSheetIsNotOffered) {
  if (!InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed";
  TempFolder dir("print_dialog");
  struct Case {
    Duplex asked;
    bool reverse;
  };
  // Both reverse settings run with Duplex::kNone, and the two both-sided modes run with one
  // setting each, so the page order is seen to come back whatever was asked about sides.
  for (const Case c : {Case{Duplex::kNone, false}, Case{Duplex::kLongSide, true}, Case{Duplex::kShortSide, false},
                       Case{Duplex::kNone, true}}) {
    // Made anew for each case, so a size of 1 below means Properties was looked at once in this
    // run.
    std::vector<ShownPrintProperties> properties;
    SetPrintDialogDriver([&](const ShownPrintDialog&) {
      return std::optional<PrintDialogAnswer>(
          {.file = dir / "both.pdf",
           .paper = "A4",
           .duplex = c.asked,
           .reverse = c.reverse,
           .sawProperties = [&](const ShownPrintProperties& p) { properties.push_back(p); }});
    });
    const auto chosen = RunPrintDialog(nullptr, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE);
    SetPrintDialogDriver({});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->lastPageFirst, c.reverse) << int(c.asked);
    EXPECT_EQ(chosen->duplex, Duplex::kNone) << int(c.asked);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_FALSE(properties[0].pagesPerSheetShown);
  }
}

// A picture's pixel as the PPM that pdftoppm wrote holds it.
struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Rows follow one another without padding, three bytes a pixel: with a width of 10, pixel (2, 1)
  // starts at (1 * 10 + 2) * 3 = 36. There is no range check here; the callers first assert a
  // minimum width, which an empty picture fails.
  COLORREF At(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};
// Reads a binary PPM: a text header, then raw pixels. A wrong magic, a maxval other than 255 or
// too few bytes gives an empty Ppm, which the callers' width checks turn into a test failure.
Ppm ReadPpm(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = mediatest::ReadFile(file);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string magic;
  int maxval = 0;
  Ppm ppm;
  in >> magic >> ppm.width >> ppm.height >> maxval;
  // One whitespace byte parts the header from the pixels. Skipping whitespace freely would also
  // swallow leading pixel bytes that happen to equal a space or a newline, and so shift the
  // picture.
  in.get();
  const std::size_t at = std::size_t(in.tellg());
  if (magic != "P6" || maxval != 255 || bytes.size() < at + std::size_t(ppm.width) * ppm.height * 3) return {};
  ppm.rgb.assign(bytes.begin() + long(at), bytes.end());
  return ppm;
}
// Channels may differ by up to 39, as compression and rendering do not give back exact colours.
// The colours compared here have channels of 0 or 255, so the tolerance cannot confuse two of
// them.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 40 && std::abs(GetGValue(a) - GetGValue(b)) < 40 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 40;
}

class PdfPrint : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests below can count on the three
  // tools.
  void SetUp() override {
    if (!HaveTool("pdftotext") || !HaveTool("pdftoppm") || !HaveTool("pdfinfo"))
      GTEST_SKIP() << "poppler-utils are not installed";
  }
  // The closing dash sends the text to standard output, from where RunTool picks it up.
  std::string Text(const std::string& options = "-layout") {
    return RunTool("pdftotext " + options + " " + Quote(pdf_) + " -");
  }
  // Answers -1 when the tool's output holds no readable page count, so a broken file cannot pass
  // for an expected number.
  int Pages() {
    const std::string info = RunTool("pdfinfo " + Quote(pdf_));
    const std::size_t at = info.find("Pages:");
    int n = 0;
    return at != std::string::npos && std::sscanf(info.c_str() + at, "Pages: %d", &n) == 1 ? n : -1;
  }
  // The order of these members matters: pdf_ is built from dir_ and setup_ from pdf_, and members
  // are initialised in the order of their declaration.
  TempFolder dir_{"print_test"};
  fs::path pdf_ = dir_ / "page.pdf";
  PrintSetup setup_{.printer = {}, .outputFile = pdf_, .resolution = 300};
};

TEST_F(PdfPrint, DeviceUnitsAreThePrintersDotsOverTheWholeSheet) {
  PrintDocument doc(setup_);
  EXPECT_EQ(doc.GetDeviceCaps(LOGPIXELSX), 300);
  EXPECT_EQ(doc.GetDeviceCaps(LOGPIXELSY), 300);
  // The setup names no page, so there are no margins and the printable size equals the physical
  // one.
  EXPECT_EQ(doc.GetDeviceCaps(HORZRES), doc.GetDeviceCaps(PHYSICALWIDTH));
  EXPECT_EQ(doc.GetDeviceCaps(VERTRES), doc.GetDeviceCaps(PHYSICALHEIGHT));
  EXPECT_EQ(doc.GetDeviceCaps(PHYSICALOFFSETX), 0);
  const int width = doc.GetDeviceCaps(PHYSICALWIDTH), height = doc.GetDeviceCaps(PHYSICALHEIGHT);
  ASSERT_TRUE(doc.StartDoc("SIZES") && doc.StartPage());
  ASSERT_TRUE(doc.EndPage() && doc.EndDoc());
  // The sheet in points, as the file says, is the device size at 300 dpi.
  const std::string info = RunTool("pdfinfo " + Quote(pdf_));
  double w = 0, h = 0;
  const std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2);
  // A dot is 72 / 300 of a point: a sheet 2550 dots wide should be reported as 612 points.
  EXPECT_NEAR(w, width * 72.0 / 300, 1.0);
  EXPECT_NEAR(h, height * 72.0 / 300, 1.0);
}

// The sheet and margins chosen in the dialog are the page printed: device
// units start at the margin and the printable size is the rest.
TEST_F(PdfPrint, TheChosenSheetAndMarginsAreThePage) {
  // Ledger, turned; margins of 1, 0.5, 0.25 and 0.75 inch.
  setup_.page = PageSetup{.width = 792, .height = 1224, .left = 72, .top = 36, .right = 18, .bottom = 54};
  // Turning swaps the sides of the sheet but not the margins: 792 x 1224 points become 1224 x 792,
  // while left and top stay the left and top of the turned sheet.
  setup_.landscape = true;
  PrintDocument doc(setup_);
  // Points become dots by * 300 / 72: 1224 gives 5100 and 792 gives 3300; the margins 72, 36, 18
  // and 54 give 300, 150, 75 and 225.
  EXPECT_EQ(doc.GetDeviceCaps(PHYSICALWIDTH), 5100);
  EXPECT_EQ(doc.GetDeviceCaps(PHYSICALHEIGHT), 3300);
  EXPECT_EQ(doc.GetDeviceCaps(PHYSICALOFFSETX), 300);
  EXPECT_EQ(doc.GetDeviceCaps(PHYSICALOFFSETY), 150);
  EXPECT_EQ(doc.GetDeviceCaps(HORZRES), 5100 - 300 - 75);
  EXPECT_EQ(doc.GetDeviceCaps(VERTRES), 3300 - 150 - 225);
  ASSERT_TRUE(doc.StartDoc("LEDGER") && doc.StartPage());
  // A black block at the origin, 300 dots square.
  std::vector<std::uint8_t> black(std::size_t(16) * 16 * 3, 0);
  BitmapInfoHeader h;
  h.biWidth = 16;
  h.biHeight = 16;
  h.biBitCount = 24;
  ASSERT_TRUE(doc.Page().StretchDIBits(0, 0, 300, 300, 0, 0, 16, 16, black.data(), black.size(), h));
  ASSERT_TRUE(doc.EndPage() && doc.EndDoc());
  const std::string info = RunTool("pdfinfo " + Quote(pdf_));
  double w = 0, hgt = 0;
  const std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &hgt), 2);
  EXPECT_NEAR(w, 1224, 1.0);
  EXPECT_NEAR(hgt, 792, 1.0);
  // At 30 dpi the block covers (30, 15)-(60, 45).
  ASSERT_EQ(RunTool("pdftoppm -r 30 " + Quote(pdf_) + " " + Quote(dir_ / "page") + " && echo ok"), "ok\n");
  const Ppm ppm = ReadPpm(dir_ / "page-1.ppm");
  ASSERT_GT(ppm.width, 100);
  // Two probes lie inside the block, one of them two pixels from its corner; three lie three
  // pixels beyond its left, top and right edges. If the margins were ignored, the block would
  // start at the sheet's corner and blacken (5, 5).
  struct Probe {
    int x, y;
    COLORREF want;
  } probes[] = {{45, 30, RGB(0, 0, 0)},       {32, 17, RGB(0, 0, 0)},       {27, 30, RGB(255, 255, 255)},
                {45, 12, RGB(255, 255, 255)}, {63, 30, RGB(255, 255, 255)}, {5, 5, RGB(255, 255, 255)}};
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(ppm.At(p.x, p.y), p.want)) << p.x << "," << p.y << " " << std::hex << ppm.At(p.x, p.y);
}

TEST_F(PdfPrint, TextAndAPictureLandWhereTheyWereDrawn) {
  // A 16 x 16 bottom-up picture (large enough that the file's own picture
  // compression keeps the colours apart): red and green on top, blue and
  // white below.
  std::vector<std::uint8_t> px(16 * 48);
  // Row 0 is the bottom row, so rows 8 to 15 form the upper half. A row takes 16 * 3 = 48 bytes, a
  // multiple of 4, so no padding is needed.
  for (int row = 0; row < 16; ++row)
    for (int x = 0; x < 16; ++x) {
      const bool top = row >= 8, left = x < 8;
      const COLORREF c = top ? (left ? RGB(255, 0, 0) : RGB(0, 255, 0)) : (left ? RGB(0, 0, 255) : RGB(255, 255, 255));
      std::uint8_t* p = &px[std::size_t(row) * 48 + std::size_t(x) * 3];
      // A 24-bit pixel stores blue first and red last.
      p[0] = std::uint8_t(GetBValue(c)), p[1] = std::uint8_t(GetGValue(c)), p[2] = std::uint8_t(GetRValue(c));
    }
  BitmapInfoHeader hd;
  hd.biWidth = 16;
  hd.biHeight = 16;
  hd.biBitCount = 24;
  {
    PrintDocument doc(setup_);
    ASSERT_TRUE(doc.StartDoc("TEXT AND PICTURE"));
    ASSERT_TRUE(doc.StartPage());
    PageDC& dc = doc.Page();
    // MulDiv(10, 300, 84) is 36. A negative height asks for the character height without internal
    // leading, so the cell measured below may be taller than 36 dots but not shorter.
    dc.SelectFont({.face = "Arial", .height = -MulDiv(10, 300, 84)});
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(300, 300, "CORVANE HEADING");
    dc.TextOut(900, 600, "SECOND LINE");
    const Size a = dc.GetTextExtent("A");
    EXPECT_GT(a.cx, 10);
    EXPECT_GE(a.cy, 36);
    EXPECT_LT(a.cy, 60);
    dc.SetStretchBltMode(HALFTONE);
    EXPECT_TRUE(dc.StretchDIBits(300, 900, 1200, 900, 0, 0, 16, 16, px.data(), px.size(), hd));
    EXPECT_TRUE(doc.EndPage());
    EXPECT_TRUE(doc.EndDoc());
  }
  const std::string layout = Text();
  const std::size_t heading = layout.find("CORVANE HEADING"), second = layout.find("SECOND LINE");
  ASSERT_NE(heading, std::string::npos) << layout;
  ASSERT_NE(second, std::string::npos) << layout;
  EXPECT_LT(heading, second);
  // Word boxes in points: (300, 300) dots is (72, 72) points; the cell's top
  // is at y, so the glyphs start a little below it.
  const std::string boxes = Text("-bbox");
  const std::size_t word = boxes.find(">SECOND<");
  ASSERT_NE(word, std::string::npos) << boxes;
  // The coordinates are attributes of the tag in front of the word, so the search runs backwards
  // from the word to the nearest opening tag.
  const std::size_t tag = boxes.rfind("<word", word);
  double xMin = 0, yMin = 0;
  ASSERT_EQ(std::sscanf(boxes.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin), 2);
  EXPECT_NEAR(xMin, 900 * 72.0 / 300, 3.0);
  EXPECT_NEAR(yMin, 600 * 72.0 / 300, 4.0);
  // At 30 dpi a device dot is a tenth of a pixel: the picture covers
  // (30, 90)-(150, 180).
  ASSERT_EQ(RunTool("pdftoppm -r 30 " + Quote(pdf_) + " " + Quote(dir_ / "page") + " && echo ok"), "ok\n");
  const Ppm ppm = ReadPpm(dir_ / "page-1.ppm");
  ASSERT_GT(ppm.width, 150);
  // The picture's quadrants meet at pixel (90, 135), and the first four probes take one quadrant
  // each. A picture upside down, or with red and blue exchanged, would show blue at (55, 110). The
  // last two probes lie on bare paper.
  struct Probe {
    int x, y;
    COLORREF want;
  } probes[] = {{55, 110, RGB(255, 0, 0)},      {125, 110, RGB(0, 255, 0)},     {55, 160, RGB(0, 0, 255)},
                {125, 160, RGB(255, 255, 255)}, {200, 250, RGB(255, 255, 255)}, {20, 120, RGB(255, 255, 255)}};
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(ppm.At(p.x, p.y), p.want)) << p.x << "," << p.y << " " << std::hex << ppm.At(p.x, p.y);
}

TEST_F(PdfPrint, EachPageHoldsOnlyWhatWasDrawnOnIt) {
  {
    PrintDocument doc(setup_);
    ASSERT_TRUE(doc.StartDoc("TWO PAGES"));
    for (const char* text : {"FIRST PAGE", "OTHER PAGE"}) {
      ASSERT_TRUE(doc.StartPage());
      EXPECT_FALSE(doc.StartPage());  // one page at a time
      doc.Page().SelectFont({.face = "Arial", .height = -40});
      doc.Page().TextOut(200, 200, text);
      ASSERT_TRUE(doc.EndPage());
    }
    // The destructor ends a document left open, so nothing printed is lost.
  }
  // Counted after the block, because the file is finished when doc is destroyed.
  EXPECT_EQ(Pages(), 2);
  const std::string second = Text("-f 2 -l 2");
  EXPECT_NE(second.find("OTHER PAGE"), std::string::npos) << second;
  EXPECT_EQ(second.find("FIRST PAGE"), std::string::npos) << second;
}

TEST_F(PdfPrint, AFileThatCannotBeWrittenRefusesTheDocument) {
  PrintDocument doc({.printer = {}, .outputFile = dir_ / "missing" / "page.pdf"});
  // The folder in the path does not exist, so opening fails here. The later calls then have no
  // document to work on and must fail too, and the folder must not be created on the way.
  EXPECT_FALSE(doc.StartDoc("NOWHERE"));
  EXPECT_FALSE(doc.StartPage());
  EXPECT_FALSE(doc.EndPage());
  EXPECT_FALSE(doc.EndDoc());
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(PdfPrint, PicturesThatDoNotFitTheirBytesOrComeOutsideAPageAreRefused) {
  const std::vector<std::uint8_t> px(24, 0x80);
  BitmapInfoHeader hd;
  hd.biWidth = 4;
  hd.biHeight = 2;
  hd.biBitCount = 24;
  PrintDocument doc(setup_);
  ASSERT_TRUE(doc.StartDoc("BAD PICTURES"));
  EXPECT_FALSE(doc.Page().StretchDIBits(0, 0, 10, 10, 0, 0, 4, 2, px.data(), px.size(), hd));  // no page yet
  ASSERT_TRUE(doc.StartPage());
  EXPECT_TRUE(doc.Page().StretchDIBits(0, 0, 10, 10, 0, 0, 4, 2, px.data(), px.size(), hd));
  // A row of 4 pixels takes 12 bytes, so two rows need exactly the 24 bytes in px; 23 are one too
  // few.
  EXPECT_FALSE(doc.Page().StretchDIBits(0, 0, 10, 10, 0, 0, 4, 2, px.data(), px.size() - 1, hd));
  // A negative height means rows from the top down, but this one has no positive counterpart in 32
  // bits, so negating it would overflow.
  hd.biHeight = INT32_MIN;
  EXPECT_FALSE(doc.Page().StretchDIBits(0, 0, 10, 10, 0, 0, 4, 2, px.data(), px.size(), hd));
  hd.biHeight = 2;
  // At 8 bits the picture would need just 8 of the 24 bytes, so this refusal is about the pixel
  // format and not about the size.
  hd.biBitCount = 8;
  EXPECT_FALSE(doc.Page().StretchDIBits(0, 0, 10, 10, 0, 0, 4, 2, px.data(), px.size(), hd));
  // The page is still open here; ending the document succeeds all the same.
  EXPECT_TRUE(doc.EndDoc());
}

}  // namespace
