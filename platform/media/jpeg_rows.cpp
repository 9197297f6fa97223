/*
 * Codes one picture at a time into a caller's buffer through libjpeg's scanline calls, keeping the
 * compressor for the next picture. Start configures it, WriteRows feeds it bands of rows and
 * Finish ends the stream and gives its length. After a failure, further rows are refused until
 * Start succeeds again. Running out of room only sets overflow: coding goes on and Finish then
 * gives 0. libjpeg errors come back by longjmp, so Start, WriteRows and Finish arm the jump buffer
 * themselves before they call the coder.
 */
#include "platform/media/jpeg_rows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace plat {

struct JpegRowWriter::Impl {
  jpeg_compress_struct cinfo{};
  struct Error {
    // Must stay the first member: ErrorExit casts libjpeg's pointer to it back to the whole Error
    // to reach the jump buffer.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
  } err{};
  jpeg_destination_mgr dest{};
  std::span<std::uint8_t> out;
  std::uint8_t spill[4096];  // bytes past `out` go here and are thrown away
  bool created = false, started = false, failed = false, overflow = false;
  int rowsLeft = 0;

  static Impl& Of(j_compress_ptr c) { return *static_cast<Impl*>(c->client_data); }

  // libjpeg reports errors by calling this; it must not return.
  [[noreturn]] static void ErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<Error*>(c->err)->jump, 1); }
  static void Quiet(j_common_ptr /*unused*/) {}

  static void InitDestination(j_compress_ptr c) {
    Impl& d = Of(c);
    // With no room at all the spill buffer serves from the first byte, and the picture already
    // counts as overflowed.
    if (d.out.empty()) {
      Spill(c);
      return;
    }
    c->dest->next_output_byte = d.out.data();
    c->dest->free_in_buffer = d.out.size();
  }
  static boolean Spill(j_compress_ptr c) {
    Impl& d = Of(c);
    d.overflow = true;
    c->dest->next_output_byte = d.spill;
    c->dest->free_in_buffer = sizeof d.spill;
    return TRUE;
  }
  static void TermDestination(j_compress_ptr /*unused*/) {}

  // Drops the picture but not the compressor, so a later Start can use it again without creating
  // it anew.
  void Fail() {
    jpeg_abort_compress(&cinfo);
    started = false;
    failed = true;
  }
};

namespace {

// Hands `count` rows to the coder; how many it took. Kept apart from the
// callers' setjmp, which would clobber a loop's variables.
int Scanlines(j_compress_ptr c, const std::uint8_t* rows, std::size_t stride, int count) {
  constexpr int kAtOnce = 64;
  JSAMPROW pointers[kAtOnce];
  int done = 0;
  while (done < count) {
    const int n = std::min(count - done, kAtOnce);
    for (int i = 0; i < n; ++i) pointers[i] = const_cast<JSAMPROW>(rows + std::size_t(done + i) * stride);
    const auto took = int(jpeg_write_scanlines(c, pointers, JDIMENSION(n)));
    done += took;
    if (took != n) break;
  }
  return done;
}

}  // namespace

JpegRowWriter::JpegRowWriter() : d_(std::make_unique<Impl>()) {}

JpegRowWriter::~JpegRowWriter() {
  if (d_->created) jpeg_destroy_compress(&d_->cinfo);
}

bool JpegRowWriter::Start(int width, int height, int quality, JpegSubsampling subsampling,
                          std::span<std::uint8_t> out) {
  Impl& d = *d_;
  if (d.started) d.Fail();
  // Stays set until the last step of Start, so that an early return leaves WriteRows and Finish
  // refusing.
  d.failed = true;
  if (width < 1 || height < 1 || width > kJpegMaxSide || height > kJpegMaxSide || quality < 0 || quality > 100)
    return false;
  if (subsampling != JpegSubsampling::S411 && subsampling != JpegSubsampling::S444) return false;
  if (!d.created) {
    d.cinfo.err = jpeg_std_error(&d.err.mgr);
    d.err.mgr.error_exit = Impl::ErrorExit;
    d.err.mgr.output_message = Impl::Quiet;
    if (setjmp(d.err.jump)) return false;
    // Needs err in place already, since creation itself can fail, and clears the dest pointer,
    // which is therefore set after it.
    jpeg_create_compress(&d.cinfo);
    d.created = true;
    d.cinfo.client_data = &d;
    d.dest.init_destination = Impl::InitDestination;
    d.dest.empty_output_buffer = Impl::Spill;
    d.dest.term_destination = Impl::TermDestination;
    d.cinfo.dest = &d.dest;
  }
  d.out = out;
  d.overflow = false;
  if (setjmp(d.err.jump)) return d.Fail(), false;
  jpeg_compress_struct& c = d.cinfo;
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c);
  // As JpegWrite codes: the fast transform below quality 96.
  jpeg_set_quality(&c, quality, TRUE);
  c.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
  jpeg_set_colorspace(&c, JCS_YCbCr);
  // Comes after jpeg_set_colorspace, which resets the sampling factors. Luma 2 against chroma 1
  // gives one chroma sample for a 2 x 2 block; 1 against 1 keeps chroma at full size.
  const int luma = subsampling == JpegSubsampling::S411 ? 2 : 1;
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = luma;
  for (int k = 1; k < 3; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  d.started = true;
  d.failed = false;
  d.rowsLeft = height;
  return true;
}

bool JpegRowWriter::WriteRows(const std::uint8_t* rows, std::size_t stride, int count) {
  Impl& d = *d_;
  if (!d.started || d.failed) return false;
  // Too many rows spoil the whole picture: with 10 rows left, a count of 20 codes none of them. A
  // count of 0 is accepted, even with null rows.
  if (count < 0 || count > d.rowsLeft || (count > 0 && !rows)) return d.Fail(), false;
  if (setjmp(d.err.jump)) return d.Fail(), false;
  if (Scanlines(&d.cinfo, rows, stride, count) != count) return d.Fail(), false;
  d.rowsLeft -= count;
  return true;
}

std::size_t JpegRowWriter::Finish() {
  Impl& d = *d_;
  if (!d.started || d.failed) return 0;
  if (d.rowsLeft != 0) return d.Fail(), 0;
  if (setjmp(d.err.jump)) return d.Fail(), 0;
  jpeg_finish_compress(&d.cinfo);
  d.started = false;
  // After an overflow free_in_buffer describes the spill buffer, so the subtraction below holds
  // only without one: 10000 bytes of room with 2500 free gives 7500.
  if (d.overflow) return 0;
  return d.out.size() - d.dest.free_in_buffer;
}

}  // namespace plat
