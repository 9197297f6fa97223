// Corvane, the DVR viewer.
#include "platform/core/app.h"
#include "platform/core/memory.h"
#include "viewer/live/corvane_app.h"
#include "viewer/live/corvane_view.h"
#include "viewer/playback/playback_dlg.h"
#include "viewer/setup/run_setup.h"

using namespace viewer;

int main(int argc, char** argv) {
  plat::KeepFreedMemory();
  plat::Application app(argc, argv);
  CCorvaneApp theApp;
  SetSetupRunner(&RunSetupDialogOn);
  theApp.m_viewFactory = [](CMainFrame& frame) -> std::unique_ptr<plat::Window> {
    auto view = std::make_unique<CCorvaneView>();
    view->m_playbackFactory = MakePlaybackWindow;
    if (!view->CreateView(&frame)) return nullptr;
    return view;
  };
  if (!theApp.InitInstance()) return theApp.ExitInstance();
  const int code = app.Run();
  theApp.ExitInstance();
  return code;
}
