#include "viewer/live/corvane_app.h"

#include "kit/lang.h"
#include "platform/core/app.h"
#include "platform/core/profile.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/about_dialog.h"
#include "viewer/settings/options.h"

namespace viewer {

namespace {
CCorvaneApp* g_app = nullptr;
}  // namespace

CCorvaneApp::CCorvaneApp() { g_app = this; }

CCorvaneApp::~CCorvaneApp() {
  // The view was built from a reference to the frame, so it is destroyed first.
  m_pView.reset();
  m_pMainFrame.reset();
  // Another instance may have replaced the pointer since, so only its current holder clears it.
  if (g_app == this) g_app = nullptr;
}

CCorvaneApp* CCorvaneApp::Instance() { return g_app; }

bool CCorvaneApp::InitInstance() {
  auto lock = std::make_unique<plat::InstanceLock>(kProgramTitle);
  if (!lock->IsFirst()) {
    plat::MessageBox(nullptr, kit::ReadLangString("ERR_MSG", "MSG_019", "Another instance of this program exists"),
                     kit::ReadLangString("ERR_MSG", "MSG_020", "ERROR"), plat::MB_ICONERROR);
    return false;
  }
  m_hMutex = std::move(lock);
  // Writes killed part-way by an earlier run leave their side files behind.
  plat::RemoveLeftoverWrites(BuildIniPaths().res.parent_path());
  plat::RemoveLeftoverWrites(ViewerSettingsStore().Path().parent_path());
  // Sockets need no start-up here; the profile lives under the key "Corvane"
  // (see the viewer options).
  if (!m_doc.OnNewDocument()) return false;
  m_pMainFrame = std::make_unique<CMainFrame>();
  if (!m_pMainFrame->CreateFrame()) return false;
  if (m_viewFactory) {
    m_pView = m_viewFactory(*m_pMainFrame);
    if (!m_pView) return false;  // without its view the program does not start
  }
  m_pMainFrame->ShowWindow(plat::SW_SHOW);
  m_pMainFrame->UpdateWindow();
  return true;
}

int CCorvaneApp::ExitInstance() {
  // Gives the lock up at exit instead of waiting for the destructor.
  m_hMutex.reset();
  return 0;
}

void CCorvaneApp::OnAppAbout() {
  CAboutDialog about(
      AboutTexts{kit::ReadLangString("MAIN", "Corvane", "Corvane"), kit::ReadLangString("CONFIG_MAIN", "OK", "OK")});
  about.DoModal(m_pMainFrame.get());
}

}  // namespace viewer
