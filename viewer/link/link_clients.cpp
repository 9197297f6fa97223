/*
 * Fills empty channel slots with zeroed picture buffers, keeping those present.
 */
#include "viewer/link/link_clients.h"

#include <new>

namespace viewer {

void AllocatePictureBuffers(PictureBuffers& buffers) {
  for (auto& b : buffers)
    if (!b) b.reset(new std::uint8_t[kPictureBufferSize]());
}

}  // namespace viewer
