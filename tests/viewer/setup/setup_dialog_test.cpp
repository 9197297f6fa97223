#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ui/folder_browser.h"
#include "setup_fixture.h"
#include "viewer/setup/config_scal.h"

using namespace viewer;
using namespace setup_test;

namespace {

using SetupDialog = SetupFixture;

// The options are set before Open because the page fills its fields from them while it is created.
// The all-zero address is shown as a default one, yet the last check finds the stored value
// unchanged: the replacement lives in the field alone until OK.
TEST_F(SetupDialog, OpensWithTheStoredConnectionAndOnlyItsFirstPage) {
  view.options.hostAddress = "0.0.0.0";
  view.options.port = 8016;
  view.options.password = std::string(20, 'p');  // longer than the field lets one type
  Open();
  EXPECT_EQ(dlg.GetWindowText(), "Corvane Setup");
  EXPECT_EQ(dlg.m_sheet.GetTabText(0), "IP/PORT");
  EXPECT_EQ(dlg.m_sheet.GetTabText(1), "DDNS");
  EXPECT_EQ(dlg.m_sheet.GetTabText(2), "SAVE");
  EXPECT_TRUE(dlg.m_pageConnections.IsCreated());
  EXPECT_FALSE(dlg.m_pageDdns.IsCreated());
  EXPECT_FALSE(dlg.m_pagePtzSave.IsCreated());
  EXPECT_EQ(ConnEdit(IDC_CNN_ADDRESS).GetWindowText(), "192.168.1.160");
  EXPECT_EQ(ConnEdit(IDC_CNN_PORT).GetWindowText(), "8016");
  EXPECT_EQ(ConnEdit(IDC_CNN_USER).GetWindowText(), "admin");
  EXPECT_EQ(ConnEdit(IDC_CNN_PASSWORD).GetWindowText(), std::string(20, 'p'));
  EXPECT_EQ(ConnEdit(IDC_CNN_NAME).GetWindowText(), "UNTITLE");
  // The fixture stores manualMode 1, which checks this button and leaves the address field
  // enabled.
  EXPECT_EQ(ConnButton(IDC_CNN_MANUAL).GetCheck(), plat::BST_CHECKED);
  EXPECT_TRUE(ConnEdit(IDC_CNN_ADDRESS).IsWindowEnabled());
  // Opening read and wrote nothing else.
  EXPECT_EQ(view.options.hostAddress, "0.0.0.0");
}

// OK checks the entry first: a refused one shows the message, keeps the
// dialog open and stores nothing at all.
TEST_F(SetupDialog, OkStoresAGoodEntryAndRefusesABadOneWhole) {
  struct Case {
    const char* name;
    const char* address;  // typed; nullptr: left as loaded
    const char* port;
    const char* message;  // nullptr: accepted
    // Compared only in accepted cases; the 0 of the refused ones is not looked at.
    std::uint32_t storedPort;
  };
  // Both ends of the port range, 1 and 65535, are accepted, while 0 and 70000 are refused. The
  // last address has 32 characters and is refused rather than cut to fit.
  const Case cases[] = {
      {"good", "NEWDVR", "8016", nullptr, 8016},
      {"low edge", "NEWDVR", "1", nullptr, 1},
      {"high edge", "NEWDVR", "65535", nullptr, 65535},
      {"empty address", "", "8016", kMsg015, 0},
      {"port 0", "NEWDVR", "0", kMsg015, 0},
      {"port past 65535", "NEWDVR", "70000", kMsg015, 0},
      {"empty port", "NEWDVR", "", kMsg015, 0},
      {"address past its field", "A123456789B123456789C123456789D1", "8016", kMsg015, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A view and a dialog per case, so that an entry stored by one case cannot make the next one
    // pass.
    FakeView v;
    v.options = view.options;
    const ViewerOptions before = v.options;
    CSetupDlg d;
    OpenOn(d, v);
    // Retype sends each character as a key code, and letter keys have the codes of the capitals,
    // so the typed texts here use capitals and digits.
    Retype(*d.m_pageConnections.EditOf(IDC_CNN_ADDRESS), c.address);
    Retype(*d.m_pageConnections.EditOf(IDC_CNN_PORT), c.port);
    Retype(*d.m_pageConnections.EditOf(IDC_CNN_NAME), "SHOP");
    Retype(*d.m_pageConnections.EditOf(IDC_CNN_USER), "OPS");
    // The recorder belongs to the fixture and keeps the boxes of earlier cases, so only the growth
    // counts. In the case "port past 65535", two refusals came before: shown is 2 and must become
    // 3.
    const std::size_t shown = boxes.Calls().size();
    Click(*d.Item(plat::IDOK));
    if (c.message) {
      ASSERT_EQ(boxes.Calls().size(), shown + 1);
      EXPECT_EQ(boxes.Calls().back().text, c.message);
      EXPECT_FALSE(d.IsEnded());
      // The name and the user id typed above are good in themselves; they must stay unstored too
      // when the address or the port is refused.
      EXPECT_EQ(v.options.hostAddress, before.hostAddress);
      EXPECT_EQ(v.options.port, before.port);
      EXPECT_EQ(v.options.userId, before.userId);
      EXPECT_EQ(v.options.ipLabel, before.ipLabel);
    } else {
      EXPECT_EQ(boxes.Calls().size(), shown);
      EXPECT_TRUE(d.IsEnded());
      EXPECT_EQ(v.options.hostAddress, c.address);
      EXPECT_EQ(v.options.port, c.storedPort);
      EXPECT_EQ(v.options.userId, "OPS");
      EXPECT_EQ(v.options.ipLabel, "SHOP");
    }
    // Destroyed while v still exists, since the dialog works on it through the pointer given to
    // SetView. The pump then delivers what is still queued before the next case starts.
    d.Destroy();
    pt::PumpUntilIdle();
  }
}

TEST_F(SetupDialog, BlanksAroundATypedAddressAreNotStored) {
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: refused
  };
  for (const Case& c : {Case{"  NEWDVR  ", "NEWDVR"}, Case{" DVR7", "DVR7"}, Case{"   ", nullptr}}) {
    SCOPED_TRACE(c.typed);
    FakeView v;
    v.options = view.options;
    CSetupDlg d;
    OpenOn(d, v);
    Retype(*d.m_pageConnections.EditOf(IDC_CNN_ADDRESS), c.typed);
    Retype(*d.m_pageConnections.EditOf(IDC_CNN_PORT), "8016");
    const std::size_t shown = boxes.Calls().size();
    Click(*d.Item(plat::IDOK));
    if (c.stored) {
      EXPECT_EQ(boxes.Calls().size(), shown);
      EXPECT_TRUE(d.IsEnded());
      EXPECT_EQ(v.options.hostAddress, c.stored);
    } else {
      ASSERT_EQ(boxes.Calls().size(), shown + 1);
      EXPECT_EQ(boxes.Calls().back().text, kMsg015);
      EXPECT_EQ(v.options.hostAddress, view.options.hostAddress);
    }
    d.Destroy();
    pt::PumpUntilIdle();
  }
}

// In DDNS mode OK depends on the result of a look-up instead of the typed address. Without one it
// shows the member message and the dialog stays open, so the same dialog can go on to the second
// half of the test.
TEST_F(SetupDialog, DdnsModeNeedsALookupAndTheModeChangesAtOnce) {
  Open();
  Click(ConnButton(IDC_CNN_DDNS));
  // The fixture started with 1, and OK has not been pressed yet: the click alone wrote the mode.
  EXPECT_EQ(view.options.manualMode, 0);
  EXPECT_FALSE(ConnEdit(IDC_CNN_ADDRESS).IsWindowEnabled());
  PressOk();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kMsg016}));
  EXPECT_FALSE(dlg.IsEnded());

  // As a look-up that found the DVR leaves the page: its address and port
  // are stored with the user id typed there.
  ClickTab(1);
  // The items used below exist only once the page does, so the test must stop here if the tab did
  // not create it.
  ASSERT_TRUE(dlg.m_pageDdns.IsCreated());
  dlg.m_pageDdns.m_bLookupOk = true;
  dlg.m_pageDdns.m_strLookupAddress = "203.0.113.7";
  dlg.m_pageDdns.Item(IDC_DDNS_PORT)->SetWindowText("9000");
  dlg.m_pageDdns.Item(IDC_DDNS_USER)->SetWindowText("member");
  PressOk();
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_EQ(view.options.hostAddress, "203.0.113.7");
  EXPECT_EQ(view.options.port, 9000u);
  EXPECT_EQ(view.options.userId, "member");

  // Cancel undoes nothing: the mode chosen stays.
  dlg.Destroy();
  pt::PumpUntilIdle();
  // A second dialog over the same view shows that the mode is read back from the options and not
  // remembered by the first dialog.
  CSetupDlg again;
  OpenOn(again, view);
  EXPECT_EQ(again.m_pageConnections.ItemAs<plat::Button>(IDC_CNN_DDNS)->GetCheck(), plat::BST_CHECKED);
  Click(*again.m_pageConnections.ItemAs<plat::Button>(IDC_CNN_MANUAL));
  Click(*again.Item(plat::IDCANCEL));
  EXPECT_TRUE(again.IsEnded());
  // The click on the manual button changed 0 to 1, and Cancel did not put the 0 back.
  EXPECT_EQ(view.options.manualMode, 1);
  again.Destroy();
}

// The values are chosen to expose a page that applies itself without having been opened. Type 200
// and interval 12 lie outside lists of 11 and 10 positions, so writing back a list selection would
// change them.
TEST_F(SetupDialog, ASavePageNeverOpenedAppliesNothing) {
  view.options.requestSpeed = 4;
  view.options.ptzType = 200;
  view.options.rotateInterval = 12;
  view.options.fullScreen = 7;
  Open();
  PressOk();
  ASSERT_TRUE(dlg.IsEnded());
  EXPECT_FALSE(dlg.m_pagePtzSave.IsCreated());
  EXPECT_EQ(view.options.requestSpeed, 4);
  EXPECT_EQ(view.options.ptzType, 200);
  EXPECT_EQ(view.options.rotateInterval, 12);
  EXPECT_EQ(view.options.fullScreen, 7);
}

// Opening the SAVE tab and pressing OK without touching it writes back every
// value as stored, including those no list position shows.
TEST_F(SetupDialog, AnUntouchedSavePageKeepsEveryStoredValue) {
  struct Case {
    std::uint8_t speed, type, interval;
    std::int32_t full;
    int shownSpeed, shownType, shownInterval;
  };
  const Case cases[] = {
      {4, 0, 3, 0, 3, 0, 3},  // the defaults: 16X, PELCO-D, 13 SEC
      {5, 10, 9, 1, 4, 10, 9},
      {3, 255, 12, 2, -1 + 4, -1, -1},  // speed 3 shows 16X too; unknown type and interval show nothing
  };
  for (const Case& c : cases) {
    FakeView v;
    v.options = view.options;
    v.options.requestSpeed = c.speed;
    v.options.ptzType = c.type;
    v.options.rotateInterval = c.interval;
    v.options.fullScreen = c.full;
    const ViewerOptions before = v.options;
    CSetupDlg d;
    OpenOn(d, v);
    const plat::Point tab = Centre(d.m_sheet.GetTabRect(2));
    pt::Mouse(d.m_sheet, plat::WM_LBUTTONDOWN, tab);
    pt::Mouse(d.m_sheet, plat::WM_LBUTTONUP, tab);
    pt::PumpUntilIdle();
    ASSERT_TRUE(d.m_pagePtzSave.IsCreated());
    EXPECT_EQ(d.m_pagePtzSave.Combo(IDC_SAVE_SPEED)->GetCurSel(), c.shownSpeed);
    EXPECT_EQ(d.m_pagePtzSave.Combo(IDC_SAVE_PTZ_TYPE)->GetCurSel(), c.shownType);
    EXPECT_EQ(d.m_pagePtzSave.Combo(IDC_SAVE_INTERVAL)->GetCurSel(), c.shownInterval);
    EXPECT_EQ(d.m_pagePtzSave.Item(IDC_SAVE_PATH)->GetWindowText(), "/srv/backup");
    Click(*d.Item(plat::IDOK));
    ASSERT_TRUE(d.IsEnded());
    EXPECT_EQ(v.options.requestSpeed, before.requestSpeed);
    EXPECT_EQ(v.options.ptzType, before.ptzType);
    EXPECT_EQ(v.options.rotateInterval, before.rotateInterval);
    EXPECT_EQ(v.options.fullScreen, before.fullScreen);
    EXPECT_EQ(v.options.recordPath, before.recordPath);
    EXPECT_EQ(v.rebuilds, 0);
    d.Destroy();
    pt::PumpUntilIdle();
  }
}

// Position 4 is stored as code 5, while positions 0, 2 and 3 are stored as they are. The stored
// speed is 4 at first and already shows position 3; choosing that same position still counts as a
// choice and turns 4 into 3.
TEST_F(SetupDialog, SavePageChoicesAreStoredAsTheirCodes) {
  struct Case {
    int speedPosition;
    std::uint8_t code;
  };
  for (const Case& c : {Case{4, 5}, Case{3, 3}, Case{0, 0}, Case{2, 2}}) {
    FakeView v;
    v.options = view.options;
    CSetupDlg d;
    OpenOn(d, v);
    d.m_sheet.SetActivePage(2);
    pt::PumpUntilIdle();
    d.m_pagePtzSave.Combo(IDC_SAVE_SPEED)->Choose(c.speedPosition);
    d.m_pagePtzSave.Combo(IDC_SAVE_INTERVAL)->Choose(7);
    Click(*d.m_pagePtzSave.ItemAs<plat::Button>(IDC_SAVE_FULLSCREEN));
    Click(*d.Item(plat::IDOK));
    ASSERT_TRUE(d.IsEnded());
    EXPECT_EQ(v.options.requestSpeed, c.code) << c.speedPosition;
    EXPECT_EQ(v.options.rotateInterval, 7);
    EXPECT_EQ(v.options.fullScreen, 1);
    d.Destroy();
    pt::PumpUntilIdle();
  }
}

TEST_F(SetupDialog, SavePageListsAndTexts) {
  Open();
  ClickTab(2);
  plat::ComboBox& interval = SaveCombo(IDC_SAVE_INTERVAL);
  ASSERT_EQ(interval.GetCount(), 10);
  EXPECT_EQ(interval.GetLBText(0), "10 SEC");
  EXPECT_EQ(interval.GetLBText(9), "19 SEC");
  EXPECT_EQ(interval.GetWindowText(), "13 SEC");
  EXPECT_EQ(SaveCombo(IDC_SAVE_SPEED).GetWindowText(), "16X");
  plat::ComboBox& ptzType = SaveCombo(IDC_SAVE_PTZ_TYPE);
  const char* const types[] = {"PELCO-D",  "PELCO-P",  "SCC-641",     "HMC-250", "HID-2404", "DSC-230S",
                               "DRX-502A", "ACCUDOME", "VIDO AU-Gxx", "YOKO",    "ON-D"};
  ASSERT_EQ(ptzType.GetCount(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ptzType.GetLBText(i), types[i]) << i;
  EXPECT_EQ(SaveCombo(IDC_SAVE_BAUD).GetLBText(7), "115200");
  EXPECT_FALSE(SaveCombo(IDC_SAVE_PTZ_TYPE).IsWindowVisible());
  EXPECT_TRUE(interval.IsWindowVisible());
  EXPECT_EQ(dlg.m_pagePtzSave.Item(IDC_SAVE_FULLSCREEN)->GetWindowText(), "Run in Full Screen Mode");
}

TEST_F(SetupDialog, PtzTypeAndBaudChangeAtOnceAndRebuildOnlyOnAChange) {
  Open();
  dlg.m_sheet.SetActivePage(2);
  pt::PumpUntilIdle();
  plat::ComboBox& type = SaveCombo(IDC_SAVE_PTZ_TYPE);
  type.ShowWindow(plat::SW_SHOW);  // hidden in the template; shown so it can be chosen
  type.Choose(0);                  // the type already applied
  EXPECT_EQ(view.rebuilds, 0);
  type.Choose(9);
  EXPECT_EQ(view.options.ptzType, 9);
  type.Choose(0);
  EXPECT_EQ(view.rebuilds, 2);
  EXPECT_EQ(view.options.ptzType, 0);
  SaveCombo(IDC_SAVE_BAUD).Choose(3);
  EXPECT_EQ(view.options.ptzBaudIndex, 3);
  Click(*dlg.Item(plat::IDCANCEL));
  EXPECT_EQ(view.options.ptzBaudIndex, 3);  // Cancel undoes nothing
}

TEST_F(SetupDialog, BrowseSetsTheFolderOrLeavesIt) {
  struct Case {
    std::optional<std::string> picked;
    std::string stored;
  };
  for (const Case& c :
       {Case{std::nullopt, "/srv/backup"}, Case{std::string(), ""}, Case{std::string("/media/Rec"), "/media/Rec"}}) {
    FakeView v;
    v.options = view.options;
    CSetupDlg d;
    OpenOn(d, v);
    d.m_sheet.SetActivePage(2);
    pt::PumpUntilIdle();
    plat::SetFolderBrowserHandler([&c](plat::Window*) { return c.picked; });
    Click(*d.m_pagePtzSave.Item(IDC_SAVE_BROWSE));
    plat::SetFolderBrowserHandler(nullptr);
    EXPECT_EQ(d.m_pagePtzSave.Item(IDC_SAVE_PATH)->GetWindowText(), c.stored);
    Click(*d.Item(plat::IDOK));
    EXPECT_EQ(v.options.recordPath, c.stored);
    d.Destroy();
    pt::PumpUntilIdle();
  }
}

TEST_F(SetupDialog, RunsModallyThroughClicksAndTyping) {
  // Open is not used, as it would create the dialog modeless; DoModal creates the window itself
  // and needs the view set beforehand.
  dlg.SetView(&view);
  // DoModal does not return until the dialog ends, so the user's actions have to run from this
  // hook, set before the call.
  plat::Dialog::s_onShown = [this](plat::Dialog&) {
    pt::PumpUntilIdle();
    Retype(ConnEdit(IDC_CNN_ADDRESS), "");
    PressOk();  // refused: the dialog stays
    Retype(ConnEdit(IDC_CNN_ADDRESS), "CAMHOST");
    PressOk();
    if (!dlg.IsEnded()) dlg.EndDialog(plat::IDCANCEL);  // fails below instead of waiting for ever
  };
  const int result = dlg.DoModal(nullptr);
  // The hook is static and refers to this test; left in place, it would run for the next dialog
  // shown after the test is gone.
  plat::Dialog::s_onShown = nullptr;
  EXPECT_EQ(result, plat::IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kMsg015}));
  EXPECT_EQ(view.options.hostAddress, "CAMHOST");
  // DoModal has already taken the window down, so TearDown finds nothing to destroy.
  EXPECT_FALSE(dlg.IsCreated());
}

// The keys a user works the dialog with, into the pages and out again.
TEST_F(SetupDialog, TabMovesThroughTheDialogAndItsPageAndEnterPressesOk) {
  Open();
  const std::string name = ConnEdit(IDC_CNN_NAME).GetWindowText();
  Click(ConnEdit(IDC_CNN_NAME));
  ASSERT_EQ(plat::Window::GetFocus(), &ConnEdit(IDC_CNN_NAME));
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_END);
  pt::Key(dlg, plat::WM_KEYDOWN, 'Q');
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_TAB);
  pt::Key(dlg, plat::WM_KEYDOWN, 'Z');
  EXPECT_EQ(ConnEdit(IDC_CNN_NAME).GetWindowText(), name + "Q");
  EXPECT_EQ(ConnEdit(IDC_CNN_ADDRESS).GetWindowText(), "Z");  // reached by Tab, its text selected
  // Back out of the page: its tabs, then the dialog's own buttons; and in again.
  std::vector<plat::Window*> back;
  for (int i = 0; i < 4; ++i) {
    pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_TAB, pt::kShift);
    back.push_back(plat::Window::GetFocus());
  }
  EXPECT_EQ(back, (std::vector<plat::Window*>{&ConnEdit(IDC_CNN_NAME), &dlg.m_sheet, dlg.Item(plat::IDCANCEL),
                                              dlg.Item(plat::IDOK)}));
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_TAB);
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_TAB);
  EXPECT_EQ(plat::Window::GetFocus(), &dlg.m_sheet);
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_TAB);
  EXPECT_EQ(plat::Window::GetFocus(), &ConnEdit(IDC_CNN_NAME));
  // Enter in a field presses OK, which checks and stores the entry.
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_RETURN);
  pt::PumpUntilIdle();
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(view.options.hostAddress, "Z");
  EXPECT_EQ(view.options.ipLabel, name + "Q");
}

TEST_F(SetupDialog, EscapeCancelsAndStoresNothing) {
  Open();
  Retype(ConnEdit(IDC_CNN_ADDRESS), "ELSEWHERE");
  pt::Key(dlg, plat::WM_KEYDOWN, plat::VK_ESCAPE);
  pt::PumpUntilIdle();
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_EQ(view.options.hostAddress, "10.0.0.9");
}

// The command is sent as a message instead of by a click, and the dialog must hand it on through
// RelaySetupRequest, which counts it in requests.
TEST_F(SetupDialog, TheUnsentSetupCommandReachesTheView) {
  Open();
  dlg.SendMessage(plat::WM_COMMAND, IDC_SETUP_REQUEST);
  EXPECT_EQ(view.requests, 1);
}

// Types 0 and 7 share one file. Types 1, 9 and 10 are in the type list but have no file, and 11
// and 255 lie past it; all of these give an empty path. No file is written here, so the path is
// made without looking whether it exists.
TEST(SetupPtzFile, PathOfEachType) {
  pt::TempFolder prog;
  pt::ScopedProgramFolder folder(prog.Path());
  struct Case {
    int type;
    const char* file;  // "": no command file
  };
  for (const Case& c : {Case{0, "pelcoD.tl"}, Case{7, "pelcoD.tl"}, Case{2, "scc641.tl"}, Case{8, "ljd_dominator.tl"},
                        Case{1, ""}, Case{9, ""}, Case{10, ""}, Case{11, ""}, Case{255, ""}}) {
    const std::string want = *c.file ? (prog.Path() / "PTZ" / c.file).string() : std::string();
    EXPECT_EQ(CSetupDlg::PtzFilePath(c.type), want) << c.type;
  }
}

TEST(NetworkSpeedPage, ShowsTheStoredValuesOrNoSelection) {
  pt::TempFolder tmp;
  struct Case {
    const char* file;  // nullptr: no file
    int shown[4];
  };
  // Stored values count from 1 and positions from 0, so 10 shows position 9, the last of ten. 0
  // and 11 lie just outside and select nothing. The lowest int is included because subtracting 1
  // from it would overflow.
  const Case cases[] = {
      {nullptr, {1, 3, 5, 7}},
      {"[NETWORK_SPEED]\r\nDIVISION1=10\r\nDIVISION4=0\r\nDIVISION9=11\r\nDIVISION16=-2147483648\r\n", {9, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    CConfigScal page;
    if (c.file) {
      ASSERT_TRUE(pt::WriteFileBytes(tmp / "speed.ini", c.file));
      page.SetIniPath(tmp / "speed.ini");
    }
    plat::Window top;
    ASSERT_TRUE(top.Create(nullptr, plat::Rect::XYWH(0, 0, 500, 400), plat::WS_POPUP | plat::WS_VISIBLE));
    ASSERT_TRUE(page.CreateFromTemplate(&top, true));
    EXPECT_EQ(page.Item(IDC_SCAL_DIVISION_LABEL)->GetWindowText(), "Screen Division");
    // Runs along with the ids below, whose order must match the columns of shown.
    int i = 0;
    for (int id : {IDC_SCAL_DIVISION1, IDC_SCAL_DIVISION4, IDC_SCAL_DIVISION9, IDC_SCAL_DIVISION16}) {
      auto* list = page.ItemAs<plat::ComboBox>(id);
      EXPECT_EQ(list->GetCount(), 10);
      EXPECT_EQ(list->GetCurSel(), c.shown[i++]) << id;
    }
    // The page is declared before top, so leaving this to the destructors would take the parent
    // down first.
    page.Destroy();
    top.Destroy();
    pt::PumpUntilIdle();
  }
}

}  // namespace

namespace {
// The user PTZ page is made with the dialog, never shown on its sheet, and
// reaches the view's PTZ file through the dialog.
TEST_F(SetupDialog, TheUnshownUserPtzPageLoadsIntoTheViewsPtzFile) {
  Open();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < dlg.m_sheet.GetPageCount(); ++i) EXPECT_NE(dlg.m_sheet.GetPage(i), &dlg.m_pageUserPtz) << i;
  const std::string file = (tmp / "user.tl").string();
  ASSERT_TRUE(pt::WriteFileBytes(file, "Pan/4/01/02/03/04/\r\n"));
  ASSERT_TRUE(dlg.m_pageUserPtz.CreateFromTemplate(nullptr, false));
  EXPECT_TRUE(dlg.m_pageUserPtz.LoadFile(file));
  EXPECT_EQ(view.ptzFile, file);
  dlg.m_pageUserPtz.Destroy();
}
}  // namespace
