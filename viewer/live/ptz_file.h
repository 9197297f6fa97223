// PTZ command files (.tl): per camera address a header "<N>" (N = address
// + 1, 1 to 16) and command lines "name/length/byte/byte/.../" with the bytes
// in hexadecimal. The parser stays inside the table: a camera outside 1 to
// 16 is skipped, lines past 30 and byte fields past 32 are ignored, a length
// outside 0 to 32 is refused (the slot sends nothing).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "viewer/live/ptz_table.h"

namespace viewer {

// Each character upper-cased counts c - 55 above '9', c - 48 otherwise;
// nothing is validated ("0x1" gives 529). Wraps rather than overflows.
std::uint32_t HexToInt(std::string_view field);

// One command line (no line end) into a slot, which is zeroed first: the
// name (cut at 63 characters), the length, the byte fields. A length outside
// 0 to 32 is refused and leaves the slot with length 0.
struct PtzLineResult {
  bool lengthRefused = false;
  int ignoredFields = 0;  // byte fields past 32
};
PtzLineResult ParsePtzLine(std::string_view line, PtzCommandSlot& slot);

// What a reading did besides filling slots.
struct PtzFileReport {
  std::uint32_t cameras = 0;  // bit c: a block of camera address c was read
  int skippedHeaders = 0;     // headers outside 1 to 16, their blocks skipped
  int ignoredLines = 0;       // command lines past 30 of a camera
  int refusedLengths = 0;     // command lines whose length is outside 0 to 32
  int ignoredFields = 0;      // byte fields past 32
};

// A whole file's text into the table: the slots of every camera it names,
// from slot 0; lines before the first header belong to no camera. Slots the
// file does not reach keep their contents.
PtzFileReport ParsePtzFile(std::string_view text, PtzCommandTable& table);

enum class PtzFileStatus { kNoPath, kMissing, kRead };
// Reads the file (8-bit text, UTF-8 when valid, else Windows-1252) into the
// table; a missing or unreadable file changes nothing.
PtzFileStatus LoadPtzFile(const std::filesystem::path& path, PtzCommandTable& table, PtzFileReport* report = nullptr);

// The file name of a protocol's commands; empty when it has none.
std::string_view PtzFileName(int protocol);
// The protocol's file in the "PTZ" folder of the program folder; empty when
// the protocol has no file.
std::filesystem::path PtzFilePath(int protocol);

}  // namespace viewer
