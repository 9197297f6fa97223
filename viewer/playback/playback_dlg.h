// The remote playback window: a caption-less top-level window drawn from the
// skin, with its buttons, the 24-hour time slider and the month calendar,
// up to sixteen picture cells and the texts of the time panel and status
// line. It asks the DVR link for recorded pictures and the link calls it
// back with the record range, every played frame and the play status.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/avi_writer.h"
#include "kit/calendar.h"
#include "kit/skin_button.h"
#include "kit/skin_ini_reader.h"
#include "kit/skin_layout.h"
#include "kit/time_slider.h"
#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/ui/dialog.h"
#include "viewer/link/dvr_link.h"
#include "viewer/link/link_clients.h"
#include "viewer/playback/capture_rules.h"
#include "viewer/playback/play_cells.h"
#include "viewer/playback/play_rules.h"
#include "viewer/playback/playback_host.h"

namespace viewer {

enum PlaybackControlId : int {
  IDC_PB_EXIT = 1049,
  IDC_PB_SAVE = 1050,
  IDC_PB_PRINT = 1051,
  IDC_PB_EVENT = 1052,
  IDC_PB_MODE_PLUS = 1053,
  IDC_PB_MODE_MINUS = 1054,
  IDC_PB_MODE1 = 1057,
  IDC_PB_MODE4 = 1058,
  IDC_PB_CH_FIRST = 1059,  // channels 1 to 16
  IDC_PB_CH_LAST = 1074,
  IDC_PB_RWPLAY = 1075,
  IDC_PB_BPLAY = 1076,
  IDC_PB_PAUSE = 1077,
  IDC_PB_FPLAY = 1078,
  IDC_PB_FFPLAY = 1079,
  IDC_PB_START = 1080,
  IDC_PB_HOUR_BACK = 1081,
  IDC_PB_HOUR_FORWARD = 1082,
  IDC_PB_END = 1083,
  IDC_PB_WHEEL = 1084,
  IDC_PB_SLIDER = 1085,
  IDC_PB_SAVE_AVI = 1086,
};

constexpr std::uintptr_t IDT_PB_RANGE_QUERY = 102;
constexpr std::uintptr_t IDT_PB_AVI_FRAME = 10003;
constexpr std::uintptr_t IDT_PB_KEEPALIVE = 10005;
// The event list's waits for its window and before it reads the file.
constexpr std::uintptr_t IDT_PB_EVENT_WAIT = 10011;
constexpr unsigned kPlaybackKeepAliveMs = 20000;
constexpr unsigned kRangeQueryDelayMs = 100;
// Posted to itself when the DVR refused to play: the box comes after the
// link's reply handling has returned.
constexpr plat::UINT WM_PB_PLAY_ERROR = plat::WM_USER + 0x130;
// Posted to itself when the event log came but could not be stored.
constexpr plat::UINT WM_PB_EVENT_LOG_ERROR = plat::WM_USER + 0x131;
constexpr char kEventLogFailText[] = "Fail receive event log !";

class CEventListDlg;

// The rectangles of the texts, in the order of their skin keys.
enum PlaybackTextRect : int {
  kRectPlayTime,
  kRectStartText,
  kRectStartTime,
  kRectEndText,
  kRectEndTime,
  kRectRequestText,
  kRectRequestTime,
  kRectRecText,
  kRectRecPercent,
  kRectPlayText,
  kRectPlayPercent,
  kRectQuality,
  kRectFrame,
  kRectStatus,
  kRectLogo,
  kTextRectCount,
};

class CPlaybackDlg : public plat::Window, public plat::DialogKeyForm, public LinkPlayback, public PlaybackWindow {
 public:
  CPlaybackDlg();
  ~CPlaybackDlg() override;

  // The hidden top-level window on the skin, joined to the host's link.
  // False when the window cannot be created.
  bool Create(PlaybackHost* host, CDvrLink* link);

  // PlaybackWindow (the live view).
  void StartPlayback(DisplayMode mode) override;
  void PlayFrom() override;
  void PlaceWindow(int flag) override;
  void ShowPlaybackWindow(bool show) override;
  void SetFps(std::uint8_t fps) override { m_byFps = fps; }
  void ShowLinkStatus(StatusLineCode code) override;
  void DetachView() override;
  // Every key in the window counts as the user's; then the dialog's keys:
  // Tab through the push buttons, the slider and the calendar, Enter and
  // Space press the focused button, Escape leaves as Exit does.
  bool PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) override;
  void OnDialogEscape() override { OnExit(); }

  // LinkPlayback (the link).
  LinkPlaybackState& Shared() override { return m_shared; }
  const LinkPlaybackState& Shared() const { return m_shared; }
  void OnRecordRange(std::uint32_t startDate, std::uint32_t startTime, std::uint32_t endDate,
                     std::uint32_t endTime) override;
  void SetRecordEnd(const FrameDateTime& t) override;
  void OnFrameTime(std::uint32_t w1, std::uint32_t w2) override;
  std::optional<FrameDateTime> PlainFrameTime(std::uint32_t w1, std::uint32_t w2) const override;
  void ShowPlayStatus(PlayStatus status) override;
  void ShowPercents(std::uint32_t playPos) override;
  void ShowStatusText(std::string_view text) override;
  int UpdateFrameInfo(std::uint8_t channel, const FrameRecordHeader& header, std::uint32_t& pictureLength) override;
  bool DrawChannel(ChannelPicture& picture) override;
  bool DrawDecodedImage(ChannelPicture& picture) override;
  void ToggleActivityWheel() override;
  void ResetActivityWheel() override;
  void OnEventLogReceived() override;
  void OnEventLogFailed() override;
  void ReportPlayError() override;

  // The event list.
  void OnEventLog();
  void PlayFromEvent(std::uint32_t stamp);
  // The event-log file: where the link writes it, read and looked for there.
  std::filesystem::path EventLogPath() const;

  // Snapshot, print and AVI capture.
  void OnSaveSnapshot();
  void OnPrint();
  void OnSaveAvi();
  void CaptureAviFrame();
  bool WriteAviFrame(int channel, bool stamp, int fontHeight, int w, int h, const FrameDateTime& t,
                     const plat::BitmapInfoHeader& format, const std::uint8_t* pixels, std::size_t bytes);
  std::string FormatFrameTime() const;

  // Screen division.
  void SetDisplayMode(DisplayMode mode);
  void LayoutCells(DisplayMode mode);
  bool IsChannelBlocked(int channel) const {
    return channel >= 0 && channel < 32 && ((m_shared.channelMask >> channel) & 1u);
  }
  bool IsCellVisible(int channel) const;

  // Buttons.
  void OnDirectionButton(int id);
  void OnStart();
  void OnEnd();
  void OnHourBack();
  void OnHourForward();
  void OnExit();
  void OnModePlus();
  void OnModeMinus();
  void StepMode(bool next);
  void OnModeButton(int id);
  void OnChannelButton(int id);
  void SetLinkConnected(int on);
  void GoToTime(const FrameDateTime& t);
  void SetPlayTime(std::uint32_t t, int force);
  // A frame of time `t` meets the boundary of the record the play goes towards.
  bool AtPlayBoundary(const FrameDateTime& t) const;

  kit::CSkinButton& Button(int id);
  kit::CTimeSlider& Slider() { return m_slider; }
  kit::CCalendarCtrl* Calendar() const { return m_pCalendar.get(); }
  const plat::Rect& TextRect(PlaybackTextRect k) const { return m_textRects[std::size_t(k)]; }
  const plat::Rect& ImageArea() const { return m_imageArea; }
  const plat::Rect& Cell(int channel) const { return m_cellRect[std::size_t(channel)]; }

  // Page, time model, transport and picture state of the window; what the
  // link reads and writes too is in Shared().
  std::uint8_t m_byFirstChannel = 0;
  std::uint8_t m_bySelChannel = kFourTilesShown;
  int m_bAviRecording = 0;
  FrameDateTime m_requestTime;
  std::optional<FrameDateTime> m_lastRequestTime;
  std::uint32_t m_nPlayTime = 0;  // PlayTimeWord
  int m_bRangeValid = 0;
  int m_bEndKnown = 0;
  int m_bJumpCheck = 0;
  int m_bModalBusy = 0;
  // A play asked for while the connection was being made: sent after the
  // login and range exchange.
  bool m_bPlayAfterRange = false;
  std::uint8_t m_byGrid = 2;
  DisplayMode m_wDisplayMode = 0, m_wPrevDisplayMode = 0;
  std::uint8_t m_byFps = 0;
  std::uint16_t m_wFieldLines = 240;
  plat::Rect m_crop = plat::Rect::XYWH(0, 0, 720, 240);
  std::uint32_t m_dwPictureFlags = 0, m_dwQualityFlags = 0;
  std::uint32_t m_dwPrevVideoStd = 0, m_dwVideoStd = 0;
  FrameSkip m_skip;
  std::string m_strQuality;
  // The last picture of each cell's buffer, kept for the repaints, with the
  // format each came in and that of the one drawn last.
  PictureBuffers m_pFrameBuf;
  std::array<plat::BitmapInfoHeader, kLinkChannels> m_bmiChannel{};
  plat::PictureFormat m_bmiImage;
  // A picture of the channel is in its buffer. Kept apart from the pixels,
  // so a picture whose first byte is 0 (a dark first pixel) still counts.
  std::array<bool, kLinkChannels> m_bHasPicture{};

  CEventListDlg* m_pEventListDlg = nullptr;
  kit::CAviWriter m_avi;
  std::string m_strAviName;
  int m_nCaptureWidth = 0, m_nCaptureHeight = 0;

  // Periods the tests shorten.
  unsigned m_nKeepAliveMs = kPlaybackKeepAliveMs;
  // A play from an event waits this long between its pause and its play.
  int m_nEventPauseMs = 10;
  // Period of the AVI frame timer; the file's rate stays that of 100 ms.
  unsigned m_nAviFrameMs = kAviFrameIntervalMs;
  // The event list's waits: for its window, and then before it reads.
  unsigned m_nEventVisibleMs = 10000, m_nEventLoadDelayMs = 1000;

 protected:
  using plat::Window::Create;

 private:
  void BuildSkinTable();
  void ReadTextRects();
  void LayoutSkin();
  void OnInitDialog();
  void OnDestroy();
  void OnPaint();
  void OnTimer(std::uintptr_t id);
  void OnHScroll();
  void OnLButtonDown();
  void OnLButtonDblClk(plat::Point p);
  void ShowPlayErrorBox();

  // The event list's waits, timer-driven so the window keeps working.
  enum class EventWait { kNone, kVisible, kLoad };
  void OnEventWaitTimer();
  void StartEventLoadDelay();
  void CancelEventWait();
  EventWait m_eventWait = EventWait::kNone;
  std::uint32_t m_nEventWaitStart = 0;

  // Capture.
  plat::Bitmap CaptureImageArea(int skipRows = 0);
  void DrawSnapshotOverlay(plat::DeviceContext& dc, int w, int h);
  void StartAviCapture();
  // The stop of a running capture; `place` centres the window first. A
  // capture whose file took no more frames is reported instead of shown.
  void StopAviCapture(bool place, bool writeFailed = false);
  void ReportAviFailure(const std::filesystem::path& file);
  void OpenRecordFolder(const std::filesystem::path& folder);
  std::string RecordPath() const;
  std::vector<std::uint8_t> m_aviPicture, m_aviJpeg;
  bool m_bAviWriteFailed = false;  // the last frame was encoded but not stored

  // Transport.
  void SetTransportRadio(int checkedId);
  void EnableSeek(bool on);
  void SetCalendarDate(const FrameDateTime& t);
  FrameDateTime CalendarDay() const;
  void MarkPicturesEmpty();
  void SendPlayRequest(int button);

  // Drawing.
  void TextStyle(plat::DeviceContext& dc) const;
  void DrawText(PlaybackTextRect k, std::string_view text, unsigned format);
  void DrawPlayTime(std::uint32_t t, plat::DeviceContext* dc);
  void DrawTimeInfo();
  void DrawQualityText(plat::DeviceContext& dc);
  void DrawStatusLine(std::string_view text, bool blank);
  void RedrawStatusTexts(plat::DeviceContext& dc);
  void UpdateQualityText(std::uint32_t flags);
  bool KeepPicture(ChannelPicture& picture);
  void DrawPieces(int ch);
  void DrawPicture(const CellPiece& piece);
  int FastSpeedNow() const;
  std::uint32_t ModelCode() const { return m_pHost ? m_pHost->ModelCode() : 0; }

  LinkPlaybackState m_shared;
  PlaybackHost* m_pHost = nullptr;
  std::function<void()> m_closeProgram;  // once the host is gone
  CDvrLink* m_pLink = nullptr;
  std::unique_ptr<kit::CSkinIniReader> m_pSkin;
  std::unique_ptr<kit::CCalendarCtrl> m_pCalendar;
  kit::CTimeSlider m_slider;
  plat::Bitmap m_bmpBackground;
  plat::Bitmap m_hLogo;
  plat::Font m_font;
  bool m_bDrawReady = false;  // stands for the drawing handle: cells are drawn only while set
  plat::Rect m_windowRect{}, m_imageArea{};
  std::array<plat::Rect, kTextRectCount> m_textRects{};
  std::array<plat::Rect, kLinkChannels> m_cellRect{};

  kit::CSkinButton m_btnExit, m_btnWheel, m_btnSave, m_btnPrint, m_btnEvent, m_btnSaveAvi;
  kit::CSkinButton m_btnMode1, m_btnMode4, m_btnModePlus, m_btnModeMinus;
  std::array<kit::CSkinButton, 5> m_btnTransport;  // RWPLAY, BPLAY, PAUSE, FPLAY, FFPLAY
  kit::CSkinButton m_btnStart, m_btnHourBack, m_btnHourForward, m_btnEnd;
  std::array<kit::CSkinButton, kLinkChannels> m_btnChannel;
  kit::CSkinButton m_none;
  std::vector<kit::SkinControlRow> m_skinRows;

  // What the status line and the two positions show, so that a paint (each
  // played frame asks for one) puts them back over the background. A play
  // status is drawn over the line without blanking it: the texts drawn since
  // the last blank are kept in drawing order.
  bool m_bStatusBlanked = false;
  std::vector<std::string> m_statusTexts;
  std::optional<std::string> m_recPercentText, m_playPercentText;
};

// The local time now as a date and time.
FrameDateTime LocalNow();

// Makes the window for a view and its link; null when it cannot be created.
std::unique_ptr<PlaybackWindow> MakePlaybackWindow(PlaybackHost& host, CDvrLink& link);

}  // namespace viewer
