#include "platform/media/jpeg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace plat {
namespace {

// Codec handles and the encoder's work buffer. Creating a libjpeg instance
// costs more than a small picture takes to code, so each thread keeps the
// ones its blocks gave back.
struct Codec {
  tjhandle enc = nullptr;
  tjhandle dec = nullptr;
  unsigned char* buf = nullptr;  // tj-owned output buffer, reused
  unsigned long bufCap = 0;      // bytes allocated at buf
  unsigned long bufUsed = 0;     // bytes of the last picture coded into buf
  ~Codec() {
    if (enc) tjDestroy(enc);
    if (dec) tjDestroy(dec);
    if (buf) tjFree(buf);
  }
};

struct CodecPool {
  std::vector<Codec*> spare;
  ~CodecPool() {
    for (Codec* c : spare) delete c;
  }
};
thread_local CodecPool g_pool;
constexpr std::size_t kPoolKeep = 4;

Codec* CodecOf(JpegProps* p) { return p ? static_cast<Codec*>(p->codec) : nullptr; }

bool SideOk(int side) { return side >= 1 && side <= kJpegMaxSide; }

// The turbojpeg pixel format for a channel count and byte order, or -1.
int PixelFormat(int channels, PixelOrder order) {
  if (channels == 3 && order == PixelOrder::Bgr) return TJPF_BGR;
  if (channels == 4 && order == PixelOrder::Rgba) return TJPF_RGBA;
  if (channels == 4 && order == PixelOrder::Bgra) return TJPF_BGRA;
  return -1;
}

// Bytes per row, or 0 when the geometry is unusable. Rows must stay
// addressable by turbojpeg's int pitch, the whole picture by size_t.
std::size_t Pitch(int width, int absHeight, int channels, int padding) {
  if (!SideOk(width) || !SideOk(absHeight) || padding < 0 || padding > 3 * 65536) return 0;
  std::size_t pitch = std::size_t(width) * std::size_t(channels) + std::size_t(padding);
  if (pitch > std::size_t(INT_MAX) / std::size_t(absHeight)) return 0;
  return pitch;
}

bool Warning(tjhandle h) { return tjGetErrorCode(h) == TJERR_WARNING; }

// A call that stopped part-way can leave libjpeg in a state the next call
// refuses, so a handle that reported anything is not used again.
void Drop(tjhandle* h) {
  if (*h) tjDestroy(*h);
  *h = nullptr;
}

tjhandle Decoder(Codec* c) {
  if (!c->dec) c->dec = tjInitDecompress();
  return c->dec;
}
tjhandle Encoder(Codec* c) {
  if (!c->enc) c->enc = tjInitCompress();
  return c->enc;
}

int ReadParams(JpegProps* p, Codec* c) {
  if (!p->jpegIn || p->jpegSize == 0 || p->jpegSize > ULONG_MAX) return JPEG_ERR_ARGUMENT;
  tjhandle h = Decoder(c);
  if (!h) return JPEG_ERR_MEMORY;
  int w = 0, ht = 0, subsamp = 0, cs = 0;
  if (tjDecompressHeader3(h, p->jpegIn, static_cast<unsigned long>(p->jpegSize), &w, &ht, &subsamp, &cs) != 0) {
    const bool warning = Warning(h);
    Drop(&c->dec);
    if (!warning) return JPEG_ERR_DATA;
  }
  if (!SideOk(w) || !SideOk(ht)) return JPEG_ERR_DATA;
  p->jpegWidth = w;
  p->jpegHeight = ht;
  switch (cs) {
    case TJCS_GRAY:
      p->jpegChannels = 1;
      p->jpegColor = JpegColor::Grey;
      break;
    case TJCS_YCbCr:
      p->jpegChannels = 3;
      p->jpegColor = JpegColor::YCbCr;
      break;
    case TJCS_CMYK:
    case TJCS_YCCK:
      p->jpegChannels = 4;
      p->jpegColor = JpegColor::Other;
      break;
    default:
      p->jpegChannels = 3;
      p->jpegColor = JpegColor::Other;
      break;
  }
  return JPEG_OK;
}

int ReadImage(JpegProps* p, Codec* c) {
  // Read the header again: the picture must be exactly what the caller sized for.
  int rc = ReadParams(p, c);
  if (rc != JPEG_OK) return rc;
  int absH = p->height < 0 ? -p->height : p->height;
  if (!p->pixels || p->width != p->jpegWidth || absH != p->jpegHeight) return JPEG_ERR_ARGUMENT;
  int fmt = PixelFormat(p->channels, p->order);
  if (fmt < 0) return JPEG_ERR_UNSUPPORTED;
  std::size_t pitch = Pitch(p->width, absH, p->channels, p->rowPadding);
  if (pitch == 0) return JPEG_ERR_ARGUMENT;
  if (p->pixelsSize < pitch * std::size_t(absH)) return JPEG_ERR_TOO_SMALL;
  int flags = p->height < 0 ? TJFLAG_BOTTOMUP : 0;
  tjhandle h = Decoder(c);
  if (!h) return JPEG_ERR_MEMORY;
  if (tjDecompress2(h, p->jpegIn, static_cast<unsigned long>(p->jpegSize), p->pixels, p->width, int(pitch), absH, fmt,
                    flags) != 0) {
    // A warning (damaged data that still decoded) leaves a picture worth showing.
    const bool warning = Warning(h);
    Drop(&c->dec);
    if (!warning) return JPEG_ERR_DATA;
  }
  return JPEG_OK;
}

int Subsamp(const JpegProps* p) {
  if (p->jpegColor == JpegColor::Grey) return TJSAMP_GRAY;
  return p->subsampling == JpegSubsampling::S444 ? TJSAMP_444 : TJSAMP_420;
}

// Encodes into *out / *outSize. When direct is set the caller's buffer is
// large enough for any result and is written in place.
int Encode(JpegProps* p, Codec* c, unsigned char** out, unsigned long* outSize, bool direct) {
  tjhandle h = Encoder(c);
  if (!h) return JPEG_ERR_MEMORY;
  int absH = p->height < 0 ? -p->height : p->height;
  std::size_t pitch = Pitch(p->width, absH, p->channels, p->rowPadding);
  int fmt = PixelFormat(p->channels, p->order);
  int flags = (p->height < 0 ? TJFLAG_BOTTOMUP : 0) | (direct ? TJFLAG_NOREALLOC : 0);
  if (tjCompress2(h, p->source, p->width, int(pitch), absH, fmt, out, outSize, Subsamp(p), p->quality, flags) != 0) {
    Drop(&c->enc);
    return JPEG_ERR_DATA;
  }
  return JPEG_OK;
}

// Encodes into the codec's own buffer, kept at the worst-case size so the
// coder never has to grow it.
int EncodeOwn(JpegProps* p, Codec* c) {
  c->bufUsed = 0;
  int absH = p->height < 0 ? -p->height : p->height;
  unsigned long worst = tjBufSize(p->width, absH, Subsamp(p));
  if (worst == (unsigned long)-1 || worst > (unsigned long)INT_MAX) return JPEG_ERR_ARGUMENT;
  if (c->bufCap < worst) {
    if (c->buf) tjFree(c->buf);
    c->bufCap = 0;
    c->buf = tjAlloc(int(worst));
    if (!c->buf) return JPEG_ERR_MEMORY;
    c->bufCap = worst;
  }
  unsigned long size = c->bufCap;
  int rc = Encode(p, c, &c->buf, &size, true);
  if (rc == JPEG_OK) c->bufUsed = size;
  return rc;
}

int CheckEncode(const JpegProps* p) {
  int absH = p->height < 0 ? -p->height : p->height;
  if (!p->source || p->quality < 0 || p->quality > 100) return JPEG_ERR_ARGUMENT;
  if (Pitch(p->width, absH, p->channels, p->rowPadding) == 0) return JPEG_ERR_ARGUMENT;
  if (p->jpegWidth != p->width || p->jpegHeight != absH) return JPEG_ERR_ARGUMENT;  // no scaling offered
  if (PixelFormat(p->channels, p->order) < 0) return JPEG_ERR_UNSUPPORTED;
  bool colourOk = (p->jpegColor == JpegColor::YCbCr && p->jpegChannels == 3) ||
                  (p->jpegColor == JpegColor::YCbCrAlpha && p->jpegChannels == 4) ||
                  (p->jpegColor == JpegColor::Grey && p->jpegChannels == 1);
  return colourOk ? JPEG_OK : JPEG_ERR_UNSUPPORTED;
}

int WriteBuffer(JpegProps* p, Codec* c) {
  if (!p->jpegOut || p->jpegSize == 0) return JPEG_ERR_ARGUMENT;
  int absH = p->height < 0 ? -p->height : p->height;
  unsigned long worst = tjBufSize(p->width, absH, Subsamp(p));
  if (worst != (unsigned long)-1 && p->jpegSize >= worst) {
    unsigned char* out = p->jpegOut;
    unsigned long size = worst;
    int rc = Encode(p, c, &out, &size, true);
    if (rc != JPEG_OK) return rc;
    p->jpegSize = size;
    return JPEG_OK;
  }
  // The caller's buffer might not hold the worst case: code into our own
  // and copy only when it fits.
  int rc = EncodeOwn(p, c);
  if (rc != JPEG_OK) return rc;
  if (c->bufUsed > p->jpegSize) return JPEG_ERR_TOO_SMALL;
  std::memcpy(p->jpegOut, c->buf, c->bufUsed);
  p->jpegSize = c->bufUsed;
  return JPEG_OK;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// A regular file (or a new name) is replaced only once its successor is
// complete: the picture goes to a temporary beside it that is renamed over
// it, so a full disk leaves the previous snapshot as it was. Anything else
// (a device, a pipe) is written in place.
int WriteFile(JpegProps* p, Codec* c) {
  if (p->jpegFile.empty()) return JPEG_ERR_ARGUMENT;
  int rc = EncodeOwn(p, c);
  if (rc != JPEG_OK) return rc;
  std::error_code ec;
  std::filesystem::path target = p->jpegFile;
  // A link keeps pointing at the snapshot: the file it names is replaced,
  // or made when the link names none yet. Links are followed one by one, so
  // a dangling one is not taken for the file.
  for (int hops = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec)); ++hops) {
    const std::filesystem::path to = std::filesystem::read_symlink(target, ec);
    if (ec || hops == 40) return JPEG_ERR_FILE;
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return JPEG_ERR_FILE;
    bool ok = WriteAll(fd, c->buf, c->bufUsed);
    ok = ::close(fd) == 0 && ok;
    return ok ? JPEG_OK : JPEG_ERR_FILE;
  }
  static std::atomic<unsigned> serial{0};
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return JPEG_ERR_FILE;
  bool ok = WriteAll(fd, c->buf, c->bufUsed);
  if (exists) ok = ::fchmod(fd, old.st_mode & 07777) == 0 && ok;  // the snapshot keeps its permissions
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok ? JPEG_OK : JPEG_ERR_FILE;
}

}  // namespace

int JpegInit(JpegProps* p) {
  if (!p || p->codec) return JPEG_ERR_ARGUMENT;
  Codec* c = nullptr;
  if (!g_pool.spare.empty()) {
    c = g_pool.spare.back();
    g_pool.spare.pop_back();
  } else {
    c = new (std::nothrow) Codec;
    if (!c) return JPEG_ERR_MEMORY;
  }
  p->codec = c;
  p->channels = 3;
  p->order = PixelOrder::Bgr;
  p->rowPadding = 0;
  p->jpegChannels = 3;
  p->jpegColor = JpegColor::YCbCr;
  p->subsampling = JpegSubsampling::S411;
  p->quality = 75;
  return JPEG_OK;
}

int JpegFree(JpegProps* p) {
  Codec* c = CodecOf(p);
  if (!c) return JPEG_ERR_NOT_READY;
  p->codec = nullptr;
  if (g_pool.spare.size() < kPoolKeep) {
    // A huge work buffer is not worth keeping around.
    if (c->buf && c->bufCap > (4u << 20)) {
      tjFree(c->buf);
      c->buf = nullptr;
      c->bufCap = c->bufUsed = 0;
    }
    g_pool.spare.push_back(c);
  } else {
    delete c;
  }
  return JPEG_OK;
}

int JpegRead(JpegProps* p, JpegOp op) {
  Codec* c = CodecOf(p);
  if (!c) return JPEG_ERR_NOT_READY;
  switch (op) {
    case JpegOp::ReadParams: return ReadParams(p, c);
    case JpegOp::ReadImage: return ReadImage(p, c);
    default: return JPEG_ERR_ARGUMENT;
  }
}

int JpegWrite(JpegProps* p, JpegOp op) {
  Codec* c = CodecOf(p);
  if (!c) return JPEG_ERR_NOT_READY;
  if (op != JpegOp::WriteFile && op != JpegOp::WriteBuffer) return JPEG_ERR_ARGUMENT;
  int rc = CheckEncode(p);
  if (rc != JPEG_OK) return rc;
  return op == JpegOp::WriteFile ? WriteFile(p, c) : WriteBuffer(p, c);
}

}  // namespace plat
