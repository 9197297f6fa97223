#include "platform/media/j2k.h"
#include "platform/media/pixel_pack.h"

#include <openjpeg.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/bytes.h"
#include "platform/core/thread.h"

namespace plat {
namespace {

constexpr std::uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::size_t kStreamChunk = 1u << 20;
constexpr std::uint32_t kMaxSide = 65535;

struct MemSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

OPJ_SIZE_T ReadMem(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<MemSource*>(user);
  if (s->pos >= s->size) return OPJ_SIZE_T(-1);  // end of stream
  const std::size_t k = std::min<std::size_t>(n, s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  return k;
}

OPJ_OFF_T SkipMem(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemSource*>(user);
  if (n < 0) {
    const std::size_t back = std::min<std::size_t>(std::size_t(-n), s->pos);
    s->pos -= back;
    return -OPJ_OFF_T(back);
  }
  const std::size_t k = std::min<std::size_t>(std::size_t(n), s->size - s->pos);
  s->pos += k;
  return OPJ_OFF_T(k);
}

OPJ_BOOL SeekMem(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemSource*>(user);
  if (n < 0 || std::size_t(n) > s->size) return OPJ_FALSE;
  s->pos = std::size_t(n);
  return OPJ_TRUE;
}

void Quiet(const char* /*unused*/, void* /*unused*/) {}

bool ComponentUsable(const opj_image_comp_t& c) {
  return c.data != nullptr && c.w > 0 && c.h > 0 && c.dx > 0 && c.dy > 0 && c.prec >= 1 && c.prec <= 31;
}

// How a component's samples become 8 bits: the level shift of a signed one
// added, then shifted to 8 bits of precision.
struct To8Bits {
  std::int32_t add;
  int right, left;
};

To8Bits To8BitsOf(const opj_image_comp_t& c) {
  const int prec = int(c.prec);
  return {c.sgnd ? std::int32_t(1) << (prec - 1) : 0, prec > 8 ? prec - 8 : 0, prec < 8 ? 8 - prec : 0};
}

// A line of one component's samples made 8 bits in place. The codec keeps
// every sample within its component's precision; one outside it comes out
// as some value, but nothing overflows.
void LineTo8(std::int32_t* v, std::size_t n, const To8Bits& s) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four samples a step: every sample of a grey, deeper or subsampled
  // picture passes here.
  const __m128i add = _mm_set1_epi32(s.add);
  const __m128i right = _mm_cvtsi32_si128(s.right), left = _mm_cvtsi32_si128(s.left);
  for (; i + 4 <= n; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(v + i);
    _mm_storeu_si128(at, _mm_sll_epi32(_mm_sra_epi32(_mm_add_epi32(_mm_loadu_si128(at), add), right), left));
  }
#endif
  for (; i < n; ++i) {
    const std::int64_t x = (std::int64_t(v[i]) + s.add) >> s.right;
    v[i] = std::int32_t(std::clamp<std::int64_t>(x, 0, 255) << s.left);
  }
}

// Writes the picture as B, G, R, 0; false when the components do not make one.
bool ConvertImage(const opj_image_t* img, std::uint32_t w, std::uint32_t h, std::uint8_t* out) {
  if (img->numcomps < 1 || img->comps == nullptr) return false;
  const bool colour = img->numcomps >= 3;
  const unsigned used = colour ? 3 : 1;
  for (unsigned k = 0; k < used; ++k)
    if (!ComponentUsable(img->comps[k])) return false;
  const opj_image_comp_t* c = img->comps;
  bool plain = true;
  for (unsigned k = 0; k < used; ++k)
    plain = plain && c[k].dx == 1 && c[k].dy == 1 && c[k].w == w && c[k].h == h && c[k].prec == 8 && !c[k].sgnd;
  if (plain && colour) {
    PackRgbPlanes(c[0].data, c[1].data, c[2].data, std::size_t(w) * h, out);
    return true;
  }
  // Subsampled, deeper or signed components: each pixel takes the sample that
  // covers it, never one outside the component. A line at a time: each
  // component's samples into a line of their own, made 8 bits there, and
  // packed as a plain picture is (the packing clamps). Where a sample comes
  // from is worked out once a picture, not once a pixel.
  const std::size_t n = w;
  std::vector<std::uint32_t> column(n * used);
  std::vector<std::int32_t> line(n * used);
  To8Bits scale[3];
  bool whole[3];
  for (unsigned k = 0; k < used; ++k) {
    scale[k] = To8BitsOf(c[k]);
    whole[k] = c[k].dx == 1 && c[k].w >= w;
    for (std::uint32_t x = 0; x < w; ++x) column[k * n + x] = std::min<std::uint32_t>(x / c[k].dx, c[k].w - 1);
  }
  const std::int32_t* const r = line.data();
  const std::int32_t* const g = colour ? r + n : r;
  const std::int32_t* const b = colour ? r + 2 * n : r;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (unsigned k = 0; k < used; ++k) {
      const std::int32_t* src = c[k].data + std::size_t(std::min<std::uint32_t>(y / c[k].dy, c[k].h - 1)) * c[k].w;
      std::int32_t* to = line.data() + k * n;
      if (whole[k]) {
        std::memcpy(to, src, n * sizeof *to);
      } else {
        const std::uint32_t* from = column.data() + k * n;
        for (std::size_t x = 0; x < n; ++x) to[x] = src[from[x]];
      }
      LineTo8(to, n, scale[k]);
    }
    PackRgbPlanes(r, g, b, n, out + std::size_t(y) * n * 4);
  }
  return true;
}

}  // namespace

namespace {

// The header facts that decide whether a picture can be split.
struct MainHeader {
  std::uint32_t width = 0, height = 0;
  unsigned components = 0;
  std::size_t ssizAt = 0;  // of the first component's Ssiz byte
  bool plain8 = false;     // the first three: 8 bits unsigned, not subsampled
  bool oneTile = false;
  bool cod = false;
  bool otherCoding = false;  // COD in the tile's header, or a segment beside the plain ones
  bool mct = false;
  bool reversible = false;
};

// Walks the main header of a bare codestream (SOC at its first byte) and the
// header of its first tile-part; false when it is not one or is cut short.
bool ReadMainHeader(const std::uint8_t* d, std::size_t n, MainHeader& h) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0x4F) return false;
  std::size_t at = 2;
  bool siz = false, inTile = false;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) return false;
    const std::uint8_t marker = d[at + 1];
    if (marker == 0x93) return inTile && siz && h.cod;  // SOD: the tile's data follows
    const std::size_t len = std::size_t(d[at + 2]) << 8 | d[at + 3];
    if (len < 2 || at + 2 + len > n) return false;
    const std::uint8_t* seg = d + at + 4;  // after the length
    const std::size_t segLen = len - 2;
    if (marker == 0x90) {  // SOT
      if (inTile || !siz || !h.cod) return false;
      inTile = true;
    } else if (marker == 0x51) {  // SIZ
      if (siz || inTile || segLen < 36) return false;
      ByteReader r(seg, segLen);
      r.Skip(2);
      const std::uint32_t x1 = r.U32Be(), y1 = r.U32Be(), x0 = r.U32Be(), y0 = r.U32Be();
      const std::uint32_t tw = r.U32Be(), th = r.U32Be(), tx0 = r.U32Be(), ty0 = r.U32Be();
      const unsigned comps = unsigned(seg[34]) << 8 | seg[35];
      if (r.Failed() || x1 <= x0 || y1 <= y0 || segLen < 36 + 3 * std::size_t(comps)) return false;
      h.width = x1 - x0;
      h.height = y1 - y0;
      h.components = comps;
      h.ssizAt = at + 4 + 36;
      h.oneTile = tx0 <= x0 && ty0 <= y0 && std::uint64_t(tx0) + tw >= x1 && std::uint64_t(ty0) + th >= y1;
      h.plain8 = comps >= 3;
      for (unsigned k = 0; k < 3 && k < comps; ++k)
        h.plain8 = h.plain8 && seg[36 + 3 * k] == 7 && seg[37 + 3 * k] == 1 && seg[38 + 3 * k] == 1;
      siz = true;
    } else if (marker == 0x52) {  // COD
      if (inTile) {
        h.otherCoding = true;
      } else {
        if (segLen < 10) return false;
        h.cod = true;
        h.mct = seg[4] != 0;
        h.reversible = seg[9] == 1;
      }
    } else if (marker != 0x5C && marker != 0x5D && marker != 0x64 && marker != 0x55 && marker != 0x57 &&
               marker != 0x58) {
      // Anything but QCD, QCC, COM, TLM, PLM and PLT (a COC, a region, a
      // progression change, packed headers, a marker of the standard's later
      // parts or one it does not know, which the codec skips its own way)
      // may change how the whole is decoded: it is decoded whole.
      h.otherCoding = true;
    }
    at += 2 + len;
  }
  return false;
}

// What the decoders of one picture share.
struct Picture {
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  // Ssiz bytes read in place of the codestream's (at patchAt, one a
  // component), or none.
  std::size_t patchAt = 0;
  std::uint8_t patch[3] = {};
  std::size_t patchLen = 0;
};

struct PatchedSource {
  MemSource mem;
  const Picture* picture;
};

OPJ_SIZE_T ReadPatched(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<PatchedSource*>(user);
  const std::size_t from = s->mem.pos;
  const OPJ_SIZE_T k = ReadMem(buf, n, &s->mem);
  if (k == OPJ_SIZE_T(-1)) return k;
  const Picture& p = *s->picture;
  for (std::size_t i = 0; i < p.patchLen; ++i) {
    const std::size_t at = p.patchAt + 3 * i;
    if (at >= from && at < from + k) static_cast<std::uint8_t*>(buf)[at - from] = p.patch[i];
  }
  return k;
}

OPJ_OFF_T SkipPatched(OPJ_OFF_T n, void* user) { return SkipMem(n, &static_cast<PatchedSource*>(user)->mem); }
OPJ_BOOL SeekPatched(OPJ_OFF_T n, void* user) { return SeekMem(n, &static_cast<PatchedSource*>(user)->mem); }

// One codec of one thread over the picture's bytes, released together.
class Codec {
 public:
  Codec(const Picture& p, bool jp2) : src_{{p.data, p.length, 0}, &p} {
    stream_ = opj_stream_create(std::clamp<std::size_t>(p.length, 4096, kStreamChunk), OPJ_TRUE);
    if (!stream_) return;
    opj_stream_set_read_function(stream_, ReadPatched);
    opj_stream_set_skip_function(stream_, SkipPatched);
    opj_stream_set_seek_function(stream_, SeekPatched);
    opj_stream_set_user_data(stream_, &src_, nullptr);
    opj_stream_set_user_data_length(stream_, p.length);
    codec_ = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!codec_) return;
    opj_set_info_handler(codec_, Quiet, nullptr);
    opj_set_warning_handler(codec_, Quiet, nullptr);
    opj_set_error_handler(codec_, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    ready_ = opj_setup_decoder(codec_, &params) && opj_read_header(stream_, codec_, &img_) && img_ &&
             img_->x1 > img_->x0 && img_->y1 > img_->y0;
  }
  ~Codec() {
    if (img_) opj_image_destroy(img_);
    if (codec_) opj_destroy_codec(codec_);
    if (stream_) opj_stream_destroy(stream_);
  }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;

  const opj_image_t* Header() const { return ready_ ? img_ : nullptr; }
  bool OnlyComponent(unsigned k) {
    OPJ_UINT32 index = k;
    return ready_ && opj_set_decoded_components(codec_, 1, &index, OPJ_FALSE);
  }
  bool Decode() { return ready_ && opj_decode(codec_, stream_, img_) && opj_end_decompress(codec_, stream_); }
  const opj_image_t* Image() const { return img_; }
  // The one decoded component's samples, when it is w x h and whole.
  std::int32_t* Samples(std::uint32_t w, std::uint32_t h) {
    if (!img_ || !img_->comps) return nullptr;
    for (unsigned k = 0; k < img_->numcomps; ++k) {
      opj_image_comp_t& c = img_->comps[k];
      if (c.data) return c.w == w && c.h == h && c.dx == 1 && c.dy == 1 ? c.data : nullptr;
    }
    return nullptr;
  }

 private:
  PatchedSource src_;
  opj_stream_t* stream_ = nullptr;
  opj_codec_t* codec_ = nullptr;
  opj_image_t* img_ = nullptr;
  bool ready_ = false;
};

// Ssiz of an unsigned 16-bit component: the codec's level shift of 32768
// and its clamp to 16 bits leave every sample of an 8-bit picture's colour
// transform as it is, to be undone here; 0 stays the mark of a part of the
// picture the codec did not decode.
constexpr std::uint8_t kUnsigned16 = 15;
constexpr std::int32_t kShift16 = 32768, kMax16 = 65535;

// The reversible colour transform undone in place: g into y, b into u, r
// into v, each with the level shift of an 8-bit sample (the packing clamps).
// Where the codec decoded nothing the picture is black, as one codec leaves
// it. False when a sample met the 16-bit clamp (only a damaged codestream
// gets there): the picture is then not what one codec gives.
bool UndoReversibleColour(std::int32_t* y, std::int32_t* u, std::int32_t* v, std::size_t n) {
  bool clamped = false;
  for (std::size_t i = 0; i < n; ++i) {
    const bool none = (y[i] | u[i] | v[i]) == 0;
    clamped |= !none && (y[i] == 0 || u[i] == 0 || v[i] == 0 || y[i] == kMax16 || u[i] == kMax16 || v[i] == kMax16);
    const std::int32_t yy = y[i] - kShift16, uu = u[i] - kShift16, vv = v[i] - kShift16;
    const std::int32_t g = yy - ((uu + vv) >> 2);
    const std::int32_t b = uu + g, r = vv + g;
    y[i] = none ? 0 : g + 128;
    u[i] = none ? 0 : b + 128;
    v[i] = none ? 0 : r + 128;
  }
  return !clamped;
}

void FillFormat(PictureFormat* format, std::uint32_t w, std::uint32_t h) {
  if (!format) return;
  *format = PictureFormat{};
  format->bmiHeader.biWidth = std::int32_t(w);
  format->bmiHeader.biHeight = -std::int32_t(h);
  format->bmiHeader.biBitCount = 32;
  format->bmiHeader.biCompression = BI_RGB;
  format->bmiHeader.biSizeImage = w * h * 4;
}

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Whether a picture is split, by the time it takes one thread and the time
// the caller spends between pictures (both smoothed over recent pictures):
// while the time between is not well above one thread's. A split costs
// little CPU time but a few wake-ups; one thread falling behind costs
// pictures, and on a busy machine the time between grows with every wait
// for a core, so the margin leans to splitting.
bool SplitPays(double oneThreadMs, double betweenPicturesMs) { return betweenPicturesMs < 1.2 * oneThreadMs; }

}  // namespace

// Helpers kept at most. A picture has three components to hand out, so
// more than two never decode more at once; but a woken helper on a busy
// machine waits for a core (1 to 4 ms with every core taken, against 0.05
// on a quiet one), and with more of them asleep the first to get a core
// takes the work: with a CPU hog on every core, four gave 6 to 14 % more
// pictures a second than two, and no fewer on a quiet host.
constexpr unsigned kMaxHelpers = 4;

// How long the caller keeps looking for the helpers' last component before
// it sleeps: they are most often a little behind it.
constexpr auto kSpin = std::chrono::microseconds(2000);

struct J2kDecoder::Impl {
  explicit Impl(unsigned helpers) : crew(helpers, kSpin) {}

  bool DecodePart(unsigned k) {
    const auto t0 = std::chrono::steady_clock::now();
    parts[k].emplace(picture, false);
    const bool ok = parts[k]->OnlyComponent(k) && parts[k]->Decode() && parts[k]->Samples(width, height);
    partMs[k] = MsSince(t0);
    return ok;
  }

  // The first three components side by side, a component a thread; false
  // when any failed. This thread takes components too, and all that no
  // helper has taken when it is free: a helper kept from a core holds
  // nothing up.
  bool DecodeSplit() {
    crew.Run(3, [this](unsigned k, unsigned /*worker*/) { partOk[k] = DecodePart(k); });
    return partOk[0] && partOk[1] && partOk[2];
  }

  void Release() {
    for (auto& p : parts) p.reset();
  }

  // Asleep, never spinning, between pictures: spinning gained no pictures on
  // a quiet host or a busy one, and cost each helper up to 2 ms of CPU a
  // picture, taken from whatever else the machine runs.
  PartCrew crew;
  // Of the picture being decoded; a thread touches only the components it took.
  Picture picture;
  std::uint32_t width = 0, height = 0;
  std::optional<Codec> parts[3];
  bool partOk[3] = {};
  double partMs[3] = {};

  Split split = Split::Auto;
  bool lastSplit = false;
  // Smoothed: one thread's time for a picture, the caller's time between
  // pictures; and when the last picture was done.
  double oneThreadMs = 0, betweenMs = 0;
  bool timed = false;
  std::chrono::steady_clock::time_point lastEnd{};
};

J2kDecoder::J2kDecoder(unsigned helpers)
    : impl_(std::make_unique<Impl>(helpers >= 2 ? std::min(helpers, kMaxHelpers) : 0u)) {}
J2kDecoder::~J2kDecoder() = default;

void J2kDecoder::SetSplit(Split split) { impl_->split = split; }
bool J2kDecoder::LastWasSplit() const { return impl_->lastSplit; }

int J2kDecoder::Decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t outCapacity,
                       int* width, int* height, PictureFormat* format) {
  Impl& d = *impl_;
  d.lastSplit = false;
  if (data == nullptr || out == nullptr || length < 2) return 0;
  constexpr double kKeep = 0.75;  // of a smoothed figure, per picture
  const auto start = std::chrono::steady_clock::now();
  if (d.timed)
    d.betweenMs =
        kKeep * d.betweenMs + (1 - kKeep) * std::chrono::duration<double, std::milli>(start - d.lastEnd).count();
  const bool jp2 = length >= sizeof kJp2Signature && std::memcmp(data, kJp2Signature, sizeof kJp2Signature) == 0;
  if (!jp2 && J2kClaimsMoreThan(data, length, outCapacity)) return 0;

  MainHeader mh;
  const bool splittable = d.crew.Helpers() > 0 && !jp2 && ReadMainHeader(data, length, mh) && mh.plain8 && mh.oneTile &&
                          !mh.otherCoding && (!mh.mct || mh.reversible) && mh.width <= kMaxSide &&
                          mh.height <= kMaxSide && std::size_t(mh.width) * mh.height * 4 <= outCapacity;
  const bool wanted =
      d.split == Split::Always || (d.split == Split::Auto && d.timed && SplitPays(d.oneThreadMs, d.betweenMs));
  int ok = 0;
  double oneMs = 0;
  if (splittable && wanted) {
    const std::uint32_t w = mh.width, h = mh.height;
    d.picture = Picture{data, length};
    if (mh.mct) {
      d.picture.patchAt = mh.ssizAt;
      d.picture.patchLen = 3;
      std::fill_n(d.picture.patch, 3, kUnsigned16);
    }
    d.width = w;
    d.height = h;
    if (d.DecodeSplit()) {
      const auto t0 = std::chrono::steady_clock::now();
      std::int32_t* c[3] = {d.parts[0]->Samples(w, h), d.parts[1]->Samples(w, h), d.parts[2]->Samples(w, h)};
      const std::size_t n = std::size_t(w) * h;
      if (!mh.mct || UndoReversibleColour(c[0], c[1], c[2], n)) {
        if (mh.mct)
          PackRgbPlanes(c[2], c[0], c[1], n, out);
        else
          PackRgbPlanes(c[0], c[1], c[2], n, out);
        if (width) *width = int(w);
        if (height) *height = int(h);
        FillFormat(format, w, h);
        ok = 1;
        d.lastSplit = true;
        oneMs = d.partMs[0] + d.partMs[1] + d.partMs[2] + MsSince(t0);
      }
    }
    d.Release();
  }
  if (!d.lastSplit) {
    // Whole, on this thread.
    const Picture whole{data, length};
    Codec codec(whole, jp2);
    const opj_image_t* img = codec.Header();
    if (img) {
      const std::uint32_t w = img->x1 - img->x0, h = img->y1 - img->y0;
      const std::size_t bytes = std::size_t(w) * h * 4;
      if (w <= kMaxSide && h <= kMaxSide && bytes <= outCapacity && codec.Decode() &&
          ConvertImage(codec.Image(), w, h, out)) {
        if (width) *width = int(w);
        if (height) *height = int(h);
        FillFormat(format, w, h);
        ok = 1;
      }
    }
    oneMs = MsSince(start);
  }
  if (ok) {
    d.oneThreadMs = d.timed ? kKeep * d.oneThreadMs + (1 - kKeep) * oneMs : oneMs;
    d.timed = true;
  }
  d.lastEnd = std::chrono::steady_clock::now();
  return ok;
}

bool J2kClaimedSize(const std::uint8_t* cs, std::size_t length, std::uint32_t& width, std::uint32_t& height) {
  // SOC, SIZ, Lsiz, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz.
  static constexpr std::uint8_t kSocSiz[4] = {0xFF, 0x4F, 0xFF, 0x51};
  if (cs == nullptr || length < 24 || std::memcmp(cs, kSocSiz, sizeof kSocSiz) != 0) return false;
  const auto be32 = [cs](std::size_t at) {
    return std::uint32_t(cs[at]) << 24 | std::uint32_t(cs[at + 1]) << 16 | std::uint32_t(cs[at + 2]) << 8 |
           std::uint32_t(cs[at + 3]);
  };
  const std::uint32_t x1 = be32(8), y1 = be32(12), x0 = be32(16), y0 = be32(20);
  // An empty picture the codec refuses at once.
  if (x1 <= x0 || y1 <= y0) return false;
  width = x1 - x0;
  height = y1 - y0;
  return true;
}

bool J2kClaimsMoreThan(const std::uint8_t* cs, std::size_t length, std::size_t bytes) {
  // The first component's XRsiz and YRsiz follow the tile grid, Csiz and its Ssiz.
  std::uint32_t w = 0, h = 0;
  if (!J2kClaimedSize(cs, length, w, h)) return false;
  if (length >= 45 && (cs[43] != 1 || cs[44] != 1)) return false;
  return std::uint64_t(w) * h * 4 > bytes;
}

int J2K_DecodeBuf(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t outCapacity, int* width,
                  int* height, PictureFormat* format) {
  J2kDecoder decoder(0);
  return decoder.Decode(data, length, out, outCapacity, width, height, format);
}

}  // namespace plat
