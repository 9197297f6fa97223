/*
 * Serves reads of one file either straight from pread at m_position or out of a 655,360-byte
 * window held in memory. In windowed mode Read copies from the window and, once it is used up,
 * moves to the next one, which is either swapped in from the read-ahead thread or read on the
 * spot. Reader and thread share one Preload, whose flags carry a request from RequestNextWindow to
 * Run and the result back to TakePreloaded. A file must be open before a window can be loaded or
 * read-ahead started, and leaving windowed mode stops the thread.
 */
#include "player/engine/mapped_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>

#include "platform/core/thread.h"

namespace player {
namespace {

// Reads until n bytes, the end of the file or an error; -1 only when an
// error came before any byte.
std::int64_t PreadFull(int fd, std::uint8_t* out, std::size_t n, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    // pread takes its own offset, so the reader and the read-ahead thread can use duplicates of
    // one descriptor, which share a file position, without disturbing each other.
    const ssize_t r = ::pread(fd, out + got, n - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return got ? std::int64_t(got) : -1;
    if (r == 0) break;
    got += std::size_t(r);
  }
  return std::int64_t(got);
}

// A stop that takes longer than this leaves the thread detached; it then
// holds the state it shares and nothing of the reader.
constexpr int kPreloadJoinMs = 2500;

}  // namespace

// What the read-ahead thread shares with the reader.
struct CMappedFileReader::Preload {
  std::mutex lock;
  std::condition_variable wake;
  int fd = -1;  // a duplicate, so closing the reader's file never pulls it away
  bool running = true;
  // Set with done clear, there is work for the thread; both set, a result waits to be taken; both
  // clear, the thread is idle.
  bool requested = false;
  bool done = false;
  bool failed = false;
  std::uint64_t requestOffset = 0;
  std::size_t filled = 0;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kReaderWindowSize);

  ~Preload() {
    if (fd >= 0) ::close(fd);
  }

  void Run() {
    std::unique_lock l(lock);
    while (running) {
      wake.wait(l, [this] { return !running || (requested && !done); });
      if (!running) break;
      const std::uint64_t offset = requestOffset;
      // The read runs without the lock so that a stop or a new look at the flags need not wait for
      // the disk. The buffer is the thread's own until done is set.
      l.unlock();
      const std::int64_t got = PreadFull(fd, buffer.data(), buffer.size(), offset);
      l.lock();
      filled = got > 0 ? std::size_t(got) : 0;
      // Reading nothing at the end of the file counts as failed too: after a file of exactly
      // 655,360 bytes the request for offset 655,360 ends here.
      failed = got <= 0;
      done = true;
      wake.notify_all();
    }
  }
};

CMappedFileReader::CMappedFileReader() = default;

CMappedFileReader::~CMappedFileReader() {
  Unmap();
  Close();
}

bool CMappedFileReader::Open(const std::filesystem::path& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_path = path;
  return true;
}

void CMappedFileReader::Close() {
  Unmap();
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_position = 0;
}

bool CMappedFileReader::OpenMapped(const std::filesystem::path& path) {
  if (!Open(path)) return false;
  MapFirstWindow();
  return true;
}

bool CMappedFileReader::MapFirstWindow() {
  Unmap();
  if (m_fd < 0 || GetSize() < kReaderWindowSize) return false;
  if (!LoadWindow(0) || m_windowFill < kReaderWindowSize) return false;
  m_position = 0;
  m_mapped = true;
  return true;
}

void CMappedFileReader::Unmap() {
  if (m_preloadEnabled.load()) StopPreload();
  // Read and Seek keep m_position current in windowed mode as well, so plain reads can go on from
  // it.
  m_mapped = false;
}

std::uint64_t CMappedFileReader::GetSize() const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0) return 0;
  return std::uint64_t(st.st_size);
}

bool CMappedFileReader::LoadWindow(std::uint64_t start) {
  // Made with the first window: the plain reads of the probe and the part
  // scans never need it.
  if (m_window.size() != kReaderWindowSize) m_window.assign(kReaderWindowSize, 0);
  const std::int64_t got = PreadFull(m_fd, m_window.data(), m_window.size(), start);
  m_windowStart = start;
  m_windowOffset = 0;
  m_windowFill = got > 0 ? std::size_t(got) : 0;
  m_failedRequest = UINT64_MAX;
  // Zero bytes at the end of the file still count as loaded, so callers check m_windowFill as
  // well.
  return got >= 0;
}

// Hands out shared ownership, so a stop on another thread cannot destroy the state while the
// reader is using it.
std::shared_ptr<CMappedFileReader::Preload> CMappedFileReader::CurrentPreload() {
  if (!m_preloadEnabled.load()) return nullptr;
  std::lock_guard l(m_preloadLock);
  return m_preload;
}

bool CMappedFileReader::TakePreloaded(std::uint64_t wanted) {
  const auto p = CurrentPreload();
  if (!p) return false;
  std::unique_lock l(p->lock);
  if (!p->requested) return false;
  // Waking on a cleared running flag as well keeps a stop during the read from leaving the reader
  // waiting here.
  p->wake.wait(l, [&] { return p->done || !p->running; });
  // After a seek the outstanding request may be for another window: with 655,360 requested and
  // 1,310,720 wanted, the result is dropped and the caller reads directly.
  const bool usable = p->done && !p->failed && p->requestOffset == wanted;
  if (p->done && p->failed) m_failedRequest = p->requestOffset;
  p->requested = false;
  p->done = false;
  if (!usable) return false;
  // Swapping avoids a copy, and the used window becomes the thread's next buffer; both are
  // kReaderWindowSize long.
  m_window.swap(p->buffer);
  m_windowStart = wanted;
  m_windowOffset = 0;
  m_windowFill = p->filled;
  return true;
}

void CMappedFileReader::RequestNextWindow() {
  const auto p = CurrentPreload();
  if (!p) return;
  const std::uint64_t next = m_windowStart + kReaderWindowSize;
  std::lock_guard l(p->lock);
  if (p->requested) {
    // A failed read-ahead is dropped and its window read directly later.
    if (p->done && p->failed) {
      m_failedRequest = p->requestOffset;
      p->requested = p->done = false;
    }
    return;
  }
  // A short window is the last one, so nothing follows it to ask for.
  if (m_windowFill < kReaderWindowSize || next == m_failedRequest) return;
  p->requestOffset = next;
  p->done = p->failed = false;
  p->requested = true;
  p->wake.notify_all();
}

bool CMappedFileReader::NextWindow() {
  const std::uint64_t next = m_windowStart + kReaderWindowSize;
  if (TakePreloaded(next)) return true;
  return LoadWindow(next);
}

std::size_t CMappedFileReader::Read(void* buffer, std::size_t n) {
  if (m_fd < 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!m_mapped) {
    const std::int64_t got = PreadFull(m_fd, out, n, m_position);
    if (got <= 0) return 0;
    m_position += std::uint64_t(got);
    return std::size_t(got);
  }
  std::size_t copied = 0;
  while (copied < n) {
    if (m_windowOffset == m_windowFill) {
      // A short window is the end of the file; past a full one comes the next.
      if (m_windowFill < kReaderWindowSize || !NextWindow() || m_windowFill == 0) break;
    }
    // With 600 bytes left in the window, a read of 1,000 copies 600 here and 400 from the next
    // window.
    const std::size_t chunk = std::min(n - copied, m_windowFill - m_windowOffset);
    std::memcpy(out + copied, m_window.data() + m_windowOffset, chunk);
    m_windowOffset += chunk;
    copied += chunk;
  }
  m_position = m_windowStart + m_windowOffset;
  RequestNextWindow();
  return copied;
}

bool CMappedFileReader::Seek(int origin, std::int64_t offset) {
  if (m_fd < 0) return false;
  const std::uint64_t size = GetSize();
  std::int64_t target = 0;
  switch (origin) {
    case kSeekBegin: target = m_mapped ? std::max<std::int64_t>(offset, 0) : offset; break;
    case kSeekCurrent:
      if (__builtin_add_overflow(std::int64_t(m_position), offset, &target)) return false;
      break;
    case kSeekEnd:
      if (m_mapped && offset > 0) offset = 0;
      if (__builtin_add_overflow(std::int64_t(size), offset, &target)) return false;
      break;
    default: return false;
  }
  // The end itself is a valid target; a read from there returns 0.
  if (target < 0 || std::uint64_t(target) > size) return false;
  const std::uint64_t to = std::uint64_t(target);
  if (!m_mapped) {
    m_position = to;
    return true;
  }
  // Windows start at multiples of the window size: target 700,000 lies 44,640 bytes into the
  // window at 655,360.
  const std::uint64_t window = to - to % kReaderWindowSize;
  const std::size_t inside = std::size_t(to - window);
  // A target inside the loaded window, backwards too, only moves the offset and costs no file
  // read.
  if (window != m_windowStart || inside > m_windowFill || m_windowFill == 0) {
    if (!TakePreloaded(window) || inside > m_windowFill) {
      if (!LoadWindow(window) || inside > m_windowFill) return false;
    }
  }
  m_windowOffset = inside;
  m_position = to;
  return true;
}

void CMappedFileReader::StartPreload() {
  StopPreloadThread();
  if (m_fd < 0) return;
  auto p = std::make_shared<Preload>();
  p->fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (p->fd < 0) return;
  auto thread = std::make_unique<plat::WorkerThread>();
  if (!thread->Start([p] { p->Run(); })) return;
  {
    std::lock_guard l(m_preloadLock);
    m_preload = std::move(p);
    m_thread = std::move(thread);
  }
  // Set last, once the state and thread are in place, because CurrentPreload tests this flag
  // first.
  m_preloadEnabled = true;
}

void CMappedFileReader::StopPreload() {
  m_preloadEnabled = false;
  StopPreloadThread();
}

// Takes the state and thread out under m_preloadLock but signals and joins after releasing it, so
// CurrentPreload is not held up for the length of the join. Clearing running has to come before
// Join, or an idle thread would sleep on and the join would use up its whole time.
void CMappedFileReader::StopPreloadThread() {
  std::shared_ptr<Preload> p;
  std::unique_ptr<plat::WorkerThread> thread;
  {
    std::lock_guard l(m_preloadLock);
    p = std::move(m_preload);
    thread = std::move(m_thread);
  }
  if (p) {
    std::lock_guard l(p->lock);
    p->running = false;
    p->wake.notify_all();
  }
  if (thread) thread->Join(kPreloadJoinMs);
}

}  // namespace player
