// JPEG codec calls: one property block per picture, driven through four
// entries (initialise, free, read, write). Built on libjpeg-turbo.
//
// Order of calls: JpegInit, set fields, then either JpegRead(ReadParams) and
// JpegRead(ReadImage) with the pixel fields set from the parameters, or one
// JpegWrite(WriteFile / WriteBuffer); then JpegFree, on every path.
// Every entry returns JPEG_OK (0) on success; any other value is a failure,
// and nothing ever ends the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace plat {

// Result codes.
constexpr int JPEG_OK = 0;
constexpr int JPEG_ERR_ARGUMENT = -1;     // a field is missing or out of range
constexpr int JPEG_ERR_DATA = -2;         // the JPEG data cannot be read
constexpr int JPEG_ERR_TOO_SMALL = -3;    // an output buffer cannot hold the result
constexpr int JPEG_ERR_UNSUPPORTED = -4;  // colour or channel combination not offered
constexpr int JPEG_ERR_FILE = -5;         // the file could not be written whole
constexpr int JPEG_ERR_MEMORY = -6;
constexpr int JPEG_ERR_NOT_READY = -7;  // block not initialised

// Read and write operations.
enum class JpegOp : int {
  ReadParams = 1,   // width, height, channels and colour of a JPEG in memory
  ReadImage = 3,    // decode the whole picture from memory into pixels
  WriteFile = 8,    // encode the whole picture as a file
  WriteBuffer = 9,  // encode the whole picture into jpegOut; jpegSize = bytes written
};

// Byte order of the pixel buffer.
enum class PixelOrder : int {
  Bgr = 2,   // 3 bytes: blue, green, red
  Rgba = 5,  // 4 bytes: red, green, blue, alpha
  Bgra = 7,  // 4 bytes: blue, green, red, fourth byte (a 32-bit DIB)
  Other = 255,
};

// Colour space of the JPEG data.
enum class JpegColor : int {
  YCbCr = 3,
  Grey = 4,
  YCbCrAlpha = 6,  // written as plain YCbCr: baseline readers know no alpha
  Other = 255,
};

enum class JpegSubsampling : int {
  S444 = 0,
  S411 = 1,   // chroma halved both ways (2 x 2 blocks)
  S4114 = 3,  // the same, alpha at full size
};

// Largest side accepted either way (the JPEG format's own limit).
constexpr int kJpegMaxSide = 65535;

struct JpegProps {
  // Pixel buffer. height > 0: rows top-down; height < 0: rows bottom-up.
  std::uint8_t* pixels = nullptr;        // decode output
  const std::uint8_t* source = nullptr;  // encode input
  std::size_t pixelsSize = 0;            // capacity of pixels (decode); required
  int width = 0;
  int height = 0;
  int rowPadding = 0;  // bytes after each row
  int channels = 0;
  PixelOrder order = PixelOrder::Other;

  // JPEG side.
  const std::uint8_t* jpegIn = nullptr;  // read: the JPEG data
  std::uint8_t* jpegOut = nullptr;       // WriteBuffer: destination
  std::size_t jpegSize = 0;              // read: bytes at jpegIn; WriteBuffer: capacity in, bytes written out
  std::filesystem::path jpegFile;        // WriteFile: destination
  int jpegWidth = 0;
  int jpegHeight = 0;
  int jpegChannels = 0;
  JpegColor jpegColor = JpegColor::Other;
  JpegSubsampling subsampling = JpegSubsampling::S411;
  int quality = 0;  // 0..100

  // The codec's own state; set by JpegInit, released by JpegFree.
  void* codec = nullptr;
};

// Sets the defaults: 3-channel BGR pixels without padding, YCbCr 4:1:1 JPEG,
// quality 75. The block is expected to be freshly constructed.
int JpegInit(JpegProps* props);
int JpegFree(JpegProps* props);
int JpegRead(JpegProps* props, JpegOp op);
int JpegWrite(JpegProps* props, JpegOp op);

}  // namespace plat
