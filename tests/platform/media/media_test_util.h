// Helpers for the media tests: temp folders, outside tools, test pictures,
// a small RIFF reader written from the AVI layout (not from our writer).
#pragma once
#include <gtest/gtest.h>

#include "platform/core/bytes.h"
#include "platform/testing/testing.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace mediatest {

// Temporary folders and the outside tools come from the shared test helpers.
using plat::testing::HaveTool;
using ScopedDir = plat::testing::TempFolder;

inline std::string Quote(const std::filesystem::path& p) {
  std::string s = p.string(), out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command, returns its standard output; status gets the exit code.
inline std::string RunTool(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Packed top-down BGR picture with smooth content that is different in every
// direction, so flips, shears and swapped colours all show in the PSNR.
inline std::vector<std::uint8_t> TestPicture(int w, int h, unsigned seed = 0) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * 3];
      double fx = double(x) / w, fy = double(y) / h;
      p[0] = std::uint8_t(40 + 170 * fx);                                     // blue: left to right
      p[1] = std::uint8_t(30 + 190 * fy);                                     // green: top to bottom
      p[2] = std::uint8_t(128 + 100 * std::sin(6.0 * fx + 3.0 * fy + seed));  // red: waves
    }
  return px;
}

// Peak signal-to-noise ratio of two packed pictures of the same size.
inline double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double d = double(a[i]) - double(b[i]);
    se += d * d;
  }
  double mse = se / double(a.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Packed top-down rows to a bottom-up DIB with rows padded to 4 bytes.
inline std::vector<std::uint8_t> ToDib(const std::vector<std::uint8_t>& packed, int w, int h, int bpp = 3) {
  std::size_t stride = ((std::size_t(w) * bpp + 3) / 4) * 4;
  std::vector<std::uint8_t> dib(stride * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c)
        dib[std::size_t(h - 1 - y) * stride + std::size_t(x) * bpp + c] =
            c < 3 ? packed[(std::size_t(y) * w + x) * 3 + c] : 0xFF;
  return dib;
}

// Bottom-up padded DIB of bpp bytes a pixel back to packed top-down BGR.
inline std::vector<std::uint8_t> FromDib(const std::uint8_t* dib, int w, int h, int bpp = 3) {
  std::size_t stride = ((std::size_t(w) * bpp + 3) / 4) * 4;
  std::vector<std::uint8_t> out(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        out[(std::size_t(y) * w + x) * 3 + c] = dib[std::size_t(h - 1 - y) * stride + std::size_t(x) * bpp + c];
  return out;
}

// Decodes a JPEG with djpeg into packed top-down BGR; empty on failure.
inline std::vector<std::uint8_t> Djpeg(const std::filesystem::path& jpeg, int* w, int* h) {
  int status = 0;
  std::string ppm = RunTool("djpeg -pnm " + Quote(jpeg) + " 2>/dev/null", &status);
  if (status != 0) return {};
  // P6\n<w> <h>\n255\n<data>
  int ww = 0, hh = 0, maxv = 0, consumed = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &ww, &hh, &maxv, &consumed) != 3 || maxv != 255) return {};
  std::size_t at = std::size_t(consumed) + 1;
  if (ppm.size() < at + std::size_t(ww) * hh * 3) return {};
  std::vector<std::uint8_t> out(std::size_t(ww) * hh * 3);
  for (std::size_t i = 0; i < std::size_t(ww) * hh; ++i) {
    out[i * 3 + 0] = std::uint8_t(ppm[at + i * 3 + 2]);
    out[i * 3 + 1] = std::uint8_t(ppm[at + i * 3 + 1]);
    out[i * 3 + 2] = std::uint8_t(ppm[at + i * 3 + 0]);
  }
  *w = ww;
  *h = hh;
  return out;
}

// RIFF reading, checked against the file's length at every step: a field
// past the end reads as 0.
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) { return plat::ReadLe32At(b, at); }
inline std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return plat::ReadLe16At(b, at); }
inline std::uint64_t U64(const std::vector<std::uint8_t>& b, std::size_t at) {
  plat::ByteReader r(b);
  return r.Seek(at) ? r.U64() : 0;
}
inline std::string Id(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

struct Chunk {
  std::string id;          // "RIFF", "LIST", "strh", ...
  std::string type;        // list type for RIFF/LIST
  std::size_t offset = 0;  // of the chunk header
  std::size_t data = 0;    // of the data (after the list type for lists)
  std::uint32_t size = 0;  // as stored
  std::vector<Chunk> kids;
  const Chunk* Find(const std::string& want, const std::string& listType = "") const {
    for (const Chunk& k : kids)
      if (k.id == want && (listType.empty() || k.type == listType)) return &k;
    return nullptr;
  }
  std::vector<const Chunk*> All(const std::string& want) const {
    std::vector<const Chunk*> r;
    for (const Chunk& k : kids)
      if (k.id == want) r.push_back(&k);
    return r;
  }
};

// Parses chunks in [from, to); false when a size runs past its parent.
inline bool ParseChunks(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to, std::vector<Chunk>* out) {
  std::size_t at = from;
  while (at + 8 <= to) {
    Chunk c;
    c.offset = at;
    c.id = Id(U32(b, at));
    c.size = U32(b, at + 4);
    std::size_t end = at + 8 + c.size;
    if (end > to) return false;
    c.data = at + 8;
    if (c.id == "RIFF" || c.id == "LIST") {
      if (c.size < 4) return false;
      c.type = Id(U32(b, at + 8));
      c.data = at + 12;
      if (!ParseChunks(b, c.data, end, &c.kids)) return false;
    }
    const std::size_t pad = c.size & 1;
    out->push_back(std::move(c));
    at = end + pad;
  }
  return at == to || at == to + 1;
}

}  // namespace mediatest
