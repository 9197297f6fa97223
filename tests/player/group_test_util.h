// Pictures for the group engine's tests made with cjpeg (from PPM pictures
// drawn here), and djpeg's reading of them as a 24-bit bottom-up BMP.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"

namespace grouptest {

using Rgb = std::array<std::uint8_t, 3>;

inline bool HaveJpegTools() { return plat::testing::HaveTool("cjpeg") && plat::testing::HaveTool("djpeg"); }

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Runs a tool with its standard output into `out`; true when it exits 0.
inline bool RunInto(std::vector<std::string> args, const std::filesystem::path& out) {
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const pid_t pid = linktest::Spawn(std::move(args), fd);
  ::close(fd);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A picture whose top half is `top` and bottom half `bottom`, as a JFIF
// file from cjpeg; empty when cjpeg failed.
inline std::vector<std::uint8_t> MakeJpeg(int w, int h, Rgb top, Rgb bottom, bool grey = false, int quality = 90) {
  plat::testing::TempFolder dir("corvane_jpeg");
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb& c = y < h / 2 ? top : bottom;
      ppm.append(reinterpret_cast<const char*>(c.data()), 3);
    }
  std::ofstream(dir / "in.ppm", std::ios::binary) << ppm;
  std::vector<std::string> args = {"cjpeg", "-quality", std::to_string(quality)};
  if (grey) args.push_back("-grayscale");
  args.push_back((dir / "in.ppm").string());
  if (!RunInto(args, dir / "out.jpg")) return {};
  return ReadAll(dir / "out.jpg");
}

// djpeg's 24-bit BMP of a JPEG: its pixel rows (bottom-up, padded to 4).
inline std::vector<std::uint8_t> DjpegRows(const std::vector<std::uint8_t>& jpeg) {
  plat::testing::TempFolder dir("corvane_djpeg");
  std::ofstream(dir / "in.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  if (!RunInto({"djpeg", "-bmp", (dir / "in.jpg").string()}, dir / "out.bmp")) return {};
  const auto bmp = ReadAll(dir / "out.bmp");
  if (bmp.size() < 54) return {};
  const std::uint32_t at = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | std::uint32_t(bmp[13]) << 24;
  return at <= bmp.size() ? std::vector<std::uint8_t>(bmp.begin() + at, bmp.end()) : std::vector<std::uint8_t>{};
}

// Largest difference of two byte runs of the same length; 256 otherwise.
inline int MaxDiff(const std::uint8_t* a, const std::vector<std::uint8_t>& b, std::size_t n) {
  if (b.size() < n) return 256;
  int d = 0;
  for (std::size_t i = 0; i < n; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
  return d;
}

}  // namespace grouptest
