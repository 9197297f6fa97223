// The bare decode the benchmarks measure against: one codestream from memory
// through OpenJPEG alone, no conversion, no copy.
#pragma once
#include <benchmark/benchmark.h>
#include <openjpeg-2.5/openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// BareDecode feeds OpenJPEG from memory: its read callback copies out of this cursor and advances
// pos. Header, decode and end then run in that order, each only if the one before succeeded.
struct Mem {
  const std::uint8_t* d;
  std::size_t n, pos;
};

inline bool BareDecode(const std::vector<std::uint8_t>& cs, int threads = 1) {
  Mem m{cs.data(), cs.size(), 0};
  opj_stream_t* s = opj_stream_create(std::min<std::size_t>(cs.size(), 1u << 20), OPJ_TRUE);
  opj_stream_set_read_function(s, [](void* buf, OPJ_SIZE_T n, void* u) -> OPJ_SIZE_T {
    auto* mm = static_cast<Mem*>(u);
    // OpenJPEG takes -1, not 0, as the end of the stream; a last read that asks for more gets just
    // what is left.
    if (mm->pos >= mm->n) return OPJ_SIZE_T(-1);
    const std::size_t k = std::min<std::size_t>(n, mm->n - mm->pos);
    std::memcpy(buf, mm->d + mm->pos, k);
    mm->pos += k;
    return k;
  });
  opj_stream_set_user_data(s, &m, nullptr);
  opj_stream_set_user_data_length(s, cs.size());
  opj_codec_t* c = opj_create_decompress(OPJ_CODEC_J2K);
  opj_dparameters_t prm;
  opj_set_default_decoder_parameters(&prm);
  opj_setup_decoder(c, &prm);
  if (threads > 1) opj_codec_set_threads(c, threads);
  opj_image_t* img = nullptr;
  const bool ok = opj_read_header(s, c, &img) && opj_decode(c, s, img) && opj_end_decompress(c, s);
  benchmark::DoNotOptimize(img ? img->comps[0].data : nullptr);
  // A failed decode can still leave an image behind, so it is released whatever ok says.
  if (img) opj_image_destroy(img);
  opj_destroy_codec(c);
  opj_stream_destroy(s);
  return ok;
}

}  // namespace bench
