// The viewer's application object: one instance per user session, the
// document template binding the document, the main frame and the live view.
#pragma once
#include <functional>
#include <memory>

#include "platform/core/instance.h"
#include "platform/core/window.h"
#include "viewer/common/corvane_doc.h"
#include "viewer/live/main_frame.h"

namespace viewer {

class CCorvaneApp {
 public:
  CCorvaneApp();
  ~CCorvaneApp();

  // False: the start ends.
  bool InitInstance();
  int ExitInstance();
  void OnAppAbout();

  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  plat::Window* View() const { return m_pView.get(); }
  static CCorvaneApp* Instance();

  // Makes the live view inside the frame (the template's view class); the
  // view finishes its own start in its first update.
  std::function<std::unique_ptr<plat::Window>(CMainFrame&)> m_viewFactory;

 private:
  std::unique_ptr<plat::InstanceLock> m_hMutex;
  CCorvaneDoc m_doc;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<plat::Window> m_pView;
};

}  // namespace viewer
