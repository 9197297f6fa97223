// The backup reader's memory while it reads files of growing size (sparse,
// so the disk holds almost nothing): the resident size it adds should not
// grow with the file. The same windows read by a bare pread loop are the
// reference. Counters: rss_growth_kib (largest resident growth seen while
// reading), mib (file size).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "player/engine/mapped_file_reader.h"

using namespace player;

namespace {

constexpr std::size_t kRecordRead = 40 * 1024;  // about one picture record

long ResidentKib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A sparse file of `mib` MiB, removed with the object.
struct SparseFile {
  explicit SparseFile(std::int64_t mib) {
    path = std::filesystem::temp_directory_path() /
           ("reader_bench_" + std::to_string(getpid()) + "_" + std::to_string(mib) + ".rqz");
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    ok = fd >= 0 && ::ftruncate(fd, off_t(mib) << 20) == 0;
    if (fd >= 0) ::close(fd);
  }
  ~SparseFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
  bool ok = false;
};

void ReportGrowth(benchmark::State& state, long before, long peak) {
  state.counters["rss_growth_kib"] = double(std::max(0L, peak - before));
  state.counters["mib"] = double(state.range(0));
}

// Record-sized reads through the reader's windows, with read-ahead when
// range(1) is set, over the whole file.
void BM_ReaderWholeFile(benchmark::State& state) {
  const SparseFile file(state.range(0));
  if (!file.ok) return state.SkipWithError("cannot make the sparse file");
  std::vector<std::uint8_t> record(kRecordRead);
  long before = 0, peak = 0;
  for (auto _ : state) {
    before = ResidentKib();
    peak = before;
    auto reader = std::make_unique<CMappedFileReader>();
    if (!reader->OpenMapped(file.path) || !reader->IsMapped()) return state.SkipWithError("open failed");
    if (state.range(1)) reader->StartPreload();
    std::size_t n = 0;
    for (std::uint64_t i = 0; (n = reader->Read(record.data(), record.size())) == record.size(); ++i)
      if (i % 64 == 0) peak = std::max(peak, ResidentKib());
    benchmark::DoNotOptimize(record.data());
    peak = std::max(peak, ResidentKib());
  }
  ReportGrowth(state, before, peak);
}

// The bare reference: the same 655,360-byte windows with pread into one buffer.
void BM_BarePreadWholeFile(benchmark::State& state) {
  const SparseFile file(state.range(0));
  if (!file.ok) return state.SkipWithError("cannot make the sparse file");
  long before = 0, peak = 0;
  for (auto _ : state) {
    before = ResidentKib();
    peak = before;
    std::vector<std::uint8_t> window(kReaderWindowSize);
    const int fd = ::open(file.path.c_str(), O_RDONLY);
    std::uint64_t at = 0;
    for (ssize_t r = 1; r > 0; at += std::uint64_t(r)) {
      r = ::pread(fd, window.data(), window.size(), off_t(at));
      if ((at / kReaderWindowSize) % 4 == 0) peak = std::max(peak, ResidentKib());
    }
    ::close(fd);
    benchmark::DoNotOptimize(window.data());
    peak = std::max(peak, ResidentKib());
  }
  ReportGrowth(state, before, peak);
}

// File sizes in MiB: 64 MiB to 8 GiB, past the 4 GiB line.
void Sizes(benchmark::internal::Benchmark* b, bool withPreload) {
  for (const std::int64_t mib : {64, 512, 4096, 8192}) {
    b->Args({mib, 0});
    if (withPreload) b->Args({mib, 1});
  }
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReaderWholeFile)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, true); });
BENCHMARK(BM_BarePreadWholeFile)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, false); });

}  // namespace

BENCHMARK_MAIN();
