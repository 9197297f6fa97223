// The caption-less main frame; its size is the live window's skin size.
#pragma once
#include <filesystem>

#include "platform/core/types.h"
#include "platform/core/window.h"
#include "viewer/common/frame_placement.h"
#include "viewer/common/program_name.h"

namespace viewer {

constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t kMainFrameStyle = plat::WS_POPUP | plat::WS_VISIBLE | WS_CLIPCHILDREN | plat::WS_SYSMENU;

class CMainFrame : public plat::Window {
 public:
  // Reads [MAIN POS] POS_LIVE_SKIN of `resIni` (the program's ini\res.ini
  // when empty); a missing key gives 0 x 0.
  explicit CMainFrame(const std::filesystem::path& resIni = {});

  // Places and creates the window.
  bool CreateFrame();
  // With flag set: to 0, 0 at the skin size, repainted.
  void ResizeToSkin(int flag);

  int m_nSkinWidth = 0;
  int m_nSkinHeight = 0;
};

}  // namespace viewer
