/*
 * Runs the export panel as a small state machine around idle_. The constructor reads the layout,
 * CreatePanel makes the window and Setup, called after it, fills and places the lists. OnStart
 * copies the selections into the host's settings and sends kStart; Stop sends kStop and opens the
 * output folder. The two buttons' skins are switched together with idle_, so one of them shows as
 * enabled at a time.
 */
#include "player/dialogs/avi_backup_dlg.h"

#include <string>

#include "platform/core/open_folder.h"
#include "platform/gfx/dc.h"
#include "platform/ui/msgbox.h"
#include "player/dialogs/panel_skin.h"

namespace player {

namespace {

constexpr plat::COLORREF kPanelColour = plat::RGB(161, 160, 160);

plat::DialogTemplate PanelTemplate() {
  using K = plat::DialogItemKind;
  std::vector<std::string> rates;
  // The list index is the rate less one: the stored selection 9 shows "10", and OnStart turns
  // index 9 back into 10 frames a second.
  for (int i = 1; i <= 60; ++i) rates.push_back(std::to_string(i));
  plat::DialogTemplate t;
  t.fontFace = "Arial";
  t.fontPoints = 8;
  t.cx = 200, t.cy = 60;
  t.items = {
      {K::kComboBox, kPanelChannelList, "", 5, 5, 40, 100},
      {K::kComboBox, kPanelRateList, "", 50, 5, 40, 100, plat::WS_CHILD | plat::WS_VISIBLE, rates},
      {K::kComboBox, kPanelSizeList, "", 95, 5, 60, 100, plat::WS_CHILD | plat::WS_VISIBLE, {"360 * 240", "720 * 480"}},
  };
  return t;
}

}  // namespace

CAviBackupDlg::CAviBackupDlg(std::filesystem::path programFolder, std::filesystem::path resIni)
    : plat::Dialog(PanelTemplate()), folder_(std::move(programFolder)), ini_(std::move(resIni)) {
  skinRect_ = ReadPanelRect(ini_, "BACKUP POS", "POS_BACKUP_SKIN");
  channelRect_ = ReadPanelRect(ini_, "BACKUP POS", "POS_BACKUP_CHANNEL");
  rateRect_ = ReadPanelRect(ini_, "BACKUP POS", "POS_BACKUP_FRAMERATE");
  sizeRect_ = ReadPanelRect(ini_, "BACKUP POS", "POS_BACKUP_IMAGESIZE");
}

CAviBackupDlg::~CAviBackupDlg() = default;

bool CAviBackupDlg::CreatePanel(plat::Window* owner, ExportPanelHost& host) {
  // Only the pointer is kept, so the host must outlive the panel. It is stored before the window
  // exists, so the handlers set up in OnInitDialog find it.
  host_ = &host;
  return CreateFromTemplate(owner, true);
}

bool CAviBackupDlg::OnInitDialog() {
  SetBackgroundColor(kPanelColour);
  background_ = LoadPanelBitmap(ini_, folder_, "BACKUP", "SKIN");
  SetupPanelButton(start_, *this, ini_, folder_, "BTN_AVISTART", kPanelStartButton,
                   ReadPanelRect(ini_, "BACKUP POS", "POS_BACKUP_START"));
  SetupPanelButton(stop_, *this, ini_, folder_, "BTN_AVISTOP", kPanelStopButton,
                   ReadPanelRect(ini_, "BACKUP POS", "POS_BACKUP_STOP"));
  OnCommand(kPanelStartButton, plat::BN_CLICKED, &CAviBackupDlg::OnStart);
  OnCommand(kPanelStopButton, plat::BN_CLICKED, &CAviBackupDlg::Stop);
  OnCommand(kPanelChannelList, plat::CBN_SELCHANGE, &CAviBackupDlg::OnChannelChange);
  OnMessage(plat::WM_PAINT, [this](plat::WPARAM, plat::LPARAM) {
    Paint();
    return plat::LRESULT(0);
  });
  return true;
}

void CAviBackupDlg::Paint() {
  plat::PaintDC dc(this);
  if (!background_.IsNull())
    dc.BitBlt(skinRect_.left, skinRect_.top, skinRect_.Width(), skinRect_.Height(), background_, 0, 0);
}

void CAviBackupDlg::Setup() {
  idle_ = true;
  start_.EnableSkin(1);
  stop_.EnableSkin(0);
  channelSel_ = 0, rateSel_ = 9, sizeSel_ = 0;
  plat::ComboBox* channels = ChannelList();
  // Before CreatePanel there are no list controls and no host; the selections are reset all the
  // same.
  if (!channels || !host_) return;
  // Setup can run again for another backup; without this the new channel numbers would be added
  // below the old ones.
  channels->ResetContent();
  const int count = host_->Settings().channelCount;
  // With any other count the channel list stays empty.
  if (count == 1 || count == 4 || count == 8 || count == 16)
    for (int i = 1; i <= count; ++i) channels->AddString(std::to_string(i));
  // The positions in the template only serve until here, where the skin's rectangles replace them.
  channels->MoveWindow(channelRect_, true);
  RateList()->MoveWindow(rateRect_, true);
  SizeList()->MoveWindow(sizeRect_, true);
  channels->SetCurSel(channelSel_);
  RateList()->SetCurSel(rateSel_);
  SizeList()->SetCurSel(sizeSel_);
  EnableLists(true);
}

void CAviBackupDlg::EnableLists(bool enable) {
  for (int id : {kPanelChannelList, kPanelRateList, kPanelSizeList})
    if (plat::Window* w = Item(id)) w->EnableWindow(enable);
}

void CAviBackupDlg::OnStart() {
  if (!host_ || !idle_) return;
  // Works on a copy of the host's settings, so the fields this panel doesn't show go back
  // unchanged.
  BackupSettings s = host_->Settings();
  rateSel_ = RateList()->GetCurSel(), sizeSel_ = SizeList()->GetCurSel(), channelSel_ = ChannelList()->GetCurSel();
  s.frameRate = std::uint8_t(rateSel_ + 1);
  if (sizeSel_ == 0 || sizeSel_ == 1) {
    s.width = sizeSel_ == 0 ? 360 : 720;
    s.height = sizeSel_ == 0 ? 240 : 480;
  } else {
    plat::MessageBox(this, kBadBackupSize, "");
    plat::MessageBox(this, kBadBackupSize, "");
    s.width = s.height = 0;
  }
  // With nothing selected the index is -1, which the cast alone would turn into 255; it becomes
  // channel 0 instead.
  s.channel = std::uint8_t(std::max(channelSel_, 0));
  // The start command carries no values, so the settings must be with the host before it is sent.
  host_->SetSettings(s);
  idle_ = false;
  start_.EnableSkin(0);
  stop_.EnableSkin(1);
  if (!host_->OnAviExport(AviExportCommand::kStart)) {
    // Nothing runs: back to idle, the lists as they were.
    idle_ = true;
    start_.EnableSkin(1);
    stop_.EnableSkin(0);
    EnableLists(true);
    return;
  }
  EnableLists(false);
}

void CAviBackupDlg::Stop() {
  if (!idle_) {
    // Set before the host is called, so that a Stop reached again from inside the command finds
    // the panel idle and neither sends kStop nor opens the folder twice.
    idle_ = true;
    if (host_) host_->OnAviExport(AviExportCommand::kStop);
    start_.EnableSkin(1);
    stop_.EnableSkin(0);
    plat::OpenFolder(folder_ / "avi");
  }
  EnableLists(true);
}

void CAviBackupDlg::OnChannelChange() {
  if (!host_) return;
  BackupSettings s = host_->Settings();
  // Sent at once, without waiting for the start button; the list is disabled during an export, so
  // the user makes this change only between exports.
  channelSel_ = ChannelList()->GetCurSel();
  s.channel = std::uint8_t(std::max(channelSel_, 0));
  host_->SetSettings(s);
  host_->OnAviExport(AviExportCommand::kChannelChanged);
}

void CAviBackupDlg::FreeSkin() {
  start_.Destroy();
  stop_.Destroy();
}

}  // namespace player
