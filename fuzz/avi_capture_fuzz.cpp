// The AVI capture from pictures of any size and depth to a closed file: each
// frame is scaled, stamped, encoded and appended as the playback window does
// it, into a writer whose RIFF parts may be small and whose disk may fill.
// The closed file is read back as a player would: the RIFF and LIST sizes
// tile the file, the frame counts of the headers equal the frame chunks,
// and every idx1, ix## and super index entry points at its chunk.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/avi_writer.h"
#include "platform/core/app.h"
#include "platform/core/bytes.h"
#include "platform/gfx/bitmap.h"
#include "platform/media/riff_avi.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/playback/capture_rules.h"

using fuzzing::Check;
using plat::FourCC;

namespace {

// Pixels of the pictures of an input, source and export together: the
// scaling is per pixel and dominates the time. An input may ask for one
// large picture, of the sizes DVRs decode and export (a few, so that the
// corpus does not fill with large pictures that differ by a pixel); copied
// unscaled it may be larger, for JPEG data over the frame buffer.
constexpr std::size_t kMaxFrames = 12;
constexpr std::size_t kMaxPixels = std::size_t(1) << 14, kMaxPixelsLarge = std::size_t(1) << 19;
constexpr struct {
  int w, h;
} kDvrSizes[] = {{176, 120}, {176, 144}, {352, 240}, {352, 288}, {704, 480},
                 {704, 576}, {720, 480}, {720, 576}, {960, 576}, {1280, 720}};
constexpr std::size_t kDvrSizeCount = sizeof kDvrSizes / sizeof kDvrSizes[0];

// Reads the input front to back; past its end every field is 0.
struct Input {
  std::span<const std::uint8_t> d;
  std::size_t at = 0;
  std::uint8_t U8() { return at < d.size() ? d[at++] : 0; }
  std::uint16_t U16() { return std::uint16_t(U8() | (U8() << 8)); }
  std::size_t Left() const { return d.size() - at; }
  std::span<const std::uint8_t> Take(std::size_t n) {
    n = std::min(n, Left());
    auto s = d.subspan(at, n);
    at += n;
    return s;
  }
};

struct Chunk {
  std::uint64_t at;  // its header in the file
  std::uint32_t id, size;
};

// What the file must hold.
struct Expect {
  std::uint32_t fps = 0;
  bool audio = false;
  std::size_t frames = 0;
  int width = 0, height = 0;  // of the first frame written
  bool indexed = true;        // closed whole; else the frames without their index
};

class AviReader {
 public:
  explicit AviReader(std::vector<std::uint8_t> f) : f_(std::move(f)) {}

  std::uint32_t U32(std::uint64_t at) const {
    Check(at + 4 <= f_.size());
    return plat::ReadLe32At(f_, std::size_t(at));
  }
  std::uint16_t U16(std::uint64_t at) const {
    Check(at + 2 <= f_.size());
    return plat::ReadLe16At(f_, std::size_t(at));
  }
  // The chunks that tile [from, end) exactly, each padded to an even size.
  std::vector<Chunk> Children(std::uint64_t from, std::uint64_t end) const {
    std::vector<Chunk> out;
    std::uint64_t at = from;
    while (at < end) {
      Check(at + 8 <= end);
      const Chunk c{at, U32(at), U32(at + 4)};
      at += 8 + std::uint64_t(c.size) + (c.size & 1);
      Check(at <= end);
      out.push_back(c);
    }
    Check(at == end);
    return out;
  }
  bool IsList(const Chunk& c, std::uint32_t type) const {
    return c.id == FourCC("LIST") && c.size >= 4 && U32(c.at + 8) == type;
  }
  std::vector<Chunk> ListChildren(const Chunk& c) const { return Children(c.at + 12, c.at + 8 + c.size); }
  std::size_t Size() const { return f_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return f_; }

 private:
  std::vector<std::uint8_t> f_;
};

std::uint32_t FrameId(std::uint32_t stream) {
  return std::uint32_t('0' + stream / 10) | (std::uint32_t('0' + stream % 10) << 8) | (std::uint32_t('d') << 16) |
         (std::uint32_t('c') << 24);
}
bool IsIx(std::uint32_t id) { return (id & 0xFFFFu) == (std::uint32_t('i') | (std::uint32_t('x') << 8)); }

void CheckAvi(const std::vector<std::uint8_t>& bytes, const Expect& e) {
  const AviReader r(bytes);
  const auto parts = r.Children(0, r.Size());
  Check(!parts.empty());
  Check(e.indexed || parts.size() == 1);

  // Every part: RIFF, its movi; the first has the headers before it and idx1 after.
  std::vector<std::vector<Chunk>> frames(parts.size());  // video frames of each part
  std::vector<std::vector<Chunk>> ix(parts.size());
  std::vector<std::uint64_t> moviAt(parts.size());
  std::optional<Chunk> hdrl, idx1;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    Check(parts[p].id == FourCC("RIFF") && parts[p].size >= 4);
    Check(r.U32(parts[p].at + 8) == (p == 0 ? FourCC("AVI ") : FourCC("AVIX")));
    const auto top = r.Children(parts[p].at + 12, parts[p].at + 8 + parts[p].size);
    std::size_t i = 0;
    if (p == 0) {
      Check(top.size() > i && r.IsList(top[i], FourCC("hdrl")));
      hdrl = top[i++];
    }
    Check(top.size() > i && r.IsList(top[i], FourCC("movi")));
    moviAt[p] = top[i].at;
    for (const Chunk& c : r.ListChildren(top[i])) {
      if (IsIx(c.id)) {
        ix[p].push_back(c);
      } else {
        Check(c.id == FrameId(0));  // the only stream written
        Check(e.fps != 0);
        Check(c.size >= 4 && r.U16(c.at + 8) == 0xD8FF && r.U16(c.at + 8 + c.size - 2) == 0xD9FF);
        frames[p].push_back(c);
      }
    }
    ++i;
    if (p == 0 && e.indexed) {
      Check(top.size() > i && top[i].id == FourCC("idx1"));
      idx1 = top[i++];
    }
    Check(i == top.size());
    Check(e.indexed ? ix[p].size() == (frames[p].empty() ? 0u : 1u) : ix[p].empty());
  }
  std::vector<Chunk> all;
  for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
  Check(all.size() == e.frames);

  // The headers.
  const auto h = r.ListChildren(*hdrl);
  Check(!h.empty() && h[0].id == FourCC("avih") && h[0].size == 56);
  const std::uint64_t avih = h[0].at + 8;
  const std::uint32_t streams = (e.fps ? 1 : 0) + (e.audio ? 1 : 0);
  Check(r.U32(avih + 16) == frames[0].size());
  Check(r.U32(avih + 24) == streams);
  Check(h.size() == 2 + streams && r.IsList(h.back(), FourCC("odml")));
  const auto odml = r.ListChildren(h.back());
  Check(odml.size() == 1 && odml[0].id == FourCC("dmlh") && odml[0].size >= 4);
  Check(r.U32(odml[0].at + 8) == e.frames);
  if (e.frames) { Check(r.U32(avih + 32) == std::uint32_t(e.width) && r.U32(avih + 36) == std::uint32_t(e.height)); }

  for (std::uint32_t s = 0; s < streams; ++s) {
    const Chunk& strl = h[1 + s];
    Check(r.IsList(strl, FourCC("strl")));
    const auto c = r.ListChildren(strl);
    Check(c.size() == 4 && c[0].id == FourCC("strh") && c[1].id == FourCC("strf") && c[2].id == FourCC("indx") &&
          c[3].id == FourCC("strn"));
    Check(c[0].size == 56);
    const std::uint64_t strh = c[0].at + 8, strf = c[1].at + 8, indx = c[2].at + 8;
    const bool video = e.fps != 0 && s == 0;
    Check(r.U32(strh) == (video ? FourCC("vids") : FourCC("auds")));
    Check(r.U32(strh + 20) == 1);  // scale
    Check(r.U32(strh + 32) == (video ? e.frames : 0));
    if (video) {
      Check(r.U32(strh + 4) == FourCC("MJPG") && r.U32(strh + 24) == e.fps);
      Check(c[1].size == 40);
      if (e.frames) {
        Check(std::int32_t(r.U32(strf + 4)) == e.width && std::int32_t(r.U32(strf + 8)) == e.height);
        Check(r.U32(strf + 16) == FourCC("MJPG"));
      }
    }
    // The super index: one entry per part that holds frames of this stream.
    Check(c[2].size == 24 + 16 * plat::kAviSuperIndexEntries);
    Check(r.U16(indx) == 4 && r.U32(indx + 8) == (video ? FrameId(0) : 0x62773030u + s * 0x100u));
    const std::uint32_t inUse = r.U32(indx + 4);
    std::vector<Chunk> indexed;  // the frames as the ix## lists name them
    std::size_t used = 0;
    for (std::size_t p = 0; p < parts.size() && e.indexed; ++p) {
      if (!video || frames[p].empty()) continue;
      Check(used < inUse);
      const std::uint64_t entry = indx + 24 + 16 * used++;
      const std::uint64_t at = std::uint64_t(r.U32(entry)) | (std::uint64_t(r.U32(entry + 4)) << 32);
      Check(at == ix[p][0].at);
      const Chunk& x = ix[p][0];
      Check(r.U32(entry + 8) == 8 + x.size + (x.size & 1));
      Check(r.U32(entry + 12) == frames[p].size());
      // The standard index of the part.
      const std::uint64_t d = x.at + 8;
      Check(x.size == 24 + 8 * frames[p].size());
      Check(r.U16(d) == 2 && r.Bytes()[d + 3] == 1 && r.U32(d + 4) == frames[p].size() && r.U32(d + 8) == FrameId(0));
      const std::uint64_t base = std::uint64_t(r.U32(d + 12)) | (std::uint64_t(r.U32(d + 16)) << 32);
      Check(base == moviAt[p]);
      for (std::size_t k = 0; k < frames[p].size(); ++k) {
        const std::uint32_t off = r.U32(d + 24 + 8 * k), size = r.U32(d + 28 + 8 * k);
        Check(base + off == frames[p][k].at + 8);
        Check(size == frames[p][k].size);  // every frame a key frame: the top bit clear
        indexed.push_back(frames[p][k]);
      }
    }
    Check(inUse == used);
    Check(!e.indexed || !video || indexed.size() == e.frames);
  }

  // idx1: the first part's frames, offsets from the 'movi' word.
  if (e.indexed) {
    Check(idx1->size == 16 * frames[0].size());
    for (std::size_t k = 0; k < frames[0].size(); ++k) {
      const std::uint64_t entry = idx1->at + 8 + 16 * k;
      Check(r.U32(entry) == FrameId(0) && r.U32(entry + 4) == plat::AVI_INDEX_KEYFRAME);
      Check(moviAt[0] + 8 + r.U32(entry + 8) == frames[0][k].at);
      Check(r.U32(entry + 12) == frames[0][k].size);
    }
  }
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(std::size_t(std::max<std::streamoff>(0, f.tellg())));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  Check(bool(f));
  return bytes;
}

// A file-size limit for this input only, as a full disk would stop the writer.
class SizeLimit {
 public:
  explicit SizeLimit(std::optional<rlim_t> bytes) : on_(bytes.has_value()) {
    if (!on_) return;
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit l = old_;
    l.rlim_cur = std::min(*bytes, old_.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &l);
  }
  ~SizeLimit() {
    if (on_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }

 private:
  bool on_;
  rlimit old_{};
};

// A bitmap's rows as 24-bit DIB rows, both ways up, hold its own pixels.
void CheckDibRows(Input& in) {
  const int w = 1 + in.U8() % 40, h = 1 + in.U8() % 40;
  plat::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, plat::RGB(in.U8(), x * 7, y * 13));
  const std::size_t stride = plat::DibStride(w, 24);
  for (const bool bottomUp : {false, true}) {
    const auto rows = viewer::Dib24Rows(b, bottomUp);
    Check(rows.size() == stride * std::size_t(h));
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = rows.data() + stride * std::size_t(bottomUp ? h - 1 - y : y);
      for (int x = 0; x < w; ++x) {
        const plat::COLORREF c = b.GetPixel(x, y);
        Check(row[3 * x] == plat::GetBValue(c) && row[3 * x + 1] == plat::GetGValue(c) &&
              row[3 * x + 2] == plat::GetRValue(c));
      }
      for (std::size_t pad = std::size_t(w) * 3; pad < stride; ++pad) Check(row[pad] == 0);
    }
  }
}

}  // namespace

// fontconfig keeps part of its configuration unreachable once loaded; the
// first stamp loads it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept to the end: Qt's font caches, which the stamps fill, hang off it
  // and would show as leaks when it went before the leak check.
  static auto* app = new plat::Application(*argc, *argv);
  (void)app;
  return 0;
}

// Input: options, frame rate, RIFF part limit, file size limit, the frame
// time, then per frame: export width and height, source width and height
// (negative: top-down), bits and a fill flag, stamp font height, and the
// source bytes (repeated to the picture's size when the fill flag is set).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Past the size limit a write fails instead of ending the process;
  // libFuzzer sets its own handler after LLVMFuzzerInitialize.
  static const bool ignoreSizeSignal = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignoreSizeSignal;
  Input in{{data, size}};
  const std::uint8_t options = in.U8();
  const bool stamp = options & 1, audio = options & 2, smallParts = options & 4, diskFull = options & 8,
             reopen = options & 16, noFolder = options & 64;
  bool largeLeft = options & 128;
  const std::uint32_t fps = in.U8();
  const std::uint64_t riffLimit = smallParts ? 1024 + std::uint64_t(in.U16()) * 64 : plat::kAviRiffLimit;
  const std::uint16_t sizeLimit = in.U16();
  viewer::FrameDateTime t;
  t.year = std::uint16_t(1990 + in.U8());
  t.month = in.U8();
  t.day = in.U8();
  t.hour = in.U8();
  t.minute = in.U8();
  t.second = in.U8();
  if (options & 32) CheckDibRows(in);

  const auto dir = fuzzing::Scratch();
  const auto path = noFolder ? dir / "missing" / "capture.avi" : dir / "capture.avi", first = dir / "first.avi";
  kit::CAviWriter avi(riffLimit);
  Expect e;
  e.fps = fps;
  e.audio = audio;
  bool opened, closed;
  {
    const SizeLimit limit(diskFull ? std::optional<rlim_t>(rlim_t(sizeLimit) * 64) : std::nullopt);
    const bool left = reopen && viewer::OpenAvi(avi, first, fps, audio ? 8000 : 0);
    opened = viewer::OpenAvi(avi, path, fps, audio ? 8000 : 0);
    Check(opened == !noFolder && avi.IsOpen() == opened);
    if (opened) Check(avi.Path() == path);
    // The file opened before and left for this one is closed with its headers only.
    if (left && !diskFull) CheckAvi(ReadFile(first), e);
    // The capture's buffers, kept between frames as the window keeps them
    // (a fresh 600,000-byte JPEG buffer per input would cost more than the rest).
    static std::vector<std::uint8_t> picture, jpeg, source;
    std::size_t pixels = 0;
    for (std::size_t n = 0; n < kMaxFrames && in.Left() >= 10; ++n) {
      int w = in.U16() & 0x7FF, h = in.U16() & 0x7FF, sw = in.U16() & 0x7FF;
      int sh = std::int16_t(in.U16()) % 2048;
      const std::uint8_t bits = in.U8(), fontByte = in.U8();
      const std::size_t take = in.U8() * std::size_t(in.U8() + 1);
      const auto given = in.Take(take);
      const auto areas = [&] { return std::size_t(w) * std::size_t(h) + std::size_t(sw) * std::size_t(std::abs(sh)); };
      if (pixels + areas() <= kMaxPixels) {
        pixels += areas();
      } else if (largeLeft) {
        // The large picture: its sizes name DVR sizes.
        largeLeft = false;
        const auto& to = kDvrSizes[std::size_t(w) % kDvrSizeCount];
        const auto& from = kDvrSizes[std::size_t(sw) % kDvrSizeCount];
        w = to.w;
        h = to.h;
        sw = from.w;
        sh = sh < 0 ? -from.h : from.h;
        const bool copied = w == sw && h == std::abs(sh) && (bits & 0x3F) == 24;
        if (areas() > kMaxPixelsLarge && !(copied && std::size_t(w) * std::size_t(h) <= 2 * kMaxPixelsLarge)) continue;
      } else {
        continue;
      }
      plat::BitmapInfoHeader format;
      format.biWidth = sw;
      format.biHeight = sh;
      format.biBitCount = bits & 0x3F;
      if (bits & 0x80 && !given.empty()) {
        const std::size_t need = plat::DibStride(sw, format.biBitCount) * std::size_t(std::abs(sh));
        source.assign(given.begin(), given.end());
        source.resize(std::max(need, source.size()));
        for (std::size_t have = given.size(); have < need; have *= 2)
          std::copy_n(source.begin(), std::min(have, need - have), source.begin() + std::ptrdiff_t(have));
      } else {
        source.assign(given.begin(), given.end());
      }
      const int fontHeight = fontByte == 0 ? viewer::kAviStampFontHeight : fontByte % 64;
      const auto result = viewer::WriteCaptureFrame(avi, picture, jpeg, stamp, fontHeight, w, h, t, format,
                                                    source.data(), source.size());
      if (result != viewer::AviFrameResult::kWritten) continue;
      if (e.frames++ == 0) {
        e.width = w;
        e.height = h;
      }
      // The first frame's format stays the file's: a picture of another size is refused.
      Check(w == e.width && h == e.height);
    }
    closed = viewer::CloseAvi(avi);
    Check(!avi.IsOpen());
  }
  if (!opened) return 0;
  if (closed) {
    CheckAvi(ReadFile(path), e);
  } else {
    Check(diskFull);
    // A disk that filled up before the index: the frames stay readable in
    // one RIFF part, with headers that count them.
    if (!smallParts && e.frames > 0) {
      e.indexed = false;
      CheckAvi(ReadFile(path), e);
    }
  }
  return 0;
}
