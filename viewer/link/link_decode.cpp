// The link's decoding of a reply's payload: frame records through the JPEG
// 2000 decoder, plain JPEG pictures, the event-log file.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "platform/media/jpeg.h"
#include "viewer/common/channel_code.h"
#include "viewer/common/tile_plan.h"
#include "viewer/link/dvr_link.h"

namespace viewer {

namespace {

// Where a JPEG payload carries the playback window's channel mask.
constexpr std::size_t kJpegChannelMaskOffset = 108;

// 24 bits a pixel, rows top-down and padded as a DIB's.
plat::PictureFormat JpegPictureFormat(int width, int height, std::size_t stride) {
  plat::PictureFormat f;
  f.bmiHeader.biWidth = width;
  // A negative height marks the rows as top-down. A 5 x 3 picture with a stride of 16 gets
  // biHeight -3 and biSizeImage 48.
  f.bmiHeader.biHeight = -height;
  f.bmiHeader.biBitCount = 24;
  f.bmiHeader.biCompression = plat::BI_RGB;
  f.bmiHeader.biSizeImage = std::uint32_t(stride * std::size_t(height));
  return f;
}

}  // namespace

void CDvrLink::OnPayloadComplete() {
  const bool frameRecord = HasFrameRecordMarker(Payload());
  // A JPEG picture is not drawn before the frame records that came first.
  if (!m_bPlayOnWorkers && (m_nState != kLinkStateLive || !frameRecord)) DrainLivePictures();
  if (m_nState == kLinkStateEventLog)
    OnEventLog();
  else if (frameRecord)
    OnFrameJ2k();
  else
    OnFrameJpeg();
}

void CDvrLink::OnEventLog() {
  m_nState = m_nSavedState;
  if (WriteEventLogFile(m_eventLogPath, m_payload)) {
    // The event list reads the file a little later, without holding up the
    // window meanwhile.
    m_bEventLogWaiting = true;
    SetTimer(IDT_LINK_EVENTLOG, kEventLogHandOverMs);
  } else if (m_pPlaybackDlg) {
    m_pPlaybackDlg->OnEventLogFailed();
  }
}

void CDvrLink::HandOverEventLog() {
  KillTimer(IDT_LINK_EVENTLOG);
  if (!m_bEventLogWaiting) return;
  m_bEventLogWaiting = false;
  if (m_pPlaybackDlg) m_pPlaybackDlg->OnEventLogReceived();
}

bool WriteEventLogFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // A fresh file of our own beside the target, renamed over it: whatever
  // was planted at the path (a link, say) is replaced, never written through.
  static unsigned serial = 0;
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path temp =
        dir / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(serial++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += std::size_t(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
  }
  return false;
}

bool CDvrLink::CopyFrameRecord(FrameRecordHeader& header, std::uint8_t* headerCopy, std::uint8_t* cs,
                               std::size_t& csLen) const {
  const auto payload = Payload();
  const std::size_t n = std::min(payload.size(), kFrameHeaderCopySize);
  std::memset(headerCopy, 0, kFrameHeaderCopySize);
  std::memcpy(headerCopy, payload.data(), n);
  header = ReadFrameRecordHeaderPadded({headerCopy, kFrameHeaderCopySize});
  csLen = 0;
  if (payload.size() <= kFrameHeaderCopySize) return true;
  const auto data = payload.subspan(kFrameHeaderCopySize);
  if (((data.size() + 3) & ~std::size_t(3)) > kPictureBufferSize) return false;  // too big: dropped
  csLen = SwapWordBytesCopy(data, {cs, kPictureBufferSize});
  return true;
}

bool CDvrLink::PrepareJ2k(FrameRecordHeader& header) {
  return CopyFrameRecord(header, m_headerCopy, m_codestream.get(), m_codestreamLen);
}

bool CDvrLink::DecodeJ2k(std::uint32_t pictureLength) {
  return DecodeLiveCodestream(m_decoder.get(), m_codestream.get(), m_codestreamLen, pictureLength, m_decoded.get(),
                              &m_bmiDecoded);
}

bool CDvrLink::TimedDecodeJ2k(std::uint32_t pictureLength) {
  // With workers for the pictures one thread cannot keep up with, a picture
  // decoded here is one it can: split over the decoder's helpers it would
  // only cost more, most of all on a busy machine, where the caller spins
  // for helpers kept from a core.
  const bool whole = m_decoder && m_nLiveWorkers > 0;
  if (whole) m_decoder->SetSplit(plat::J2kDecoder::Split::Never);
  const std::int64_t start = plat::QueryPerformanceCounter();
  const bool ok = DecodeJ2k(pictureLength);
  m_nLastDecodeCounts = plat::QueryPerformanceCounter() - start;
  if (whole) m_decoder->SetSplit(plat::J2kDecoder::Split::Auto);
  return ok;
}

bool CDvrLink::DecodesLiveInPlace() const {
  if (m_nLiveWorkers == 0) return true;
  if (m_bLiveAlwaysOnWorkers) return false;
  return (!m_liveQueue || m_liveQueue->Empty()) &&
         plat::QueryPerformanceCounter() - m_nLiveAskedAt > m_nLastDecodeCounts;
}

std::uint8_t CDvrLink::ReadDecodedChannel(std::span<const std::uint8_t> picture) const {
  if (m_pView && ViewerReadsCode27(m_pView->Shared().modelCode))
    return ReadViewerChannelCode27(picture, m_nChannelCount);
  return ReadChannelCode4(picture);
}

void CDvrLink::OnFrameJ2k() {
  if (!m_codestream || !m_decoded) return;
  FrameRecordHeader header;
  std::uint32_t pictureLength = 0;
  if (m_nState == kLinkStateLive) {
    if (!m_pView) return;
    if (!DecodesLiveInPlace()) {
      QueueLiveJ2k();
      return;
    }
    ++m_pView->Shared().fpsCount;
    if (PrepareJ2k(header) && header.HasMarker() && m_pView->OnImageHeader(header, pictureLength) == 0 &&
        TimedDecodeJ2k(pictureLength)) {
      const std::uint8_t ch = ReadDecodedChannel(DecodedPicture());
      m_byDecodedChannel = ch;
      if (ch < kLinkChannels) {
        ChannelPicture picture(ch, m_bmiDecoded, m_decoded);
        m_pView->DrawChannelPicture(picture);
      }
    }
    // A picture that could not be decoded is dropped; the loop goes on.
    ContinueLiveAfterJ2k();
  } else if (IsPlaybackState(m_nState)) {
    LinkPlayback* pb = m_pPlaybackDlg;
    if (!pb || !pb->Shared().playbackActive) return;
    if (m_bPlayOnWorkers) {
      QueuePlayJ2k();
      return;
    }
    if (m_pView) ++m_pView->Shared().fpsCount;
    if (PrepareJ2k(header) && header.HasMarker() &&
        pb->UpdateFrameInfo(m_byDecodedChannel, header, pictureLength) == 0 && DecodeJ2k(pictureLength))
      DrawPlayedPicture(pb, header, m_bmiDecoded, m_decoded);
    SendNextPlayOp();
  }
}

void CDvrLink::DrawPlayedPicture(LinkPlayback* pb, const FrameRecordHeader& header, const plat::PictureFormat& format,
                                 PictureBuffer& pixels) {
  const std::uint8_t c = ReadDecodedChannel(DecodedBytes(pixels, format));
  m_byDecodedChannel = c;
  const auto cell = std::uint8_t(GroupStart(c, GroupSize(SplitOf(header.pictureFlags))));
  ChannelPicture picture(cell, format, pixels);
  if (cell < kLinkChannels && pb->DrawChannel(picture)) {
    pb->ToggleActivityWheel();
    pb->Shared().idle = 0;
  }
}

LiveDecodeQueue::Picture* CDvrLink::FreePicture() {
  if (!m_liveQueue)
    m_liveQueue = std::make_unique<LiveDecodeQueue>(m_nLiveWorkers, m_nLiveMostWorkers,
                                                    [this] { PostMessage(WM_LINK_LIVE_DECODED); });
  LiveDecodeQueue::Picture* p = m_liveQueue->Free();
  if (!p) {
    // Only a request sent outside the loop finds every picture taken.
    FinishLivePictures(true);
    p = m_liveQueue->Free();
  }
  return p;
}

// The picture is decoded on a worker while the next is asked for; the view
// checks its header and draws it when it is done, in the order of arrival.
void CDvrLink::QueueLiveJ2k() {
  ++m_pView->Shared().fpsCount;
  if (LiveDecodeQueue::Picture* p = FreePicture()) {
    p->played = false;
    FrameRecordHeader& h = p->header;
    if (CopyFrameRecord(h, p->headerCopy, p->codestream.get(), p->codestreamLen) && h.HasMarker()) {
      // A quad part the view never draws is not decoded.
      p->decode = LiveDrawsQuadPart(h, {p->headerCopy, kFrameHeaderCopySize});
      m_liveQueue->Submit(p);
    }
  }
  m_bLiveAskWaits = !m_liveQueue->Free();
  if (!m_bLiveAskWaits) ContinueLiveAfterJ2k();
}

// Every picture is handed in, one the link cannot take too: the window's
// calls for its reply still come in their place. Played frames come one a
// request, so the next is asked for however many are decoding; the reply
// finds a picture free, or waits for the oldest.
void CDvrLink::QueuePlayJ2k() {
  if (m_pView) ++m_pView->Shared().fpsCount;
  const std::uint32_t serial = m_streamSerial;
  LiveDecodeQueue::Picture* p = FreePicture();
  if (serial != m_streamSerial) return;  // ended while the oldest was drawn
  if (p) {
    p->played = true;
    p->reply = m_playReply;
    p->decode =
        CopyFrameRecord(p->header, p->headerCopy, p->codestream.get(), p->codestreamLen) && p->header.HasMarker();
    m_liveQueue->Submit(p);
  }
  SendNextPlayOp();
}

bool CDvrLink::FinishOldestLivePicture(bool wait) {
  LiveDecodeQueue::Picture* p = m_liveQueue ? m_liveQueue->DoneFront(wait) : nullptr;
  if (!p) return false;
  const std::uint32_t serial = m_streamSerial;
  FinishLivePicture(*p);
  m_liveQueue->Release(p);
  return serial == m_streamSerial;
}

void CDvrLink::FinishLivePictures(bool waitForOldest) {
  for (bool wait = waitForOldest; FinishOldestLivePicture(wait);) wait = false;
  if (m_bLiveAskWaits && m_liveQueue && m_liveQueue->Free() && m_nState == kLinkStateLive && !m_inReply) {
    m_bLiveAskWaits = false;
    ContinueLiveAfterJ2k();
  }
}

// The same calls on the view as a picture decoded in place makes. The
// worker looked for the picture's end at the header's length: a view that
// hands back another length gets nothing drawn.
void CDvrLink::FinishLivePicture(LiveDecodeQueue::Picture& p) {
  if (p.ok) m_nLastDecodeCounts = p.decodeCounts;
  if (p.played) {
    FinishPlayedPicture(p);
    return;
  }
  if (!m_pView) return;
  std::memcpy(m_headerCopy, p.headerCopy, kFrameHeaderCopySize);
  std::uint32_t pictureLength = 0;
  if (m_pView->OnImageHeader(p.header, pictureLength) != 0 || !p.ok || pictureLength != p.header.pictureLength) return;
  const std::uint8_t ch = ReadDecodedChannel(DecodedBytes(p.decoded, p.format));
  m_byDecodedChannel = ch;
  m_bmiDecoded = p.format;
  if (ch < kLinkChannels) {
    ChannelPicture picture(ch, p.format, p.decoded);
    m_pView->DrawChannelPicture(picture);
  }
}

// The calls a played frame decoded in place makes, its reply's first.
void CDvrLink::FinishPlayedPicture(LiveDecodeQueue::Picture& p) {
  LinkPlayback* pb = m_pPlaybackDlg;
  if (!pb || !pb->Shared().playbackActive) return;
  pb->OnFrameTime(p.reply.frameTime0, p.reply.frameTime1);
  pb->ShowPercents(p.reply.playPosition);
  if (!p.decode) return;
  std::memcpy(m_headerCopy, p.headerCopy, kFrameHeaderCopySize);
  std::uint32_t pictureLength = 0;
  if (pb->UpdateFrameInfo(m_byDecodedChannel, p.header, pictureLength) != 0 || !p.ok ||
      pictureLength != p.header.pictureLength)
    return;
  m_bmiDecoded = p.format;
  DrawPlayedPicture(pb, p.header, p.format, p.decoded);
}

// Every picture still decoding is drawn before a reply of another kind is
// handled: nothing the DVR sent later overtakes it.
void CDvrLink::DrainLivePictures() {
  while (FinishOldestLivePicture(true)) {}
}

void CDvrLink::DropLivePictures() {
  m_bLiveAskWaits = false;
  if (m_liveQueue) m_liveQueue->Drop();
}

void CDvrLink::ContinueLiveAfterJ2k() {
  if (m_pView && m_pView->Shared().ptzPending) {
    m_pView->SendPendingPtz();
    plat::Sleep(5);
  }
  if (!(m_pPlaybackDlg && m_pPlaybackDlg->Shared().playbackActive)) {
    SendRequest(LINK_OP_LIVE);
    if (m_pView) m_pView->ToggleActivityWheel();
  }
}

void CDvrLink::ContinueLiveAfterJpeg() {
  if (!(m_pPlaybackDlg && m_pPlaybackDlg->Shared().playbackActive)) {
    SendRequest(LINK_OP_LIVE);
    if (m_pView) m_pView->ToggleActivityWheel();
  }
  if (m_pView && m_pView->Shared().ptzPending) {
    m_pView->SendPendingPtz();
    plat::Sleep(5);
  }
}

void CDvrLink::SendNextPlayOp() {
  LinkPlayback* pb = m_pPlaybackDlg;
  if (!pb || !pb->Shared().searching) return;
  switch (m_nNextPlayOp) {
    case LINK_OP_PLAY_NEXT: SendRequest(LINK_OP_PLAY_NEXT); break;
    case LINK_OP_PLAY_FROM:
      SendRequest(LINK_OP_PLAY_FROM);
      m_nNextPlayOp = LINK_OP_PLAY_NEXT;
      break;
    case LINK_OP_PLAY_STOP:
      SendRequest(LINK_OP_PLAY_STOP);
      pb->Shared().searching = 0;
      break;
    default: break;
  }
}

void CDvrLink::OnFrameJpeg() {
  if (m_nState == kLinkStateLive) {
    if (m_pView && FindJpegFrame(1)) {
      ++m_pView->Shared().fpsCount;
      m_pView->Shared().modelCode = kDvrModelJpeg;
      DecodeJpeg(1);
    }
    ContinueLiveAfterJpeg();
  } else if (IsPlaybackState(m_nState)) {
    if (m_pPlaybackDlg) {
      m_pPlaybackDlg->Shared().channelMask = plat::ReadLe32At(Payload(), kJpegChannelMaskOffset);
      if (FindJpegFrame(2)) {
        if (m_pView) ++m_pView->Shared().fpsCount;
        DecodeJpeg(2);
      }
    }
    SendNextPlayOp();
  }
}

bool CDvrLink::FindJpegFrame(int mode) {
  const auto p = Payload();
  const auto at = [&](std::size_t k) -> std::uint8_t { return k < p.size() ? p[k] : 0; };
  std::uint8_t code = 0;
  bool end = false;
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (p[k] != 0xFF) continue;
    const std::uint8_t next = at(k + 1);
    if (next == 0xD8)
      code = at(k + 10) & 3u;
    else if (next == 0xD9)
      end = true;
  }
  if (mode == 1 && (!m_pView || (m_pView->Shared().shownMask & (1u << code)) == 0)) return false;
  m_byChannel = code;
  return end;
}

void CDvrLink::DecodeJpeg(int mode) {
  if ((mode == 1 ? m_pView == nullptr : m_pPlaybackDlg == nullptr) || !m_decoded) return;
  plat::JpegProps props;
  if (plat::JpegInit(&props) != plat::JPEG_OK) return;
  props.jpegIn = m_payload.data();
  props.jpegSize = m_payload.size();
  if (plat::JpegRead(&props, plat::JpegOp::ReadParams) == plat::JPEG_OK) {
    const int w = props.jpegWidth, h = props.jpegHeight;
    const std::size_t stride = plat::DibStride(w, 24);
    // A picture larger than the buffers of this DVR family is dropped.
    if (w > 0 && h > 0 && stride * std::size_t(h) <= kPictureBufferSize) {
      if (m_pView) {
        m_pView->Shared().imageWidth = w;
        m_pView->Shared().imageHeight = h;
      }
      props.pixels = m_decoded.get();
      props.pixelsSize = kPictureBufferSize;
      props.width = w;
      props.height = h;  // rows top-down, padded as a DIB's
      props.channels = 3;
      props.order = plat::PixelOrder::Bgr;
      props.rowPadding = int(stride - std::size_t(w) * 3);
      if (plat::JpegRead(&props, plat::JpegOp::ReadImage) == plat::JPEG_OK) {
        // The picture's own format: the JPEG 2000 decoder's is 32-bit.
        const plat::PictureFormat format = JpegPictureFormat(w, h, stride);
        ChannelPicture picture(m_byChannel, format, m_decoded);
        if (mode == 1) {
          m_pView->DrawChannelPicture(picture);
        } else if (LinkPlayback* pb = m_pPlaybackDlg; pb->DrawDecodedImage(picture)) {
          pb->ToggleActivityWheel();
          pb->Shared().idle = 0;
        }
      }
    }
  }
  plat::JpegFree(&props);
}

}  // namespace viewer
