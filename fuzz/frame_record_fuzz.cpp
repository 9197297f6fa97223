// Frame-record readers on any bytes: the header (whole and padded), the
// picture sub-header, the audio length, the word reversal into a bounded
// buffer and both channel codes never read or write outside their buffers.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "viewer/common/channel_code.h"
#include "viewer/common/frame_record.h"

using namespace viewer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  FrameRecordHeader parsed;
  const bool whole = ParseFrameRecordHeader(bytes, parsed);
  if (whole != (size >= kFrameRecordHeaderSize)) std::abort();
  const FrameRecordHeader padded = ReadFrameRecordHeaderPadded(bytes);
  if (whole && padded.pictureLength != parsed.pictureLength) std::abort();
  if (PictureLengthWithoutAudio(padded) > padded.pictureLength) std::abort();
  (void)ReadPictureField(bytes);
  (void)ViewerSubHeaderIsFirstField(bytes);
  (void)HasFrameRecordMarker(bytes);
  (void)PictureSize(padded.pictureFlags, ViewerIsNtsc(padded.videoStandard));

  // The data behind the header, reversed into a buffer a little too small.
  const auto rest = size > kFrameDataOffset ? bytes.subspan(kFrameDataOffset) : std::span<const std::uint8_t>{};
  std::vector<std::uint8_t> out(rest.size() / 2 + 1);
  if (SwapWordBytesCopy(rest, out) > out.size()) std::abort();
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  SwapWordBytes(copy.data(), copy.size());

  (void)ReadChannelCode4(bytes);
  for (const unsigned channels : {1u, 4u, 8u, 16u}) (void)ReadViewerChannelCode27(bytes, channels);
  (void)ReadChannelCode27(bytes, true);
  return 0;
}
