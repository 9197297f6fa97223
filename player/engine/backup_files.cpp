#include "player/engine/backup_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "player/engine/mapped_file_reader.h"

namespace player {
namespace {

using Block = std::array<std::uint8_t, viewer::kSectorSize>;
constexpr std::uint64_t kSector = viewer::kSectorSize;

// 0, 1, 2 for the channel bytes of 4, 8 and 16 channels; -1 for any other.
int ChannelRow(std::uint32_t modelCode) {
  switch (modelCode & 0xFF) {
    case 0x04: return 0;
    case 0x08: return 1;
    case 0x16: return 2;
    default: return -1;
  }
}

bool StartsWithGroupMagic(std::span<const std::uint8_t> b) {
  return b.size() >= 4 && std::memcmp(b.data(), kGroupMagic, 4) == 0;
}

// The bytes 0xD9 0xFF at an even offset: the end of a stored codestream.
// The search back through a part passes mostly over blocks without 0xD9,
// so it looks for that byte first.
bool HoldsCodestreamEnd(std::span<const std::uint8_t> b) {
  const std::uint8_t* const begin = b.data();
  const std::uint8_t* const end = begin + b.size();
  for (const std::uint8_t* p = begin; p < end; ++p) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, 0xD9, std::size_t(end - p)));
    if (!p) return false;
    const std::size_t k = std::size_t(p - begin);
    if (k % 2 == 0 && k + 1 < b.size() && b[k + 1] == 0xFF) return true;
  }
  return false;
}

// Blocks read from the end towards the start a chunk at a time, so a long
// search back through a damaged part costs few reads.
class BackwardBlocks {
 public:
  explicit BackwardBlocks(CMappedFileReader& r) : m_reader(r), m_chunk(kChunk) {}

  // The block at `offset`; false when it cannot be read whole.
  bool At(std::uint64_t offset, std::span<const std::uint8_t>& block) {
    if (offset < m_start || offset + kSector > m_start + m_filled) {
      const std::uint64_t end = offset + kSector;
      m_start = end > kChunk ? end - kChunk : 0;
      m_filled = m_reader.Seek(kSeekBegin, std::int64_t(m_start)) ? m_reader.Read(m_chunk.data(), kChunk) : 0;
      if (offset + kSector > m_start + m_filled) return false;
    }
    block = std::span<const std::uint8_t>(m_chunk.data() + (offset - m_start), kSector);
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 128 * kSector;
  CMappedFileReader& m_reader;
  std::vector<std::uint8_t> m_chunk;
  std::uint64_t m_start = 0;
  std::size_t m_filled = 0;
};

// Where the backward search for the last record begins: one window and one
// sector before the start of the last, partial window, so the part's end
// leaves the last window or two to spare. A part too short for that is
// searched from its last whole sector.
std::uint64_t LastRecordSearchStart(std::uint64_t size) {
  const std::uint64_t lastWindow = size - size % kReaderWindowSize;
  if (lastWindow >= kReaderWindowSize + kSector) return lastWindow - kReaderWindowSize - kSector;
  return size / kSector * kSector - kSector;
}

std::string ExtensionOf(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string StemOf(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The folder's candidate part names, sorted. When some share the chosen
// file's base name only those count, so that a second backup in the same
// folder does not lend its parts; otherwise parts of any base name do.
std::vector<std::string> PartCandidates(const std::filesystem::path& folder, const std::string& stem) {
  std::vector<std::string> own, others;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_directory(typeEc)) continue;
    const std::string name = it->path().filename().string();
    if (ExtensionOf(name).rfind(".RQ", 0) != 0) continue;
    (StemOf(name) == stem ? own : others).push_back(name);
  }
  std::vector<std::string>& names = own.empty() ? others : own;
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

BackupFileKind ProbeFileType(const std::filesystem::path& path) {
  CMappedFileReader r;
  if (!r.Open(path)) return BackupFileKind::Unknown;
  // Read many blocks at a time; a partial block at the end counts as a short read.
  constexpr std::size_t kBlocksPerRead = 128;
  std::vector<std::uint8_t> chunk(kBlocksPerRead * kSector);
  for (std::size_t block = 0; block < kProbeBlockLimit;) {
    const std::size_t got = r.Read(chunk.data(), chunk.size());
    for (std::size_t at = 0; at + kSector <= got && block < kProbeBlockLimit; at += kSector, ++block) {
      const std::span<const std::uint8_t> b(chunk.data() + at, kSector);
      if (viewer::HasFrameRecordMarker(b)) return BackupFileKind::FrameStream;
      if (StartsWithGroupMagic(b)) return BackupFileKind::Group;
    }
    if (got < chunk.size()) break;
  }
  return BackupFileKind::Unknown;
}

RecordTime ReadRecordTime(const viewer::FrameRecordHeader& h) {
  const auto low = [](std::uint32_t v) { return int(v & 0xFFFF); };
  return {low(h.year) + 1996, low(h.month), low(h.day), low(h.hour), low(h.minute), low(h.second)};
}

std::int64_t CoarseSeconds(const RecordTime& t) {
  return std::int64_t(t.year) * 32140800 + std::int64_t(t.month) * 2678400 + std::int64_t(t.day) * 86400 +
         std::int64_t(t.hour) * 3600 + std::int64_t(t.minute) * 60 + t.second;
}

bool TimeNotBefore(const RecordTime& a, const RecordTime& b) { return CoarseSeconds(b) > CoarseSeconds(a); }

bool IsKnownChannelByte(std::uint32_t modelCode) { return ChannelRow(modelCode) >= 0; }

std::uint32_t PartTypeOf(std::uint32_t modelCode) {
  // Rows: 4, 8, 16 channels; columns: generations 1, 2, 3.
  static constexpr std::uint32_t kTypes[3][3] = {{2, 10, 6}, {3, 11, 7}, {4, 12, 8}};
  const int row = ChannelRow(modelCode);
  const std::uint32_t gen = (modelCode >> 16) & 0xFF;
  if (row < 0 || gen < 1 || gen > 3) return 0;
  return kTypes[row][gen - 1];
}

bool ScanPart(const std::filesystem::path& path, PartEntry& entry) {
  CMappedFileReader r;
  if (!r.Open(path)) return false;
  PartEntry found;
  Block b{};
  viewer::FrameRecordHeader h;
  bool haveFirst = false;
  if (!r.Seek(kSeekBegin, std::int64_t(kRecordAreaStart))) return false;
  for (std::size_t i = 0; i < kFirstRecordBlocks && !haveFirst; ++i) {
    if (r.Read(b.data(), b.size()) != b.size()) return false;
    if (!viewer::ParseFrameRecordHeader(b, h) || !h.HasMarker() || !IsKnownChannelByte(h.modelCode)) continue;
    found.firstRecordOffset = r.GetPosition() - kSector;
    found.audioFlag = h.partAudioFlag;
    found.partType = PartTypeOf(h.modelCode);
    found.startTime = ReadRecordTime(h);
    haveFirst = true;
  }
  if (!haveFirst) return false;

  // Backward from near the end: first past the end of a codestream, then to
  // the record header that carries it. A record before the first one cannot
  // be later than the start, so the search stops there.
  bool pastCodestreamEnd = false;
  BackwardBlocks blocks(r);
  std::span<const std::uint8_t> block;
  for (std::uint64_t offset = LastRecordSearchStart(r.GetSize()); offset > found.firstRecordOffset; offset -= kSector) {
    if (!blocks.At(offset, block)) return false;
    if (!pastCodestreamEnd) {
      pastCodestreamEnd = HoldsCodestreamEnd(block);
      continue;
    }
    if (!viewer::HasFrameRecordMarker(block) || !viewer::ParseFrameRecordHeader(block, h)) continue;
    const RecordTime t = ReadRecordTime(h);
    if (!TimeNotBefore(found.startTime, t)) continue;
    found.endTime = t;
    found.lastRecordOffset = offset;
    found.path = path;
    entry = found;
    return true;
  }
  return false;
}

bool ListParts(const std::filesystem::path& path, std::vector<PartEntry>& parts) {
  parts.clear();
  if (path.empty()) return false;
  PartEntry chosen;
  if (!ScanPart(path, chosen)) return false;
  parts.push_back(chosen);

  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  int expected = 0;  // the digit of the next extension taken, ".RQ0" first
  for (const std::string& name : PartCandidates(folder, StemOf(path.filename().string()))) {
    if (expected > 9 || parts.size() >= kMaxParts) break;
    if (ExtensionOf(name) != ".RQ" + std::to_string(expected)) continue;
    ++expected;
    PartEntry part;
    if (ScanPart(path.parent_path() / name, part)) parts.push_back(part);
  }
  return !parts.empty();
}

bool SelectPart(const std::vector<PartEntry>& parts, int index, PartSelection& selection) {
  if (index < 0 || std::size_t(index) >= parts.size()) return false;
  const PartEntry& p = parts[std::size_t(index)];
  selection.index = index;
  selection.firstRecordOffset = p.firstRecordOffset;
  selection.lastRecordOffset = p.lastRecordOffset;
  selection.partType = p.partType;
  switch (p.partType) {
    case 2:
    case 6:
    case 10:
      selection.channelCount = 4;
      selection.layoutButton = kLayoutButton2x2;
      break;
    case 3:
    case 7:
    case 11:
      selection.channelCount = 8;
      selection.layoutButton = kLayoutButton3x3;
      break;
    case 4:
    case 8:
    case 12:
      selection.channelCount = 16;
      selection.layoutButton = kLayoutButton4x4;
      break;
    default: break;
  }
  return true;
}

bool PartHasAudio(const PartEntry& part) {
  if (part.audioFlag == 0) return false;
  switch (part.partType) {
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
    case 12: return false;
    default: return true;
  }
}

NextPartQuestion NextPartQuestionFor(int playState, int selectedIndex, int count) {
  if (selectedIndex < 0 || selectedIndex >= count) return {};
  switch (playState) {
    case 1:
    case 3:  // forward
      if (selectedIndex + 1 >= count) return {};
      return {"Open Next File ?", selectedIndex + 1};
    case 2:
    case 4:  // backward
      if (selectedIndex == 0) return {};
      return {"Open Previous File ?", selectedIndex - 1};
    default: return {};
  }
}

NextPartChoice AskNextPart(int playState, int selectedIndex, int count,
                           const std::function<bool(std::string_view question)>& askYesNo) {
  const NextPartQuestion q = NextPartQuestionFor(playState, selectedIndex, count);
  if (q.text.empty() || !askYesNo || !askYesNo(q.text)) return {};
  return {true, q.index};
}

std::string OpenProblem(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return "cannot be read: " + ec.message();
  if (std::filesystem::is_directory(status))
    return "cannot be read: " + std::make_error_code(std::errc::is_a_directory).message();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot be read: " + std::string(std::strerror(errno));
  char byte;
  const bool failed = std::fread(&byte, 1, 1, f) == 0 && std::ferror(f);
  const int err = errno;
  std::fclose(f);
  if (failed) return "cannot be read: " + std::string(std::strerror(err));
  return "not a backup file";
}

}  // namespace player
