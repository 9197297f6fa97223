// Live and played pictures decoded whole on a fixed set of workers, a
// decoder of one thread each, while the link asks the DVR for the next: no
// picture waits for other threads to join in, so the workers keep their
// share of a busy machine. Pictures are handed in in the order they came
// and given back in that order.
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
#include "viewer/link/packets.h"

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
    // A played frame (else a live one): its reply, for the playback
    // window's calls when the picture is done. `decode` is false for a
    // frame record the link could not take, which still makes those calls.
    bool played = false;
    PlayFrameReply reply;

   private:
    friend class LiveDecodeQueue;
    enum class Stage { Free, Waiting, Decoding, Done } stage = Stage::Free;
  };

  // `workers` decode at a time while each has a core to itself. On a busy
  // machine, where each gets only part of one, up to `most` do, so that
  // decoding keeps about `workers` cores' worth (never more) instead of
  // falling with each worker's share. `done` is called on a worker's thread
  // after each picture it decoded.
  LiveDecodeQueue(unsigned workers, unsigned most, std::function<void()> done);
  // Waits for the pictures being decoded; drops every one.
  ~LiveDecodeQueue();
  LiveDecodeQueue(const LiveDecodeQueue&) = delete;
  LiveDecodeQueue& operator=(const LiveDecodeQueue&) = delete;

  // Workers for this machine: one fewer than its cores, one to three.
  static unsigned WorkersForThisMachine();
  // At most, on a busy machine: twice those, within one fewer than its cores.
  static unsigned MostWorkersForThisMachine();
  // How many workers are to decode (`workers` to `most`, keeping `workers`
  // cores' worth) after `working` decoded for a while in which each got
  // `share` of a core: CPU time over wall time while decoding.
  static unsigned WorkingAfter(unsigned working, unsigned workers, unsigned most, double share);

  // A picture to fill and submit, or null while every one is handed in.
  // Twice as many pictures as workers decoding are handed in at most, so
  // that pictures keep coming while every worker decodes, and a late wake-up
  // leaves none idle.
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
  // The workers decoding now; tests set it too.
  unsigned Working() const;
  void SetWorking(unsigned working);

 private:
  void Work(unsigned index);
  void SetWorkingLocked(unsigned working);
  void Weigh(double cpuSeconds, double wallSeconds);

  const unsigned workers_, most_;
  unsigned working_;
  double cpuSum_ = 0, wallSum_ = 0;  // decoding, since the last weighing

  mutable std::mutex m_;
  std::condition_variable handed_, finished_, parked_;
  std::vector<std::unique_ptr<Picture>> pictures_;
  std::deque<Picture*> order_;    // handed in, oldest first
  std::deque<Picture*> waiting_;  // handed in, not yet taken by a worker
  int decoding_ = 0;
  bool quit_ = false;
  std::function<void()> done_;
  std::vector<std::unique_ptr<plat::WorkerThread>> threads_;
};

}  // namespace viewer
