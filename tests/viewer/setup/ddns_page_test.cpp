// The DDNS page inside the setup dialog, against a real HTTP peer, and the
// DDNS loader.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/core/profile.h"
#include "platform/core/thread.h"
#include "setup_fixture.h"
#include "tests/platform/net/http_peer.h"
#include "viewer/setup/ddns_loader.h"
#include "viewer/setup/ddns_page.h"

using namespace viewer;
using namespace setup_test;
using httptest::HttpPeer;

namespace {

class DdnsPage : public SetupFixture {
 protected:
  void TearDown() override {
    plat::Dialog::s_onShown = nullptr;
    SetupFixture::TearDown();
  }
  std::filesystem::path OptFile() const { return tmp / "ini" / "opt.ini"; }
  std::filesystem::path DdnsFile() const { return tmp / "ini" / "ddns.ini"; }
  void WriteInfo(const std::string& url, const std::string& member, const std::string& name) {
    ASSERT_TRUE(pt::WriteFileBytes(OptFile(),
                                   "[DDNS_INFO]\r\nDDNS=" + url + "\r\nGROUP=" + member + "\r\nNAME=" + name + "\r\n"));
  }
  // Opens the dialog in DDNS mode on its DDNS tab.
  void OpenDdns() {
    view.options.manualMode = 0;
    Open();
    ClickTab(1);
    ASSERT_TRUE(Page().IsCreated());
    Page().m_limits = {1500, 3000, 4096};
  }
  Cddnsdlg& Page() { return dlg.m_pageDdns; }
  plat::Edit& Edit(int id) { return *Page().ItemAs<plat::Edit>(id); }
  std::string Text(int id) { return Page().ItemText(id); }
  void Connect() { Click(*Page().Item(IDC_DDNS_CONNECT)); }
  HttpPeer peer{1.0};
};

TEST_F(DdnsPage, OpensWithTheStoredInfoOrEmptyAndFollowsTheMode) {
  view.options.password = "secret";
  Open();
  EXPECT_FALSE(Page().IsCreated());
  ClickTab(1);
  ASSERT_TRUE(Page().IsCreated());
  EXPECT_EQ(Text(IDC_DDNS_URL), "EMPTY");
  EXPECT_EQ(Text(IDC_DDNS_MEMBER), "EMPTY");
  EXPECT_EQ(Text(IDC_DDNS_NAME), "EMPTY");
  EXPECT_EQ(Text(IDC_DDNS_USER), "admin");
  // The field stays empty although "secret" is stored: the page does not show that a password
  // exists, and OK reads empty as "keep the stored one".
  EXPECT_EQ(Text(IDC_DDNS_PASSWORD), "");
  EXPECT_EQ(Text(IDC_DDNS_ADDRESS), "");
  // The URL field is hidden but still holds the template of the look-up, which is why other tests
  // change it with SetWindowText instead of typing.
  EXPECT_FALSE(Page().Item(IDC_DDNS_URL)->IsWindowVisible());
  EXPECT_EQ(Text(IDC_DDNS_CONNECT), "CONNECT");
  EXPECT_EQ(Text(IDC_DDNS_NAME_LABEL), "Name");
  EXPECT_EQ(Text(IDC_DDNS_SAVE), "SAVE");
  // MANUAL mode: the look-up is disabled, Save and Load are not.
  for (int id : {IDC_DDNS_MEMBER, IDC_DDNS_NAME, IDC_DDNS_USER, IDC_DDNS_PASSWORD, IDC_DDNS_CONNECT})
    EXPECT_FALSE(Page().Item(id)->IsWindowEnabled()) << id;
  EXPECT_TRUE(Page().Item(IDC_DDNS_SAVE)->IsWindowEnabled());
  EXPECT_TRUE(Page().Item(IDC_DDNS_LOAD)->IsWindowEnabled());
  ClickTab(0);
  // The page already exists when the mode changes on the other tab, so it has to enable its
  // controls again and not only set them up on creation.
  Click(ConnButton(IDC_CNN_DDNS));
  ClickTab(1);
  EXPECT_TRUE(Page().Item(IDC_DDNS_CONNECT)->IsWindowEnabled());
  // The field takes eight characters; the ninth typed one, the 9, is dropped.
  Retype(Edit(IDC_DDNS_PASSWORD), "123456789");
  EXPECT_EQ(Text(IDC_DDNS_PASSWORD), "12345678");
}

// OK stores the address found, the user id typed and the password typed, or
// the stored password when the field was left empty.
TEST_F(DdnsPage, ALookupFindsTheDvrAndOkStoresItKeepingTheStoredPassword) {
  if (!peer.Running()) GTEST_SKIP() << "python3 is missing";
  struct Case {
    const char* typed;
    const char* stored;
  };
  for (const Case& c : {Case{"", "secret"}, Case{"NEWPW", "NEWPW"}}) {
    SCOPED_TRACE(c.typed);
    // Each pass has its own view and dialog, because OK ends the dialog and changes the options.
    // Both start again from "secret", so the second pass owes nothing to the first.
    FakeView v;
    v.options = view.options;
    v.options.manualMode = 0;
    v.options.password = "secret";
    // [0] and [1] in the template are places for the member and the name, filled in when the
    // look-up is made.
    WriteInfo(peer.Url("/address?id=[0]&name=[1]"), "m1", "dvr");
    CSetupDlg d;
    OpenOn(d, v);
    // OpenDdns works on the fixture's dlg, so the tab click and the limits are done here by hand
    // for d.
    const plat::Point tab = Centre(d.m_sheet.GetTabRect(1));
    pt::Mouse(d.m_sheet, plat::WM_LBUTTONDOWN, tab);
    pt::Mouse(d.m_sheet, plat::WM_LBUTTONUP, tab);
    pt::PumpUntilIdle();
    Cddnsdlg& page = d.m_pageDdns;
    page.m_limits = {1500, 3000, 4096};
    // These texts replace m1 and dvr from the file. They hold characters with a meaning in URLs,
    // and the name holds a placeholder of its own.
    page.Item(IDC_DDNS_MEMBER)->SetWindowText("a&b #");
    page.Item(IDC_DDNS_NAME)->SetWindowText("x/y?[0]");
    Click(*page.Item(IDC_DDNS_CONNECT));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(page.m_bLookupOk);
    EXPECT_EQ(page.ItemText(IDC_DDNS_ADDRESS), "203.0.113.7");
    EXPECT_EQ(page.ItemText(IDC_DDNS_PORT), "50000");
    Retype(*page.ItemAs<plat::Edit>(IDC_DDNS_USER), "OPS");
    Retype(*page.ItemAs<plat::Edit>(IDC_DDNS_PASSWORD), c.typed);
    Click(*d.Item(plat::IDOK));
    EXPECT_TRUE(d.IsEnded());
    EXPECT_EQ(v.options.hostAddress, "203.0.113.7");
    EXPECT_EQ(v.options.port, 50000u);
    EXPECT_EQ(v.options.userId, "OPS");
    EXPECT_EQ(v.options.password, c.stored);
    // The window goes while v, which the dialog works on, is still alive, and the queue is drained
    // so that no message is left for the next pass.
    d.Destroy();
    pt::PumpUntilIdle();
  }
  const auto seen = peer.Requests();
  // One request for each pass: pressing OK uses the result already found and asks the service
  // nothing.
  ASSERT_EQ(seen.size(), 2u);
  // "a&b #" becomes a%26b%20%23, so the & cannot start a new parameter and the # cannot cut the
  // query. The [0] typed in the name arrives as %5B0%5D: text put in for one placeholder is not
  // searched for another.
  EXPECT_EQ(seen[0].line, "GET /address?id=a%26b%20%23&name=x%2Fy%3F%5B0%5D HTTP/1.0");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0 (compatible; )");
  EXPECT_EQ(seen[0].Header("Accept"), "*/*");
  EXPECT_EQ(seen[0].Header("Host"), "127.0.0.1:" + std::to_string(peer.Port()));
}

TEST_F(DdnsPage, AFailedLookupShowsItsTextClearsTheResultAndOkIsRefused) {
  if (!peer.Running()) GTEST_SKIP() << "python3 is missing";
  WriteInfo(peer.Url("/address"), "m1", "dvr");
  OpenDdns();
  Connect();
  // A good look-up comes first, so that there is an address, a port and a set flag for the
  // failures below to clear or to leave.
  ASSERT_TRUE(Page().m_bLookupOk);
  struct Case {
    std::string url;
    std::string shown;
  };
  // An error answer shows the text of the service, cut to 259 characters when it is longer. With
  // no answer at all, or a scheme that cannot be opened, the text is empty but the box still
  // appears.
  const Case cases[] = {
      {peer.Url("/errorpage"), "Member not registered. See http://ddns.invalid/help"},
      {peer.Url("/notfound"), "No such page: http://ddns.invalid/x"},
      {peer.Url("/status500"), "Internal error"},
      {peer.Url("/huge"), std::string(259, 'A')},
      {peer.Url("/close"), ""},
      {"http://127.0.0.1:" + std::to_string(httptest::ClosedPort()) + "/", ""},
      {"gopher://127.0.0.1/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Page().Item(IDC_DDNS_URL)->SetWindowText(c.url);
    // Counted afresh in each case, so that a failure has to show exactly one box, neither none nor
    // two.
    const std::size_t before = boxes.Calls().size();
    Connect();
    ASSERT_EQ(boxes.Calls().size(), before + 1);
    EXPECT_EQ(boxes.Calls().back().text, c.shown);
    EXPECT_FALSE(Page().m_bLookupOk);
    EXPECT_EQ(Text(IDC_DDNS_ADDRESS), "");
    EXPECT_EQ(Text(IDC_DDNS_PORT), "50000");  // the port of the earlier look-up stays
  }
  // With the flag cleared, OK shows its message, leaves the dialog open and does not touch the
  // stored address.
  PressOk();
  EXPECT_EQ(boxes.Calls().back().text, kMsg016);
  EXPECT_FALSE(dlg.IsEnded());
  EXPECT_EQ(view.options.hostAddress, "10.0.0.9");
}

// The look-up runs off the user-interface thread: messages are dispatched
// while it waits, the dialog takes no input and neither closes nor starts a
// second look-up.
TEST_F(DdnsPage, TheDialogKeepsDispatchingWhileTheServiceIsSlow) {
  if (!peer.Running()) GTEST_SKIP() << "python3 is missing";
  WriteInfo(peer.Url("/slow"), "m1", "dvr");
  OpenDdns();
  // A separate window outside the dialog. It still gets messages while the dialog is disabled, so
  // its handler can look at the dialog in the middle of the look-up.
  plat::Window probe;
  ASSERT_TRUE(probe.Create(nullptr, {0, 0, 10, 10}, 0));
  struct Seen {
    // Each field starts with the value that fails its check below, so a handler that never ran
    // cannot pass for a good result.
    bool handled = false, busy = false, dialogEnabled = true, ended = true;
  } seen;
  probe.OnMessage(plat::WM_USER + 7, [&](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    seen.handled = true;
    seen.busy = Page().IsBusy();
    seen.dialogEnabled = dlg.IsWindowEnabled();
    // Called directly because a disabled dialog takes no clicks; the refusal must come from the
    // busy state itself.
    dlg.OnCancel();
    Page().OnConnect();  // refused: one look-up at a time
    seen.ended = dlg.IsEnded();
    return 0;
  });
  // Atomic because this thread writes it while the poster reads it.
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    // The delay puts the message in the time when the look-up is waiting. If Connect has returned
    // by then, stop keeps it from being posted.
    plat::Sleep(300);
    if (!stop) probe.PostMessage(plat::WM_USER + 7);
  });
  // Returns only when the look-up is over. Nothing pumps messages between here and the checks, so
  // the handler has to run inside this call.
  Connect();
  stop = true;
  // Joined before probe and stop go away, since the thread holds references to both.
  poster.join();
  EXPECT_TRUE(seen.handled);
  EXPECT_TRUE(seen.busy);
  EXPECT_FALSE(seen.dialogEnabled);
  EXPECT_FALSE(seen.ended);
  EXPECT_TRUE(dlg.IsWindowEnabled());
  EXPECT_TRUE(Page().m_bLookupOk);
  // A single request shows that the OnConnect call in the handler started nothing.
  EXPECT_EQ(peer.Requests().size(), 1u);
  probe.Destroy();
}

TEST_F(DdnsPage, TheInfoIsWrittenToOptIniWhenTheDialogClosesEitherWay) {
  WriteInfo("http://d/q?[0]", "m1", "dvr");
  OpenDdns();
  Retype(Edit(IDC_DDNS_MEMBER), "M2");
  Retype(Edit(IDC_DDNS_NAME), "SHOP");
  // Cancel drops the options, but the DDNS texts are written all the same. The URL goes back with
  // its [0] in place, as a template.
  Click(*dlg.Item(plat::IDCANCEL));
  dlg.Destroy();
  const plat::ProfileFile opt(OptFile());
  EXPECT_EQ(opt.GetString("DDNS_INFO", "DDNS", ""), "http://d/q?[0]");
  EXPECT_EQ(opt.GetString("DDNS_INFO", "GROUP", ""), "M2");
  EXPECT_EQ(opt.GetString("DDNS_INFO", "NAME", ""), "SHOP");
  // A dialog whose DDNS tab was never opened writes nothing.
  ASSERT_TRUE(pt::WriteFileBytes(OptFile(), "[X]\r\n"));
  CSetupDlg again;
  OpenOn(again, view);
  again.Destroy();
  EXPECT_EQ(pt::ReadFileBytes(OptFile()), "[X]\r\n");
}

TEST_F(DdnsPage, SaveKeepsPairsAndLoadPutsTheChosenOneBack) {
  OpenDdns();
  Retype(Edit(IDC_DDNS_MEMBER), "M1");
  Retype(Edit(IDC_DDNS_NAME), "SHOP");
  Click(*Page().Item(IDC_DDNS_SAVE));
  Retype(Edit(IDC_DDNS_MEMBER), "M2");
  Retype(Edit(IDC_DDNS_NAME), "HOME");
  Click(*Page().Item(IDC_DDNS_SAVE));
  // An entry is title, member and name. Save uses the name for the title too, so M1 and SHOP give
  // {"SHOP", "M1", "SHOP"}, and a second Save adds to the end.
  EXPECT_EQ(ReadDdnsBook(DdnsFile()), (std::vector<DdnsEntry>{{"SHOP", "M1", "SHOP"}, {"HOME", "M2", "HOME"}}));

  struct Case {
    const char* name;
    int row;     // clicked before the button; -1: none
    int button;  // IDOK or IDCANCEL
    const char* member;
  };
  // The cases share one page and their order matters. The fields hold M2 at first, so M1 after the
  // first case proves a load; the next two must leave that M1 alone, and the last brings M2 back.
  const Case cases[] = {
      {"OK after a click", 0, plat::IDOK, "M1"},
      {"OK without a choice changes nothing", -1, plat::IDOK, "M1"},
      {"Cancel changes nothing", 1, plat::IDCANCEL, "M1"},
      {"the other row", 1, plat::IDOK, "M2"},
  };
  for (const Case& c : cases) {
    bool shown = false;
    // The click on Load does not return while the loader is open, so the loader has to be operated
    // from this hook.
    plat::Dialog::s_onShown = [&](plat::Dialog& d) {
      shown = true;
      auto& loader = dynamic_cast<CDdnsLoaderDlg&>(d);
      // The loader opens over the dialog; the pointer reaches only the loader.
      dlg.ShowWindow(plat::SW_HIDE);
      pt::PumpUntilIdle();
      EXPECT_FALSE(dlg.IsWindowEnabled());
      EXPECT_EQ(loader.GetWindowText(), "DDNS Loader");
      if (c.row >= 0) {
        const plat::Point p = Centre(loader.List()->GetItemRect(c.row));
        pt::Mouse(*loader.List(), plat::WM_LBUTTONDOWN, p);
        pt::Mouse(*loader.List(), plat::WM_LBUTTONUP, p);
        pt::PumpUntilIdle();
      }
      Click(*loader.Item(c.button));
      // Ends the loader if the button did not; otherwise the click on Load would wait for ever
      // instead of the test failing.
      if (!loader.IsEnded()) loader.EndDialog(plat::IDCANCEL);
      dlg.ShowWindow(plat::SW_SHOW);
    };
    Click(*Page().Item(IDC_DDNS_LOAD));
    EXPECT_TRUE(shown) << c.name;
    EXPECT_EQ(Text(IDC_DDNS_MEMBER), c.member) << c.name;
  }
  EXPECT_TRUE(dlg.IsWindowEnabled());
}

// A member id in a script the file's 8-bit code page has no form for is
// kept whole: the file becomes UTF-16LE with its byte-order mark.
TEST_F(DdnsPage, SaveKeepsWhatAnEightBitFileCannotHold) {
  ASSERT_TRUE(pt::WriteFileBytes(DdnsFile(), "[DDNS]\r\nnumber=1\r\nid0=caf\xE9\r\ngroup0=G\r\nname0=caf\xE9\r\n"));
  OpenDdns();
  Edit(IDC_DDNS_MEMBER).SetWindowText("\xEC\xA0\x95\xEB\xAF\xBC");
  Edit(IDC_DDNS_NAME).SetWindowText("HOME");
  Click(*Page().Item(IDC_DDNS_SAVE));
  const std::string bytes = pt::ReadFileBytes(DdnsFile());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(bytes.find('#'), std::string::npos);
  EXPECT_EQ(ReadDdnsBook(DdnsFile()), (std::vector<DdnsEntry>{{"caf\xC3\xA9", "G", "caf\xC3\xA9"},
                                                              {"HOME", "\xEC\xA0\x95\xEB\xAF\xBC", "HOME"}}));
  // What the code page holds stays 8-bit.
  ASSERT_TRUE(pt::WriteFileBytes(DdnsFile(), "[DDNS]\r\nnumber=1\r\nid0=caf\xE9\r\ngroup0=G\r\nname0=caf\xE9\r\n"));
  Edit(IDC_DDNS_MEMBER).SetWindowText("M\xC3\xBC");
  Click(*Page().Item(IDC_DDNS_SAVE));
  EXPECT_EQ(
      pt::ReadFileBytes(DdnsFile()),
      "[DDNS]\r\nnumber=2\r\nid0=caf\xE9\r\ngroup0=G\r\nname0=caf\xE9\r\nid1=HOME\r\ngroup1=M\xFC\r\nname1=HOME\r\n");
}

TEST_F(DdnsPage, SaveToAFullListSaysSo) {
  std::string text = "[DDNS]\r\nnumber=1000\r\nid0=SHOP\r\n";
  ASSERT_TRUE(pt::WriteFileBytes(DdnsFile(), text));
  OpenDdns();
  Edit(IDC_DDNS_MEMBER).SetWindowText("M9");
  Edit(IDC_DDNS_NAME).SetWindowText("EXTRA");
  const std::size_t shown = boxes.Calls().size();
  Click(*Page().Item(IDC_DDNS_SAVE));
  ASSERT_EQ(boxes.Calls().size(), shown + 1);
  EXPECT_EQ(boxes.Calls().back().text,
            "Can't save \"EXTRA\": " + DdnsFile().string() + " is full (1000 entries). Delete an entry first.");
  EXPECT_EQ(pt::ReadFileBytes(DdnsFile()), text);
  // A name already there is still saved.
  Edit(IDC_DDNS_NAME).SetWindowText("SHOP");
  Click(*Page().Item(IDC_DDNS_SAVE));
  EXPECT_EQ(boxes.Calls().size(), shown + 1);
  EXPECT_EQ(ReadDdnsBook(DdnsFile()).at(0).group, "M9");
}

class DdnsLoader : public SetupFixture {
 protected:
  void OpenWith(const std::string& bytes) {
    if (!bytes.empty()) { ASSERT_TRUE(pt::WriteFileBytes(tmp / "ini" / "ddns.ini", bytes)); }
    ASSERT_TRUE(loader.CreateFromTemplate(nullptr, false));
    loader.ShowWindow(plat::SW_SHOW);
    pt::PumpUntilIdle();
  }
  void TearDown() override {
    if (loader.IsCreated()) loader.Destroy();
    SetupFixture::TearDown();
  }
  void MouseOn(const plat::Point& p, bool twice) {
    plat::ListView& list = *loader.List();
    pt::Mouse(list, plat::WM_LBUTTONDOWN, p);
    pt::Mouse(list, plat::WM_LBUTTONUP, p);
    if (twice) {
      pt::Mouse(list, plat::WM_LBUTTONDBLCLK, p);
      pt::Mouse(list, plat::WM_LBUTTONUP, p);
    }
    pt::PumpUntilIdle();
  }
  plat::Point RowAt(int row) const { return Centre(loader.List()->GetItemRect(row)); }
  std::string File() const { return pt::ReadFileBytes(tmp / "ini" / "ddns.ini"); }
  CDdnsLoaderDlg loader;
};

// number is the count of entries, and entry i has the keys id, group and name with i at the end.
const std::string kTwo = pt::Utf16LeBytes(
    u"[DDNS]\r\nnumber=2\r\nid0=SHOP\r\ngroup0=M1\r\nname0=SHOP\r\nid1=HOME\r\ngroup1=M2\r\nname1=HOME\r\n");

TEST_F(DdnsLoader, ListsTheEntriesOrASampleRow) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<DdnsEntry> rows;
  };
  const Case cases[] = {
      {"no file", "", {{"name", "group", "name"}}},
      {"none", "[DDNS]\r\nnumber=0\r\n", {{"name", "group", "name"}}},
      {"negative", "[DDNS]\r\nnumber=-1\r\nid0=A\r\n", {}},
      {"gap", "[DDNS]\r\nnumber=2\r\nid0=A\r\ngroup0=g\r\nname0=n\r\n", {{"A", "g", "n"}, {"", "", ""}}},
      {"two", kTwo, {{"SHOP", "M1", "SHOP"}, {"HOME", "M2", "HOME"}}},
  };
  OpenWith("");
  for (const Case& c : cases) {
    std::filesystem::remove(tmp / "ini" / "ddns.ini");
    if (!c.file.empty()) { ASSERT_TRUE(pt::WriteFileBytes(tmp / "ini" / "ddns.ini", c.file)); }
    loader.FillList();
    EXPECT_EQ(loader.Rows(), c.rows) << c.name;
  }
  EXPECT_EQ(loader.List()->GetColumnText(0), "Title");
  EXPECT_EQ(loader.List()->GetColumnText(2), "Name");
  EXPECT_EQ(loader.List()->GetColumnWidth(1), 80);
}

TEST_F(DdnsLoader, DoubleClickChoosesARowAndBesideTheRowsIsIgnored) {
  OpenWith(kTwo);
  // In line with the rows but 12 units under the last one, where a double click meets the list and
  // no row.
  const plat::Point below{RowAt(1).x, loader.List()->GetItemRect(1).bottom + 12};
  MouseOn(below, true);
  EXPECT_FALSE(loader.IsEnded());
  // A single click already takes over the texts of the row; the double click on the other row then
  // replaces them and ends the loader.
  MouseOn(RowAt(1), false);
  EXPECT_EQ(loader.m_bClicked, 1);
  EXPECT_EQ(loader.m_strGroup, "M2");
  MouseOn(RowAt(0), true);
  EXPECT_TRUE(loader.IsEnded());
  EXPECT_TRUE(loader.HasChoice());
  EXPECT_EQ(loader.m_strTitle, "SHOP");
  EXPECT_EQ(loader.m_strGroup, "M1");
  EXPECT_EQ(loader.m_strName, "SHOP");
}

TEST_F(DdnsLoader, DeleteRewritesTheFileAsUtf16ButNeverEmptiesIt) {
  OpenWith(
      pt::Utf16LeBytes(u"[DDNS]\r\nnumber=2\r\nid0=SHOP\r\ngroup0=M1\r\nname0=SHOP\r\n"
                       u"id1=HOME\r\ngroup1=M2\r\nname1=HOME\r\n[OTHER]\r\nx=1\r\n"));
  Click(*loader.Item(IDC_DDNS_LOADER_DELETE));  // no selection: nothing happens
  EXPECT_EQ(loader.Rows().size(), 2u);
  MouseOn(RowAt(0), false);
  Click(*loader.Item(IDC_DDNS_LOADER_DELETE));
  const std::string one = pt::Utf16LeBytes(u"[DDNS]\r\nnumber=1\r\nid0=HOME\r\ngroup0=M2\r\nname0=HOME\r\n");
  EXPECT_EQ(File(), one);
  MouseOn(RowAt(0), false);
  Click(*loader.Item(IDC_DDNS_LOADER_DELETE));
  EXPECT_TRUE(loader.Rows().empty());
  EXPECT_EQ(File(), one);
}

}  // namespace
