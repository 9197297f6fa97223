/*
 * Writes an AVI file front to back, then goes back to fill in what was not known at the start. The
 * first Write makes Start lay down a provisional header, and each sample is appended at end_ and
 * noted in entries_. When a part would pass the size limit, EndSegment writes its indices and
 * patches its sizes, and BeginSegment opens the next. Close ends the last part and writes the
 * header again over the first one, now with final counts and super indices. Bookkeeping moves on
 * only after the bytes it describes were written.
 */
#include "platform/media/riff_avi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/bytes.h"

namespace plat {
namespace {

constexpr std::uint32_t kAvihFlagHasIndex = 0x10;
constexpr std::uint32_t kDeltaFrameBit = 0x80000000u;  // ix## entry: not a key frame
constexpr std::size_t kDmlhSize = 248;
constexpr std::size_t kSuperIndexBytes = 24 + 16 * kAviSuperIndexEntries;
// Keeps a chunk's size clear of the top bit, which ix## entries use for kDeltaFrameBit.
constexpr std::uint32_t kMaxChunk = 0x7FFFFFF0u;

// A growing buffer of little-endian fields and RIFF chunks.
struct Out {
  std::vector<std::uint8_t> b;
  void u8(std::uint8_t v) { b.push_back(v); }
  void u16(std::uint16_t v) {
    b.resize(b.size() + 2);
    WriteLe16At(b, b.size() - 2, v);
  }
  void u32(std::uint32_t v) {
    b.resize(b.size() + 4);
    WriteLe32At(b, b.size() - 4, v);
  }
  void u64(std::uint64_t v) {
    u32(std::uint32_t(v));
    u32(std::uint32_t(v >> 32));
  }
  void bytes(const void* p, std::size_t n) {
    const auto* s = static_cast<const std::uint8_t*>(p);
    b.insert(b.end(), s, s + n);
  }
  void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
  void pad() {
    if (b.size() & 1) u8(0);
  }
  // Opens a chunk (or a LIST when listType is set); returns where its size goes.
  std::size_t open(std::uint32_t id, std::uint32_t listType = 0) {
    u32(id);
    // The position of the size field, to be handed to close. Nested chunks are closed innermost
    // first, so that the outer size takes in the inner chunk and its padding.
    std::size_t at = b.size();
    u32(0);
    if (listType) u32(listType);
    return at;
  }
  // The size leaves out the id, the size field and the pad byte. A chunk opened at 0 has at = 4;
  // with 5 data bytes the buffer holds 13, so 13 - 4 - 4 = 5 is stored and the padding brings it
  // to 14.
  void close(std::size_t at) {
    WriteLe32At(b, at, std::uint32_t(b.size() - at - 4));
    pad();
  }
};

// The format of a stream that was never given one, so that a file closed
// before its first sample still tells readers what its streams are: a
// BITMAPINFOHEADER of the stream's compressor, or 16-bit mono PCM.
std::vector<std::uint8_t> DefaultFormat(const AviStreamInfo& info) {
  // A stream type other than these two gets an empty format.
  Out o;
  if (info.type == FourCC("vids")) {
    o.u32(40);  // biSize
    o.u32(0);   // width and height come with the first frame
    o.u32(0);
    o.u16(1);   // planes
    o.u16(24);  // bit count
    o.u32(info.handler);
    o.zeros(20);
  } else if (info.type == FourCC("auds")) {
    // Samples per second, taking a scale of 0 as 1: rate 44100 and scale 1 give 44100, and so
    // 88200 bytes per second.
    const std::uint32_t rate = info.scale ? info.rate / info.scale : info.rate;
    o.u16(1);  // PCM
    o.u16(1);  // channels
    o.u32(rate);
    o.u32(rate * 2);  // bytes per second
    o.u16(2);         // block align
    o.u16(16);        // bits per sample
    o.u16(0);
  }
  return o.b;
}

// File room of a chunk with its header and pad byte: 5 data bytes take 8 + 5 + 1 = 14.
std::uint64_t PaddedChunk(std::uint64_t size) { return 8 + size + (size & 1); }

}  // namespace

std::unique_ptr<AviFile> AviFile::Create(const std::filesystem::path& path, std::uint64_t riffLimit) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::unique_ptr<AviFile> f(new AviFile);
  f->fd_ = fd;
  f->limit_ = riffLimit;
  return f;
}

// The result of Close is lost here; a caller that must know whether the file was completed calls
// it first.
AviFile::~AviFile() {
  if (IsOpen()) Close();
}

std::int32_t AviFile::Length(int stream) const {
  if (stream < 0 || std::size_t(stream) >= streams_.size()) return 0;
  return std::int32_t(streams_[std::size_t(stream)].count);
}

std::uint32_t AviFile::ChunkId(int stream) const {
  const bool audio = streams_[std::size_t(stream)].info.type == FourCC("auds");
  // Two decimal digits and a kind: video stream 3 is "03dc", audio stream 12 is "12wb".
  // CreateStream's cap on the number of streams keeps the digits unique.
  const char id[5] = {char('0' + (stream / 10) % 10), char('0' + stream % 10), audio ? 'w' : 'd', audio ? 'b' : 'c', 0};
  return FourCC(id);
}

int AviFile::CreateStream(const AviStreamInfo& info) {
  if (!IsOpen() || started_ || streams_.size() >= 99) return -1;
  Stream s;
  s.info = info;
  streams_.push_back(std::move(s));
  return int(streams_.size() - 1);
}

bool AviFile::SetFormat(int stream, std::int32_t /*unused*/, const void* format, std::size_t size) {
  if (!IsOpen() || stream < 0 || std::size_t(stream) >= streams_.size() || (!format && size) || size > 0xFFFF)
    return false;
  Stream& s = streams_[std::size_t(stream)];
  const auto* p = static_cast<const std::uint8_t*>(format);
  std::vector<std::uint8_t> f(p, p + size);
  // Until the header is on disk a new format simply replaces the old one. Afterwards a stream that
  // has a format accepts only the same bytes.
  if (s.hasFormat && started_) return f == s.format;  // the header is laid out already
  s.format = std::move(f);
  s.hasFormat = true;
  return true;
}

// Writes at an absolute offset and leaves end_ alone, so it serves both appending and patching.
// pwrite may take only part of the data, hence the loop; a result of 0 counts as failure instead
// of being tried forever. A size of 0 succeeds without touching data.
bool AviFile::PutAt(std::uint64_t offset, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
    offset += std::uint64_t(n);
  }
  return true;
}

bool AviFile::Put32At(std::uint64_t offset, std::uint32_t v) {
  std::uint8_t b[4];
  WriteLe32At(b, 0, v);
  return PutAt(offset, b, 4);
}

// Called by Start with the counts still at zero and by Close with the final ones. The second
// result is written over the first, directly in front of the movi list, so its length must not
// differ or it would run into the list or leave a gap.
std::vector<std::uint8_t> AviFile::BuildHeader() const {
  Out o;
  o.u32(FourCC("RIFF"));
  o.u32(firstRiffSize_);
  o.u32(FourCC("AVI "));
  std::size_t hdrl = o.open(FourCC("LIST"), FourCC("hdrl"));

  // The first video stream describes the movie as a whole.
  const Stream* video = nullptr;
  for (const Stream& s : streams_)
    if (s.info.type == FourCC("vids")) {
      video = &s;
      break;
    }
  std::uint32_t maxChunk = 0;
  for (const Stream& s : streams_) maxChunk = std::max(maxChunk, s.maxChunk);
  std::uint32_t usPerFrame = 0, width = 0, height = 0, bytesPerSec = 0;
  if (video && video->info.rate) {
    // Rounded to the nearest microsecond: scale 1001 and rate 30000 give 33366.67, stored as
    // 33367.
    usPerFrame = std::uint32_t((1000000ull * video->info.scale + video->info.rate / 2) / video->info.rate);
    // An upper estimate, as if every chunk were as big as the largest: 50000 bytes at 25 frames
    // per second give 1250000. The product is taken in 64 bits and then capped to fit the field.
    std::uint64_t bps = std::uint64_t(maxChunk) * video->info.rate / std::max<std::uint32_t>(1, video->info.scale);
    bytesPerSec = std::uint32_t(std::min<std::uint64_t>(bps, 0xFFFFFFFFu));
  }
  if (video) {
    // Offsets 4 and 8 are the width and height of a BITMAPINFOHEADER. A negative height there
    // marks top-down rows, while the header wants plain sizes.
    const auto w = std::int32_t(ReadLe32At(video->format, 4)), h = std::int32_t(ReadLe32At(video->format, 8));
    width = std::uint32_t(w < 0 ? -w : w);
    height = std::uint32_t(h < 0 ? -h : h);
  }

  std::size_t avih = o.open(FourCC("avih"));
  o.u32(usPerFrame);
  o.u32(bytesPerSec);
  o.u32(0);  // padding granularity
  o.u32(kAvihFlagHasIndex);
  o.u32(video ? video->firstRiff : 0);  // frames in this first RIFF; dmlh has them all
  o.u32(0);                             // initial frames
  o.u32(std::uint32_t(streams_.size()));
  o.u32(maxChunk);
  o.u32(width);
  o.u32(height);
  o.zeros(16);
  o.close(avih);

  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const Stream& s = streams_[i];
    std::size_t strl = o.open(FourCC("LIST"), FourCC("strl"));
    std::size_t strh = o.open(FourCC("strh"));
    o.u32(s.info.type);
    o.u32(s.info.handler);
    o.u32(0);  // flags
    o.u16(0);  // priority
    o.u16(0);  // language
    o.u32(s.info.initialFrames);
    o.u32(s.info.scale);
    o.u32(s.info.rate);
    o.u32(s.info.start);
    o.u32(s.count);  // length: all samples, in every RIFF
    o.u32(s.maxChunk);
    o.u32(0);  // quality
    o.u32(0);  // sample size: 0, samples vary
    bool isVideo = s.info.type == FourCC("vids");
    o.u16(0);
    o.u16(0);
    o.u16(isVideo ? std::uint16_t(width) : 0);
    o.u16(isVideo ? std::uint16_t(height) : 0);
    o.close(strh);

    std::size_t strf = o.open(FourCC("strf"));
    const std::vector<std::uint8_t> format = s.hasFormat ? s.format : DefaultFormat(s.info);
    o.bytes(format.data(), format.size());
    o.close(strf);

    std::size_t indx = o.open(FourCC("indx"));
    o.u16(4);  // longs per entry
    o.u8(0);   // sub type
    o.u8(0);   // index of indexes
    o.u32(std::uint32_t(s.super.size()));
    o.u32(ChunkId(int(i)));
    o.zeros(12);
    for (const SuperEntry& e : s.super) {
      o.u64(e.offset);
      o.u32(e.size);
      o.u32(e.duration);
    }
    // Unused slots are zeroed to hold their place. With 3 parts, 3 entries and 253 empty slots
    // fill the same 4096 bytes that Start wrote with all 256 empty.
    o.zeros(16 * (kAviSuperIndexEntries - s.super.size()));
    o.close(indx);

    std::size_t strn = o.open(FourCC("strn"));
    o.bytes(s.info.name.data(), s.info.name.size());
    o.u8(0);
    o.close(strn);
    o.close(strl);
  }

  std::size_t odml = o.open(FourCC("LIST"), FourCC("odml"));
  std::size_t dmlh = o.open(FourCC("dmlh"));
  o.u32(video ? video->count : 0);
  o.zeros(kDmlhSize - 4);
  o.close(dmlh);
  o.close(odml);
  o.close(hdrl);
  return o.b;
}

bool AviFile::BeginSegment() {
  Out o;
  o.u32(FourCC("RIFF"));
  // Both sizes in this block stay 0 until EndSegment knows where the part ends.
  o.u32(0);
  o.u32(FourCC("AVIX"));
  o.u32(FourCC("LIST"));
  o.u32(0);
  o.u32(FourCC("movi"));
  if (!PutAt(end_, o.b.data(), o.b.size())) return false;
  riffStart_ = end_;
  // The movi LIST follows the 12 bytes of 'RIFF', size and 'AVIX'.
  moviStart_ = end_ + 12;
  end_ += o.b.size();
  ClearEntries();
  ++segments_;
  return true;
}

bool AviFile::Start() {
  std::vector<std::uint8_t> header = BuildHeader();
  Out o;
  o.u32(FourCC("LIST"));
  o.u32(0);
  o.u32(FourCC("movi"));
  header.insert(header.end(), o.b.begin(), o.b.end());
  // The state below changes only after this succeeds, so after a failure started_ is still false
  // and the next Write tries again from offset 0.
  if (!PutAt(0, header.data(), header.size())) return false;
  riffStart_ = 0;
  moviStart_ = header.size() - 12;
  end_ = header.size();
  ClearEntries();
  segments_ = 1;
  started_ = true;
  return true;
}

void AviFile::ClearEntries() {
  entries_.clear();
  for (Stream& s : streams_) s.partEntries = 0;
}

// Bytes the current part still needs to be closed, with extraEntries more
// chunks of extraStream.
std::uint64_t AviFile::CloseOverhead(std::size_t extraEntries, int extraStream) const {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const std::size_t n = streams_[i].partEntries + (extraStream == int(i) ? extraEntries : 0);
    // Chunk header, 24 bytes of index fields and 8 bytes per entry, as EndSegment writes them; a
    // stream without chunks in this part gets no index. Ten chunks of one stream take 8 + 24 + 80
    // = 112 bytes.
    if (n) bytes += 8 + 24 + 8 * std::uint64_t(n);
  }
  // The idx1 index exists in the first part only, at 16 bytes per chunk: the same ten chunks add
  // 168. Any change to the index layout in EndSegment must be matched here, or parts could pass
  // the limit.
  if (segments_ == 1) bytes += 8 + 16 * std::uint64_t(entries_.size() + extraEntries);
  return bytes;
}

// Builds all indices of the part in memory, writes them in one go and patches the two open sizes.
// Super index entries wait in added, and the members change only after every write succeeded, so
// that Close can still fall back on the old end_ and counts.
bool AviFile::EndSegment() {
  Out o;
  std::vector<std::vector<SuperEntry>> added(streams_.size());
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const std::uint32_t n = streams_[i].partEntries;
    if (!n) continue;
    std::uint64_t at = end_ + o.b.size();
    // 'ix' and the stream's two digits.
    const std::uint32_t ixId = std::uint32_t('i') | (std::uint32_t('x') << 8) | ((ChunkId(int(i)) & 0xFFFFu) << 16);
    std::size_t ix = o.open(ixId);
    o.u16(2);  // longs per entry
    o.u8(0);
    o.u8(1);  // index of chunks
    o.u32(n);
    o.u32(ChunkId(int(i)));
    o.u64(moviStart_);  // base offset
    o.u32(0);
    for (const Entry& e : entries_) {
      if (e.stream != int(i)) continue;
      // Counted from the movi LIST, the base offset given above. With the LIST at 10000 the first
      // chunk is at 10012 and its data at 10020, which gives 20.
      o.u32(std::uint32_t(e.offset + 8 - moviStart_));  // to the chunk's data
      o.u32(e.size | ((e.flags & AVI_INDEX_KEYFRAME) ? 0 : kDeltaFrameBit));
    }
    o.close(ix);
    // Position and size of the whole ix## chunk with its 8-byte header, and the samples it covers,
    // as the super index wants them.
    added[i].push_back({at, std::uint32_t(end_ + o.b.size() - at), n});
  }
  // The ix## chunks belong to the movi list, while idx1 comes after it, so the list's end is taken
  // between the two.
  const std::uint64_t moviEnd = end_ + o.b.size();
  if (segments_ == 1) {
    std::size_t idx1 = o.open(FourCC("idx1"));
    for (const Entry& e : entries_) {
      o.u32(ChunkId(e.stream));
      o.u32(e.flags & AVI_INDEX_KEYFRAME);
      // idx1 points at chunk headers, not data, and counts from the 'movi' word: the chunk at
      // 10012 in a list at 10000 gives 10012 - 10008 = 4.
      o.u32(std::uint32_t(e.offset - (moviStart_ + 8)));  // from the 'movi' word
      o.u32(e.size);
    }
    o.close(idx1);
  }
  const std::uint64_t riffEnd = end_ + o.b.size();
  if (!PutAt(end_, o.b.data(), o.b.size())) return false;
  if (!Put32At(moviStart_ + 4, std::uint32_t(moviEnd - moviStart_ - 8))) return false;
  if (!Put32At(riffStart_ + 4, std::uint32_t(riffEnd - riffStart_ - 8))) return false;
  if (segments_ == 1) {
    firstRiffSize_ = std::uint32_t(riffEnd - riffStart_ - 8);
    for (Stream& s : streams_) s.firstRiff = s.count;
  }
  for (std::size_t i = 0; i < streams_.size(); ++i)
    streams_[i].super.insert(streams_[i].super.end(), added[i].begin(), added[i].end());
  end_ = riffEnd;
  ClearEntries();
  return true;
}

bool AviFile::Write(int stream, std::int32_t position, const void* data, std::size_t size, std::uint32_t flags) {
  if (!IsOpen() || stream < 0 || std::size_t(stream) >= streams_.size() || (!data && size) || size > kMaxChunk)
    return false;
  Stream& s = streams_[std::size_t(stream)];
  // Samples come strictly in order: the position must equal the number written so far, so gaps,
  // repeats and rewrites are refused.
  if (position < 0 || std::uint32_t(position) != s.count) return false;
  if (!started_ && !Start()) return false;

  const std::uint64_t chunk = PaddedChunk(size);
  // Asks whether the part, with this chunk and the indices that closing would add, still fits the
  // limit. A part without chunks takes the chunk regardless; otherwise one bigger than the limit
  // would open empty parts.
  if (!entries_.empty() && end_ + chunk + CloseOverhead(1, stream) - riffStart_ > limit_) {
    for (const Stream& t : streams_)
      if (t.super.size() >= kAviSuperIndexEntries) return false;
    if (!EndSegment() || !BeginSegment()) return false;
  }
  // A chunk's offset must stay within 32 bits of its part's base.
  if (end_ + chunk - moviStart_ > 0xFFFFFFF0u) return false;

  std::uint8_t head[8];
  const std::uint32_t sz = std::uint32_t(size);
  ByteWriter w(head, sizeof head);
  w.U32(ChunkId(stream));
  w.U32(sz);
  const std::uint8_t zero = 0;
  if (!PutAt(end_, head, 8) || !PutAt(end_ + 8, data, size) || ((size & 1) && !PutAt(end_ + 8 + size, &zero, 1)))
    return false;  // end_ stays: the next chunk overwrites this one
  // Reached only when header, data and pad byte are all written, so after a failed write of these
  // the same position can be sent again.
  entries_.push_back({end_, sz, flags & AVI_INDEX_KEYFRAME, stream});
  ++s.partEntries;
  end_ += chunk;
  ++s.count;
  s.maxChunk = std::max(s.maxChunk, sz);
  return true;
}

bool AviFile::Close() {
  // A repeated call gives true, whatever the first one returned.
  if (!IsOpen()) return true;
  // Whatever a failed write left past the end goes first: on a full disk
  // its room takes the index.
  struct stat st {};
  const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  if (started_ && regular) (void)::ftruncate(fd_, off_t(end_));
  // A file that never got a sample still receives its header here, with the default formats where
  // none was set.
  bool ok = started_ || Start();
  ok = ok && EndSegment();
  if (ok) {
    std::vector<std::uint8_t> header = BuildHeader();
    ok = PutAt(0, header.data(), header.size());
  } else if (started_ && segments_ == 1) {
    // No room for the index: the frames written stay readable without it,
    // with sizes and a header that end at the last whole frame.
    (void)::ftruncate(fd_, off_t(end_));
    // The only part starts at offset 0, so its size is end_ less the 8 bytes of 'RIFF' and the
    // size field. The result stays false, since the file lacks its index.
    firstRiffSize_ = std::uint32_t(end_ - 8);
    for (Stream& s : streams_) s.firstRiff = s.count;
    const std::vector<std::uint8_t> header = BuildHeader();
    (void)(Put32At(moviStart_ + 4, std::uint32_t(end_ - moviStart_ - 8)) && PutAt(0, header.data(), header.size()));
  }
  if (ok && regular) ok = ::ftruncate(fd_, off_t(end_)) == 0;
  // close comes first in the condition so that the descriptor is released even when an earlier
  // step failed.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}

}  // namespace plat
