// The player's application object: one instance per user session, the
// frame and the view.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/instance.h"
#include "player/view/player_frame.h"
#include "player/view/player_view.h"

namespace player {

constexpr std::string_view kAboutCaption = "About  RQZPlayer";
constexpr std::string_view kAboutVersion = "Ardeny VER 1. 4 (2006_08-29_17-00)";
constexpr std::string_view kAboutNotice = "Backup player for network DVR recordings. Copyright (C) Ardeny.";

class CRQZPlayerApp {
 public:
  CRQZPlayerApp() = default;
  ~CRQZPlayerApp();
  CRQZPlayerApp(const CRQZPlayerApp&) = delete;
  CRQZPlayerApp& operator=(const CRQZPlayerApp&) = delete;

  // `commandLine`: the arguments after the program name. False: the start ends.
  bool InitInstance(const std::vector<std::string>& commandLine, const std::filesystem::path& programFolder = {});
  void OnAppAbout();

  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  CRQZPlayerView* View() const { return m_pView.get(); }
  // Hook for tests: called with the view before its first update.
  std::function<void(CRQZPlayerView&)> m_beforeFirstUpdate;

 private:
  std::unique_ptr<plat::InstanceLock> m_hMutex;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<CRQZPlayerView> m_pView;
};

}  // namespace player
