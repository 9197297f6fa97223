// The remote playback window and the window that opens it: what the window
// asks of its host, and what the host asks of the window. The live view is
// the host in the program; tests stand in for either side.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "viewer/common/screen_division.h"
#include "viewer/link/link_clients.h"
#include "viewer/link/link_states.h"
#include "viewer/settings/options.h"

namespace viewer {

class CDvrLink;

class PlaybackHost {
 public:
  virtual ~PlaybackHost() = default;
  virtual const ViewerOptions& Options() const = 0;
  // The DVR's model, as its last picture named it.
  virtual std::uint32_t ModelCode() const = 0;
  // The size of the DVR's last JPEG picture.
  virtual int PictureWidth() const = 0;
  virtual int PictureHeight() const = 0;
  virtual bool ShowsFps() const = 0;
  // Back to the host's window: the playback window is left.
  virtual void LeavePlayback() = 0;
  // What closes the program once the host is gone; it must not need the host.
  virtual std::function<void()> ProgramCloser() const = 0;
};

// The remote playback window as its host drives it.
class PlaybackWindow {
 public:
  virtual ~PlaybackWindow() = default;
  virtual void StartPlayback(DisplayMode mode) = 0;
  virtual void PlayFrom() = 0;
  virtual void PlaceWindow(int flag) = 0;
  virtual void ShowPlaybackWindow(bool show) = 0;
  virtual void SetFps(std::uint8_t fps) = 0;
  virtual void ShowLinkStatus(StatusLineCode code) = 0;
  // The host is going: the window calls it no more.
  virtual void DetachView() = 0;

  // Pictures are asked for and the link's answers taken while set.
  bool IsPlaybackActive() { return Shared().playbackActive != 0; }
  void SetPlaybackActive(int on) { Shared().playbackActive = on; }
  // The play request of Archive: asked, then answered by the DVR.
  void BeginSearch() {
    Shared().searchPending = 1;
    Shared().searchOk = 0;
  }
  void CancelSearch() { Shared().searchPending = 0; }
  bool IsSearchPending() { return Shared().searchPending != 0; }
  bool IsSearchAccepted() { return Shared().searchOk != 0; }

 protected:
  // What the window shares with the link: the one `Shared()` of a window
  // that is the link's playback window too. The host reaches it only
  // through the calls above.
  virtual LinkPlaybackState& Shared() = 0;
};

// Makes the playback window for a host and its link; the program sets it,
// since the playback library stands beside the host's.
using PlaybackWindowFactory = std::function<std::unique_ptr<PlaybackWindow>(PlaybackHost&, CDvrLink&)>;

}  // namespace viewer
