// The view's AVI export panel and picture editor buttons: the view as the
// export's controller and panel see it, and the edit command that hands a
// still of the video area to the editor.
#include <system_error>

#include "platform/ui/msgbox.h"
#include "player/dialogs/avi_backup_dlg.h"
#include "player/dialogs/image_edit_dlg.h"
#include "player/engine/export_control.h"
#include "player/view/player_frame.h"
#include "player/view/player_view.h"
#include "viewer/common/avi_capture_steps.h"

namespace player {

namespace {
inline constexpr const char* kNoPicture = "Can not command. It need pictuer for save.  ";
}  // namespace

struct ExportState : ExportViewPort, ExportPanelHost, EditorHost {
  explicit ExportState(CRQZPlayerView& v) : view(v) {}

  // ExportViewPort.
  std::filesystem::path ProgramFolder() const override { return view.m_programFolder; }
  RecordTime FirstChannelTime() const override {
    auto lock = view.Pictures().Lock();
    return view.Pictures().Channel(0).time;
  }
  bool ExportsShownChannel() const override { return view.Engine() && view.Engine()->ExportsShownChannel(); }
  void SelectChannel(int channel) override { view.OnChannelButton(IDC_CH_FIRST + channel); }
  void SetSkinEnabled(int id, bool on) override { view.Button(id).EnableSkin(on ? 1 : 0); }
  void SetBackupButtonState(int state) override { view.m_btnBackup.SetState(state); }
  void Pause() override { view.OnPlayControl(IDC_NG_PAUSE); }
  void Play() override {
    if (view.Engine()) view.Engine()->PlayForExport(view.Controls());
  }
  void ClosePanel() override { Close(); }
  void ShowError(const std::string& text) override { plat::MessageBox(&view, text, kProgramName, plat::MB_OK); }

  // ExportPanelHost.
  bool OnAviExport(AviExportCommand command) override {
    const bool ok = control.OnAviExport(command);
    SyncEngine();
    return ok;
  }
  BackupSettings Settings() const override { return control.Settings(); }
  void SetSettings(const BackupSettings& s) override {
    control.SetSettings(s);
    SyncEngine();
  }

  // EditorHost.
  void ShowMainWindow(bool show) override {
    if (view.Frame()) view.Frame()->ShowWindow(show ? plat::SW_SHOWNORMAL : plat::SW_HIDE);
  }

  // The engine hands over the export channel's pictures while the panel is open.
  void SyncEngine() {
    const BackupSettings s = control.Settings();
    view.Pictures().SetExport(panelOpen, s.channel, s.width, s.height);
    if (view.Engine()) view.Engine()->SetExport(panelOpen, s.channel, s.width, s.height);
  }

  bool Open() {
    view.m_checkAudio.EnableWindow(false);
    if (!panel) {
      panel = std::make_unique<CAviBackupDlg>(view.m_programFolder, view.m_skinFile);
      if (!panel->CreatePanel(&view, *this)) {
        panel.reset();
        plat::MessageBox(&view, "Error creating Dialog", kProgramName, plat::MB_OK);
        return false;
      }
    }
    BackupSettings s = control.Settings();
    s.channelCount = std::uint8_t(view.m_nChannelCount);
    control.SetSettings(s);
    view.m_btnOpen.EnableSkin(0);
    panelOpen = true;
    const plat::Rect r = view.ReadSkinRect("MAIN POS", "POS_BACKUP_WIN", view.m_bPal);
    panel->MoveWindow(r, true);
    panel->Setup();
    panel->ShowWindow(plat::SW_SHOW);
    panel->BringToTop();
    SyncEngine();
    if (ExportsShownChannel()) Pause();
    return true;
  }

  void Close() {
    if (panel) {
      panel->Stop();
      panel->ShowWindow(plat::SW_HIDE);
    }
    control.SetSettings({});
    view.m_btnOpen.EnableSkin(1);
    panelOpen = false;
    SyncEngine();
    Pause();
  }

  CRQZPlayerView& view;
  ExportController control{*this};
  std::unique_ptr<CAviBackupDlg> panel;
  std::unique_ptr<CImageEditDlg> editor;
  bool panelOpen = false;
};

void ExportStateDeleter::operator()(ExportState* p) const { delete p; }

void CRQZPlayerView::OnBackupButton() {
  if (!m_pExport) m_pExport.reset(new ExportState(*this));
  if (!m_pExport->panelOpen) {
    m_pExport->Open();
    return;
  }
  m_checkAudio.EnableWindow(true);
  m_pExport->Close();
}

void CRQZPlayerView::OnEditButton() {
  if (!m_pExport) m_pExport.reset(new ExportState(*this));
  ExportState& ex = *m_pExport;
  if (ex.panelOpen) {
    ex.Close();
  } else if (m_strPath.empty()) {
    plat::MessageBox(this, kNoPicture, "backup", plat::MB_OK);
    return;
  }
  OnPlayControl(IDC_NG_PAUSE);
  // The video area as drawn, into the temporary file the editor loads.
  const int w = m_nVideoWidth, h = m_nVideoHeight;
  plat::Bitmap area(w, h);
  {
    std::lock_guard lock(SurfaceLock());
    plat::DeviceContext dc(area);
    dc.BitBlt(0, 0, w, h, Surface(), m_videoOrigin.x, m_videoOrigin.y);
  }
  const std::vector<std::uint8_t> rows = viewer::Dib24Rows(area, true);
  plat::BitmapInfoHeader hd;
  hd.biWidth = w, hd.biHeight = h, hd.biBitCount = 24, hd.biSizeImage = std::uint32_t(rows.size());
  const std::filesystem::path tmp = m_programFolder / "Backup" / "tmp.bmp";
  // The picture rows need no fill bytes at the video area's width.
  WriteBmpFile(tmp, rows.data(), w, h, hd);
  if (!ex.editor) {
    auto editor = std::make_unique<CImageEditDlg>(&ex);
    if (!editor->CreateSkinned(m_programFolder, m_skinFile)) {
      // The main window stays as it is: no editor to take its place.
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      plat::MessageBox(this, "Error creating Dialog", kProgramName, plat::MB_OK);
      return;
    }
    ex.editor = std::move(editor);
  }
  const int channel = m_controls.pageStart.load();
  RecordTime recordTime;
  {
    auto lock = Pictures().Lock();
    recordTime = Pictures().Channel(std::clamp(channel, 0, 15)).time;
  }
  const EditPictureRecord record{channel, tmp, m_startTime.value_or(RecordTime{}), m_endTime.value_or(RecordTime{}),
                                 recordTime};
  const plat::Rect frame = Frame() ? Frame()->GetWindowRect() : GetWindowRect();
  ex.editor->SetRecord(m_bPal, frame.Width(), frame.Height(), record);
  ex.editor->MoveWindow(frame, true);
  ex.editor->SetBitmapInfo(hd);
  ex.editor->SendMessage(WM_EDIT_LOADPICTURE);
  ex.editor->ShowWindow(plat::SW_SHOW);
  ex.ShowMainWindow(false);
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
}

bool CRQZPlayerView::IsExportRunning() const { return m_pExport && m_pExport->panelOpen; }

void CRQZPlayerView::StopExport() {
  if (m_pExport && m_pExport->panel) m_pExport->panel->Stop();
}

void CRQZPlayerView::WriteExportFrame(int channel, const RecordTime& time, PictureRect crop, int /*unused*/,
                                      std::span<const std::uint8_t> pixels24, int width, int /*unused*/) {
  // Reached only while the panel is open, after the state was made. The
  // pictures are as wide as the engine decoded them: 720 pixels for the
  // frame stream, often 352 for the group format.
  if (m_pExport)
    m_pExport->control.Export().WriteAviFrame(
        {.channel = channel, .time = time, .crop = crop, .pixels = pixels24, .width = width});
}

void CRQZPlayerView::ReleaseExportWindows() {
  if (!m_pExport) return;
  // An export still running ends with its log and a complete file.
  m_pExport->control.Shutdown();
  if (m_pExport->panel) {
    m_pExport->panel->FreeSkin();
    m_pExport->panel->Destroy();
  }
  if (m_pExport->editor) {
    m_pExport->editor->Release();
    m_pExport->editor->Destroy();
  }
}

}  // namespace player
