// Names made unique by creating the file: an existing file, readable or
// not, is never taken over.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace player {

// Creates `wanted`, or the first free name with a counter before the dot of
// its extension ("(%02d)" gives 01_Capture(01).avi, "(%d)" gives
// 20060829_170512(1).jpg), each counter replacing the previous one; only the
// file name changes. A name counts as taken while a file of one of
// `companions` (extensions such as ".log") exists beside it. The created
// file is empty; nothing when no name could be created.
std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& wanted,
                                                      std::string_view counterFormat,
                                                      const std::vector<std::string_view>& companions = {});

}  // namespace player
