// Backup-file probe, part scan and part list on any bytes. The first input
// byte chooses the layout: bit 0 set makes a long part (the bytes again one
// window in and the file sized past two windows, sparse), so that both
// starting points of the backward search are reached. What a scan reports
// must lie inside the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "player/engine/backup_files.h"
#include "player/engine/mapped_file_reader.h"

using namespace player;

namespace {

void CheckEntry(const PartEntry& e, std::uint64_t size) {
  fuzzing::Check(e.firstRecordOffset >= kRecordAreaStart && e.firstRecordOffset % 512 == 0);
  fuzzing::Check(e.lastRecordOffset > e.firstRecordOffset && e.lastRecordOffset + 512 <= size);
  fuzzing::Check(TimeNotBefore(e.startTime, e.endTime));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool longPart = data[0] & 1;
  const std::uint64_t tail = (std::uint64_t(data[1]) << 9) + data[2];
  const std::span<const std::uint8_t> body(data + 3, size - 3);

  (void)ProbeFileType(fuzzing::WriteScratchFile("raw.bin", body));

  const std::string head(kRecordAreaStart, '\0');
  const auto path = fuzzing::WriteScratchFile("f.rqz", body, head);
  std::uint64_t fileSize = kRecordAreaStart + body.size();
  if (longPart) {
    fileSize = std::max<std::uint64_t>(fileSize, 2 * kReaderWindowSize + tail);
    std::filesystem::resize_file(path, fileSize);
    FILE* f = std::fopen(path.c_str(), "r+b");
    fuzzing::Check(f != nullptr);
    std::fseek(f, long(kReaderWindowSize), SEEK_SET);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    fileSize = std::max<std::uint64_t>(fileSize, kReaderWindowSize + body.size());
  }
  (void)ProbeFileType(path);

  PartEntry e;
  if (ScanPart(path, e)) CheckEntry(e, fileSize);

  // The same bytes as the first part beside it.
  fuzzing::CopyScratchFile(path, fuzzing::Scratch() / "f.RQ0");
  std::vector<PartEntry> parts;
  const bool listed = ListParts(path, parts);
  fuzzing::Check(listed == !parts.empty() && parts.size() <= kMaxParts);
  for (const PartEntry& p : parts) CheckEntry(p, fileSize);
  if (listed) {
    PartSelection s;
    fuzzing::Check(SelectPart(parts, int(parts.size()) - 1, s));
    (void)PartHasAudio(parts.back());
  }
  return 0;
}
