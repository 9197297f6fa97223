// The folder browser: the user picks a folder or cancels. Tests replace the
// browser with a handler, as they do message boxes.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class Window;

// The chosen folder's file-system path ("" for a place without one), or
// nothing when the user cancelled.
std::optional<std::string> BrowseForFolder(Window* owner, std::string_view title = {});

// Replaces the browser; an empty handler restores the real one.
using FolderBrowserHandler = std::function<std::optional<std::string>(Window* owner)>;
void SetFolderBrowserHandler(FolderBrowserHandler handler);

}  // namespace plat
