// PTZ control on the live window: press and hold through the mouse on the
// real buttons, the camera address and scale buttons, the table per
// protocol, and what goes on the wire to the fake DVR.
#include <gtest/gtest.h>

#include "tests/viewer/live/live_view_fixture.h"
#include "viewer/live/ptz_protocols.h"

using namespace kit;
using namespace viewer;
using namespace livetest;

namespace {

// Works the PTZ buttons of the live window with mouse messages and checks both ends: the view's
// own state and the packets that reach the fake DVR. A press puts the move's type in
// m_nPtzPending; a release or cancel turns it into PTZ_STOP_PENDING and loads m_nPtzStopCount.
// Arriving pictures pace the sending, until the pending value is back at 0. Settings, opt.ini and
// command files have to be written before Open(). StartDvr() rewrites the settings file, so
// Settings() comes after it.
constexpr std::uint32_t kPtzBytes = 0x1037, kPtzCommand = 0x5001;

class LivePtz : public LiveView {
 public:
  plat::Point At(int id) {
    const Rect r = view_->Button(id).GetWindowRect();
    return frame_->ScreenToClient(plat::Point{r.left + r.Width() / 2, r.top + r.Height() / 2});
  }
  // The pointer comes to the button first, as a user's does.
  void Press(int id) {
    plat::testing::Mouse(*frame_, plat::WM_MOUSEMOVE, At(id));
    plat::testing::PumpUntilIdle();
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, At(id));
    plat::testing::PumpUntilIdle();
  }
  void Release(int id) {
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, At(id));
    plat::testing::PumpUntilIdle();
  }
  // The options the next Open() loads, beside the DVR's address.
  void Settings(const std::string& extra) {
    if (!fs::exists(SettingsFile())) {
      fs::create_directories(SettingsFile().parent_path());
      std::ofstream(SettingsFile()) << "[Setting]\r\n";
    }
    std::ofstream(SettingsFile(), std::ios::app) << extra;
  }
  void OptIni(const std::string& text) { std::ofstream(prog_ / "ini" / "opt.ini") << text; }
  void PtzFile(const std::string& name, const std::string& text) {
    fs::create_directories(prog_ / "PTZ");
    ASSERT_TRUE(plat::testing::WriteFileBytes(prog_ / "PTZ" / name, text));
  }
  const PtzCommandSlot& Slot(int camera, int type) { return view_->m_ptzTable[std::size_t(camera)][std::size_t(type)]; }

  // The PTZ packets the DVR got, in order: "B <hex>" for camera bytes,
  // "C <camera> <action>" for the DVR's own command.
  std::vector<std::string> PtzLog() {
    std::vector<std::string> out;
    for (const auto& p : dvr_->Packets()) {
      // The camera bytes start at offset 60. A packet of exactly 60 bytes is logged as a bare "B",
      // which is how a command of length 0 looks. Shorter packets are left out of the log.
      if (p.command == kPtzBytes && p.bytes.size() >= 60) {
        std::string s = "B";
        char b[4];
        // Each byte takes a space, two digits and the terminator, the full 4 characters of b.
        // Bytes A0 00 become "B A0 00".
        for (std::size_t i = 60; i < p.bytes.size(); ++i) std::snprintf(b, sizeof b, " %02X", p.bytes[i]), s += b;
        out.push_back(s);
      } else if (p.command == kPtzCommand && p.bytes.size() >= 40) {
        // Only the low byte of each field is read, enough for the small numbers the tests use.
        out.push_back("C " + std::to_string(p.bytes[28]) + " " + std::to_string(p.bytes[32]));
      }
    }
    return out;
  }
};

TEST_F(LivePtz, HeldButtonIsPendingUntilReleasedAndEveryCancelReleases) {
  Open();
  const struct {
    const char* what;
    int id;
    int type;
    // clang-format off
    std::function<void(LivePtz&)> end;
  } cases[] = {
      {"release on the button", IDC_PTZ_LEFT, PTZ_LEFT, [](LivePtz& t) { t.Release(IDC_PTZ_LEFT); }},
      {"the mouse leaves the button", IDC_PTZ_UP, PTZ_UP,
       [](LivePtz& t) {
         plat::testing::Mouse(*t.frame_, plat::WM_MOUSEMOVE, Centre(t.view_->m_rcImageArea));
         plat::testing::PumpUntilIdle();
       }},
      {"the button is disabled while held", IDC_ZOOM_IN, PTZ_ZOOM_IN,
       [](LivePtz& t) {
         t.view_->Button(IDC_ZOOM_IN).EnableSkin(0);
         plat::testing::PumpUntilIdle();
         t.view_->Button(IDC_ZOOM_IN).EnableSkin(1);
       }},
      {"the button's window is disabled while held", IDC_PTZ_LEFT_DOWN, PTZ_LEFT_DOWN,
       [](LivePtz& t) {
         t.view_->Button(IDC_PTZ_LEFT_DOWN).EnableWindow(false);
         plat::testing::Mouse(*t.frame_, plat::WM_LBUTTONUP, t.At(IDC_PTZ_LEFT_DOWN));
         plat::testing::PumpUntilIdle();
         t.view_->Button(IDC_PTZ_LEFT_DOWN).EnableWindow(true);
       }},
      {"the button is hidden while held", IDC_PTZ_RIGHT, PTZ_RIGHT,
       [](LivePtz& t) {
         t.view_->Button(IDC_PTZ_RIGHT).ShowWindow(plat::SW_HIDE);
         plat::testing::Mouse(*t.frame_, plat::WM_LBUTTONUP, t.At(IDC_PTZ_RIGHT));
         plat::testing::PumpUntilIdle();
         t.view_->Button(IDC_PTZ_RIGHT).ShowWindow(plat::SW_SHOW);
       }},
      {"a cancel from another button", IDC_PTZ_RIGHT_DOWN, PTZ_RIGHT_DOWN,
       [](LivePtz& t) {
         t.view_->PostMessage(WM_SKIN_BUTTON_CANCEL);
         plat::testing::PumpUntilIdle();
       }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Press(c.id);
    EXPECT_EQ(view_->Shared().ptzPending, c.type);
    EXPECT_EQ(view_->m_nPtzStopCount, 0);
    c.end(*this);
    EXPECT_EQ(view_->Shared().ptzPending, PTZ_STOP_PENDING);
    EXPECT_EQ(view_->m_nPtzStopCount, 5);
    EXPECT_FALSE(view_->Button(c.id).IsPressed());
    // The mouse goes up away from every button.
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, Centre(view_->m_rcImageArea));
    plat::testing::PumpUntilIdle();
    // A new press cuts the stop sequence short.
    Press(IDC_ZOOM_OUT);
    EXPECT_EQ(view_->Shared().ptzPending, PTZ_ZOOM_OUT);
    EXPECT_EQ(view_->m_nPtzStopCount, 0);
    Release(IDC_ZOOM_OUT);
  }
}

TEST_F(LivePtz, CameraAddressWrapsAndRebuildsItsTable) {
  Open();
  EXPECT_EQ(view_->m_byPtzCamera, 0);
  EXPECT_EQ(Slot(0, PTZ_RIGHT).length, 8);  // PELCO-P from the first update
  const plat::Bitmap before = Shot();
  Click(IDC_PTZ_CAM_MINUS);
  EXPECT_EQ(view_->m_byPtzCamera, 3);
  EXPECT_EQ(Slot(3, PTZ_UP).bytes[1], 3);
  EXPECT_EQ(Slot(3, PTZ_UP).length, 8);
  // "001" became "004".
  const plat::Bitmap after = Shot();
  const Rect r = view_->m_rcPtzCamera;
  int changed = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) changed += before.GetPixel(x, y) != after.GetPixel(x, y);
  EXPECT_GT(changed, 0);
  EXPECT_GT(CountColour(after, r, kText), 0);
  Click(IDC_PTZ_CAM_PLUS);
  EXPECT_EQ(view_->m_byPtzCamera, 0);
  Click(IDC_PTZ_CAM_PLUS);
  Click(IDC_PTZ_CAM_PLUS);
  EXPECT_EQ(view_->m_byPtzCamera, 2);
  // The camera buttons give no command.
  EXPECT_EQ(view_->Shared().ptzPending, 0);
  // With rotation on they do nothing.
  view_->m_bRotating = 1;
  Click(IDC_PTZ_CAM_PLUS);
  EXPECT_EQ(view_->m_byPtzCamera, 2);
}

TEST_F(LivePtz, ScaleChangesOnReleaseWithinOneToTen) {
  Open();
  view_->Button(IDC_SCALE_PLUS).ShowWindow(plat::SW_SHOW);
  view_->Button(IDC_SCALE_MINUS).ShowWindow(plat::SW_SHOW);
  plat::testing::PumpUntilIdle();
  Press(IDC_SCALE_PLUS);
  EXPECT_EQ(view_->Shared().scale, 1u);
  Release(IDC_SCALE_PLUS);
  EXPECT_EQ(view_->Shared().scale, 2u);
  for (int i = 0; i < 10; ++i) Click(IDC_SCALE_PLUS);
  EXPECT_EQ(view_->Shared().scale, 10u);
  for (int i = 0; i < 12; ++i) Click(IDC_SCALE_MINUS);
  EXPECT_EQ(view_->Shared().scale, 1u);
  EXPECT_EQ(view_->Shared().ptzPending, 0);
}

TEST_F(LivePtz, TableOfEachProtocolHoldsNothingOfThePrevious) {
  PtzFile("pelcoD.tl",
          "<1>\r\nStop/7/ff/01/00/00/00/00/01/\r\nLeft/7/ff/01/00/04/20/00/25/\r\n"
          "<4>\r\nStop/3/aa/bb/cc/\r\n");
  Open();
  EXPECT_EQ(Slot(0, PTZ_LEFT).bytes[0], 0xA0);
  view_->Shared().options.ptzType = PTZ_PROTOCOL_PELCO_D;
  view_->BuildPtzTable();
  EXPECT_EQ(view_->m_strPtzFile, (prog_ / "PTZ" / "pelcoD.tl").string());
  EXPECT_EQ(Slot(0, PTZ_LEFT).length, 7);
  EXPECT_EQ(Slot(0, PTZ_LEFT).bytes[4], 0x20);
  EXPECT_EQ(Slot(3, PTZ_STOP).length, 3);
  // Not in the file: nothing of PELCO-P is left.
  EXPECT_EQ(Slot(0, PTZ_RIGHT).length, 0);
  view_->Shared().options.ptzType = PTZ_PROTOCOL_ON_D;
  view_->BuildPtzTable();
  EXPECT_EQ(Slot(0, PTZ_LEFT).bytes[0], 0xE5);
  EXPECT_EQ(Slot(3, PTZ_STOP).length, 0);
  EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(LivePtz, MissingFileIsReportedAtEveryBuildAndNothingIsCreated) {
  Settings("Ptz Type=2\r\n");
  Open();
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].caption, "Message");
  EXPECT_EQ(boxes_.Calls()[0].text, "Can't not open file!!");
  EXPECT_EQ(view_->m_strPtzFile, (prog_ / "PTZ" / "scc641.tl").string());
  // Each press builds the table again; the held button is let go before the box.
  Press(IDC_PTZ_LEFT);
  EXPECT_EQ(boxes_.Calls().size(), 2u);
  EXPECT_EQ(view_->Shared().ptzPending, PTZ_STOP_PENDING);
  EXPECT_FALSE(view_->Button(IDC_PTZ_LEFT).IsPressed());
  Release(IDC_PTZ_LEFT);
  EXPECT_FALSE(fs::exists(prog_ / "PTZ"));
  EXPECT_FALSE(fs::exists(prog_ / "PTZ" / "scc641.tl"));
  // The options are saved only at Exit.
  std::ifstream f(SettingsFile());
  const std::string settings((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(settings.find("Ptz File Path"), std::string::npos);
}

// Exit saves the command file the table was built from, so the path is not
// lost from the settings.
TEST_F(LivePtz, ExitSavesTheCommandFilePath) {
  Settings("Ptz Type=2\r\n");
  Open();
  Click(IDC_EXIT);
  std::ifstream f(SettingsFile());
  const std::string settings((std::istreambuf_iterator<char>(f)), {});
  EXPECT_NE(settings.find("Ptz File Path=" + (prog_ / "PTZ" / "scc641.tl").string()), std::string::npos) << settings;
}

// After a frame record the PTZ packet goes out before the next live
// request; after a JPEG picture, after it. The first picture comes late, so
// the button is held when it arrives; the second request gets no answer.
TEST_F(LivePtz, OrderOnTheWireAfterEachKindOfPicture) {
  const struct {
    const char* what;
    std::string picture;
    // clang-format off
    std::vector<std::uint32_t> after;
  } cases[] = {
      {"frame record", J2kStep(0), {kLiveRequest, kPtzBytes, kLiveRequest}},
      {"JPEG picture", JpegStep(0), {kLiveRequest, kLiveRequest, kPtzCommand}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The window goes before StartDvr() replaces the DVR it was talking to, and the view before
    // its frame.
    view_.reset();
    frame_.reset();
    std::string late = c.picture;
    // The text replaced is 14 characters long and stops before the closing brace, so the step
    // stays valid JSON.
    late.replace(late.find("\"delay_ms\": 10"), 14, "\"delay_ms\": 3000");
    if (!StartDvr(Script(late + R"(, {"replies": []})"))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed";
    Open();
    Click(IDC_CONNECT);
    // The first request is out but its picture is still up to 3 seconds away, which is the time
    // the press has to get in.
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 1; }));
    Press(IDC_PTZ_LEFT);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 2 && PtzLog().size() >= 1; }));
    // Gives a surplus packet time to arrive, so that the exact comparison below can catch it.
    plat::testing::RunFor(100);
    auto cmds = dvr_->Commands();
    ASSERT_GE(cmds.size(), 2u);
    cmds.erase(cmds.begin(), cmds.begin() + 2);  // login and range
    EXPECT_EQ(cmds, c.after);
    Release(IDC_PTZ_LEFT);
  }
}

// A held button repeats its move after every live picture; its release
// sends the stop MAX_STOP_COUNT times and then nothing more.
TEST_F(LivePtz, HoldAndReleaseOnTheWire) {
  const std::string pelcoLeft = "B A0 00 00 04 40 00 AF 4B", pelcoStop = "B A0 00 00 00 00 00 AF 0F";
  const struct {
    const char* what;
    std::string settings, optIni, file;
    bool jpeg;
    int button;
    std::vector<std::string> move, stop;
    // clang-format off
    int stops;
  } cases[] = {
      {"PELCO-P, the default count", "", "", "", false, IDC_PTZ_LEFT, {pelcoLeft}, {pelcoStop}, 5},
      {"a count of 2", "", "[PTZ_CMD_INTERVAL]\r\nMAX_STOP_COUNT=2\r\n", "", false, IDC_PTZ_LEFT, {pelcoLeft},
       {pelcoStop}, 2},
      {"a count of 0", "", "[PTZ_CMD_INTERVAL]\r\nMAX_STOP_COUNT=0\r\n", "", false, IDC_PTZ_LEFT, {pelcoLeft},
       {pelcoStop}, 0},
      {"a negative count sends no stop, not endless ones", "", "[PTZ_CMD_INTERVAL]\r\nMAX_STOP_COUNT=-3\r\n", "",
       false, IDC_PTZ_LEFT, {pelcoLeft}, {pelcoStop}, 0},
      {"YOKO diagonal: pan and tilt, then tilt and pan stops", "Ptz Type=9\r\n", "", "", false, IDC_PTZ_LEFT_UP,
       {"B 01 F0 18 01 07 EF", "B 01 F0 18 02 07 EC"}, {"B 01 F0 14 00 00 E5", "B 01 F0 13 00 00 E2"}, 5},
      {"YOKO zoom", "Ptz Type=9\r\n", "", "", false, IDC_ZOOM_IN, {"B 01 F0 24 01 00 D4"},
       {"B 01 F0 24 04 00 D1"}, 5},
      {"ON-D right and down", "Ptz Type=10\r\n", "", "", false, IDC_PTZ_RIGHT_DOWN, {"B E5 10 01 00 3F BF 51"},
       {"B E5 10 01 00 00 00 53"}, 5},
      {"a command file without a stop", "Ptz Type=0\r\n", "", "<1>\r\nStop/0/\r\nLeft/8/A0/00/00/04/40/00/AF/4B/\r\n",
       false, IDC_PTZ_LEFT, {pelcoLeft}, {"B"}, 5},
      {"the oldest DVR: its own command, and its stop", "", "", "", true, IDC_PTZ_LEFT, {"C 0 6"}, {"C 0 22"}, 5},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_.reset();
    frame_.reset();
    fs::remove_all(prog_ / "PTZ");
    if (!c.file.empty()) PtzFile("pelcoD.tl", c.file);
    OptIni("[DRAW]\r\nFRAM=1\r\n" + c.optIni);
    const std::string picture = c.jpeg ? JpegStep(0) : J2kStep(0);
    if (!StartDvr(Script(picture))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed";
    Settings(c.settings);
    Open();
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 6; }));
    Press(c.button);
    ASSERT_TRUE(WaitFor([&] { return PtzLog().size() >= 3 * c.move.size(); }));
    Release(c.button);
    const std::size_t requests = dvr_->Count(kLiveRequest);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= requests + std::size_t(c.stops) + 6; }));
    const auto log = PtzLog();
    std::size_t i = 0, moves = 0;
    while (i + c.move.size() <= log.size() && std::equal(c.move.begin(), c.move.end(), log.begin() + long(i)))
      i += c.move.size(), ++moves;
    EXPECT_GE(moves, 3u);
    std::vector<std::string> rest(log.begin() + long(i), log.end()), stops;
    for (int k = 0; k < c.stops; ++k) stops.insert(stops.end(), c.stop.begin(), c.stop.end());
    EXPECT_EQ(rest, stops);
    EXPECT_EQ(view_->Shared().ptzPending, 0);
  }
}

// The stops go to the camera that moved, even when the address is changed
// while they are still going out.
TEST_F(LivePtz, StopsGoToTheCameraThatMoved) {
  std::string slow = J2kStep(0);
  slow.replace(slow.find("\"delay_ms\": 10"), 14, "\"delay_ms\": 250");
  if (!StartDvr(Script(slow))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 2; }));
  Press(IDC_PTZ_LEFT);
  ASSERT_TRUE(WaitFor([&] { return PtzLog().size() >= 1; }));
  Release(IDC_PTZ_LEFT);
  Click(IDC_PTZ_CAM_PLUS);
  EXPECT_EQ(view_->m_byPtzCamera, 1);
  ASSERT_TRUE(WaitFor([&] { return view_->Shared().ptzPending == 0; }));
  auto log = PtzLog();
  while (!log.empty() && log.front() == "B A0 00 00 04 40 00 AF 4B") log.erase(log.begin());
  EXPECT_EQ(log, std::vector<std::string>(5, "B A0 00 00 00 00 00 AF 0F"));
}

}  // namespace
