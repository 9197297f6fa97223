// User PTZ command files (.tl) as the user PTZ page reads and writes them:
// the commands of one camera, one line each, "name/length/byte/.../" with
// the bytes in hexadecimal. A line is read whole, by the command file rules
// (names cut at 63 characters, lengths outside 0 to 32 refused, bytes past 32
// ignored). A camera header "<N>" is no command: the commands are those
// before the first header or of the first block of a camera 1 to 16; a block
// of any other camera is skipped, a second camera ends the reading. At most
// 30 commands are read.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/live/ptz_table.h"

namespace viewer {

struct UserPtzReport {
  int skippedHeaders = 0;  // headers of cameras outside 1 to 16, with their blocks
  int ignoredLines = 0;    // command lines past 30, and those after a second camera
  int refusedLengths = 0;  // command lines whose length is outside 0 to 32
  int ignoredFields = 0;   // byte fields past 32
};

std::vector<PtzCommandSlot> ParseUserPtzText(std::string_view text, UserPtzReport* report = nullptr);

// One saved line: the name, "/", the length, "/", each byte as "%02x/", CR LF.
// The length is kept within 0 to 32.
std::string FormatUserPtzLine(std::string_view name, const PtzCommandSlot& slot);

// The file's commands (8-bit text, UTF-8 when valid, else Windows-1252);
// nothing when it cannot be read.
std::optional<std::vector<PtzCommandSlot>> LoadUserPtzFile(const std::filesystem::path& path,
                                                           UserPtzReport* report = nullptr);
// Writes the text as the whole file, made anew; false when it cannot be
// written (an existing file is then left as it was).
bool SaveUserPtzFile(const std::filesystem::path& path, std::string_view text);

}  // namespace viewer
