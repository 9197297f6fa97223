// Process-wide memory settings made once at start-up.
#pragma once

namespace plat {

// Keeps freed memory in the process instead of handing it back to the system
// after every picture: the decoder frees and takes its buffers anew for each
// one, and each fresh page costs a fault. Call before any work; returns false
// when the allocator refused a setting.
bool KeepFreedMemory();

}  // namespace plat
