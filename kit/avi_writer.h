// Writes an AVI file with one video stream of compressed frames, one frame
// per call. The viewer's playback window and the player's view each embed one.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/media/riff_avi.h"

namespace kit {

// One frame as the capture hands it over.
struct AviVideoFrame {
  plat::BitmapInfoHeader header;       // the frame's format; biSizeImage is ignored
  const std::uint8_t* data = nullptr;  // the compressed frame
  std::uint32_t dataSize = 0;
  std::uint32_t keyFrame = 0;  // 1 marks a key frame
};

class CAviWriter {
 public:
  // riffLimit: where the file goes on in a new RIFF part (small in tests).
  explicit CAviWriter(std::uint64_t riffLimit = plat::kAviRiffLimit);
  ~CAviWriter();
  CAviWriter(const CAviWriter&) = delete;
  CAviWriter& operator=(const CAviWriter&) = delete;

  // handler: four-character code of the compressor (plat::FourCC("MJPG")).
  // frameRate 0: no video stream; audioRate 0: no audio stream. The stream
  // name is cut to 63 characters. An existing file is replaced.
  bool Open(const std::filesystem::path& path, std::uint32_t handler, std::uint32_t frameRate, std::uint32_t audioRate,
            const std::string& streamName);
  // Completes and closes the file. False only when an open file could not be completed.
  bool Close();
  bool WriteVideoFrame(AviVideoFrame frame);
  bool IsOpen() const;
  // The file last opened; kept after Close.
  std::filesystem::path Path() const;

 private:
  bool CloseLocked();

  // The player's engine thread writes frames while the UI thread opens and
  // closes the file.
  mutable std::mutex lock_;
  std::uint64_t riffLimit_;
  std::filesystem::path path_;
  std::unique_ptr<plat::AviFile> file_;
  int videoStream_ = -1;
  int audioStream_ = -1;
  std::int32_t frameCounter_ = 0;
  std::int32_t audioCounter_ = 0;
};

}  // namespace kit
