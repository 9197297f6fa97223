// The player's main frame: caption-less, sized from [MAIN POS] POS_SKIN of
// the skin file in the program folder.
#pragma once
#include <filesystem>

#include "platform/core/types.h"
#include "platform/core/window.h"
#include "viewer/common/frame_placement.h"

namespace player {

constexpr std::uint32_t kFrameClipChildren = 0x02000000u;
constexpr std::uint32_t kPlayerFrameStyle = plat::WS_POPUP | plat::WS_VISIBLE | kFrameClipChildren | plat::WS_SYSMENU;
// The framework's own words when the frame cannot be made.
constexpr std::string_view kFailedToCreateDocument = "Failed to create empty document.";

using viewer::CentredPlacement;
using viewer::MaxTrackSize;

// POS_SKIN with the frame's own reader: a missing key tells the user and
// gives an empty rectangle.
plat::Rect ReadFrameSkinRect(const std::filesystem::path& skinFile);

class CMainFrame : public plat::Window {
 public:
  // `programFolder` empty: the folder of the program file.
  explicit CMainFrame(const std::filesystem::path& programFolder = {});

  // Reads the size and creates the window; false (nothing created) when the
  // skin gives no size.
  bool PreCreateAndCreate();

  // The view whose pre-translation sees the frame's keys.
  void SetActiveView(plat::Window* view) { m_pActiveView = view; }
  bool PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) override;

  std::filesystem::path m_programFolder;
  std::filesystem::path m_skinFile;
  int m_nSkinWidth = 0;
  int m_nSkinHeight = 0;

 private:
  plat::Window* m_pActiveView = nullptr;
};

}  // namespace player
