// Shows a folder in the desktop's file manager. The folder is handed to the
// opener as one argument, never through a shell, so no name can run a
// command. Tests replace the opener with a handler.
#pragma once
#include <filesystem>
#include <functional>

namespace plat {

// True when the opener was started; it runs on by itself.
bool OpenFolder(const std::filesystem::path& folder);

// Replaces the opener; an empty handler restores the real one.
using OpenFolderHandler = std::function<bool(const std::filesystem::path& folder)>;
void SetOpenFolderHandler(OpenFolderHandler handler);

}  // namespace plat
