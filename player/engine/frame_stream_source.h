// Where the frame-stream engine reads its part from: the view's file
// reader in the program, bytes in memory in tests and benchmarks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace player {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Bytes read (fewer at the end or on failure), the position advanced by them.
  virtual std::size_t Read(void* out, std::size_t n) = 0;
  // From the beginning; false when the position lies beyond the file.
  virtual bool Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Size() const = 0;
  // Releases what the reader holds of the file when the thread ends.
  virtual void Unmap() {}
};

// A part held in memory.
class MemorySource : public FrameSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(void* out, std::size_t n) override;
  bool Seek(std::uint64_t offset) override;
  std::uint64_t Position() const override { return pos_; }
  std::uint64_t Size() const override { return bytes_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

}  // namespace player
