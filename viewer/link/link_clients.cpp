/*
 * Gives every empty picture slot its zeroed buffer.
 */
#include "viewer/link/link_clients.h"

#include "platform/core/memory.h"

namespace viewer {

void AllocatePictureBuffers(PictureBuffers& buffers) {
  // A slot already filled keeps its buffer and pixels on repeated calls.
  for (auto& b : buffers)
    if (!b) b = plat::ZeroedBuffer(kPictureBufferSize);
}

}  // namespace viewer
