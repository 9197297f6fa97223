// The player's one view, CRQZPlayerView: the whole content of the main
// frame. It owns the skin, the controls, the picture store and the engine of
// the open file; its handlers steer the engine through plain shared fields
// and the engine interface, and it paints the panel, the clock and the tiles
// on the user-interface thread. The engines reach it only through EngineView
// and GroupView, whose calls post to the view.
//
// The members are split over files by concern: player_view.cpp (life),
// player_view_layout.cpp (skin and controls), player_view_controls.cpp
// (handlers), player_view_paint.cpp (painting), player_view_engine.cpp (the
// engine's calls), player_view_group.cpp (pages over present channels,
// tiles from an engine's pictures, the group posts and audio) and player_view_export.cpp (AVI export and picture
// editor).
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "player/dialogs/file_list_dlg.h"
#include "player/engine/backup_engine.h"
#include "player/engine/backup_files.h"
#include "player/engine/engine_view.h"
#include "player/engine/frame_pictures.h"
#include "player/view/player_controls.h"
#include "player/view/player_ids.h"

namespace player {

class CMainFrame;

// The group engine's posts, the audio outputs and the export's own state,
// defined in their files.
struct GroupPosts;
struct AudioState;
struct ExportState;
struct GroupPostsDeleter {
  void operator()(GroupPosts* p) const;
};
struct AudioStateDeleter {
  void operator()(AudioState* p) const;
};
struct ExportStateDeleter {
  void operator()(ExportState* p) const;
};

class CRQZPlayerView : public plat::Window, public plat::DialogKeyForm, public EngineView {
 public:
  CRQZPlayerView();
  ~CRQZPlayerView() override;

  // The view as the frame's only child, then its first update; `commandLine`
  // holds the arguments after the program name.
  bool CreateView(CMainFrame* frame, const std::vector<std::string>& commandLine);
  void OnInitialUpdate();

  // Life (player_view.cpp).
  void InitMembers();
  void ResetPlayback();
  void ClearFrameBuffers();
  void CreateThreadParams();
  bool StartPlayback();
  // Bounded: false when the thread did not end in time.
  bool StopPlayback();
  bool IsChannelUnseen(int channel) const;
  void OpenCommandLineFile();
  // The open steps after a file was chosen (the open button and the command line).
  void OpenChosenFile(const std::string& path);
  // After an open that found no backup: nothing is open, and the user is told why.
  void CloseOpenFile();
  // Nothing is open and the user is told `text`.
  void OpenFailed(const std::string& text);
  // The open steps of a file the engine plays whole (no parts).
  void OpenWholeFile();

  // Skin and controls (player_view_layout.cpp).
  plat::Rect ReadSkinRect(std::string_view section, std::string_view key, bool pal) const;
  int LoadBitmapFile(plat::Bitmap& bitmap, std::string_view section, std::string_view key) const;
  void LoadMainSkin();
  void CreateSkinControls();
  void LoadSkinLayout();
  void LoadToolTips();
  void RelayoutControls(bool pal);
  void ResetPageDisplay();
  // False when the skin file could not be written.
  bool SaveSkinState();
  std::string ToolTipFor(int controlId) const;

  // Controls (player_view_controls.cpp).
  void SetLayout(int n);
  void SetVideoStandard(bool pal) override;
  void SetPlayState(int state);
  void SetSliderPos(int x);
  void ShowStartButtons() override;
  void ShowEndButtons() override;
  void OpenPart();
  void OnOpenPart(int index, int state);
  void ResetAudioControls();
  void ShowAudioControls(bool show);
  void EnablePlayButtons(bool on);
  void SetStateLamp(int k);
  void UpdatePageDisplay();
  void OnTimer(std::uintptr_t id);
  void OnExit();
  void OnOpenFile();
  void OnPrevPage();
  void OnNextPage();
  void OnLButtonDown();
  void OnLButtonDblClk(plat::Point p);
  void OnAudioModeCheck();
  void OnAudioChannelRadio(int c);
  void OnPositionSlider();
  void OnLayoutButton(int id);
  void OnPlayControl(int id);
  void OnChannelButton(int id);
  void OnSpeedButton(int id);
  void OnDelayButton(int id);
  // True when the key was the view's own.
  bool PreTranslateMessage(plat::UINT msg, plat::WPARAM w);
  // With a file open: the view's own keys, then the form's: Tab through the
  // controls with WS_TABSTOP (the audio controls; the skin buttons are
  // pictures, not stops), the arrows in the audio channel group; Enter and
  // Escape have nothing to press or cancel. With no file open the keys are
  // left to the control they are for.
  bool PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) override;

  // Painting (player_view_paint.cpp).
  void OnPaint();
  void DrawPanel(plat::DeviceContext& dc);
  void DrawTimeLabels();
  void DrawClock(plat::DeviceContext& dc);
  void DrawEmptyTile(int tile, plat::DeviceContext* dc = nullptr);
  void DrawTileFrame(int left, int top, int right, int bottom, plat::DeviceContext* dc = nullptr);
  void DrawTileFrames(plat::DeviceContext* dc = nullptr);
  // Draws tile `tile` from the stored picture of `draw.pictureChannel`.
  void DrawTilePicture(const TileDraw& draw);
  void DrawTileOverlay(plat::DeviceContext& dc, int channel, const plat::Rect& r);
  void UpdateQualityText(std::uint32_t flags);
  void DrawQualityText();
  // The tiles the engine asked for since the last call.
  void DrawPendingTiles();

  // EngineView: from the engine thread; each call only notes or posts.
  void TileReady(const TileDraw& draw) override;
  void QualityText(std::uint32_t pictureFlags) override;
  void PlayStateSet(PlayState s) override;
  void SliderMoved(int x) override;
  void EnableAudioControls(bool on) override;
  void EnableFileList() override;
  void AudioBlock(const AudioBlockRef& block) override;
  void ExportFrame(int channel, const RecordTime& time, PictureRect crop, int fontSize,
                   std::span<const std::uint8_t> pixels24, int width, int height) override;
  void ShowMessage(std::string_view text) override;
  bool AskNextPart(PlayState state) override;

  // The file list (the one window of the program beside the frame).
  void FileListShow(bool show);
  void FileListFill();
  void FileListSelect(int index);
  void FileListEnable(bool on);
  CFileListDlg* FileList() const { return m_pFileList.get(); }

  // Pages over the channels a file holds, the tiles from an engine's own
  // pictures, and audio (player_view_group.cpp).
  GroupView& MakeGroupPosts();
  bool PagesByPresentChannel() const;
  // The open engine's lowest delay index; the frame stream's before any.
  int FirstDelayIndex() const { return m_engine ? m_engine->FirstDelayIndex() : 1; }
  bool IsEngineOpen() const;
  void CloseEngine();
  void UpdatePresentPageButtons(int channel);
  void ShowNeighbourPresentChannel(int step);
  void FirstPresentChannelPage();
  void PresentChannelButton(int id);
  void PaintEngineTiles(plat::DeviceContext& dc);
  bool IsAudioMissing(int channel) const;
  void OpenAudioChannel(int channel);
  void PlayAudioBlock(const AudioBlockRef& block);
  void StartAudioPreload();
  void StopAudioPreload();
  void ReleaseAudio();

  // AVI export and picture editor (player_view_export.cpp).
  void OnBackupButton();
  void OnEditButton();
  bool IsExportRunning() const;
  void StopExport();
  void WriteExportFrame(int channel, const RecordTime& time, PictureRect crop, int fontSize,
                        std::span<const std::uint8_t> pixels24, int width, int height);
  void ReleaseExportWindows();

  // The skin button of control `id` (a dummy one for other ids).
  kit::CPlainSkinButton& Button(int id);
  PlaybackControls& Controls() { return m_controls; }
  FramePictures& Pictures() { return *m_pPictures; }
  // The open file's engine; null before the first open and after a refused one.
  BackupEngine* Engine() const { return m_engine.get(); }
  CMainFrame* Frame() const { return m_pFrame; }

  // Backup identity.
  std::string m_strPath;  // the open backup; the command-line text at start-up
  std::vector<std::string> m_commandLine;
  std::vector<PartEntry> m_parts;
  int m_nPartCount = 0;
  int m_nCurPart = 0;
  PartSelection m_selection;
  int m_nChannelCount = 16;

  // Skin.
  std::filesystem::path m_programFolder, m_skinFile;
  plat::Bitmap m_bmpNtscSkin, m_bmpPalSkin, m_bmpLogo, m_bmpOverlay, m_bmpTime, m_bmpSliderUp, m_bmpSliderDn;
  std::array<plat::Bitmap, 7> m_bmpAudio;  // title, flag, CH1 to CH4, skip
  bool m_bSkinSelected = false;
  std::array<std::string, kToolTipCount> m_toolTips;
  bool m_bToolTipOn = false;
  bool m_bPal = false;
  plat::Rect m_rcLogo{}, m_rcOverlay{}, m_rcSlider{};
  plat::Point m_videoOrigin{};
  std::array<plat::Rect, 6> m_rcClock{};     // hour, colon 1, minute, second, colon 2, AM/PM
  std::array<plat::Rect, 7> m_rcTimeInfo{};  // S text, S date, S time, E text, E date, E time, caption
  plat::Size m_sizeNtsc{}, m_sizePal{}, m_sizeWindow{};
  int m_nVideoWidth = kVideoWidth, m_nVideoHeight = kNtscVideoHeight;

  // Controls.
  kit::CStretchedSlider m_slider;
  kit::CPlainSkinButton m_btnExit, m_btnOpen, m_btnBackup, m_btnEdit;
  std::array<kit::CPlainSkinButton, 7> m_btnNav;  // start, fast backward, backward, pause, forward, fast forward, end
  std::array<kit::CPlainSkinButton, kLampCount> m_btnLamp;
  std::array<kit::CPlainSkinButton, 4> m_btnMode;
  kit::CPlainSkinButton m_btnSpeedUp, m_btnSpeedDn, m_btnDelayUp, m_btnDelayDn;
  std::array<kit::CPlainSkinButton, kChannelButtons> m_btnChannel;
  kit::CPlainSkinButton m_btnPrevPage, m_btnNextPage;
  plat::Static m_staticSpeed, m_staticDelay, m_staticPage;
  plat::Button m_checkAudio;
  std::array<plat::Button, 4> m_radioAudio;
  plat::ComboBox m_comboSkip;
  std::vector<kit::SkinControlRow> m_skinRows;

  // Drawing.
  plat::Font m_fontPanel, m_fontTile4, m_fontTile;
  bool m_bDrawOpen = false;  // the drawing handle is open
  std::string m_strQuality;
  std::uint32_t m_dwLastFlags = 0;

  // Display state.
  int m_nLayoutButton = IDC_MODE_16;
  std::array<plat::Rect, 16> m_rcTile{};
  plat::Rect m_rcVideo{};
  bool m_bRepaintVideo = true;
  int m_nPageIndex = 0;
  bool m_bFirstLayout = false;
  int m_nResumeButton = 0;
  std::optional<RecordTime> m_startTime, m_endTime;

  // Playback.
  PlaybackControls m_controls;
  std::int64_t m_nLastRecordOffset = 0;
  bool m_bParamsCreated = false;
  bool m_bThreadStarted = false;
  int m_nStopWaitMs = 5000;
  std::atomic<int> m_nAskWaitMs = 60000;  // the engine's longest wait for an answer

  // Audio (the outputs are the audio side's, in the group file).
  bool m_bAudioControlsShown = false;
  std::atomic<int> m_nAudioChannel = 0;  // read by the playback thread
  bool m_bFirstAudio = true;
  std::int32_t m_nAudioKind = -1;
  std::uint32_t m_nAudioLaneMask = 0;

  std::unique_ptr<GroupPosts, GroupPostsDeleter> m_pGroupPosts;
  std::unique_ptr<AudioState, AudioStateDeleter> m_pAudio;
  std::unique_ptr<ExportState, ExportStateDeleter> m_pExport;

  // The about command of the application.
  std::function<void()> m_onAbout;

 private:
  bool IsUiThread() const { return std::this_thread::get_id() == m_uiThread; }
  void BindMessages();
  void LimitPlayForAudio();
  class SkinFile;
  void BuildSkinTable();
  void ShowPostedMessage();
  // Posts for the engine thread, marked with the thread's run.
  bool PostFromEngine(plat::UINT msg, plat::WPARAM w = 0);
  void AnswerQuestion(std::uint64_t id);

 public:
  // The engine waits for an answer to its question.
  bool IsQuestionPending() {
    std::lock_guard lock(m_askMutex);
    return m_question.id != 0 && !m_question.answered;
  }
  bool IsThreadRunning() const { return m_engine && m_engine->IsRunning(); }

 private:
  void WarnFolders(const std::string& problems);

  std::thread::id m_uiThread = std::this_thread::get_id();
  CMainFrame* m_pFrame = nullptr;
  std::unique_ptr<FramePictures> m_pPictures;
  // After the pictures and the posts its threads use.
  std::unique_ptr<BackupEngine> m_engine;
  // Counts the thread's starts; a post from an ended run is dropped.
  std::atomic<std::uint32_t> m_nThreadRun{0};
  std::unique_ptr<CFileListDlg> m_pFileList;
  kit::CPlainSkinButton m_none;

  // What the engine handed over, waiting for the user-interface thread.
  std::mutex m_postMutex;
  std::array<std::optional<TileDraw>, 16> m_pendingTiles;
  bool m_bTilesPosted = false;
  std::vector<std::string> m_messages;
  std::atomic<std::uint32_t> m_postedFlags{0};
  std::atomic<int> m_postedSlider{-1};
  // The engine's question and its answer.
  struct Question {
    std::uint64_t id = 0;
    int state = 0;
    bool answered = false;
    NextPartChoice choice;
  };
  std::mutex m_askMutex;
  std::condition_variable m_askCv;
  Question m_question;
  std::uint64_t m_nextQuestion = 0;
};

}  // namespace player
