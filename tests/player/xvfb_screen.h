// A private X server for a test (Xvfb, with its screen kept in a file) and
// the reading of that screen: what a real program shows, looked at from
// outside it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/bytes.h"
#include "platform/gfx/bitmap.h"
#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"

namespace playertest {

// The screen file of Xvfb -fbdir is an XWD image: a big-endian header, a
// colour table, then the pixels. Read for 24-bit colour at 32 bits a pixel.
inline std::optional<plat::Bitmap> ReadXwdScreen(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::ByteReader r(bytes.data(), bytes.size());
  std::uint32_t h[25];
  for (auto& v : h) v = r.U32Be();
  const std::uint32_t headerSize = h[0], width = h[4], height = h[5], byteOrder = h[7], bpp = h[11], stride = h[12],
                      colours = h[19];
  if (r.Failed() || h[1] != 7 || bpp != 32 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
      stride < width * 4)
    return std::nullopt;
  const std::uint64_t pixels = std::uint64_t(headerSize) + std::uint64_t(colours) * 12;
  if (pixels + std::uint64_t(stride) * height > bytes.size()) return std::nullopt;
  plat::Bitmap screen(static_cast<int>(width), static_cast<int>(height));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = bytes.data() + pixels + std::uint64_t(stride) * y;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = row + 4 * x;
      const std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
      screen.Row(int(y))[x] = 0xFF000000u | v;
    }
  }
  return screen;
}

inline bool ShowsAt(const plat::Bitmap& screen, const plat::Bitmap& image, plat::Point at) {
  if (image.IsNull() || at.x < 0 || at.y < 0 || at.x + image.Width() > screen.Width() ||
      at.y + image.Height() > screen.Height())
    return false;
  for (int y = 0; y < image.Height(); ++y)
    if (std::memcmp(screen.Row(at.y + y) + at.x, image.Row(y), image.Stride()) != 0) return false;
  return true;
}

// Where `image` is on the screen pixel for pixel, if anywhere.
inline std::optional<plat::Point> FindOnScreen(const plat::Bitmap& screen, const plat::Bitmap& image) {
  if (image.IsNull()) return std::nullopt;
  for (int y = 0; y + image.Height() <= screen.Height(); ++y)
    for (int x = 0; x + image.Width() <= screen.Width(); ++x)
      if (screen.Row(y)[x] == image.Row(0)[0] && ShowsAt(screen, image, {x, y})) return plat::Point{x, y};
  return std::nullopt;
}

// An X server of its own on a display it picks, killed with the object.
class Xvfb {
 public:
  static bool Available() { return plat::testing::HaveTool("Xvfb"); }

  bool Start(int width = 1280, int height = 1024) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_ = linktest::Spawn(
        {"Xvfb", "-displayfd", "1", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
         "-fbdir", fb_.Path().string(), "-nolisten", "tcp", "-noreset"},
        fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ > 0 && number.find('\n') == std::string::npos && ::poll(&p, 1, 15000) > 0) {
      char c[16];
      const ssize_t n = ::read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, std::size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  ~Xvfb() { linktest::KillAndReap(pid_); }

  const std::string& Display() const { return display_; }
  std::optional<plat::Bitmap> Screen() const { return ReadXwdScreen(fb_.Path() / "Xvfb_screen0"); }

 private:
  plat::testing::TempFolder fb_{"xvfb_fb"};
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace playertest
