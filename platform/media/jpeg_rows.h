// A JPEG coded a band of rows at a time: a picture that is made row by row
// (scaled, stamped) is coded while its rows are still in the cache, instead
// of being written out whole and read back. Its bytes are those JpegWrite
// gives for the same picture and settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/media/jpeg.h"

namespace plat {

class JpegRowWriter {
 public:
  JpegRowWriter();
  ~JpegRowWriter();
  JpegRowWriter(const JpegRowWriter&) = delete;
  JpegRowWriter& operator=(const JpegRowWriter&) = delete;

  // Begins a YCbCr picture of 4-byte blue, green, red, x rows, top-down,
  // coded into `out`. False for a bad size, quality or subsampling.
  bool Start(int width, int height, int quality, JpegSubsampling subsampling, std::span<std::uint8_t> out);
  // The next `count` rows, `stride` bytes apart. False once anything failed
  // or more rows come than the picture has.
  bool WriteRows(const std::uint8_t* rows, std::size_t stride, int count);
  // Ends the picture: the bytes written to `out`, or 0 when it failed, was
  // left short of rows or did not fit.
  std::size_t Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace plat
