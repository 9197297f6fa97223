#include "platform/media/j2k.h"
#include "platform/media/pixel_pack.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/core/bytes.h"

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

void Quiet(const char*, void*) {}

// Component sample as 8 bits.
inline int To8(int v, const opj_image_comp_t& c) {
  if (c.sgnd) v += 1 << (c.prec - 1);
  if (c.prec > 8) v >>= (c.prec - 8);
  else if (c.prec < 8) v <<= (8 - c.prec);
  return std::clamp(v, 0, 255);
}

bool ComponentUsable(const opj_image_comp_t& c) {
  return c.data != nullptr && c.w > 0 && c.h > 0 && c.dx > 0 && c.dy > 0 && c.prec >= 1 && c.prec <= 31;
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
  // covers it, never one outside the component.
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = out + std::size_t(y) * w * 4;
    for (std::uint32_t x = 0; x < w; ++x) {
      int v[3];
      for (unsigned k = 0; k < used; ++k) {
        const std::uint32_t cx = std::min<std::uint32_t>(x / c[k].dx, c[k].w - 1);
        const std::uint32_t cy = std::min<std::uint32_t>(y / c[k].dy, c[k].h - 1);
        v[k] = To8(c[k].data[std::size_t(cy) * c[k].w + cx], c[k]);
      }
      if (!colour) v[1] = v[2] = v[0];
      row[4 * x + 0] = std::uint8_t(v[2]);
      row[4 * x + 1] = std::uint8_t(v[1]);
      row[4 * x + 2] = std::uint8_t(v[0]);
      row[4 * x + 3] = 0;
    }
  }
  return true;
}

// The picture size from the codestream's SIZ marker segment, which follows
// the start of codestream (also inside a JP2 file, found in its first bytes);
// false when it is not there.
bool PeekSize(const std::uint8_t* data, std::size_t length, std::uint32_t& w, std::uint32_t& h) {
  constexpr std::size_t kLook = 512;
  constexpr std::uint8_t kSocSiz[4] = {0xFF, 0x4F, 0xFF, 0x51};
  const std::size_t end = std::min(length, kLook);
  for (std::size_t i = 0; i + sizeof kSocSiz <= end; ++i) {
    if (std::memcmp(data + i, kSocSiz, sizeof kSocSiz) != 0) continue;
    // SOC, SIZ, then Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz.
    ByteReader r(data + i, end - i);
    r.Skip(8);
    const std::uint32_t x1 = r.U32Be(), y1 = r.U32Be(), x0 = r.U32Be(), y0 = r.U32Be();
    if (r.Failed()) continue;  // cut short inside the bytes looked at
    if (x1 <= x0 || y1 <= y0) return false;
    w = x1 - x0;
    h = y1 - y0;
    return true;
  }
  return false;
}

// The cores are counted once; the count then follows from the picture's size
// alone, so every picture of a size decodes alike.
int ThreadsFor(const std::uint8_t* data, std::size_t length) {
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::uint32_t w = 0, h = 0;
  if (!opj_has_thread_support() || !PeekSize(data, length, w, h)) return 1;
  return J2kDecodeThreads(w, h, cores);
}

}  // namespace

int J2kDecodeThreads(std::uint32_t width, std::uint32_t height, unsigned cores) {
  // Measured: a 352 x 240 picture gains 1.1x to 1.3x with two threads;
  // 720 x 480 and 720 x 576 about 2.4x with six, more than with four or
  // eight.
  constexpr std::uint64_t kPixelsPerThread = 43200;
  constexpr unsigned kMaxThreads = 6;
  const std::uint64_t pixels = std::uint64_t(width) * height;
  const std::uint64_t want = std::max<std::uint64_t>(1, (pixels + kPixelsPerThread / 2) / kPixelsPerThread);
  return int(std::min<std::uint64_t>({want, kMaxThreads, std::max(1u, cores)}));
}

int J2K_DecodeBuf(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t outCapacity,
                  int* width, int* height, PictureFormat* format) {
  if (data == nullptr || out == nullptr || length < 2) return 0;
  const bool jp2 = length >= sizeof kJp2Signature && std::memcmp(data, kJp2Signature, sizeof kJp2Signature) == 0;

  MemSource src{data, length, 0};
  opj_stream_t* stream = opj_stream_create(std::clamp<std::size_t>(length, 4096, kStreamChunk), OPJ_TRUE);
  if (!stream) return 0;
  opj_stream_set_read_function(stream, ReadMem);
  opj_stream_set_skip_function(stream, SkipMem);
  opj_stream_set_seek_function(stream, SeekMem);
  opj_stream_set_user_data(stream, &src, nullptr);
  opj_stream_set_user_data_length(stream, length);

  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_image_t* img = nullptr;
  int ok = 0;
  if (codec) {
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    // Threads must be set before the header is read.
    const int threads = ThreadsFor(data, length);
    if (opj_setup_decoder(codec, &params) && (threads <= 1 || opj_codec_set_threads(codec, threads)) &&
        opj_read_header(stream, codec, &img) && img &&
        img->x1 > img->x0 && img->y1 > img->y0) {
      const std::uint32_t w = img->x1 - img->x0, h = img->y1 - img->y0;
      const std::size_t bytes = std::size_t(w) * h * 4;
      if (w <= kMaxSide && h <= kMaxSide && bytes <= outCapacity && opj_decode(codec, stream, img) &&
          opj_end_decompress(codec, stream) && ConvertImage(img, w, h, out)) {
        if (width) *width = int(w);
        if (height) *height = int(h);
        if (format) {
          *format = PictureFormat{};
          format->bmiHeader.biWidth = std::int32_t(w);
          format->bmiHeader.biHeight = -std::int32_t(h);
          format->bmiHeader.biBitCount = 32;
          format->bmiHeader.biCompression = BI_RGB;
          format->bmiHeader.biSizeImage = std::uint32_t(bytes);
        }
        ok = 1;
      }
    }
  }
  if (img) opj_image_destroy(img);
  if (codec) opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return ok;
}

}  // namespace plat
