// The print dialog: the user picks a printer and its copies, or cancels.
// Tests replace the dialog with a handler, as they do the folder browser,
// and usually answer with a PDF file.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class Window;

// Dialog flags, as the callers pass them.
constexpr unsigned PD_NOSELECTION = 0x4, PD_NOPAGENUMS = 0x8;
constexpr unsigned PD_USEDEVMODECOPIESANDCOLLATE = 0x40000, PD_HIDEPRINTTOFILE = 0x100000;

// A sheet and its margins, in points (1/72 inch): the sheet as its paper
// size gives it, the margins those of the sheet as it is printed (turned
// when landscape).
struct PageSetup {
  double width = 0, height = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// How the sheets are printed on both sides.
enum class Duplex { kNone, kLongSide, kShortSide };

// The printer a job goes to: a named printer (empty: the system's default)
// or, with `outputFile`, a PDF file.
struct PrintSetup {
  std::string printer;
  std::filesystem::path outputFile;
  int copies = 1;
  bool collate = false;
  bool landscape = false;
  bool grayscale = false;
  int resolution = 0;  // dots per inch; 0: the printer's own
  Duplex duplex = Duplex::kNone;
  bool lastPageFirst = false;  // the printer puts the pages out in reverse order
  // The page the user chose; nothing: the printer's default sheet, with its
  // printable area as the margins (a file: the whole sheet).
  std::optional<PageSetup> page = std::nullopt;
};

// The printers installed on this machine.
std::vector<std::string> InstalledPrinters();
// Whether the dialog offers a PDF file: with no printer installed it always
// does, whatever the flags say, so that a user without one can print at all.
bool OffersPrintToFile(unsigned flags);

// The setup chosen, or nothing when the user cancelled.
std::optional<PrintSetup> RunPrintDialog(Window* owner, unsigned flags);

// Replaces the dialog; an empty handler restores the real one.
using PrintDialogHandler = std::function<std::optional<PrintSetup>(Window* owner, unsigned flags)>;
void SetPrintDialogHandler(PrintDialogHandler handler);

// What the real dialog shows once it is up, for tests that drive it.
struct ShownPrintDialog {
  std::vector<std::string> destinations;  // the entries of its printer list
  bool offersFile = false;
  bool pageRangeShown = false;  // the page-range and page-set fields
  std::filesystem::path file;   // the file it proposes
};
// What the Properties dialog shows once it is up.
struct ShownPrintProperties {
  bool pagesPerSheetShown = false;  // the pages-per-sheet choice, which a job here cannot carry
};
// What a test picks in the real dialog: the file to print to, both-sided
// printing and the reverse order, and, when `paper` is set, under Properties
// the sheet (an entry of its paper list that starts with `paper`) and the
// margins, in points; `sawProperties` then learns what Properties showed.
struct PrintDialogAnswer {
  std::filesystem::path file = {};
  std::string paper = {};
  double left = 0, top = 0, right = 0, bottom = 0;
  Duplex duplex = Duplex::kNone;
  bool reverse = false;
  std::function<void(const ShownPrintProperties&)> sawProperties = {};
};
// Called once the real dialog is up: an answer is picked and the dialog
// accepted, nothing cancels it. An empty driver leaves the dialog to the user.
using PrintDialogDriver = std::function<std::optional<PrintDialogAnswer>(const ShownPrintDialog&)>;
void SetPrintDialogDriver(PrintDialogDriver driver);

}  // namespace plat
