/*
 * Runs the system print dialog and copies the user's choices into a PrintSetup, or lets an
 * installed handler answer instead. Nothing is printed here: the QPrinter only carries the
 * settings and is gone when the function returns.
 */
#include "platform/ui/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QString>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
PrintDialogHandler& Handler() {
  static PrintDialogHandler h;
  return h;
}
}  // namespace

void SetPrintDialogHandler(PrintDialogHandler handler) { Handler() = std::move(handler); }

std::optional<PrintSetup> RunPrintDialog(Window* owner, unsigned flags) {
  if (Handler()) return Handler()(owner, flags);
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dlg(&printer, WidgetOf(owner));
  QAbstractPrintDialog::PrintDialogOptions options = dlg.options();
  // The PD_NO and PD_HIDE flags switch things off while Qt's options switch them on, hence the
  // negations.
  options.setFlag(QAbstractPrintDialog::PrintSelection, !(flags & PD_NOSELECTION));
  options.setFlag(QAbstractPrintDialog::PrintPageRange, !(flags & PD_NOPAGENUMS));
  options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
  options.setFlag(QAbstractPrintDialog::PrintToFile, !(flags & PD_HIDEPRINTTOFILE));
  options.setFlag(QAbstractPrintDialog::PrintCollateCopies, true);
  dlg.setOptions(options);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  PrintSetup setup;
  // Only one destination is filled in: the file when the output is a PDF with a name, otherwise
  // the printer's name.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    setup.outputFile = std::filesystem::path(printer.outputFileName().toStdString());
  else
    setup.printer = printer.printerName().toStdString();
  setup.copies = std::max(1, printer.copyCount());
  setup.collate = printer.collateCopies();
  setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  setup.grayscale = printer.colorMode() == QPrinter::GrayScale;
  setup.resolution = printer.resolution();
  return setup;
}

}  // namespace plat
