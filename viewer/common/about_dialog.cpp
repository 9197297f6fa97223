#include "viewer/common/about_dialog.h"

#include <cmath>
#include <utility>

#include "platform/core/app.h"
#include "platform/gfx/dc.h"

namespace viewer {

using plat::Rect;

std::function<void(CAboutDialog&)> CAboutDialog::s_onShown;

std::string AboutVersionLine(std::string_view caption, std::string_view templateText) {
  const std::size_t at = templateText.find("Ver");
  // Without "Ver" the line is the caption and one trailing space; with it, the caption "Info"
  // gives "Info Ver 1, 3, 0, 8 (E)".
  const std::string_view rest = at == std::string_view::npos ? std::string_view{} : templateText.substr(at);
  std::string line(caption);
  line += ' ';
  line += rest;
  return line;
}

CAboutDialog::CAboutDialog() {
  OnCommand(IDC_ABOUT_OK, [this](unsigned) { EndDialog(IDC_ABOUT_OK); });
  OnMessage(plat::WM_CLOSE, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    EndDialog(2);
    return 0;
  });
}

CAboutDialog::CAboutDialog(AboutTexts texts) : CAboutDialog() { m_texts = std::move(texts); }

CAboutDialog::~CAboutDialog() = default;

bool CAboutDialog::CreateDialogWindow(plat::Window* owner) {
  Rect at = Rect::XYWH(0, 0, 300, 120);
  if (owner) {
    const Rect o = owner->GetWindowRect();
    at = at.Offset(o.left + (o.Width() - at.Width()) / 2, o.top + (o.Height() - at.Height()) / 2);
  } else {
    const plat::Size s = plat::GetScreenSize();
    at = at.Offset((s.cx - at.Width()) / 2, (s.cy - at.Height()) / 2);
  }
  if (!Create(nullptr, at, plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU, 100, kAboutCaption)) return false;
  m_mark.Create(this, Rect::XYWH(12, 14, 32, 32), plat::WS_CHILD | plat::WS_VISIBLE, IDC_ABOUT_ICON);
  m_mark.SetBackgroundColor(GetBackgroundColor());
  m_mark.OnMessage(plat::WM_PAINT, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    PaintMark();
    return 0;
  });
  m_version.Create(this, Rect::XYWH(56, 14, 230, 16), plat::WS_CHILD | plat::WS_VISIBLE | plat::SS_LEFT,
                   IDC_ABOUT_VERSION, kAboutVersionText);
  m_line.Create(this, Rect::XYWH(56, 36, 230, 16), plat::WS_CHILD | plat::WS_VISIBLE | plat::SS_LEFT, IDC_ABOUT_LINE,
                kAboutFixedLine);
  m_ok.Create(this, Rect::XYWH(226, 82, 62, 24),
              plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP | plat::BS_DEFPUSHBUTTON, IDC_ABOUT_OK, "OK");
  OnInitDialog();
  return true;
}

bool CAboutDialog::OnInitDialog() {
  if (!m_texts) return true;
  SetWindowText(m_texts->caption);
  m_version.SetWindowText(AboutVersionLine(m_texts->caption, m_version.GetWindowText()));
  m_ok.SetWindowText(m_texts->ok);
  return true;
}

void CAboutDialog::PaintMark() {
  plat::PaintDC dc(&m_mark);
  const plat::COLORREF accent = plat::RGB(6, 179, 255);
  dc.FillSolidRect(m_mark.GetClientRect(), plat::RGB(24, 26, 30));
  // The null brush keeps both rings hollow; all three circles share the centre (16, 16).
  dc.SetNullBrush();
  dc.SetPen(accent, 2);
  dc.Ellipse({3, 3, 29, 29});
  dc.SetPen(plat::RGB(4, 96, 150), 2);
  dc.Ellipse({9, 9, 23, 23});
  dc.SetBrush(accent);
  dc.SetPen(accent, 1);
  dc.Ellipse({14, 14, 18, 18});
}

void CAboutDialog::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = true;
}

int CAboutDialog::DoModal(plat::Window* owner) {
  // Cleared so that a box run a second time does not leave the loop at once.
  m_bEnded = false;
  if (!CreateDialogWindow(owner)) return -1;
  // Only an owner found enabled is disabled and enabled again, so one that was already disabled
  // stays so.
  const bool ownerWasEnabled = owner && owner->IsWindowEnabled();
  if (ownerWasEnabled) owner->EnableWindow(false);
  ShowWindow(plat::SW_SHOW);
  if (s_onShown) s_onShown(*this);
  while (!m_bEnded) plat::PumpMessagesUntil([this] { return m_bEnded; }, 1000);
  if (ownerWasEnabled) owner->EnableWindow(true);
  Destroy();
  return m_nResult;
}

}  // namespace viewer
