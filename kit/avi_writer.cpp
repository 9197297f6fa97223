/*
 * Puts compressed video frames into an AVI file through plat::AviFile, with one mutex around the
 * file, the stream numbers and the frame counters. Open sets up the file and its streams,
 * WriteVideoFrame appends to the video stream, and Close or the destructor finishes the file. A
 * frame offered while no file is open is refused.
 */
#include "kit/avi_writer.h"

#include <cstring>

namespace kit {

namespace {

// The first n characters of UTF-8 text, never cutting a character in two.
std::string FirstChars(const std::string& s, std::size_t n) {
  std::size_t i = 0, chars = 0;
  while (i < s.size() && chars < n) {
    // Takes one lead byte, then its continuation bytes (10xxxxxx): "aü" cut to one character gives
    // 1 byte, cut to two gives 3.
    ++i;
    while (i < s.size() && (std::uint8_t(s[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  return s.substr(0, i);
}

}  // namespace

CAviWriter::CAviWriter(std::uint64_t riffLimit) : riffLimit_(riffLimit) {}

CAviWriter::~CAviWriter() { Close(); }

bool CAviWriter::Open(const std::filesystem::path& path, std::uint32_t handler, std::uint32_t frameRate,
                      std::uint32_t audioRate, const std::string& streamName) {
  std::lock_guard<std::mutex> guard(lock_);
  CloseLocked();
  file_ = plat::AviFile::Create(path, riffLimit_);
  if (!file_) {
    CloseLocked();
    return false;
  }
  if (frameRate != 0) {
    plat::AviStreamInfo info;
    info.type = plat::FourCC("vids");
    info.handler = handler;
    info.scale = 1;
    info.rate = frameRate;
    info.name = FirstChars(streamName, 63);
    videoStream_ = file_->CreateStream(info);
    if (videoStream_ < 0) {
      CloseLocked();
      return false;
    }
  }
  if (audioRate != 0) {
    plat::AviStreamInfo info;
    info.type = plat::FourCC("auds");
    info.scale = 1;
    info.rate = audioRate;
    audioStream_ = file_->CreateStream(info);
    if (audioStream_ < 0) {
      CloseLocked();
      return false;
    }
  }
  frameCounter_ = 0;
  audioCounter_ = 0;
  path_ = path;
  return true;
}

// The caller holds lock_, which is not recursive: that is why Open calls this and not Close. With
// no file open it returns true.
bool CAviWriter::CloseLocked() {
  videoStream_ = -1;
  audioStream_ = -1;
  bool ok = true;
  if (file_) ok = file_->Close();
  file_.reset();
  frameCounter_ = 0;
  audioCounter_ = 0;
  return ok;
}

bool CAviWriter::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  return CloseLocked();
}

bool CAviWriter::WriteVideoFrame(AviVideoFrame frame) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!file_ || videoStream_ < 0) return false;
  frame.header.biSizeImage = 0;
  std::uint8_t format[sizeof(plat::BitmapInfoHeader)];
  std::memcpy(format, &frame.header, sizeof format);
  // Format and data go in under the same frame number, which moves on only after both succeed, so
  // a failed frame leaves its number to the next one.
  if (!file_->SetFormat(videoStream_, frameCounter_, format, sizeof format)) return false;
  const std::uint32_t flags = frame.keyFrame == 1 ? plat::AVI_INDEX_KEYFRAME : 0;
  if (!file_->Write(videoStream_, frameCounter_, frame.data, frame.dataSize, flags)) return false;
  ++frameCounter_;
  return true;
}

bool CAviWriter::IsOpen() const {
  std::lock_guard<std::mutex> guard(lock_);
  return file_ != nullptr;
}

std::filesystem::path CAviWriter::Path() const {
  std::lock_guard<std::mutex> guard(lock_);
  return path_;
}

}  // namespace kit
