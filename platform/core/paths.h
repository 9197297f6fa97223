// Where a program finds its files.
#pragma once
#include <filesystem>

namespace plat {

std::filesystem::path ProgramFolder();  // folder of the running executable
std::filesystem::path CurrentFolder();  // the process's working folder
// Tests and tools point the program folder elsewhere; an empty path resets it.
void SetProgramFolderForTesting(const std::filesystem::path& folder);

}  // namespace plat
