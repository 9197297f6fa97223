/*
 * Asks for a file name through a QFileDialog set up from the request. An installed handler answers
 * first and no dialog is made; otherwise the filter text is parsed, turned into Qt's name filters
 * and shown with the folder and name. An installed probe is queued before the modal loop starts,
 * reads the dialog once that loop runs, and then accepts or cancels it, so the result takes the
 * same path as a user's choice.
 */
#include "platform/ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
// The static is built on first use, so a handler can be set during static initialization. An empty
// function tests false, which means none is installed.
FileDialogHandler& Handler() {
  static FileDialogHandler h;
  return h;
}
FileDialogProbe& Probe() {
  static FileDialogProbe p;
  return p;
}
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Blanks around a pattern are trimmed and empty pieces dropped: " *.gif ; ;*.jpg" gives "*.gif"
// and "*.jpg".
std::vector<std::string> SplitPatterns(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    std::string_view one = text.substr(0, semi);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty()) out.emplace_back(one);
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return out;
}

// The toolkit reads a filter's patterns from the last parentheses of its
// entry, so the description keeps its own text in front of them.
QStringList NameFilters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const FileFilter& f : filters) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << Q(p);
    // Patterns are joined by blanks: "Images" with *.gif and *.jpg becomes "Images (*.gif *.jpg)".
    out << Q(f.description) + " (" + patterns.join(' ') + ")";
  }
  return out;
}

bool IsPattern(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }
}  // namespace

// In "Gif Files (*.gif)|*.gif||" the bars are found at 17 and 23; removing 24 characters leaves
// "|", whose bar at 0 ends the loop with one entry.
std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<FileFilter> out;
  while (!filter.empty()) {
    const std::size_t bar1 = filter.find('|');
    if (bar1 == 0 || bar1 == std::string_view::npos) break;
    const std::size_t bar2 = filter.find('|', bar1 + 1);
    if (bar2 == bar1 + 1) break;  // a description without patterns
    const std::string_view patterns =
        filter.substr(bar1 + 1, bar2 == std::string_view::npos ? std::string_view::npos : bar2 - bar1 - 1);
    out.push_back({std::string(filter.substr(0, bar1)), SplitPatterns(patterns)});
    // The last patterns may lack their closing bar; they are kept and the list ends.
    if (bar2 == std::string_view::npos) break;
    filter.remove_prefix(bar2 + 1);
  }
  return out;
}

void SetFileDialogHandler(FileDialogHandler handler) { Handler() = std::move(handler); }
void SetFileDialogProbe(FileDialogProbe probe) { Probe() = std::move(probe); }

std::optional<std::string> GetFileName(Window* owner, const FileDialogRequest& req) {
  if (Handler()) return Handler()(owner, req);
  QFileDialog dlg(WidgetOf(owner), Q(req.title));
  dlg.setAcceptMode(req.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(req.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The option is a negative one: it stays off, and Qt asks before overwriting, only for a save
  // with OFN_OVERWRITEPROMPT.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !(req.save && (req.flags & OFN_OVERWRITEPROMPT)));
  dlg.setDefaultSuffix(Q(req.defaultExt));
  const QStringList filters = NameFilters(ParseFileFilter(req.filter));
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  // Set before the file is selected, because a full path in fileName moves the dialog to its own
  // folder.
  dlg.setDirectory(req.initialFolder.empty() ? QDir::currentPath() : Q(req.initialFolder));
  if (!req.fileName.empty() && !IsPattern(req.fileName)) dlg.selectFile(Q(req.fileName));

  if (Probe()) {
    // exec blocks, so the probe is queued to run from its event loop. Passing the dialog as
    // context drops the call if the dialog is gone by then.
    QTimer::singleShot(0, &dlg, [&dlg] {
      FileDialogShown shown;
      shown.save = dlg.acceptMode() == QFileDialog::AcceptSave;
      shown.title = dlg.windowTitle().toStdString();
      shown.folder = dlg.directory().absolutePath().toStdString();
      // The name box is looked up by the object name Qt gives it; if no such child exists,
      // typedName stays empty.
      if (auto* edit = dlg.findChild<QLineEdit*>("fileNameEdit")) shown.typedName = edit->text().toStdString();
      shown.defaultSuffix = dlg.defaultSuffix().toStdString();
      for (const QString& f : dlg.nameFilters()) shown.nameFilters.push_back(f.toStdString());
      shown.confirmOverwrite = !dlg.testOption(QFileDialog::DontConfirmOverwrite);
      const std::optional<std::string> answer = Probe()(shown);
      if (!answer) {
        dlg.reject();
        return;
      }
      dlg.selectFile(Q(*answer));
      // QFileDialog's accept is protected; calling it through the base class still reaches the
      // override.
      static_cast<QDialog&>(dlg).accept();  // runs the dialog's own checks
    });
  }
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList picked = dlg.selectedFiles();
  if (picked.isEmpty()) return std::nullopt;
  return picked.first().toStdString();
}

}  // namespace plat
