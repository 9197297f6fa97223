// The print dialog: the user picks a printer and its copies, or cancels.
// Tests replace the dialog with a handler, as they do the folder browser,
// and usually answer with a PDF file.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace plat {

class Window;

// Dialog flags, as the callers pass them.
constexpr unsigned PD_NOSELECTION = 0x4, PD_NOPAGENUMS = 0x8;
constexpr unsigned PD_USEDEVMODECOPIESANDCOLLATE = 0x40000, PD_HIDEPRINTTOFILE = 0x100000;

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
};

// The setup chosen, or nothing when the user cancelled.
std::optional<PrintSetup> RunPrintDialog(Window* owner, unsigned flags);

// Replaces the dialog; an empty handler restores the real one.
using PrintDialogHandler = std::function<std::optional<PrintSetup>(Window* owner, unsigned flags)>;
void SetPrintDialogHandler(PrintDialogHandler handler);

}  // namespace plat
