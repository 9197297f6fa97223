// A setup dialog over a stand-in view, in a program folder of its own, with
// message boxes recorded and the user's clicks and typing delivered through
// the layer.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/testing/testing.h"
#include "platform/ui/controls.h"
#include "viewer/setup/setup_dlg.h"

namespace setup_test {

using namespace viewer;
namespace pt = plat::testing;

class FakeView : public SetupTarget {
 public:
  ViewerOptions& Options() override { return options; }
  void BuildPtzTable() override { ++rebuilds; }
  void RelaySetupRequest() override { ++requests; }
  std::string& PtzFile() override { return ptzFile; }
  ViewerOptions options;
  std::string ptzFile;
  int rebuilds = 0;
  int requests = 0;
};

inline plat::Point Centre(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Near the left edge, where an option button's mark and text are.
inline void Click(plat::Window& w) {
  const plat::Rect r = w.GetClientRect();
  const plat::Point p{std::min(8, r.Width() / 2), r.Height() / 2};
  pt::Mouse(w, plat::WM_LBUTTONDOWN, p);
  pt::Mouse(w, plat::WM_LBUTTONUP, p);
  pt::PumpUntilIdle();
}

// Replaces an edit's text the way a user does: click, End, Backspace over
// it, then the keys (letters, digits and spaces).
inline void Retype(plat::Edit& e, std::string_view keys) {
  Click(e);
  e.SetFocus();
  pt::Key(e, plat::WM_KEYDOWN, plat::VK_END);
  for (std::size_t n = e.GetWindowText().size(); n > 0; --n) pt::Key(e, plat::WM_KEYDOWN, plat::VK_BACK);
  for (char c : keys) pt::Key(e, plat::WM_KEYDOWN, unsigned(static_cast<unsigned char>(c)));
  pt::PumpUntilIdle();
}

class SetupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp / "ini");
    view.options.hostAddress = "10.0.0.9";
    view.options.port = 50000;
    view.options.userId = "admin";
    view.options.manualMode = 1;
    view.options.rotateInterval = 3;
    view.options.requestSpeed = 4;
    view.options.recordPath = "/srv/backup";
  }
  void TearDown() override {
    if (dlg.IsCreated()) dlg.Destroy();
    pt::PumpUntilIdle();
  }
  void Open() { OpenOn(dlg, view); }
  // A dialog of a case of its own, shown on the stand-in view `v`.
  static void OpenOn(CSetupDlg& d, FakeView& v) {
    d.SetView(&v);
    ASSERT_TRUE(d.CreateFromTemplate(nullptr, false));
    d.ShowWindow(plat::SW_SHOW);
    pt::PumpUntilIdle();
  }
  void ClickTab(int index) {
    const plat::Point p = Centre(dlg.m_sheet.GetTabRect(index));
    pt::Mouse(dlg.m_sheet, plat::WM_LBUTTONDOWN, p);
    pt::Mouse(dlg.m_sheet, plat::WM_LBUTTONUP, p);
    pt::PumpUntilIdle();
  }
  void PressOk() { Click(*dlg.Item(plat::IDOK)); }
  plat::Edit& ConnEdit(int id) { return *dlg.m_pageConnections.EditOf(id); }
  plat::Button& ConnButton(int id) { return *dlg.m_pageConnections.ItemAs<plat::Button>(id); }
  plat::ComboBox& SaveCombo(int id) { return *dlg.m_pagePtzSave.Combo(id); }
  std::filesystem::path CnnFile() const { return tmp / "ini" / "cnn.ini"; }
  // The texts of the message boxes shown so far.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& c : boxes.Calls()) out.push_back(c.text);
    return out;
  }

  pt::TempFolder tmp{"corvane_setup"};
  pt::ScopedProgramFolder folder{tmp.Path()};
  pt::MessageBoxRecorder boxes;
  FakeView view;
  CSetupDlg dlg;
};

constexpr const char* kMsg015 = "Please Input correct IP/PORT or Press [IP Load] button.";
constexpr const char* kMsg016 = "Please Input correct Member ID or Name.";

}  // namespace setup_test
