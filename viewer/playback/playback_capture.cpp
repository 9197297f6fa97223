// The playback window's pictures as files: the image area captured as the
// window shows it, snapshots with their overlays, and the Motion-JPEG
// capture on its 100 ms timer.
#include "kit/picture.h"
#include "platform/core/clock.h"
#include "platform/core/open_folder.h"
#include "platform/core/paths.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/common/format_text.h"
#include "viewer/playback/capture_rules.h"
#include "viewer/playback/playback_dlg.h"
#include "viewer/settings/options.h"

namespace viewer {

namespace fs = std::filesystem;

std::string CPlaybackDlg::FormatFrameTime() const { return FormatDateTime(m_shared.frameTime); }

std::string CPlaybackDlg::RecordPath() const { return m_pHost ? m_pHost->Options().recordPath : DefaultRecordPath(); }

void CPlaybackDlg::OpenRecordFolder(const fs::path& folder) { plat::OpenFolder(folder); }

// Copies the pixels from the window's own client area, so the result holds whatever is drawn there
// at that moment. Returns a null bitmap when there is no window or no rows are left after
// skipRows; callers test IsNull before using it.
plat::Bitmap CPlaybackDlg::CaptureImageArea(int skipRows) {
  const plat::Rect& a = m_imageArea;
  if (!IsCreated() || a.Width() <= 0 || a.Height() - skipRows <= 0) return {};
  plat::Bitmap shot(a.Width(), a.Height() - skipRows);
  plat::ClientDC window(this);
  plat::DeviceContext mem(shot);
  mem.BitBlt(0, 0, shot.Width(), shot.Height(), window, a.left, a.top + skipRows);
  return shot;
}

// --- snapshot -------------------------------------------------------------------

void CPlaybackDlg::DrawSnapshotOverlay(plat::DeviceContext& dc, int w, int h) {
  dc.SetBkMode(plat::TRANSPARENT);
  const int n = m_byGrid;
  if (n >= 2 && n <= 4) {
    OutlinedText(dc, 240, 5, FormatFrameTime());
    // Labels sit near the bottom middle of each tile. With a 720x480 picture and n = 2 a tile is
    // 360x240, so the first label is at (155, 220) and the second at (515, 220).
    const int cw = w / n, ch = h / n;
    int camera = m_byFirstChannel + 1;
    for (int r = 1; r <= n; ++r)
      for (int c = 0; c < n; ++c) OutlinedText(dc, cw / 2 - 25 + c * cw, r * ch - 20, FormatText("CAM%02d", camera++));
  } else if (n == 1) {
    dc.SetTextColor(plat::RGB(255, 0, 0));
    dc.DrawText(FormatText("CAM%d %s", m_bySelChannel + 1, FormatFrameTime().c_str()), plat::Rect{240, 5, 600, 35},
                plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE);
  }
}

void CPlaybackDlg::OnSaveSnapshot() {
  if (m_bModalBusy) return;
  PlaceWindow(0);
  plat::Bitmap shot = CaptureImageArea();
  if (shot.IsNull()) return;
  {
    plat::DeviceContext mem(shot);
    DrawSnapshotOverlay(mem, shot.Width(), shot.Height());
  }
  const int w = shot.Width(), h = shot.Height();
  // Read bottom-up and flipped: the rows top-down, as the file wants them.
  const std::vector<std::uint8_t> rows = Dib24Rows(shot, false);
  const fs::path folder = RecordPath();
  const fs::path file = SnapshotPath(folder, m_bySelChannel, m_shared.frameTime, plat::GetTickCount());
  const bool written =
      MakeRecordFolder(folder) && kit::WriteJpegFile(file, rows.data(), w, h, kSnapshotQuality, plat::DibStride(w, 24));
  PlaceWindow(0);
  if (!written) {
    plat::MessageBox(this, "Can't save the picture " + file.string(), "Message", plat::MB_ICONERROR);
    return;
  }
  OpenRecordFolder(folder);
}

// --- AVI capture ------------------------------------------------------------------

void CPlaybackDlg::OnSaveAvi() {
  if (m_bModalBusy) {
    m_btnSaveAvi.SetCheck(m_btnSaveAvi.GetCheck() ? 0 : 1);
    return;
  }
  if (m_bAviRecording)
    StopAviCapture(true);
  else
    StartAviCapture();
}

void CPlaybackDlg::StartAviCapture() {
  PlaceWindow(0);
  const fs::path folder = AviCaptureFolder(RecordPath(), plat::CurrentFolder());
  const std::optional<fs::path> made = CreateCaptureFile(folder, AviFileName(m_shared.frameTime));
  const fs::path file = made ? *made : folder / AviFileName(m_shared.frameTime);
  m_strAviName = file.filename().string();
  if (!made || !OpenAvi(m_avi, file, kAviFramesPerSecond, 0)) {
    if (made) {
      std::error_code ec;
      fs::remove(file, ec);  // the empty file made for the name
    }
    m_bAviRecording = 0;
    m_btnSaveAvi.SetCheck(0);
    return ReportAviFailure(file);
  }
  m_bAviRecording = 1;
  m_btnSaveAvi.SetCheck(1);
  SetTimer(IDT_PB_AVI_FRAME, m_nAviFrameMs);
}

void CPlaybackDlg::StopAviCapture(bool place, bool writeFailed) {
  if (place) PlaceWindow(0);
  m_bAviRecording = 0;
  KillTimer(IDT_PB_AVI_FRAME);
  const bool wasOpen = m_avi.IsOpen();
  const bool completed = CloseAvi(m_avi);
  m_btnSaveAvi.SetCheck(0);
  if (!wasOpen) return;
  if (writeFailed || !completed) return ReportAviFailure(m_avi.Path());
  OpenRecordFolder(m_avi.Path().parent_path());
}

void CPlaybackDlg::ReportAviFailure(const fs::path& file) {
  plat::MessageBox(this, "Can't record to " + file.string(), "Message", plat::MB_ICONERROR);
}

void CPlaybackDlg::CaptureAviFrame() {
  if (!m_bAviRecording) return;
  const plat::Bitmap shot = CaptureImageArea();
  if (shot.IsNull()) return;
  const int w = shot.Width(), h = shot.Height();
  m_nCaptureWidth = w;
  m_nCaptureHeight = h;
  const std::vector<std::uint8_t> rows = Dib24Rows(shot, false);
  plat::BitmapInfoHeader format;
  format.biWidth = w;
  format.biHeight = -h;
  format.biBitCount = 24;
  format.biSizeImage = std::uint32_t(rows.size());
  if (WriteAviFrame(0, true, kAviStampFontHeight, w, h, m_shared.frameTime, format, rows.data(), rows.size())) return;
  // A frame that was encoded but not stored: the file is not growing any
  // more, so the capture ends and says so rather than lose what follows.
  if (m_bAviWriteFailed) StopAviCapture(false, true);
}

bool CPlaybackDlg::WriteAviFrame(int /*unused*/, bool stamp, int fontHeight, int w, int h, const FrameDateTime& t,
                                 const plat::BitmapInfoHeader& format, const std::uint8_t* pixels, std::size_t bytes) {
  const AviFrameResult r =
      WriteCaptureFrame(m_avi, m_aviPicture, m_aviJpeg, stamp, fontHeight, w, h, t, format, pixels, bytes);
  m_bAviWriteFailed = r == AviFrameResult::kNotWritten;
  return r == AviFrameResult::kWritten;
}

}  // namespace viewer
