/*
 * Runs the toolkit's print dialog and turns what was chosen into a PrintSetup. An installed
 * Handler answers in place of the dialog; an installed Driver instead works the real dialog's own
 * widgets. RunPrintDialog prepares a QPrinter and starts a timer before exec() blocks; the timer
 * ticks inside the dialog's event loop and calls Drive, which may open Properties and have
 * PickProperties fill it in from a second timer. On acceptance the settings are read back from the
 * QPrinter, and a cancel gives nullopt.
 */
#include "platform/ui/print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
PrintDialogHandler& Handler() {
  static PrintDialogHandler h;
  return h;
}
PrintDialogDriver& Driver() {
  static PrintDialogDriver d;
  return d;
}

// The toolkit's dialog keeps its printer list, file entry and page-range
// group under these names.
constexpr char kPrinterList[] = "printers", kFileEntry[] = "filename", kPageRange[] = "gbPrintRange";
// Object names inside the toolkit's dialogs. A lookup that finds nothing gives null, so code using
// them has to cope with a missing widget.
constexpr char kProperties[] = "properties", kPaperList[] = "pageSizeCombo", kUnitList[] = "unitCombo";
constexpr char kPagesPerSheet[] = "pagesPerSheetButtonGroup", kReverse[] = "reverse";
constexpr char kNoDuplex[] = "noDuplex", kDuplexLong[] = "duplexLong", kDuplexShort[] = "duplexShort";

// Pages per sheet is a print server's option, which a job drawn here page by
// page does not carry: the Properties dialog does not offer it.
void HideUnusedProperties(QWidget& props) {
  if (auto* perSheet = props.findChild<QWidget*>(kPagesPerSheet)) perSheet->hide();
}

// Watches for the Properties dialog of `dialog` while it lives.
class PropertiesWatch : public QObject {
 public:
  explicit PropertiesWatch(QWidget* dialog) : dialog_(dialog) {
    // Nothing here creates the Properties dialog, so there is no pointer to watch: the filter sits
    // on the application and picks the dialog out as it is shown.
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~PropertiesWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || o == dialog_) return false;
    auto* d = qobject_cast<QDialog*>(o);
    // Dialogs that do not descend from `dialog_` are left alone; for an object that is no dialog
    // the loop does not run.
    for (QObject* up = d ? d->parent() : nullptr; up; up = up->parent())
      if (up == dialog_) {
        HideUnusedProperties(*d);
        break;
      }
    return false;
  }

 private:
  QWidget* dialog_;
};

// Picks the sheet and margins in the Properties dialog once it is up over
// `owner`, and accepts it.
void PickProperties(QDialog& owner, const PrintDialogAnswer& answer) {
  // Has to start before Properties opens, because the click that opens it returns only once it is
  // closed. Owned by `owner`, so it goes with the print dialog if Properties never appears.
  auto* poll = new QTimer(&owner);
  QObject::connect(poll, &QTimer::timeout, &owner, [poll, &owner, answer] {
    auto* props = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Until Properties is up, the active modal widget is the print dialog itself, so the timer
    // keeps ticking.
    if (!props || props == &owner || !props->isVisible()) return;
    // Stopped first, so the fields are filled once. Deleted later, as this runs inside the timer's
    // own signal.
    poll->stop();
    poll->deleteLater();
    if (answer.sawProperties) {
      ShownPrintProperties shown;
      if (auto* perSheet = props->findChild<QWidget*>(kPagesPerSheet)) shown.pagesPerSheetShown = !perSheet->isHidden();
      answer.sawProperties(shown);
    }
    // The margin fields count in the unit their list shows.
    QPageLayout inUnit(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(answer.left, answer.top, answer.right, answer.bottom), QPageLayout::Point);
    // setUnits converts the point values: a margin of 72 becomes 25.4 when the list shows
    // millimetres. Without a list they stay in points.
    if (auto* units = props->findChild<QComboBox*>(kUnitList))
      inUnit.setUnits(QPageLayout::Unit(units->currentData().toInt()));
    const QMarginsF m = inUnit.margins();
    // Takes the first entry whose text begins with the asked name; with no match the sheet stays
    // as it is.
    if (auto* papers = props->findChild<QComboBox*>(kPaperList))
      for (int i = 0; i < papers->count(); ++i)
        if (papers->itemText(i).startsWith(QString::fromStdString(answer.paper))) {
          papers->setCurrentIndex(i);
          break;
        }
    const std::pair<const char*, double> margins[] = {
        {"leftMargin", m.left()}, {"topMargin", m.top()}, {"rightMargin", m.right()}, {"bottomMargin", m.bottom()}};
    // setValue clamps to the field's range, so a margin below the least the field allows comes out
    // larger than asked.
    for (const auto& [name, value] : margins)
      if (auto* box = props->findChild<QDoubleSpinBox*>(name)) box->setValue(value);
    props->accept();
  });
  poll->start(10);
}

void HidePageRange(QPrintDialog& dlg) {
  if (auto* range = dlg.findChild<QGroupBox*>(kPageRange)) range->hide();
}

// The entry of the printer list that prints to a file: the one that turns
// the file entry on.
int FileEntryIndex(QPrintDialog& dlg) {
  // Found by elimination: the first entry whose text is no installed printer's name. -1 means no
  // list or no such entry.
  auto* list = dlg.findChild<QComboBox*>(kPrinterList);
  if (!list) return -1;
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  for (int i = 0; i < list->count(); ++i)
    if (!printers.contains(list->itemText(i))) return i;
  return -1;
}

void Drive(QPrintDialog& dlg) {
  ShownPrintDialog shown;
  if (auto* list = dlg.findChild<QComboBox*>(kPrinterList))
    for (int i = 0; i < list->count(); ++i) shown.destinations.push_back(list->itemText(i).toStdString());
  const int fileIndex = FileEntryIndex(dlg);
  shown.offersFile = fileIndex >= 0;
  if (auto* range = dlg.findChild<QGroupBox*>(kPageRange)) shown.pageRangeShown = !range->isHidden();
  auto* entry = dlg.findChild<QLineEdit*>(kFileEntry);
  if (entry) shown.file = entry->text().toStdString();
  const std::optional<PrintDialogAnswer> answer = Driver()(shown);
  // The answer names a file, so without a file entry there is nothing to fill in and the dialog is
  // cancelled, as it is without an answer.
  if (!answer || fileIndex < 0 || !entry) {
    dlg.reject();
    return;
  }
  // fileIndex >= 0 proves that the list exists, hence no null test.
  dlg.findChild<QComboBox*>(kPrinterList)->setCurrentIndex(fileIndex);
  entry->setText(QString::fromStdString(answer->file.string()));
  if (!answer->paper.empty()) {
    if (auto* properties = dlg.findChild<QPushButton*>(kProperties)) {
      PickProperties(dlg, *answer);
      properties->click();  // runs the Properties dialog to its end
    }
  }
  // After Properties, which sets the options out of the printer it leaves.
  const char* side = answer->duplex == Duplex::kLongSide    ? kDuplexLong
                     : answer->duplex == Duplex::kShortSide ? kDuplexShort
                                                            : kNoDuplex;
  if (auto* b = dlg.findChild<QRadioButton*>(side)) b->setChecked(true);
  if (auto* b = dlg.findChild<QCheckBox*>(kReverse)) b->setChecked(answer->reverse);
  dlg.accept();
}
}  // namespace

void SetPrintDialogHandler(PrintDialogHandler handler) { Handler() = std::move(handler); }
void SetPrintDialogDriver(PrintDialogDriver driver) { Driver() = std::move(driver); }

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  return names;
}

// With no printers the file is the sole destination, so PD_HIDEPRINTTOFILE is overruled; it takes
// effect once a printer is installed.
bool OffersPrintToFile(unsigned flags) {
  return !(flags & PD_HIDEPRINTTOFILE) || QPrinterInfo::availablePrinterNames().isEmpty();
}

std::optional<PrintSetup> RunPrintDialog(Window* owner, unsigned flags) {
  if (Handler()) return Handler()(owner, flags);
  QPrinter printer(QPrinter::HighResolution);
  const bool toFile = OffersPrintToFile(flags);
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    // The .pdf ending switches the printer to PDF output, which the format test after exec()
    // relies on.
    printer.setOutputFileName(QDir::home().filePath(QStringLiteral("print.pdf")));
    // A file has no unprintable edge.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  } else {
    // The margins the dialog starts from are the printer's printable area,
    // not the toolkit's default.
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
  }
  QPrintDialog dlg(&printer, WidgetOf(owner));
  QAbstractPrintDialog::PrintDialogOptions options = dlg.options();
  options.setFlag(QAbstractPrintDialog::PrintSelection, !(flags & PD_NOSELECTION));
  options.setFlag(QAbstractPrintDialog::PrintPageRange, !(flags & PD_NOPAGENUMS));
  options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
  options.setFlag(QAbstractPrintDialog::PrintToFile, toFile);
  options.setFlag(QAbstractPrintDialog::PrintCollateCopies, true);
  dlg.setOptions(options);
  // A job is always the whole document: fields that would pick pages only
  // look active.
  const bool noRange = (flags & PD_NOSELECTION) && (flags & PD_NOPAGENUMS);
  if (noRange) HidePageRange(dlg);
  QTimer showing;
  showing.setInterval(0);
  QObject::connect(&showing, &QTimer::timeout, &dlg, [&] {
    if (!dlg.isVisible()) return;
    // Stopped before Drive: Properties runs a nested event loop, in which another tick would start
    // Drive again.
    showing.stop();
    if (noRange) HidePageRange(dlg);
    if (Driver()) Drive(dlg);
  });
  showing.start();
  // Declared after dlg, so the filter is removed before the dialog is destroyed.
  const PropertiesWatch watch(&dlg);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  PrintSetup setup;
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    // PDF output without a file name has nowhere to go and counts as a cancel.
    if (printer.outputFileName().isEmpty()) return std::nullopt;
    setup.outputFile = std::filesystem::path(printer.outputFileName().toStdString());
  } else {
    setup.printer = printer.printerName().toStdString();
  }
  setup.copies = std::max(1, printer.copyCount());
  setup.collate = printer.collateCopies();
  const QPageLayout layout = printer.pageLayout();
  setup.landscape = layout.orientation() == QPageLayout::Landscape;
  setup.grayscale = printer.colorMode() == QPrinter::GrayScale;
  setup.resolution = printer.resolution();
  setup.duplex = printer.duplex() == QPrinter::DuplexLongSide    ? Duplex::kLongSide
                 : printer.duplex() == QPrinter::DuplexShortSide ? Duplex::kShortSide
                                                                 : Duplex::kNone;
  setup.lastPageFirst = printer.pageOrder() == QPrinter::LastPageFirst;
  // The sheet is measured unturned, in points: A4 is 595 x 842 even in landscape, and
  // setup.landscape tells the turn.
  const QSizeF sheet = layout.pageSize().size(QPageSize::Point);
  const QMarginsF m = layout.margins(QPageLayout::Point);
  setup.page = PageSetup{sheet.width(), sheet.height(), m.left(), m.top(), m.right(), m.bottom()};
  return setup;
}

}  // namespace plat
