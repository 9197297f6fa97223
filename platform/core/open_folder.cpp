#include "platform/core/open_folder.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace plat {

namespace {
OpenFolderHandler& Handler() {
  static OpenFolderHandler h;
  return h;
}
}  // namespace

void SetOpenFolderHandler(OpenFolderHandler handler) { Handler() = std::move(handler); }

bool OpenFolder(const std::filesystem::path& folder) {
  if (Handler()) return Handler()(folder);
  // An absolute path, so a name starting with "-" is never read as an option.
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(folder, ec);
  if (ec || full.empty()) return false;
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(full.string())});
}

}  // namespace plat
