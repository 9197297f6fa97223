// The live view: the whole content of the main frame. It owns the DVR link,
// the skin reader, the options and the sixteen picture buffers; lays its
// skin out, divides the picture area into tiles, rotates channels, draws the
// pictures the link decodes and its overlay texts.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/skin_button.h"
#include "kit/skin_ini_reader.h"
#include "kit/skin_layout.h"
#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "viewer/common/screen_division.h"
#include "viewer/common/window_look.h"
#include "viewer/link/dvr_link.h"
#include "viewer/link/link_clients.h"
#include "viewer/live/live_controls.h"
#include "viewer/live/ptz_table.h"
#include "viewer/playback/playback_host.h"

namespace viewer {

class CMainFrame;
class CCorvaneView;
// Runs the setup dialog on the view and returns IDOK or IDCANCEL; set by the
// program, since the setup library sits above the view.
using SetupRunner = int (*)(CCorvaneView& view);
void SetSetupRunner(SetupRunner runner);

constexpr std::uintptr_t IDT_VIEW_TICK = 100;
constexpr std::uintptr_t IDT_VIEW_DRAG = 1001;
constexpr std::uintptr_t IDT_VIEW_ARCHIVE = 2;
// Archive's wait for the DVR's answer to its play request.
constexpr std::uintptr_t IDT_VIEW_ARCHIVE_WAIT = 3;
constexpr unsigned kArchiveWaitMs = 10000;
constexpr unsigned kArchivePollMs = 20;

// Posted to itself when the DVR said it disconnected: the box is shown once
// the link's reply handling has returned.
constexpr plat::UINT WM_VIEW_DVR_DISCONNECTED = plat::WM_USER + 0x120;
// Posted to itself when a connection could not be made; the box follows.
constexpr plat::UINT WM_VIEW_CONNECT_FAILED = plat::WM_USER + 0x121;

// What the user is told when a connection to host:port failed.
std::string ConnectFailedText(std::string_view host, unsigned port, int error);
// What the user is told when the options could not be saved at Exit.
std::string SaveFailedText(const std::vector<std::filesystem::path>& files);

// The StatusLineCode texts of the live window.
std::string StatusLineText(StatusLineCode code, const CDvrLink* link);
// "AM %02d : %02d : %02d" for the hours 0 to 12, "PM ..." with the hour less 12 after.
std::string ClockTimeText(int hour, int minute, int second);
// "%s : %03d%%" of a position as the model reports it.
std::string PositionText(std::string_view label, std::uint32_t value, std::uint32_t modelCode);
// The quality name and resolution of a picture's flags.
std::string QualityText(std::uint32_t flags, std::uint32_t videoStandard);
// The source rectangle of a stretch corrected by the model; false: nothing drawn.
bool ModelSourceRect(std::uint32_t modelCode, int x, int y, int imageWidth, int imageHeight, int width, int height,
                     plat::Rect& src);

class CCorvaneView : public plat::Window, public plat::DialogKeyForm, public LinkView, public PlaybackHost {
 public:
  CCorvaneView();
  ~CCorvaneView() override;

  // The view as the frame's only child, then its first update.
  bool CreateView(CMainFrame* frame);
  void OnInitialUpdate();

  // Esc, Enter and Space do nothing in the live window: no key closes it or
  // presses a button. Other keys take the form's handling: Tab stops on the
  // controls with WS_TABSTOP (its skin buttons are pictures, not stops).
  bool PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) override;

  // LinkView.
  LinkViewState& Shared() override { return m_shared; }
  const LinkViewState& Shared() const { return m_shared; }
  void ShowStatus(StatusLineCode code) override;
  void Disconnect() override;
  void Connect() override;
  void ShowRecordPlayPosition(std::uint32_t recordPos, std::uint32_t playPos) override;
  int OnImageHeader(const FrameRecordHeader& header, std::uint32_t& pictureLength) override;
  void DrawChannelPicture(ChannelPicture& picture) override;
  void SendPendingPtz() override;
  void ToggleActivityWheel() override;
  void ResetActivityWheel() override;
  void ReportDvrDisconnected() override;
  void ReportConnectFailed(std::string_view host, unsigned port, int error) override;

  // PlaybackHost.
  const ViewerOptions& Options() const override { return m_shared.options; }
  std::uint32_t ModelCode() const override { return m_shared.modelCode; }
  int PictureWidth() const override { return m_shared.imageWidth; }
  int PictureHeight() const override { return m_shared.imageHeight; }
  bool ShowsFps() const override { return m_bShowFps != 0; }
  void LeavePlayback() override { ShowPlayback(0); }
  std::function<void()> ProgramCloser() const override;

  // Screen division and rotation.
  bool IsChannelBlocked(int channel) const { return IsBlocked(Division(), channel); }
  void SetDisplayMode(DisplayMode mode);
  void SetChannelCheck(int channel, int on);
  void OnModeButton(int id);
  void RestoreModeButton(int id);
  void OnChannelButton(int id);
  void OnRotateButton();
  void RotateStep();
  void RotationTick();
  bool IsChannelVisible(int channel) const { return viewer::IsChannelVisible(Division(), channel); }

  // Buttons and the window.
  void OnConnectButton(int id);
  void OnExit();
  void OnArchive();
  void ShowPlayback(int flag);
  PlaybackWindow* PlaybackDlg() const { return m_pPlaybackDlg.get(); }
  bool IsArchiveWaiting() const { return m_bArchiveWaiting; }
  void OnSetup();
  void RelaySetupRequest();
  void SetFullScreen(int on, int forPlayback);
  void FlushArpCache();
  void DrawClock();
  void DrawPtzCamera();
  void UpdateQualityText(std::uint32_t flags);

  // PTZ control: the skin buttons' notices and the command table.
  void OnSkinButtonPress(int code, int pressed);
  void OnSkinButtonState(int code, int on);
  void OnSkinButtonCancel();
  void OnPtzEvent(int code, int pressed);
  void ClearPtzTable();
  void BuildPtzTable();
  void LoadPtzFile(const std::string& path);
  void OnPtzFileMissing();

  // Skin layout.
  void LoadOverlayRects();
  void LayoutSkin();
  void ReleaseSkin();

  CDvrLink* Link() const { return m_pLink.get(); }
  kit::CSkinButton& Button(int id);
  std::string m_strQuality;

  // State of the division (see screen_division.h).
  DisplayMode m_wDisplayMode = kDisplay4;
  DisplayMode m_wPrevDisplayMode = kDisplay4;
  std::uint16_t m_wSingleChannel = 0x100;
  std::int32_t m_nFirstChannel = 0;
  std::array<plat::Rect, 16> m_rcTile{};
  std::uint8_t m_bRotating = 0, m_byRotatePeriod = 0, m_byRotateCounter = 0;

  // The last picture of each channel, kept for the repaints, and the format
  // of the one drawn last.
  PictureBuffers m_pFrameBuf;
  plat::PictureFormat m_bmiFrame;

  // Drawing state.
  std::uint32_t m_dwPictureFlags = 0, m_dwLastFlags = 0, m_dwQualityFlags = 0;
  std::uint8_t m_bySkipCount = 0;
  std::uint32_t m_dwVideoStd = 0, m_dwPrevVideoStd = 0;
  // A picture of the channel is in its buffer. Kept apart from the pixels,
  // so a picture whose first byte is 0 (a dark top-left pixel) still counts.
  std::array<bool, 16> m_bHasPicture{};
  std::uint16_t m_wFieldLines = 240;
  plat::Rect m_rcSource{0, 0, 720, 240};  // x, y, width, height of the next stretch
  std::uint8_t m_byPtzCamera = 0;
  PtzCommandTable m_ptzTable{};
  int m_nPtzLastMove = 0;
  int m_nPtzStopCount = 0;
  int m_nPtzTypeApplied = 0;
  std::string m_strPtzFile;
  int m_bShowFps = 0;
  int m_nMaxStopCount = 5;
  int m_bDragArmed = 1;
  int m_bModeChanged = 0;
  plat::Bitmap m_hLogo;
  plat::Bitmap m_bmpSkin;
  std::string m_strRecPos = "R-POS", m_strPlayPos = "P-POS";
  // A text the overlay shows and where; emptied once something paints over
  // it. Texts that come with every picture are drawn only when they change.
  struct ShownText {
    std::string text;
    plat::Rect rect{};
  };
  ShownText m_shownRecPos, m_shownPlayPos, m_shownQuality;
  bool m_bDrawReady = false;  // the skin is laid out (stands for the drawing handle)

  // Rectangles of the skin.
  plat::Rect m_rcLogo{}, m_rcSkin{}, m_rcImageArea{}, m_rcSysDate{}, m_rcSysTime{}, m_rcCurStatus{};
  plat::Rect m_rcImgQuality{}, m_rcRecPercent{}, m_rcPlayPercent{}, m_rcImgFrame{}, m_rcPtzCamera{};
  plat::Font m_fontOverlay;

  // Remote playback: set before the view is created; none leaves Archive without a window.
  PlaybackWindowFactory m_playbackFactory;
  unsigned m_nArchiveWaitMs = kArchiveWaitMs;

 private:
  DivisionState Division() const;
  void TakeDivision(const DivisionState& s);
  void ResetViewState();
  // Every skin button of the window, in the order of its setup.
  void BuildSkinTable();
  void StretchTile(int channel, const plat::Rect& tile, int bufferChannel, int sx, int sy, int sw, int sh);
  void DrawQualityText(plat::DeviceContext& dc);
  void DrawTileFrame(plat::DeviceContext& dc, const plat::Rect& r);
  void DrawLogo(plat::DeviceContext& dc);
  void OverlayStyle(plat::DeviceContext& dc) const;
  void ForgetShownTextsOver(const plat::Rect& r);
  void OnPaint();
  void ShowDvrDisconnectedBox();
  void ShowConnectFailedBox();
  // A link that dropped its connection by itself: the window stops showing
  // a live connection.
  void FollowLinkState();
  void OnTimer(std::uintptr_t id);
  void OnLButtonDown();
  void OnLButtonDblClk(plat::Point p);
  void ZeroBuffers();
  void EndPtzPresses();
  void SendPtzSlot(int camera, int slot);
  void ArchiveWaitTick();
  void EndArchiveWait(bool resumeLive);

  LinkViewState m_shared;
  CMainFrame* m_pFrame = nullptr;
  std::unique_ptr<CDvrLink> m_pLink;
  std::unique_ptr<PlaybackWindow> m_pPlaybackDlg;
  bool m_bArchiveWaiting = false;
  std::string m_strConnectFailure;  // the text of the box to come
  std::uint32_t m_nArchiveStart = 0;
  std::unique_ptr<kit::CSkinIniReader> m_pSkin;
  ViewerIniPaths m_paths;
  bool m_bFramePicture = false;  // the picture to draw came with a frame record
  int m_nLastSingleChannel = -1;
  bool m_bSwitched = false;
  int m_nPtzTableType = -1;            // the protocol the table was built for
  std::uint8_t m_byPtzMoveCamera = 0;  // the camera of the last move sent

  kit::CSkinButton m_btnExit, m_btnConnect, m_btnDisconnect, m_btnRotate, m_btnSetting, m_btnPlayback, m_btnWheel;
  kit::CSkinButton m_btnScaleText, m_btnScalePlus, m_btnScaleMinus;
  kit::CSkinButton m_btnPtzCamPlus, m_btnPtzCamMinus, m_btnZoomIn, m_btnZoomOut, m_btnFocusIn, m_btnFocusOut;
  std::array<kit::CSkinButton, 8> m_btnPtz;
  std::array<kit::CSkinButton, 7> m_btnMode;
  std::array<kit::CSkinButton, 16> m_btnChannel;
  plat::Static m_staticScale;
  kit::CSkinButton m_none;
  std::vector<kit::SkinControlRow> m_skinRows;
};

}  // namespace viewer
