// Process-wide memory settings made once at start-up, and buffers that cost
// memory only where they are used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

// Keeps freed memory in the process instead of handing it back to the system
// after every picture: the decoder frees and takes its buffers anew for each
// one, and each fresh page costs a fault. Call before any work; returns false
// when the allocator refused a setting.
bool KeepFreedMemory();

// A buffer of `bytes` zeros whose whole pages take no memory until written:
// they are handed back to the system, which gives zero pages on first use.
// A picture buffer sized for the largest picture holds a small one in its
// first pages only, and a channel that never shows a picture costs nothing.
std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t bytes);

}  // namespace plat
