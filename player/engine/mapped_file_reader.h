// Reads a backup file with plain reads or through 655,360-byte windows that
// are copied into the reader's own buffer, with an optional read-ahead thread
// that fills the next window while audio plays. Windows are read with pread,
// not mapped: a file cut short under a mapping would fault instead of failing
// a read. Offsets and sizes are 64-bit.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
class WorkerThread;
}

namespace player {

constexpr std::size_t kReaderWindowSize = 0xA0000;  // 655,360

enum SeekOrigin : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

class CMappedFileReader {
 public:
  CMappedFileReader();
  virtual ~CMappedFileReader();
  CMappedFileReader(const CMappedFileReader&) = delete;
  CMappedFileReader& operator=(const CMappedFileReader&) = delete;

  // Opens an existing regular file for reading in plain mode at position 0,
  // closing the one open before. Nothing here writes a backup; Linux has no
  // share modes to ask for, so a backup still being written stays readable.
  bool Open(const std::filesystem::path& path);
  void Close();
  // Open for reading, then MapFirstWindow. True when the file opened, even
  // when it stays in plain mode (a file shorter than one window).
  bool OpenMapped(const std::filesystem::path& path);
  // Switches to windowed reads from position 0; false (plain mode kept) for
  // a file shorter than one window or a failed read.
  bool MapFirstWindow();
  void Unmap();  // back to plain reads at the same position; stops read-ahead

  // Bytes read: fewer than n only at the end of the file or on a read error.
  std::size_t Read(void* buffer, std::size_t n);
  // Origin kSeekBegin/Current/End. Plain mode fails for a target before 0 or
  // past the end; windowed mode takes a negative offset from the beginning
  // as 0 and one from the end past the end as the end.
  bool Seek(int origin, std::int64_t offset);
  std::uint64_t GetSize() const;  // 0 without a file
  std::uint64_t GetPosition() const { return m_position; }

  // While on, windowed reads have the next window read ahead on a thread of
  // the reader's own; one that fails is dropped and the window read directly.
  void StartPreload();
  void StopPreload();  // waits a bounded time for the thread to end

  bool IsOpen() const { return m_fd >= 0; }
  bool IsMapped() const { return m_mapped; }
  bool IsPreloadEnabled() const { return m_preloadEnabled.load(); }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  struct Preload;
  bool LoadWindow(std::uint64_t start);
  bool NextWindow();
  // Waits for an outstanding read-ahead and adopts it when it holds the
  // window at `wanted`; the request is cleared either way.
  bool TakePreloaded(std::uint64_t wanted);
  void RequestNextWindow();
  std::shared_ptr<Preload> CurrentPreload();
  void StopPreloadThread();

  int m_fd = -1;
  bool m_mapped = false;
  std::filesystem::path m_path;
  std::uint64_t m_position = 0;
  std::uint64_t m_windowStart = 0;
  std::size_t m_windowOffset = 0;
  std::size_t m_windowFill = 0;  // bytes of the window inside the file
  std::vector<std::uint8_t> m_window;
  // The window after the last one that could not be read ahead: not asked
  // for again until the window moves.
  std::uint64_t m_failedRequest = UINT64_MAX;

  // Read-ahead: started and stopped from the user-interface thread while the
  // playback thread reads, so the thread's state sits behind its own lock.
  std::atomic<bool> m_preloadEnabled{false};
  std::mutex m_preloadLock;  // guards m_preload and m_thread
  std::shared_ptr<Preload> m_preload;
  std::unique_ptr<plat::WorkerThread> m_thread;
};

}  // namespace player
