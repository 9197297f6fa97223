// The engine's source in the program: the view's file reader.
#pragma once
#include "player/engine/frame_stream_source.h"
#include "player/engine/mapped_file_reader.h"

namespace player {

// Lets the frame-stream code read a mapped file through the FrameSource calls. The reader is
// borrowed and must outlive this object; Seek refuses offsets above INT64_MAX, which would not fit
// the reader's signed offset.
class ReaderSource : public FrameSource {
 public:
  explicit ReaderSource(CMappedFileReader& reader) : reader_(reader) {}
  std::size_t Read(void* out, std::size_t n) override { return reader_.Read(out, n); }
  bool Seek(std::uint64_t offset) override {
    return offset <= std::uint64_t(INT64_MAX) && reader_.Seek(kSeekBegin, std::int64_t(offset));
  }
  std::uint64_t Position() const override { return reader_.GetPosition(); }
  std::uint64_t Size() const override { return reader_.GetSize(); }
  void Unmap() override { reader_.Unmap(); }

 private:
  CMappedFileReader& reader_;
};

}  // namespace player
