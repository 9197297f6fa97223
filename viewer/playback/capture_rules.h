// Names, texts and folders of what the playback window writes: snapshots,
// AVI captures and printed pages.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/avi_writer.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/common/text_stamp.h"

#include "viewer/link/play_time.h"

namespace viewer {

// AVI frames are taken on a 100 ms timer, so the file says 10 a second.
constexpr unsigned kAviFrameIntervalMs = 100;
constexpr std::uint32_t kAviFramesPerSecond = 1000 / kAviFrameIntervalMs;
constexpr int kAviStampFontHeight = 25;
constexpr int kSnapshotQuality = 80;

// "%04d-%02d-%02d %02d-%02d-%02d" of a date and time.
std::string FormatDateTime(const FrameDateTime& t);
// "%04d/%02d/%02d %02d:%02d:%02d", the stamp of every AVI frame.
std::string StampText(const FrameDateTime& t);

// "CAM0_<time>_<tick>.jpg" while four tiles are shown, else CAM<n> of the
// selected channel + 1, in the record folder; the tick count modulo 100,000
// in five digits.
std::filesystem::path SnapshotPath(const std::filesystem::path& recordFolder, std::uint8_t selChannel,
                                   const FrameDateTime& frameTime, std::uint32_t tickCount);
// The frame time followed by ".avi".
std::string AviFileName(const FrameDateTime& frameTime);
// Creates `name` in `folder`, or the first free name with "(1)", "(2)", ...
// before its extension, so a capture never replaces a file that is there
// (two captures from one paused picture share a frame time). The created
// file is empty; nothing when the folder refuses or no name is free.
std::optional<std::filesystem::path> CreateCaptureFile(const std::filesystem::path& folder, const std::string& name);

// Makes the record folder, its missing parents too; true when it is a folder
// afterwards.
bool MakeRecordFolder(const std::filesystem::path& recordFolder);
// Where an AVI capture goes: the record folder (made whole when missing),
// else the folder RECORD under `current` when it exists, else `current`.
std::filesystem::path AviCaptureFolder(const std::filesystem::path& recordFolder, const std::filesystem::path& current);

// Stamps StampText(t) at the bottom right of a bottom-up 24-bit picture
// (rows padded to 4 bytes): bold Arial of `fontHeight`, outlined in black,
// white inside. Only the band under the text is redrawn.
void StampDateTime(std::uint8_t* picture, int bits, int w, int h, int fontHeight, const FrameDateTime& t);

// One frame of a capture: `pixels` (described by `format`, `bytes` long)
// scaled to w x h, stamped with `t` when asked, encoded and appended.
// `picture` and `jpeg` are the capture's buffers, kept between frames.
AviFrameResult WriteCaptureFrame(kit::CAviWriter& avi, std::vector<std::uint8_t>& picture,
                                 std::vector<std::uint8_t>& jpeg, bool stamp, int fontHeight, int w, int h,
                                 const FrameDateTime& t, const plat::BitmapInfoHeader& format,
                                 const std::uint8_t* pixels, std::size_t bytes);

}  // namespace viewer
