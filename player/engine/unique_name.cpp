/*
 * Finds a free name by trying the wanted one and then counters 1 to 9999, and claims it by
 * creating the file.
 */
#include "player/engine/unique_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace player {

namespace {

// Enough for any real folder; the loop must end on a folder that refuses.
constexpr int kMaxCounter = 9999;

std::filesystem::path WithCounter(const std::filesystem::path& wanted, std::string_view format, int n) {
  if (n == 0) return wanted;
  char counter[32];
  std::snprintf(counter, sizeof counter, std::string(format).c_str(), n);
  return wanted.parent_path() / (wanted.stem().string() + counter + wanted.extension().string());
}

}  // namespace

std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& wanted,
                                                      std::string_view counterFormat,
                                                      const std::vector<std::string_view>& companions) {
  for (int n = 0; n <= kMaxCounter; ++n) {
    std::filesystem::path name = WithCounter(wanted, counterFormat, n);
    bool companionTaken = false;
    for (std::string_view ext : companions) {
      std::error_code ec;
      std::filesystem::path other = name;
      other.replace_extension(ext);
      // symlink_status does not follow links, so a dangling link with a companion's name also
      // counts as taken.
      if (std::filesystem::exists(std::filesystem::symlink_status(other, ec))) companionTaken = true;
    }
    if (companionTaken) continue;
    // O_EXCL makes the test for an existing file and its creation one step, so two callers racing
    // for a name cannot both get it; the loser sees EEXIST and tries the next counter.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return std::nullopt;  // the folder refuses: no name will do
  }
  return std::nullopt;
}

}  // namespace player
