// One live frame record through the link (reassembly from 4 KB reads, word
// reversal, JPEG 2000 decoding, channel code, copy to the view's buffer)
// against OpenJPEG decoding the same codestream alone.
#include <benchmark/benchmark.h>
#include <openjpeg-2.5/openjpeg.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bench/bare_decode.h"
#include "bench/pictures.h"
#include "platform/core/bytes.h"
#include "platform/core/window.h"
#include "viewer/link/dvr_link.h"

using namespace viewer;

namespace {

// Counts calls of the replaced operator new below, from every thread of the program, so only
// differences between two readings mean anything. It is constant-initialized, so allocations made
// by other static initializers before main already find it ready.
std::atomic<std::size_t> g_news{0};

struct BenchView : LinkView {
  LinkViewState m_shared;
  LinkViewState& Shared() override { return m_shared; }
  int drawn = 0;
  PictureBuffers m_pFrameBuf;
  // The buffers are allocated here, before the benchmark takes its first reading of g_news, so
  // they do not show up in new_per_picture.
  BenchView() { AllocatePictureBuffers(m_pFrameBuf); }
  void ShowStatus(StatusLineCode /*code*/) override {}
  void Disconnect() override {}
  void Connect() override {}
  void ShowRecordPlayPosition(std::uint32_t /*recordPos*/, std::uint32_t /*playPos*/) override {}
  int OnImageHeader(const FrameRecordHeader& h, std::uint32_t& len) override {
    m_shared.modelCode = h.modelCode;
    len = h.pictureLength;
    return 0;
  }
  void DrawChannelPicture(ChannelPicture& p) override {
    // Only a picture that KeepIn accepted counts, which lets the benchmark notice one that was
    // lost.
    if (p.KeepIn(m_pFrameBuf[std::size_t(p.channel)])) ++drawn;
  }
  void SendPendingPtz() override {}
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
};

// CMD_LIVE_FRAME carrying a frame record of the codestream, as the DVR sends it.
std::vector<std::uint8_t> LiveFramePacket(const std::vector<std::uint8_t>& cs) {
  // 512 bytes of header and 16 of sub-header come before the codestream, which is padded to whole
  // 32-bit words because the reversal fills a word from its far end: 5 bytes take 8, and byte 4
  // lands at 535.
  std::vector<std::uint8_t> rec(528 + ((cs.size() + 3) & ~std::size_t(3)), 0);
  plat::WriteLe32At(rec, 0, 0xFFFFFFFAu);
  plat::WriteLe32At(rec, 4, kDvrModelGen1Ch4);
  // The unpadded size.
  plat::WriteLe32At(rec, 60, std::uint32_t(cs.size()));
  plat::WriteLe32At(rec, 188, 0xFFFF0000u);
  rec[512] = 0xF0, rec[513] = rec[514] = rec[515] = 0xFF;
  // Mirrors each byte within its 32-bit word: byte 0 goes to 531, byte 3 to 528, byte 5 to 534.
  for (std::size_t i = 0; i < cs.size(); ++i) rec[528 + (i & ~std::size_t(3)) + 3 - (i & 3)] = cs[i];
  std::vector<std::uint8_t> p(60, 0);
  plat::ByteWriter w(p);
  w.Bytes("KPXM PACKET1.42", 15);
  w.Seek(16);
  // The total covers the 60-byte packet header and the record.
  w.U32(std::uint32_t(60 + rec.size()));
  w.U32(1);  // class
  w.U32(CMD_LIVE_FRAME);
  w.Seek(28 + 12);
  w.U32(1);  // word 3: channel 0
  // Appended after the last write through w, since growing p may move its storage.
  p.insert(p.end(), rec.begin(), rec.end());
  return p;
}

using bench::BareDecode;

// The first call makes both pictures, outside any timed loop; a width other than 352 selects the
// 720 x 480 one.
const std::vector<std::uint8_t>& Codestream(int w, int /*unused*/) {
  static std::vector<std::uint8_t> cif = bench::CameraCodestream(352, 240), d1 = bench::CameraCodestream(720, 480);
  return w == 352 ? cif : d1;
}

void BM_BareOpenJpeg(benchmark::State& st) {
  const auto& cs = Codestream(int(st.range(0)), int(st.range(1)));
  if (cs.empty()) {
    st.SkipWithError("opj_compress is not installed");
    return;
  }
  for (auto _ : st)
    if (!BareDecode(cs)) st.SkipWithError("decode failed");
  st.counters["codestream_bytes"] = double(cs.size());
}

void BM_LinkLiveFrame(benchmark::State& st) {
  const auto& cs = Codestream(int(st.range(0)), int(st.range(1)));
  if (cs.empty()) {
    st.SkipWithError("opj_compress is not installed");
    return;
  }
  const auto packet = LiveFramePacket(cs);
  BenchView view;
  CDvrLink link;
  link.Create(&view, nullptr);
  // Set directly, as no login is fed to the link.
  link.m_nState = LINK_OP_LIVE;
  // Warm up: the payload buffer grows once to the picture's size.
  for (std::size_t i = 0; i < packet.size(); i += kLinkReadSize)
    link.OnBytes({packet.data() + i, std::min(kLinkReadSize, packet.size() - i)});
  const int before = view.drawn;
  // Read after the warm-up, so setup and first growth stay out of the count.
  const std::size_t news = g_news.load();
  // Each iteration feeds one whole packet, its last slice cut to what remains.
  for (auto _ : st)
    for (std::size_t i = 0; i < packet.size(); i += kLinkReadSize)
      link.OnBytes({packet.data() + i, std::min(kLinkReadSize, packet.size() - i)});
  if (view.drawn - before != int(st.iterations())) st.SkipWithError("a picture was not drawn");
  st.counters["new_per_picture"] = double(g_news.load() - news) / double(st.iterations());
  link.Destroy();
}

BENCHMARK(BM_BareOpenJpeg)->Args({352, 240})->Args({720, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkLiveFrame)->Args({352, 240})->Args({720, 480})->Unit(benchmark::kMillisecond);

}  // namespace

// Counts the C++ allocations of the link's path (OpenJPEG allocates with malloc).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  // Relaxed is enough: the count orders no other data.
  g_news.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Must be free, to match the malloc above. The default array forms forward to these operators, so
// new[] is counted too.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*unused*/) noexcept { std::free(p); }

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, true); }
