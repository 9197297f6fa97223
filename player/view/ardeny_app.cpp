/*
 * Starts the player in a fixed order: the instance lock, then the frame, then the view inside it,
 * with a false return as soon as one of them fails. The frame is shown only after the view was
 * created, and the about box opens over it.
 */
#include "player/view/ardeny_app.h"

#include "platform/ui/msgbox.h"
#include "viewer/common/about_dialog.h"

namespace player {

namespace {
// The player's box keeps its own template's texts.
class CPlayerAboutDialog : public viewer::CAboutDialog {
 public:
  bool OnInitDialog() override {
    SetWindowText(kAboutCaption);
    m_version.SetWindowText(kAboutVersion);
    m_line.SetWindowText(kAboutNotice);
    return true;
  }
};
}  // namespace

CRQZPlayerApp::~CRQZPlayerApp() {
  // The view goes first: its close writes the skin state while the frame stands.
  m_pView.reset();
  m_pMainFrame.reset();
}

bool CRQZPlayerApp::InitInstance(const std::vector<std::string>& commandLine,
                                 const std::filesystem::path& programFolder) {
  auto lock = std::make_unique<plat::InstanceLock>(kProgramName);
  if (!lock->IsFirst()) {
    plat::MessageBox(nullptr, kAnotherInstance, "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  // Held in a member, the lock lasts as long as the application object; a local one would be
  // released on return and let a second instance start.
  m_hMutex = std::move(lock);
  m_pMainFrame = std::make_unique<CMainFrame>(programFolder);
  if (!m_pMainFrame->PreCreateAndCreate()) {
    plat::MessageBox(nullptr, kFailedToCreateDocument, kProgramName, plat::MB_OK | plat::MB_ICONERROR);
    m_pMainFrame.reset();
    return false;
  }
  m_pView = std::make_unique<CRQZPlayerView>();
  // The callback and the hook below are in place before CreateView, so they already apply while
  // the view is being created.
  m_pView->m_onAbout = [this] { OnAppAbout(); };
  if (m_beforeFirstUpdate) m_beforeFirstUpdate(*m_pView);
  if (!m_pView->CreateView(m_pMainFrame.get(), commandLine)) return false;
  m_pMainFrame->ShowWindow(plat::SW_SHOWNORMAL);
  m_pMainFrame->UpdateWindow();
  return true;
}

void CRQZPlayerApp::OnAppAbout() {
  CPlayerAboutDialog about;
  about.DoModal(m_pMainFrame.get());
}

}  // namespace player
