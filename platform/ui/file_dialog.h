// Open and save file dialogs with a filter list. Tests replace the dialog with
// a handler, as they do message boxes and the folder browser.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Window;

// Options of a file dialog.
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000;

struct FileDialogRequest {
  bool save = false;          // a save dialog, else an open one
  std::string title;          // "" for the toolkit's own caption
  std::string defaultExt;     // added to a typed name without an extension ("TL")
  std::string fileName;       // the name shown at first; a pattern ("*.TL") shows none
  std::string initialFolder;  // "" for the current folder
  // Pairs of description and patterns, each followed by "|", ending in "||":
  // "Gif Files (*.gif)|*.gif||"; patterns of one entry are joined by ";".
  std::string filter;
  unsigned flags = 0;  // OFN_*
};

// One entry of a filter text.
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};
// The entries of a filter text in order; a description without its patterns
// ends the list, as does the empty pair "||".
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

// The chosen file's path, or nothing when the user cancelled.
std::optional<std::string> GetFileName(Window* owner, const FileDialogRequest& request);

// Replaces the dialog; an empty handler restores the real one.
using FileDialogHandler = std::function<std::optional<std::string>(Window* owner, const FileDialogRequest&)>;
void SetFileDialogHandler(FileDialogHandler handler);

// Tests of the real dialog: what it shows once it is up, and the answer, a
// name typed into its name box and accepted, or nothing to cancel it.
struct FileDialogShown {
  bool save = false;
  std::string title, folder, typedName, defaultSuffix;
  std::vector<std::string> nameFilters;  // as the toolkit lists them
  bool confirmOverwrite = false;
};
using FileDialogProbe = std::function<std::optional<std::string>(const FileDialogShown&)>;
void SetFileDialogProbe(FileDialogProbe probe);

}  // namespace plat
