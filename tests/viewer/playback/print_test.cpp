// Printing the playback window to a PDF file through the print dialog and
// print document the window uses: the texts judged by pdftotext, the
// picture's place on the page by pdftoppm.
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/gfx/print_document.h"
#include "platform/ui/print_dialog.h"
#include "tests/platform/media/media_test_util.h"
#include "tests/viewer/playback/playback_fixture.h"
#include "viewer/playback/capture_rules.h"

using namespace pbtest;

namespace {

namespace pt = plat::testing;
using mediatest::Quote;
using mediatest::RunTool;

constexpr int kDpi = 300;
constexpr plat::COLORREF kPicture = plat::RGB(0, 200, 0);

class Print : public ShownPlayback {
 public:
  void SetUp() override {
    ShownPlayback::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!pt::HaveTool("pdftotext") || !pt::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    plat::SetPrintDialogHandler([this](plat::Window*, unsigned flags) -> std::optional<plat::PrintSetup> {
      flags_.push_back(flags);
      if (cancel_) return std::nullopt;
      plat::PrintSetup s;
      s.outputFile = pdf_;
      s.resolution = kDpi;
      return s;
    });
    plat::SetLocalTimeSource([] {
      plat::LocalTime t;
      t.year = 2024, t.month = 6, t.day = 7, t.hour = 8, t.minute = 9, t.second = 10;
      return t;
    });
    dlg_->Shared().recordStart = {2024, 1, 2, 3, 4, 5};
    dlg_->Shared().recordEnd = {2024, 1, 3, 4, 5, 6};
    dlg_->m_requestTime = {2024, 1, 2, 12, 0, 0};
  }
  void TearDown() override {
    plat::SetPrintDialogHandler({});
    plat::SetLocalTimeSource({});
    ShownPlayback::TearDown();
  }
  void PaintPicture() {
    pt::PumpUntilIdle();
    plat::ClientDC dc(dlg_);
    dc.FillSolidRect(dlg_->ImageArea(), kPicture);
  }

  pt::TempFolder tmp_{"corvane_print"};
  // Initialised from tmp_, so it must stay declared after it.
  fs::path pdf_ = tmp_ / "page.pdf";
  std::vector<unsigned> flags_;
  bool cancel_ = false;
};

// Drops lines holding only spaces or form feeds, which pdftotext puts out for gaps and page ends.
// The index of a line then depends on the printed texts alone.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \f") != std::string::npos) out.push_back(line);
  return out;
}

TEST_F(Print, OnePageWithThePictureAndTheTimes) {
  PaintPicture();
  Press(IDC_PB_PRINT);
  ASSERT_EQ(flags_, (std::vector<unsigned>{0x0014000Cu}));
  ASSERT_TRUE(fs::exists(pdf_));
  if (pt::HaveTool("pdfinfo")) {
    const std::string info = RunTool("pdfinfo " + Quote(pdf_));
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
  }
  const auto lines = Lines(RunTool("pdftotext -layout " + Quote(pdf_) + " -"));
  ASSERT_GE(lines.size(), 7u) << RunTool("pdftotext -layout " + Quote(pdf_) + " -");
  auto has = [](const std::string& line, std::initializer_list<const char*> parts) {
    std::size_t at = 0;
    for (const char* p : parts) {
      at = line.find(p, at);
      if (at == std::string::npos) return false;
    }
    return true;
  };
  EXPECT_TRUE(has(lines[0], {"Corvane"})) << lines[0];
  EXPECT_TRUE(has(lines[1], {"_______________"})) << lines[1];
  EXPECT_TRUE(has(lines[2], {"PLAY DATE/TIME"})) << lines[2];
  // The record's start and end on one line, separated by "~".
  EXPECT_TRUE(has(lines[3], {"2024-01-02 03-04-05", "~", "2024-01-03 04-05-06"})) << lines[3];
  // Under the picture: the size and the request time beside it.
  EXPECT_TRUE(has(lines[4], {"640 * 480 PIXEL", "2024-01-02 12-00-00"})) << lines[4];
  EXPECT_TRUE(has(lines[5], {"_______________"})) << lines[5];
  // At the bottom the print time.
  EXPECT_TRUE(has(lines[6], {"2024-06-07 08-09-10", "640 * 480 PIXEL"})) << lines[6];

  // The picture stands at (X, Y + u(120)), PW wide and 3/4 of that high.
  plat::PrintSetup s;
  s.outputFile = tmp_ / "probe.pdf";
  s.resolution = kDpi;
  const int pageWidth = plat::PrintDocument(s).GetDeviceCaps(plat::PHYSICALWIDTH);
  const int pw = pageWidth - 2 * kDpi - kDpi / 2, ph = pw * 3 / 4;
  const int top = kDpi + plat::MulDiv(120, kDpi, 84);
  constexpr int kRender = 50;  // dots per inch of the rendering
  ASSERT_TRUE(linktest::RunToEnd(
      {"pdftoppm", "-r", std::to_string(kRender), "-singlefile", pdf_.string(), (tmp_ / "page").string()}));
  const std::string ppm = pt::ReadFileBytes(tmp_ / "page.ppm");
  int w = 0, h = 0, maxv = 0, used = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used), 3);
  const std::size_t at = std::size_t(used) + 1;
  ASSERT_GE(ppm.size(), at + std::size_t(w) * std::size_t(h) * 3);
  int left = w, right = -1, upper = h, lower = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p =
          reinterpret_cast<const std::uint8_t*>(&ppm[at + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3]);
      if (!(p[1] > 150 && p[0] < 60 && p[2] < 60)) continue;
      left = std::min(left, x), right = std::max(right, x), upper = std::min(upper, y), lower = std::max(lower, y);
    }
  const double k = double(kRender) / kDpi;
  EXPECT_NEAR(left, kDpi * k, 2);
  EXPECT_NEAR(upper, top * k, 2);
  EXPECT_NEAR(right + 1, (kDpi + pw) * k, 2);
  EXPECT_NEAR(lower + 1, (top + ph) * k, 2);
}

// Through the real dialog: with no printer installed it offers a PDF file,
// and the page lands there with the record's times and the picture.
TEST_F(Print, WithoutAPrinterTheDialogPrintsToAFile) {
  if (!plat::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed";
  plat::SetPrintDialogHandler({});
  std::vector<plat::ShownPrintDialog> shown;
  plat::SetPrintDialogDriver([&](const plat::ShownPrintDialog& s) -> std::optional<plat::PrintDialogAnswer> {
    shown.push_back(s);
    return plat::PrintDialogAnswer{.file = pdf_};
  });
  PaintPicture();
  pt::MessageBoxRecorder boxes;
  Press(IDC_PB_PRINT);
  plat::SetPrintDialogDriver({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].offersFile);
  EXPECT_FALSE(shown[0].pageRangeShown);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_TRUE(fs::exists(pdf_));
  const std::string text = RunTool("pdftotext -layout " + Quote(pdf_) + " -");
  for (const char* want : {"PLAY DATE/TIME", "2024-01-02 03-04-05", "2024-01-03 04-05-06", "2024-01-02 12-00-00",
                           "2024-06-07 08-09-10", "640 * 480 PIXEL"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // The picture's green somewhere in the middle of the sheet.
  ASSERT_TRUE(linktest::RunToEnd({"pdftoppm", "-r", "20", "-singlefile", pdf_.string(), (tmp_ / "real").string()}));
  const std::string ppm = pt::ReadFileBytes(tmp_ / "real.ppm");
  int w = 0, h = 0, maxv = 0, used = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used), 3);
  const std::size_t at = std::size_t(used) + 1 + (std::size_t(h / 3) * std::size_t(w) + std::size_t(w / 2)) * 3;
  ASSERT_GE(ppm.size(), at + 3);
  const auto* p = reinterpret_cast<const std::uint8_t*>(&ppm[at]);
  EXPECT_TRUE(p[1] > 150 && p[0] < 60 && p[2] < 60) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
}

// The sheet and margins picked in the dialog are the page: Ledger, with the
// picture's place counted from the chosen margins, not the default ones.
TEST_F(Print, TheSheetAndMarginsPickedInTheDialogAreThePage) {
  if (!plat::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed";
  if (!pt::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  plat::SetPrintDialogHandler({});
  // Margins of 1 inch at the left and half an inch at the top.
  plat::SetPrintDialogDriver([&](const plat::ShownPrintDialog&) {
    return std::optional<plat::PrintDialogAnswer>(
        {.file = pdf_, .paper = "Ledger", .left = 72, .top = 36, .right = 36, .bottom = 36});
  });
  PaintPicture();
  Press(IDC_PB_PRINT);
  plat::SetPrintDialogDriver({});
  ASSERT_TRUE(fs::exists(pdf_));
  const std::string info = RunTool("pdfinfo " + Quote(pdf_));
  double sheetW = 0, sheetH = 0;
  const std::size_t size = info.find("Page size:");
  ASSERT_NE(size, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + size, "Page size: %lf x %lf", &sheetW, &sheetH), 2);
  EXPECT_NEAR(sheetW, 17 * 72, 1);
  EXPECT_NEAR(sheetH, 11 * 72, 1);
  // The picture's left edge: the margin and an inch; its top: the margin,
  // an inch and u(120) at the dialog's resolution.
  constexpr int kRender = 20;
  ASSERT_TRUE(linktest::RunToEnd(
      {"pdftoppm", "-r", std::to_string(kRender), "-singlefile", pdf_.string(), (tmp_ / "ledger").string()}));
  const std::string ppm = pt::ReadFileBytes(tmp_ / "ledger.ppm");
  int w = 0, h = 0, maxv = 0, used = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used), 3);
  const std::size_t at = std::size_t(used) + 1;
  ASSERT_GE(ppm.size(), at + std::size_t(w) * std::size_t(h) * 3);
  int left = w, upper = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p =
          reinterpret_cast<const std::uint8_t*>(&ppm[at + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3]);
      if (!(p[1] > 150 && p[0] < 60 && p[2] < 60)) continue;
      left = std::min(left, x), upper = std::min(upper, y);
    }
  EXPECT_NEAR(left, 2 * kRender, 1.5);
  EXPECT_NEAR(upper, (0.5 + 1 + 120.0 / 84) * kRender, 1.5);
}

TEST_F(Print, ACancelledDialogPrintsNothingAndARefusedDocumentSaysSo) {
  pt::MessageBoxRecorder boxes;
  cancel_ = true;
  Press(IDC_PB_PRINT);
  EXPECT_FALSE(fs::exists(pdf_));
  EXPECT_TRUE(boxes.Calls().empty());
  cancel_ = false;
  ASSERT_TRUE(pt::WriteFileBytes(tmp_ / "plain", "a file"));
  // The parent of this path is an ordinary file, so the PDF cannot be created there.
  pdf_ = tmp_ / "plain" / "page.pdf";
  Press(IDC_PB_PRINT);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_NE(boxes.Calls()[0].text.find("Can't find Printer's driver!"), std::string::npos) << boxes.Calls()[0].text;
  // Nothing while the event list runs.
  flags_.clear();
  dlg_->m_bModalBusy = 1;
  Press(IDC_PB_PRINT);
  dlg_->m_bModalBusy = 0;
  // The handler was not called, so the press ended before the dialog came up.
  EXPECT_TRUE(flags_.empty());
}

}  // namespace
