/*
 * Lets the user pick a folder in a modal QFileDialog, unless an installed handler answers instead.
 * Cancelling gives nullopt, while an accepted choice without a local path gives an empty string,
 * so callers can tell the two apart.
 */
#include "platform/ui/folder_browser.h"

#include <QFileDialog>
#include <QString>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
FolderBrowserHandler& Handler() {
  static FolderBrowserHandler h;
  return h;
}
}  // namespace

void SetFolderBrowserHandler(FolderBrowserHandler handler) { Handler() = std::move(handler); }

std::optional<std::string> BrowseForFolder(Window* owner, std::string_view title) {
  // The handler receives the owner but not the title.
  if (Handler()) return Handler()(owner);
  QFileDialog dlg(WidgetOf(owner), QString::fromUtf8(title.data(), qsizetype(title.size())));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList picked = dlg.selectedFiles();
  if (picked.isEmpty()) return std::string();
  // A place outside the file system (a network location) has no path.
  const QUrl url = dlg.selectedUrls().value(0);
  if (url.isValid() && !url.isLocalFile()) return std::string();
  return picked.first().toStdString();
}

}  // namespace plat
