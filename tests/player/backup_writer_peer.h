// Runs tests/fakes/backup_writer.py for a test: writes a frame-stream or group backup
// into a folder from a JSON description (see the script's header for its
// keys) and reads back the list of what was written, so that a test can
// compare what the player found with what is in the files.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"

namespace playertest {

// One "part ..." or "record ..." line of the manifest: key=value pairs.
class ManifestItem {
 public:
  std::map<std::string, std::string> values;

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  std::string Text(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
  std::uint64_t Number(const std::string& key) const {
    const std::string v = Text(key);
    return v.empty() ? 0 : std::stoull(v);
  }
  std::vector<int> Numbers(const std::string& key) const {
    std::vector<int> out;
    std::stringstream ss(Text(key));
    for (std::string item; std::getline(ss, item, ',');) out.push_back(item.empty() ? 0 : std::stoi(item));
    return out;
  }
  std::vector<std::uint8_t> Bytes(const std::string& key) const { return linktest::FromHex(Text(key)); }
  // "a,b,c/d,e,f" as lists of N numbers.
  template <std::size_t N>
  std::vector<std::array<int, N>> Lists(const std::string& key) const {
    std::vector<std::array<int, N>> out;
    std::stringstream ss(Text(key));
    for (std::string item; std::getline(ss, item, '/');) {
      std::array<int, N> a{};
      std::stringstream is(item);
      std::size_t i = 0;
      for (std::string v; i < N && std::getline(is, v, ','); ++i) a[i] = v.empty() ? 0 : std::stoi(v);
      out.push_back(a);
    }
    return out;
  }
};

using RecordTime = std::array<int, 6>;  // year, month, day, hour, minute, second

inline RecordTime ToTime(const std::vector<int>& v) {
  RecordTime t{};
  for (std::size_t i = 0; i < t.size() && i < v.size(); ++i) t[i] = v[i];
  return t;
}

struct WrittenRecord {
  int part = 0;
  std::uint64_t offset = 0;    // file offset of the header
  std::uint32_t sectors = 0;   // record length the header gives (+64)
  std::uint32_t occupied = 0;  // sectors the record really takes in the file
  int channel = 0;
  RecordTime time{};
  std::string kind;                    // plain, pair, quad, field, audio, empty
  std::string field;                   // first, second, other; empty for audio records
  std::uint32_t flags = 0;             // PictureFlags
  std::uint32_t pictureLength = 0;     // header +60
  std::uint32_t codestreamLength = 0;  // bytes of JPEG 2000 data
  std::uint64_t eocOffset = 0;         // file offset of the stored D9 of the end pair: D9 FF there unless
                                       // the codestream length is 1 modulo 4; 0 without an end pair
  std::uint32_t group = 0;
  std::uint64_t ownSector = 0, prevSector = 0;
  int width = 0, height = 0, code = 0;
  // Each channel's area of the picture (x, y, w, h; rows from the top) and
  // its colour (r, g, b): one for plain pictures and fields, 2 for a pair, 4
  // for a quad, in channel order.
  std::vector<std::array<int, 4>> areas;
  std::vector<std::array<int, 3>> colors;
  bool complete = false;  // the whole record lies inside the file
  bool audio = false;
  std::uint32_t audioSeq = 0, audioCount = 0, audioMask = 0, audioDescriptor = 0;
  std::array<std::vector<std::uint8_t>, 4> lanes;  // audio lane bytes as written
  ManifestItem raw;                                // every value of the manifest line
};

struct WrittenPart {
  int index = 0;
  std::filesystem::path path;
  std::string ext;
  bool written = false;
  std::uint64_t size = 0;
  int records = 0;
  std::uint64_t firstOffset = 0, lastOffset = 0;
  RecordTime start{}, end{};
};

// One group of a group-format backup and its pictures, in payload order.
struct WrittenGroup {
  int index = 0;
  std::uint64_t offset = 0;  // file offset of the header
  std::array<std::uint32_t, 4> sizes{};
  std::uint32_t seq = 0;
  RecordTime time{};
  std::vector<int> channels;
  std::vector<int> pictureChannels, pictureOffsets, jpegLengths, widths, heights;
  std::vector<std::array<int, 3>> colors;
};

struct WrittenBackup {
  bool ok = false;
  std::filesystem::path folder;
  std::vector<WrittenPart> parts;
  std::vector<WrittenRecord> records;
  std::vector<WrittenGroup> groups;

  std::vector<WrittenRecord> RecordsOf(int part) const {
    std::vector<WrittenRecord> out;
    for (const auto& r : records)
      if (r.part == part) out.push_back(r);
    return out;
  }
};

inline ManifestItem ParseManifestLine(const std::string& line) {
  ManifestItem item;
  std::size_t pos = line.find(' ');
  while (pos != std::string::npos && pos + 1 < line.size()) {
    const std::size_t start = pos + 1;
    const std::size_t eq = line.find('=', start);
    if (eq == std::string::npos) break;
    const std::string key = line.substr(start, eq - start);
    // A path may hold spaces: it is the last value of its line.
    const std::size_t next = key == "path" ? std::string::npos : line.find(' ', eq);
    item.values[key] = line.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
    pos = next;
  }
  return item;
}

inline WrittenBackup ReadManifestLines(const std::filesystem::path& file) {
  WrittenBackup b;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const ManifestItem m = ParseManifestLine(line);
    if (line.rfind("part ", 0) == 0) {
      WrittenPart p;
      p.index = int(m.Number("index"));
      p.path = m.Text("path");
      p.ext = m.Text("ext");
      p.written = m.Number("written") != 0;
      p.size = m.Number("size");
      p.records = int(m.Number("records"));
      p.firstOffset = m.Number("first_offset");
      p.lastOffset = m.Number("last_offset");
      p.start = ToTime(m.Numbers("start"));
      p.end = ToTime(m.Numbers("end"));
      b.parts.push_back(p);
    } else if (line.rfind("record ", 0) == 0) {
      WrittenRecord r;
      r.part = int(m.Number("part"));
      r.offset = m.Number("offset");
      r.sectors = std::uint32_t(m.Number("sectors"));
      r.occupied = std::uint32_t(m.Number("occupied"));
      r.channel = int(m.Number("channel"));
      r.time = ToTime(m.Numbers("time"));
      r.kind = m.Text("kind");
      r.field = m.Text("field");
      r.flags = std::uint32_t(m.Number("flags"));
      r.pictureLength = std::uint32_t(m.Number("picture_length"));
      r.codestreamLength = std::uint32_t(m.Number("codestream_length"));
      r.eocOffset = m.Number("eoc_offset");
      r.group = std::uint32_t(m.Number("group"));
      r.ownSector = m.Number("own_sector");
      r.prevSector = m.Number("prev_sector");
      r.width = int(m.Number("width"));
      r.height = int(m.Number("height"));
      r.code = int(m.Number("code"));
      r.areas = m.Lists<4>("areas");
      r.colors = m.Lists<3>("colors");
      r.complete = m.Number("complete") != 0;
      r.audio = m.Has("audio_seq");
      r.audioSeq = std::uint32_t(m.Number("audio_seq"));
      r.audioCount = std::uint32_t(m.Number("audio_count"));
      r.audioMask = std::uint32_t(m.Number("audio_mask"));
      r.audioDescriptor = std::uint32_t(m.Number("audio_descriptor"));
      for (int k = 0; k < 4; ++k) r.lanes[std::size_t(k)] = m.Bytes("audio_lane" + std::to_string(k));
      r.raw = m;
      b.records.push_back(std::move(r));
    } else if (line.rfind("group ", 0) == 0) {
      WrittenGroup g;
      g.index = int(m.Number("index"));
      g.offset = m.Number("offset");
      std::stringstream sizes(m.Text("sizes"));
      std::string size;
      for (std::size_t k = 0; k < g.sizes.size() && std::getline(sizes, size, ','); ++k)
        g.sizes[k] = std::uint32_t(std::stoull(size));
      g.seq = std::uint32_t(m.Number("seq"));
      g.time = ToTime(m.Numbers("time"));
      g.channels = m.Numbers("channels");
      g.pictureChannels = m.Numbers("picture_channels");
      g.pictureOffsets = m.Numbers("picture_offsets");
      g.jpegLengths = m.Numbers("picture_jpeg_lengths");
      g.widths = m.Numbers("picture_widths");
      g.heights = m.Numbers("picture_heights");
      g.colors = m.Lists<3>("picture_colors");
      b.groups.push_back(std::move(g));
    }
  }
  return b;
}

// Writes the backup that `descriptionJson` describes into `folder` (made if
// missing). `ok` is false when the writer failed; the manifest is also left
// in the folder as manifest.json.
inline WrittenBackup WriteBackup(const std::filesystem::path& folder, const std::string& descriptionJson,
                                 int timeoutMs = 60000) {
  std::filesystem::create_directories(folder);
  const auto desc = folder / "description.json";
  const auto lines = folder / "manifest.txt";
  std::ofstream(desc) << descriptionJson;
  WrittenBackup b;
  if (linktest::RunToEnd(
          {"python3", (linktest::FakesDir() / "backup_writer.py").string(), desc.string(), folder.string(),
           "--manifest", (folder / "manifest.json").string(), "--lines", lines.string()},
          timeoutMs)) {
    b = ReadManifestLines(lines);
    b.ok = !b.parts.empty();
  }
  b.folder = folder;
  return b;
}

// The writer needs python3 and opj_compress (cjpeg for group backups); a
// test without them is skipped.
inline bool HaveWriterTools() { return plat::testing::HaveTool("python3") && plat::testing::HaveTool("opj_compress"); }
inline bool HaveGroupWriterTools() { return plat::testing::HaveTool("python3") && plat::testing::HaveTool("cjpeg"); }

}  // namespace playertest
