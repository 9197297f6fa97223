// What the fuzz targets share: a check that stops the run, and a file per
// process for readers that take a path.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

namespace fuzzing {

// Says which check failed before stopping the run.
inline void Check(bool ok, unsigned line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %u\n", line);
  std::abort();
}

// A folder of this process's own, removed when the process ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path(ec);
    path_ = base / ("corvane_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_, ec);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline const std::filesystem::path& Scratch() {
  static const ScratchFolder folder;
  return folder.Path();
}

// Writes `bytes` (after `prefix`) as the whole file `name` of the scratch folder.
inline std::filesystem::path WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes,
                                              std::string_view prefix = {}) {
  const auto path = Scratch() / name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(prefix.data(), std::streamsize(prefix.size()));
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  Check(bool(f));
  return path;
}

// Copies a scratch file over another. libFuzzer's timer signal can break off
// the copy (EINTR): it is simply made again.
inline void CopyScratchFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec != std::errc::interrupted) break;
  }
  Check(!ec);
}

}  // namespace fuzzing
