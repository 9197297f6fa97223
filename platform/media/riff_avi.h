// AVI file writing: our own RIFF writer with OpenDML (AVI 2.0) extension.
//
// The first RIFF 'AVI ' carries the headers, the first frames, an 'ix##'
// standard index and the old 'idx1' index; when it would pass the RIFF size
// limit the file continues in RIFF 'AVIX' parts, each with its own 'ix##'.
// Every stream's 'indx' super index names those indices and 'dmlh' gives the
// total frame count, so a file of any length stays playable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plat {

constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | (std::uint32_t(std::uint8_t(s[1])) << 8) |
         (std::uint32_t(std::uint8_t(s[2])) << 16) | (std::uint32_t(std::uint8_t(s[3])) << 24);
}

// Largest size of one RIFF part (header included) before the file goes on
// in a new one.
constexpr std::uint64_t kAviRiffLimit = std::uint64_t(1) << 30;
// Entries reserved in each stream's super index: one per RIFF part.
constexpr std::size_t kAviSuperIndexEntries = 256;

// Index flag of a key frame (idx1; in ix## a cleared top bit of the size).
constexpr std::uint32_t AVI_INDEX_KEYFRAME = 0x10;

struct AviStreamInfo {
  std::uint32_t type = 0;     // FourCC("vids") or FourCC("auds")
  std::uint32_t handler = 0;  // compressor code, e.g. FourCC("MJPG")
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;  // rate / scale samples per second
  std::uint32_t start = 0;
  std::uint32_t initialFrames = 0;
  std::string name;  // UTF-8, written as 'strn'
};

class AviFile {
 public:
  // Creates the file, replacing one that exists. Null when it cannot be created.
  static std::unique_ptr<AviFile> Create(const std::filesystem::path& path, std::uint64_t riffLimit = kAviRiffLimit);
  ~AviFile();  // Close() when still open
  AviFile(const AviFile&) = delete;
  AviFile& operator=(const AviFile&) = delete;

  // Stream number, or -1 (also once data has been written: the header is laid out then).
  int CreateStream(const AviStreamInfo& info);
  // The first format of a stream stays its format; a later call must repeat
  // it byte for byte.
  bool SetFormat(int stream, std::int32_t position, const void* format, std::size_t size);
  // Appends one sample at the stream's next position. flags: AVI_INDEX_KEYFRAME or 0.
  bool Write(int stream, std::int32_t position, const void* data, std::size_t size, std::uint32_t flags);
  // Writes the indices and the final headers and closes the file. True when
  // the file was completed.
  bool Close();

  bool IsOpen() const { return fd_ >= 0; }
  std::int32_t Length(int stream) const;
  int RiffCount() const { return segments_; }

 private:
  struct Entry {
    std::uint64_t offset;  // chunk header in the file
    std::uint32_t size;    // data bytes
    std::uint32_t flags;
    int stream;
  };
  struct SuperEntry {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint32_t duration;
  };
  struct Stream {
    AviStreamInfo info;
    std::vector<std::uint8_t> format;
    bool hasFormat = false;
    std::uint32_t count = 0;      // samples written
    std::uint32_t firstRiff = 0;  // samples in the first RIFF
    std::uint32_t maxChunk = 0;
    std::uint32_t partEntries = 0;  // chunks in the current part, kept so a write never counts them
    std::vector<SuperEntry> super;
  };

  AviFile() = default;
  std::uint32_t ChunkId(int stream) const;
  std::vector<std::uint8_t> BuildHeader() const;
  std::uint64_t CloseOverhead(std::size_t extraEntries, int extraStream) const;
  void ClearEntries();
  bool Start();
  bool EndSegment();
  bool BeginSegment();
  bool PutAt(std::uint64_t offset, const void* data, std::size_t size);
  bool Put32At(std::uint64_t offset, std::uint32_t v);

  int fd_ = -1;
  std::uint64_t limit_ = kAviRiffLimit;
  std::vector<Stream> streams_;
  bool started_ = false;
  std::uint64_t end_ = 0;        // logical end of the file
  std::uint64_t riffStart_ = 0;  // 'RIFF' of the current part
  std::uint64_t moviStart_ = 0;  // 'LIST' of the current part's movi
  std::uint32_t firstRiffSize_ = 0;
  int segments_ = 0;
  std::vector<Entry> entries_;  // chunks of the current part
};

}  // namespace plat
