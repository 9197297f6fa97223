// Printing one page: the image area as the window shows it, with the
// record's times, laid out in the printer's units.
#include "kit/lang.h"
#include "platform/gfx/print_document.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/print_dialog.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/playback/playback_dlg.h"
#include "viewer/playback/print_layout.h"

namespace viewer {

namespace {

// The job is a single page, so the dialog offers neither a page range nor a selection. Copies and
// collation are left to the printer driver, which is why OnPrint sends the page once and never
// loops over a copy count.
constexpr unsigned kPrintDialogFlags =
    plat::PD_NOSELECTION | plat::PD_NOPAGENUMS | plat::PD_HIDEPRINTTOFILE | plat::PD_USEDEVMODECOPIESANDCOLLATE;
constexpr char kPrintDocName[] = "CORVANE PRINT";

}  // namespace

void CPlaybackDlg::OnPrint() {
  if (m_bModalBusy) return;
  // From one line below the area's top.
  const plat::Bitmap shot = CaptureImageArea(1);
  // The picture is taken before the dialog opens, so the page shows the window as it stood when
  // Print was chosen. A null capture or a cancelled dialog ends the print before any job is
  // started.
  if (shot.IsNull()) return;
  const std::optional<plat::PrintSetup> setup = plat::RunPrintDialog(this, kPrintDialogFlags);
  if (!setup) return;
  plat::PrintDocument doc(*setup);
  PrintMetrics m;
  m.dpiX = doc.GetDeviceCaps(plat::LOGPIXELSX);
  m.dpiY = doc.GetDeviceCaps(plat::LOGPIXELSY);
  m.pageWidth = doc.GetDeviceCaps(plat::PHYSICALWIDTH);
  plat::PageDC& dc = doc.Page();
  // The font has to be selected before the "A" is measured: its size goes into the metrics from
  // which LayoutPrintPage places the texts.
  dc.SelectFont(plat::Font{"Arial", PrintFontHeight(m.dpiY), plat::FW_NORMAL});
  const plat::Size a = dc.GetTextExtent("A");
  m.cx = a.cx;
  m.cy = a.cy;
  if (!doc.StartDoc(kPrintDocName)) {
    plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "MSG_001", " Can't find Printer's driver!"), "Message");
    return;
  }
  if (!doc.StartPage()) return;
  PrintTexts texts;
  texts.heading = kit::ReadLangString("PRINT", "Corvane", "Corvane");
  texts.playDateTime = kit::ReadLangString("PRINT", "PLAY DATE/TIME", "PLAY DATE/TIME");
  texts.recordStart = m_shared.recordStart;
  texts.recordEnd = m_shared.recordEnd;
  texts.requestTime = m_requestTime;
  texts.now = LocalNow();
  const PrintPage page = LayoutPrintPage(m, texts);
  const std::vector<std::uint8_t> rows = Dib24Rows(shot, true);
  // A positive biHeight declares a bottom-up DIB, so the buffer must hold the lowest row first.
  plat::BitmapInfoHeader f;
  f.biWidth = shot.Width();
  f.biHeight = shot.Height();
  f.biBitCount = 24;
  dc.StretchDIBits(page.pictureX, page.pictureY, page.pictureW, page.pictureH, 0, 0, shot.Width(), shot.Height(),
                   rows.data(), rows.size(), f);
  // Texts go on after the picture, so they stay on top where the two meet.
  for (const PrintText& t : page.texts) dc.TextOut(t.x, t.y, t.text);
  doc.EndPage();
  doc.EndDoc();
}

}  // namespace viewer
