// The steps of a Motion-JPEG capture that the viewer's playback window and
// the backup player share: opening and closing the file, scaling a 24-bit
// picture, and encoding and appending one frame. Also the 24-bit picture
// rows both take out of a drawn bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "kit/avi_writer.h"
#include "platform/gfx/bitmap.h"

namespace viewer {

constexpr std::size_t kAviJpegBufferSize = 600000;
constexpr int kAviJpegQuality = 70;

// Closes any open file, then opens `file` for Motion-JPEG frames at `fps`
// (audioRate 0: no sound) with the file's name as the stream name. True
// when it opened.
bool OpenAvi(kit::CAviWriter& avi, const std::filesystem::path& file, std::uint32_t fps, std::uint32_t audioRate);
// Completes and closes the file (nothing when none is open); false only when
// an open file could not be completed.
bool CloseAvi(kit::CAviWriter& avi);

// Scales `source` (sw x sh, top-down rows of `bits` 24 or 32 bits, padded to
// 4 bytes) smoothly over a bottom-up 24-bit picture dw x dh in `dest`, which
// holds DibStride(dw, 24) * dh bytes. False when a size or the bits do not fit.
bool ScaleDib(std::uint8_t* dest, int dw, int dh, const std::uint8_t* source, int sw, int sh, int bits);

enum class AviFrameResult { kWritten, kNotEncoded, kNotWritten };
// Encodes a bottom-up 24-bit picture (rows padded to 4 bytes) as JPEG at
// quality 70 and appends it as a key frame, as every Motion-JPEG frame is.
// A picture that cannot be encoded is skipped (kNotEncoded); kNotWritten
// when the file took no frame. `jpeg` is the caller's buffer, kept between
// frames.
AviFrameResult AppendJpegFrame(kit::CAviWriter& avi, std::vector<std::uint8_t>& jpeg, const std::uint8_t* picture,
                               int w, int h);

// A bitmap's pixels as 24-bit rows padded to 4 bytes, bottom-up or top-down.
std::vector<std::uint8_t> Dib24Rows(const plat::Bitmap& b, bool bottomUp);

}  // namespace viewer
