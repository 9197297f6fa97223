// JPEG 2000 decoding of one codestream held in memory (OpenJPEG underneath).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/bitmap.h"

namespace plat {

// The 44-byte picture format the decoder fills: a bitmap header and one
// colour entry (unused for 32-bit pictures, left 0).
struct PictureFormat {
  BitmapInfoHeader bmiHeader;
  std::uint32_t bmiColors[1] = {0};
};
static_assert(sizeof(PictureFormat) == 44);

// Decodes a JPEG 2000 codestream (or a JP2 file, recognised by its
// signature) into `out`, 4 bytes a pixel in the order B, G, R, 0, rows
// top-down without padding. The format says so: 32 bits, a negative height,
// image size width x height x 4. Non-zero on success; zero when the bytes are
// not a picture the decoder can read or the picture does not fit in
// `outCapacity` bytes (nothing is written past it). Never ends the process.
// width, height and format may be null. It decodes on the calling thread
// alone, through a decoder made for this one picture: for callers that decode
// once.
int J2K_DecodeBuf(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t outCapacity, int* width,
                  int* height, PictureFormat* format);

// True when a codestream starts with a size segment whose picture, at 4
// bytes a pixel, needs more than `bytes`: the decoders refuse it before the
// codec reads the rest of its header, which for a damaged one claiming
// millions of lines or tiles costs a fifth of a second and hundreds of
// megabytes. A first component sampled other than 1:1 is left to the codec.
bool J2kClaimsMoreThan(const std::uint8_t* data, std::size_t length, std::size_t bytes);

// The width and height of the picture a codestream's size segment claims,
// which a successful decode gives: false when the bytes do not start with
// one (a JP2 file among them) or it claims an empty picture. For callers
// that leave out pictures of sizes they cannot show without decoding them.
bool J2kClaimedSize(const std::uint8_t* data, std::size_t length, std::uint32_t& width, std::uint32_t& height);

// The decoder of whoever shows a stream of pictures (a connection, a window,
// an engine): made once and used for every picture, one picture at a time
// from one thread. Its helper threads start with it and end with it; the
// codec's own threads are never used, so no picture starts a thread.
//
// With helpers, a colour codestream's first three components are decoded
// side by side, a component a thread (the calling thread takes its share),
// each by a codec of one thread, and put together here: the same pixels as
// one codec gives, at about the same CPU time. JP2 files, grey pictures,
// subsampled or deeper components and the irreversible colour transform are
// decoded whole on the calling thread.
class J2kDecoder {
 public:
  enum class Split {
    Auto,    // side by side only while one thread would not keep up
    Always,  // whenever the picture allows it
    Never,   // whole on the calling thread
  };

  // `helpers`: the threads it keeps besides the caller's: 0, or 2 to 4
  // (more are taken as 4, 1 as 0); asleep while no picture is split. On a
  // busy machine 4 hold more of the quiet rate than 2 (see j2k.cpp).
  explicit J2kDecoder(unsigned helpers = 2);
  ~J2kDecoder();
  J2kDecoder(const J2kDecoder&) = delete;
  J2kDecoder& operator=(const J2kDecoder&) = delete;

  // As J2K_DecodeBuf.
  int Decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t outCapacity, int* width,
             int* height, PictureFormat* format);

  void SetSplit(Split split);
  // Whether the last picture decoded was split over the helpers.
  bool LastWasSplit() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
