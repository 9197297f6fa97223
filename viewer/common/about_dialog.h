// The about box: the program's mark, its version line, a fixed line and OK.
// The viewer and the backup player share it; the viewer hands in its
// language texts, the player's box keeps its template texts.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/window.h"
#include "platform/ui/controls.h"

namespace viewer {

constexpr int ID_APP_ABOUT = 0xE140;
constexpr int IDC_ABOUT_ICON = 1143;
constexpr int IDC_ABOUT_VERSION = 1105;
constexpr int IDC_ABOUT_LINE = 1121;
constexpr int IDC_ABOUT_OK = 1;

constexpr std::string_view kAboutCaption = "About Corvane";
constexpr std::string_view kAboutVersionText = "Corvane Ver 1, 3, 0, 8 (E)";
constexpr std::string_view kAboutFixedLine = "Network DVR viewer. Copyright (C) Corvane.";

// "%s %s" of the caption and the template text from its first "Ver" on
// (nothing when it has none).
std::string AboutVersionLine(std::string_view caption, std::string_view templateText);

// Texts a program puts over the template's: the caption (which also heads
// the version line) and the OK button's text.
struct AboutTexts {
  std::string caption;
  std::string ok;
};

class CAboutDialog : public plat::Window {
 public:
  CAboutDialog();
  explicit CAboutDialog(AboutTexts texts);
  ~CAboutDialog() override;

  // Builds the box from its template and runs OnInitDialog.
  bool CreateDialogWindow(plat::Window* owner);
  // Runs the box modally; the owner takes no input meanwhile. Returns the id
  // of the button that ended it.
  int DoModal(plat::Window* owner);
  void EndDialog(int result);
  bool IsEnded() const { return m_bEnded; }

  // Puts the handed-in texts over the template's; without texts the box
  // shows its template unchanged.
  virtual bool OnInitDialog();

  // Tests reach a box while it runs modally.
  static std::function<void(CAboutDialog&)> s_onShown;

  plat::Static m_version;
  plat::Static m_line;
  plat::Button m_ok;

 private:
  void PaintMark();
  plat::Window m_mark;
  std::optional<AboutTexts> m_texts;
  bool m_bEnded = false;
  int m_nResult = 0;
};

}  // namespace viewer
