// Live pictures decoded whole on a fixed set of workers, a decoder of one
// thread each, while the link asks the DVR for the next: no picture waits
// for other threads to join in, so the workers keep their share of a busy
// machine. Pictures are handed in in the order they came and given back in
// that order.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/thread.h"
#include "platform/gfx/bitmap.h"
#include "viewer/common/frame_record.h"
#include "viewer/link/link_clients.h"

namespace viewer {

constexpr std::size_t kFrameHeaderCopySize = kFrameDataOffset;  // 528

// Of a live codestream `length` bytes long: decodes it into `out` when its
// end-of-codestream marker lies within the last bytes before
// `pictureLength`, and clears that marker, so a later shorter codestream in
// the same buffer never finds it.
bool DecodeLiveCodestream(plat::J2kDecoder* decoder, std::uint8_t* cs, std::size_t length, std::uint32_t pictureLength,
                          std::uint8_t* out, plat::PictureFormat* format);

class LiveDecodeQueue {
 public:
  struct Picture {
    FrameRecordHeader header;
    std::uint8_t headerCopy[kFrameHeaderCopySize] = {};
    PictureBuffer codestream;  // kPictureBufferSize
    std::size_t codestreamLen = 0;
    PictureBuffer decoded;  // kPictureBufferSize
    plat::PictureFormat format;
    // False: only the header goes through, there is nothing to decode.
    bool decode = false;
    bool ok = false;                // decoded
    std::int64_t decodeCounts = 0;  // the decode's time, performance-counter counts

   private:
    friend class LiveDecodeQueue;
    enum class Stage { Free, Waiting, Decoding, Done } stage = Stage::Free;
  };

  // `done` is called on a worker's thread after each picture it decoded.
  LiveDecodeQueue(unsigned workers, std::function<void()> done);
  // Waits for the pictures being decoded; drops every one.
  ~LiveDecodeQueue();
  LiveDecodeQueue(const LiveDecodeQueue&) = delete;
  LiveDecodeQueue& operator=(const LiveDecodeQueue&) = delete;

  // Workers for this machine: one fewer than its cores, one to three.
  static unsigned WorkersForThisMachine();

  // A picture to fill and submit, or null while every one is handed in.
  // There are twice as many pictures as workers, so that pictures keep
  // coming while every worker decodes, and a late wake-up leaves none idle.
  Picture* Free();
  void Submit(Picture* p);
  // The oldest picture handed in, once it is done; null before. `wait`
  // waits for it.
  Picture* DoneFront(bool wait = false);
  // The picture DoneFront gave back, to be filled again.
  void Release(Picture* p);
  bool Empty() const;
  // Waits for the pictures being decoded and drops every one, unread.
  void Drop();

 private:
  void Work();

  mutable std::mutex m_;
  std::condition_variable handed_, finished_;
  std::vector<std::unique_ptr<Picture>> pictures_;
  std::deque<Picture*> order_;    // handed in, oldest first
  std::deque<Picture*> waiting_;  // handed in, not yet taken by a worker
  int decoding_ = 0;
  bool quit_ = false;
  std::function<void()> done_;
  std::vector<std::unique_ptr<plat::WorkerThread>> workers_;
};

}  // namespace viewer
