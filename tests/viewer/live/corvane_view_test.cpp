// The live view in its frame on the default skin, driven through the window
// layer (mouse on the skin buttons, grabs for pixels), against the fake DVR
// of tests/fakes on 127.0.0.1.
#include "viewer/live/corvane_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "viewer/common/dvr_model.h"
#include "tests/viewer/link/fake_dvr_peer.h"
#include "viewer/common/frame_record.h"
#include "viewer/live/corvane_app.h"
#include "viewer/live/main_frame.h"

using namespace kit;
using namespace viewer;

namespace fs = std::filesystem;
using linktest::FakeDvr;
using plat::Rect;

namespace {

constexpr plat::COLORREF kText = plat::RGB(6, 179, 255);
constexpr std::uint32_t kLiveRequest = 0x1011, kLogin = 0x1001, kRange = 0x1061;

// Channel colours of the fake's pictures; channel 0's has a blue of 0, so
// its pictures start with a 0 byte.
constexpr std::array<std::array<int, 3>, 4> kColours = {
    {{230, 70, 0}, {40, 180, 40}, {40, 60, 200}, {200, 180, 30}}};

bool Near(plat::COLORREF c, const std::array<int, 3>& rgb, int tol = 24) {
  return std::abs(plat::GetRValue(c) - rgb[0]) <= tol && std::abs(plat::GetGValue(c) - rgb[1]) <= tol &&
         std::abs(plat::GetBValue(c) - rgb[2]) <= tol;
}

int CountColour(const plat::Bitmap& b, const Rect& r, plat::COLORREF c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += b.GetPixel(x, y) == c;
  return n;
}

plat::Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string Colour(int c) {
  const auto& k = kColours[std::size_t(c)];
  return "[" + std::to_string(k[0]) + ", " + std::to_string(k[1]) + ", " + std::to_string(k[2]) + "]";
}

// A live frame record of channel c: colour c, channel code c painted, the
// packet's channel word pointing elsewhere so only the code can place it.
std::string J2kStep(int c, const std::string& colour = "") {
  return R"({"replies": [{"kind": "live_j2k", "width": 720, "height": 240, "flags": 16777216, "channel": 0, )"
         R"("word3": 1, "record_pos": 250000, "play_pos": 120000, "code": )" +
         std::to_string(c) + R"(, "color": )" + (colour.empty() ? Colour(c) : colour) + R"(}], "delay_ms": 10})";
}
std::string JpegStep(int c) {
  return R"({"replies": [{"kind": "live_jpeg", "width": 352, "height": 240, "word3": 1, "channel": )" +
         std::to_string(c) + R"(, "color": )" + Colour(c) + R"(}], "delay_ms": 10})";
}
std::string Script(const std::string& liveSteps, const std::string& login = R"({"kind": "login"})") {
  return R"({"on": {"0x1001": [[)" + login + R"(]], "0x1061": [[{"kind": "range"}]], "0x1011": [)" + liveSteps +
         "]}}";
}
std::string Join(const std::vector<std::string>& steps) {
  std::string s;
  for (const auto& x : steps) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// A live frame record of channel 0 whose picture is `top` above and `bottom`
// below its middle row, made with the fake DVR's own picture and record
// code; empty when python3 or opj_compress is missing.
std::string SplitPictureStep(int width, int height, std::uint32_t flags, std::uint32_t standard,
                             const std::array<int, 3>& top, const std::array<int, 3>& bottom) {
  if (!linktest::HaveTool("python3") || !linktest::HaveTool("opj_compress")) return {};
  plat::testing::TempFolder dir("corvane_split_picture");
  std::ofstream(dir / "make.py") << R"(import sys
sys.path.insert(0, sys.argv[1])
import fake_dvr as f
w, h, flags, std = (int(x, 0) for x in sys.argv[2:6])
top, bottom = (tuple(int(v) for v in a.split(",")) for a in sys.argv[6:8])
pix = [[top if y < h // 2 else bottom for _ in range(w)] for y in range(h)]
f.paint_code4(pix, w, 0)
ppm = b"P6\n%d %d\n255\n" % (w, h) + bytes(c for row in pix for p in row for c in p)
print(f.frame_record(f.cached([], ppm, ".j2k"), 0, 0x10004, flags, standard=std).hex())
)";
  auto rgb = [](const std::array<int, 3>& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
  };
  const std::string cmd = "python3 " + (dir / "make.py").string() + " " + linktest::FakesDir().string() + " " +
                          std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(flags) + " " +
                          std::to_string(standard) + " " + rgb(top) + " " + rgb(bottom);
  std::string hex;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) hex.append(buf, n);
    if (pclose(p) != 0) hex.clear();
  }
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
  if (hex.empty()) return {};
  return R"({"replies": [{"kind": "packet", "command": "0x1012", "words": [0, 0, 0, 1, 0, 4294901760], )"
         R"("payload_hex": ")" + hex + R"("}], "delay_ms": 10})";
}

// The view in a frame at 0, 0 on the default skin as the build lays it out,
// with a program folder and a settings folder of its own.
class LiveView : public ::testing::Test {
 public:
  void SetUp() override {
    const fs::path bin = CORVANE_BIN_DIR;
    if (!fs::exists(bin / "ini" / "res.ini") || !fs::exists(bin / "ini" / "bmp"))
      GTEST_SKIP() << "the skin is not laid out (build viewer_skin_bitmaps)";
    fs::create_directories(prog_ / "ini");
    for (const char* f : {"res.ini", "lang.ini"})
      if (fs::exists(bin / "ini" / f)) fs::copy_file(bin / "ini" / f, prog_ / "ini" / f);
    std::ofstream(prog_ / "ini" / "opt.ini") << "[DRAW]\r\nFRAM=1\r\n";
    folder_ = std::make_unique<plat::testing::ScopedProgramFolder>(prog_.Path());
    env_ = std::make_unique<plat::testing::ScopedEnv>("XDG_CONFIG_HOME", config_.Path().string());
    // Bitmaps and the logo are named relative to the current folder.
    cwd_ = fs::current_path();
    fs::current_path(bin);
  }
  void TearDown() override {
    view_.reset();
    frame_.reset();
    folder_.reset();
    env_.reset();
    if (!cwd_.empty()) fs::current_path(cwd_);
  }

  fs::path SettingsFile() const { return config_ / "Corvane" / "Corvane.ini"; }
  void PointAt(unsigned port) {
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << "[Setting]\r\nHost IPAddress=127.0.0.1\r\nHost Port=" << port
                                  << "\r\nUser ISeed=admin\r\nUser PSeed=pw\r\n";
  }
  void Open() {
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create(nullptr, Rect::XYWH(0, 0, frame_->m_nSkinWidth, frame_->m_nSkinHeight),
                               plat::WS_POPUP | plat::WS_VISIBLE));
    view_ = std::make_unique<CCorvaneView>();
    ASSERT_TRUE(view_->CreateView(frame_.get()));
    plat::testing::PumpUntilIdle();
  }
  bool StartDvr(const std::string& script) {
    if (!linktest::HaveTool("python3")) return false;
    if (!linktest::HaveTool("opj_compress") || !linktest::HaveTool("cjpeg")) return false;
    dvr_ = std::make_unique<FakeDvr>(script);
    if (dvr_->port() == 0) return false;
    PointAt(dvr_->port());
    return true;
  }

  // A press and release on a skin button, as the user's mouse does it.
  void Click(int id) {
    const Rect r = view_->Button(id).GetWindowRect();
    const plat::Point at = frame_->ScreenToClient(plat::Point{r.left + r.Width() / 2, r.top + r.Height() / 2});
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, at);
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, at);
    plat::testing::PumpUntilIdle();
  }
  // A press on the view starts a window move, which ends with the release:
  // the press is handled before the release comes, as with a real mouse.
  void DoubleClick(plat::Point at) {
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, at);
    plat::testing::PumpUntilIdle();
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, at);
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONDBLCLK, at);
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, at);
    plat::testing::PumpUntilIdle();
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) view_->SendMessage(plat::WM_TIMER, IDT_VIEW_TICK);
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 20000) { return plat::PumpMessagesUntil(done, ms); }
  plat::Bitmap Shot() { return plat::testing::Grab(*frame_); }
  bool TileShows(int tile, const std::array<int, 3>& rgb) {
    return Near(Shot().GetPixel(Centre(view_->m_rcTile[std::size_t(tile)]).x,
                                Centre(view_->m_rcTile[std::size_t(tile)]).y),
                rgb);
  }
  // A connected view of a DVR of `model`, without a DVR behind it.
  void Pretend(std::uint32_t model, std::uint32_t blocked = 0xFFFF0000) {
    view_->m_nConnState = 1;
    view_->m_nModelCode = model;
    view_->m_dwBlockedMask = blocked;
  }
  std::vector<int> Checks() {
    std::vector<int> on;
    for (int c = 0; c < 16; ++c)
      if (view_->Button(IDC_CHANNEL_FIRST + c).GetCheck()) on.push_back(c);
    return on;
  }

  plat::testing::TempFolder prog_{"corvane_live_prog"};
  plat::testing::TempFolder config_{"corvane_live_config"};
  std::unique_ptr<plat::testing::ScopedProgramFolder> folder_;
  std::unique_ptr<plat::testing::ScopedEnv> env_;
  plat::testing::MessageBoxRecorder boxes_;
  fs::path cwd_;
  std::unique_ptr<FakeDvr> dvr_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CCorvaneView> view_;
};

TEST_F(LiveView, LaysTheSkinOutAndStartsInFourTiles) {
  Open();
  EXPECT_TRUE(view_->IsWindowVisible());
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay4);
  for (int id = IDC_CHANNEL_FIRST; id <= IDC_CHANNEL_LAST; ++id)
    EXPECT_EQ(view_->Button(id).IsWindowVisible(), id < IDC_CHANNEL_FIRST + 4) << id;
  for (int id = IDC_MODE_FIRST; id <= IDC_MODE_LAST; ++id)
    EXPECT_EQ(view_->Button(id).IsWindowVisible(), id <= IDC_MODE_4) << id;
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
  EXPECT_EQ(view_->Button(IDC_WHEEL).GetState(), SKIN_STATE_ON_REENABLED);
  EXPECT_FALSE(view_->Button(IDC_FOCUS_IN).IsWindowEnabled());
  EXPECT_FALSE(view_->Button(IDC_FOCUS_OUT).IsWindowEnabled());
  EXPECT_FALSE(view_->Button(IDC_SCALE_PLUS).IsWindowVisible());
  EXPECT_TRUE(view_->Button(IDC_ZOOM_OUT).IsWindowVisible());
  // The tiles of channels 0 to 3 fill the picture area two by two.
  const Rect area = view_->m_rcImageArea;
  EXPECT_EQ(view_->m_rcTile[0], Rect(area.left + 1, area.top + 1, area.left + area.Width() / 2 - 1,
                                     area.top + area.Height() / 2 - 1));
  EXPECT_TRUE(view_->m_rcTile[4].IsEmpty());
  // Waiting for a connection, the clock and the PTZ camera are written in the overlay colour.
  const plat::Bitmap shot = Shot();
  for (const Rect& r : {view_->m_rcCurStatus, view_->m_rcSysDate, view_->m_rcSysTime, view_->m_rcPtzCamera})
    EXPECT_GT(CountColour(shot, r, kText), 0) << r.left << "," << r.top;
  EXPECT_TRUE(boxes_.Calls().empty());
}

// Each kind of button takes its images from its section as its kind does:
// a PTZ button its DNCHECK image once re-enabled with its check on, a
// general button never; a general button without DISABLE shows nothing when
// its skin is off or re-enabled with its check on.
TEST_F(LiveView, ButtonImagesComeFromTheirSectionByKind) {
  const fs::path res = prog_ / "ini" / "res.ini";
  std::string ini = plat::testing::ReadFileBytes(res);
  const std::string rotateDisable = "DISABLE=ini\\bmp\\live\\rotate_x.bmp";
  const std::size_t at = ini.find(rotateDisable);
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, rotateDisable.size(), "DNCHECK=ini\\bmp\\live\\ptz_90_c.bmp");
  ASSERT_TRUE(plat::testing::WriteFileBytes(res, ini));
  Open();
  auto same = [](const plat::Bitmap& shown, const char* file) {
    plat::Bitmap want;
    kit::CSkinIniReader::LoadBitmapFile(want, file);
    if (want.IsNull() || shown.IsNull() || want.Width() != shown.Width() || want.Height() != shown.Height())
      return false;
    for (int y = 0; y < want.Height(); ++y)
      for (int x = 0; x < want.Width(); ++x)
        if (want.GetPixel(x, y) != shown.GetPixel(x, y)) return false;
    return true;
  };
  const CSkinButton& rotate = view_->Button(IDC_ROTATE);
  EXPECT_TRUE(same(rotate.Image(SKIN_STATE_NORMAL), "ini\\bmp\\live\\rotate_n.bmp"));
  EXPECT_TRUE(same(rotate.Image(SKIN_STATE_DOWN), "ini\\bmp\\live\\rotate_d.bmp"));
  EXPECT_TRUE(same(rotate.Image(SKIN_STATE_ON), "ini\\bmp\\live\\rotate_d.bmp"));
  EXPECT_TRUE(rotate.Image(SKIN_STATE_ON_REENABLED).IsNull());
  EXPECT_TRUE(rotate.Image(SKIN_STATE_DISABLED).IsNull());
  const CSkinButton& up = view_->Button(IDC_PTZ_UP);
  EXPECT_TRUE(same(up.Image(SKIN_STATE_DOWN), "ini\\bmp\\live\\ptz_90_d.bmp"));
  EXPECT_TRUE(up.Image(SKIN_STATE_ON).IsNull());
  EXPECT_TRUE(same(up.Image(SKIN_STATE_ON_REENABLED), "ini\\bmp\\live\\ptz_90_c.bmp"));
  EXPECT_TRUE(same(up.Image(SKIN_STATE_DISABLED), "ini\\bmp\\live\\ptz_90_x.bmp"));
}

TEST_F(LiveView, FrameRecordPicturesLandInTheTilesOfTheirPaintedChannel) {
  // Four pictures of channel 1 first: the ones a change of flags skips.
  std::vector<std::string> steps(4, J2kStep(1, "[250, 0, 250]"));
  for (int k = 0; k < 30; ++k) steps.push_back(J2kStep((k % 3 == 0) ? 0 : (k % 3 == 1 ? 2 : 3)));
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  const plat::Bitmap before = Shot();
  Click(IDC_CONNECT);
  EXPECT_EQ(view_->Button(IDC_CONNECT).GetCheck(), 1);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 0);
  ASSERT_TRUE(WaitFor([&] { return TileShows(0, kColours[0]) && TileShows(2, kColours[2]) && TileShows(3, kColours[3]); }))
      << "tiles: " << std::hex << Shot().GetPixel(Centre(view_->m_rcTile[0]).x, Centre(view_->m_rcTile[0]).y);
  EXPECT_EQ(view_->m_nConnState, 1);
  // The skipped pictures of channel 1 were never drawn.
  EXPECT_TRUE(Near(Shot().GetPixel(Centre(view_->m_rcTile[1]).x, Centre(view_->m_rcTile[1]).y), {0, 0, 0}, 8));
  // Login, range, then the live loop, in that order.
  const auto cmds = dvr_->Commands();
  ASSERT_GE(cmds.size(), 3u);
  EXPECT_EQ(cmds[0], kLogin);
  EXPECT_EQ(cmds[1], kRange);
  EXPECT_EQ(cmds[2], kLiveRequest);
  EXPECT_EQ(view_->m_nModelCode, kDvrModelGen1Ch4);
  EXPECT_EQ(view_->m_strQuality, "NORMAL            \n@720*240");
  Tick();
  const plat::Bitmap shot = Shot();
  // Status, quality, R-POS / P-POS, clock and frame rate in the overlay colour.
  for (const Rect& r : {view_->m_rcCurStatus, view_->m_rcImgQuality, view_->m_rcRecPercent, view_->m_rcPlayPercent,
                        view_->m_rcSysDate, view_->m_rcSysTime, view_->m_rcImgFrame})
    EXPECT_GT(CountColour(shot, r, kText), 0) << r.left << "," << r.top;
  // The status line changed from waiting to established.
  bool changed = false;
  const Rect s = view_->m_rcCurStatus;
  for (int y = s.top; y < s.bottom && !changed; ++y)
    for (int x = s.left; x < s.right && !changed; ++x) changed = shot.GetPixel(x, y) != before.GetPixel(x, y);
  EXPECT_TRUE(changed);
  EXPECT_EQ(PositionText("R-POS", 250000, view_->m_nModelCode), "R-POS : 025%");
}

TEST_F(LiveView, JpegPicturesLandInTheTilesOfTheirChannel) {
  std::vector<std::string> steps;
  for (int k = 0; k < 40; ++k) steps.push_back(JpegStep(k % 4));
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] {
    for (int c = 0; c < 4; ++c)
      if (!TileShows(c, kColours[std::size_t(c)])) return false;
    return true;
  }));
  EXPECT_EQ(view_->m_nModelCode, std::uint32_t(kDvrModelJpeg));
  EXPECT_EQ(view_->m_nImageWidth, 352);
  // One tile: only channel 0's tile is drawn, and it fills the picture area.
  Click(IDC_MODE_FIRST);
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay1);
  const Rect single = view_->m_rcTile[0];
  EXPECT_GT(single.Width(), view_->m_rcImageArea.Width() - 4);
  ASSERT_TRUE(WaitFor([&] { return TileShows(0, kColours[0]); }));
}

// However the link is closed, the view goes through its disconnect and the
// next connect press starts a new connection.
TEST_F(LiveView, EveryCloseGoesThroughTheDisconnectPath) {
  struct Case {
    const char* name;
    std::string liveSteps;
    unsigned watchdogMs;
    const char* message;
  } cases[] = {
      {"dvr closes", R"([{"kind": "close"}])", 30000, nullptr},
      {"dvr says disconnected", R"([{"kind": "disconnected"}])", 30000, "disconnected."},
      {"silence", R"({"replies": [], "delay_ms": 0})", 200, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!StartDvr(Script(c.liveSteps))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
    Open();
    const std::size_t boxesBefore = boxes_.Calls().size();
    ASSERT_NE(view_->Link(), nullptr);
    view_->Link()->m_nWatchdogMs = c.watchdogMs;
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return view_->m_nConnState == 0; }, 5000));
    EXPECT_FALSE(view_->Link()->m_bConnected);
    EXPECT_EQ(view_->Button(IDC_CONNECT).GetCheck(), 0);
    EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
    if (c.message) {
      ASSERT_GT(boxes_.Calls().size(), boxesBefore);
      EXPECT_EQ(boxes_.Calls().back().text, c.message);
    }
    // A new press logs in again.
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLogin) >= 2; }, 10000));
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

TEST_F(LiveView, RefusedLoginLeavesTheViewDisconnected) {
  if (!StartDvr(Script(R"([])", R"({"kind": "login", "accepted": false})")))
    GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLogin) >= 1 && view_->m_nConnState == 0; }, 10000));
  plat::testing::RunFor(100);
  EXPECT_EQ(dvr_->Count(kRange), 0u);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
  EXPECT_TRUE(boxes_.Calls().empty());
}

// The division's edge cases, driven by the buttons and the double click of a
// connected view.
TEST_F(LiveView, DivisionEdgeCases) {
  struct Case {
    const char* name;
    std::uint32_t model;
    std::function<void(LiveView&)> act;
    DisplayMode mode;
    int first;
    std::vector<int> checks;
  } cases[] = {
      {"no picture yet: a channel click is undone", 0, [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 2); },
       kDisplay4, 0, {0, 1, 2, 3}},
      {"four-channel DVR in four tiles: clicks change nothing", kDvrModelGen1Ch4,
       [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 2); }, kDisplay4, 0, {0, 1, 2, 3}},
      {"eight-channel DVR: button 3 shows channels 3 to 6", kDvrModelGen1Ch8,
       [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 2); }, kDisplay4, 2, {2, 3, 4, 5}},
      {"eight-channel DVR: button 4 shows channels 4 to 7", kDvrModelGen1Ch8,
       [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 3); }, kDisplay4, 3, {3, 4, 5, 6}},
      {"one tile: the first channel that is not blocked", kDvrModelGen1Ch4, [](LiveView& t) { t.Click(IDC_MODE_FIRST); },
       kDisplay1, 0, {0}},
      {"one tile: a channel button moves the single view", kDvrModelGen1Ch4,
       [](LiveView& t) {
         t.Click(IDC_MODE_FIRST);
         t.Click(IDC_CHANNEL_FIRST + 3);
       },
       kDisplay1, 3, {3}},
      {"seven, ten and thirteen tiles are refused", kDvrModelGen1Ch16,
       [](LiveView& t) {
         for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) t.view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(id));
       },
       kDisplay4, 0, {0, 1, 2, 3}},
      {"double click on a tile: its single view", kDvrModelGen1Ch4,
       [](LiveView& t) { t.DoubleClick(Centre(t.view_->m_rcTile[2])); }, kDisplay1, 2, {2}},
      {"double click on the single tile: four tiles from channel 0", kDvrModelGen1Ch8,
       [](LiveView& t) {
         t.Click(IDC_CHANNEL_FIRST + 3);
         t.DoubleClick(Centre(t.view_->m_rcTile[5]));
         t.DoubleClick(Centre(t.view_->m_rcTile[5]));
       },
       kDisplay4, 0, {0, 1, 2, 3}},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(IDC_MODE_4);
    Pretend(c.model);
    c.act(*this);
    EXPECT_EQ(view_->m_wDisplayMode, c.mode);
    EXPECT_EQ(view_->m_nFirstChannel, c.first);
    EXPECT_EQ(Checks(), c.checks);
    EXPECT_EQ(view_->Button(IDC_MODE_1).GetCheck(), c.mode == kDisplay1 ? 1 : 0);
    EXPECT_EQ(view_->Button(IDC_MODE_4).GetCheck(), c.mode == kDisplay4 ? 1 : 0);
    for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) EXPECT_EQ(view_->Button(id).GetCheck(), 0);
  }
  // A single quad picture: a half-size tile in the middle of the 720 x 480 area.
  Pretend(kDvrModelGen1Ch4);
  Click(IDC_MODE_FIRST);
  view_->m_dwPictureFlags = 2;
  view_->SetDisplayMode(kDisplay1);
  const Rect a = view_->m_rcImageArea;
  EXPECT_EQ(view_->m_rcTile[0], Rect(a.left + 181, a.top + 121, a.left + 539, a.top + 359));
}

TEST_F(LiveView, RotationStepsOverBlockedChannels) {
  Open();
  view_->m_options.rotateInterval = 0;  // a step every 10 seconds
  Pretend(kDvrModelGen1Ch8, 0xFFFF0000u | (1u << 2) | (1u << 5));
  Click(IDC_MODE_FIRST);
  ASSERT_EQ(view_->m_nFirstChannel, 0);
  Click(IDC_ROTATE);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 1);
  std::vector<int> shown = {view_->m_nFirstChannel};
  for (int step = 0; step < 6; ++step) {
    Tick(9);
    EXPECT_EQ(view_->m_nFirstChannel, shown.back()) << "before the period ends";
    Tick();
    shown.push_back(view_->m_nFirstChannel);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 3, 4, 6, 7, 0, 1}));
  // Four tiles stop the rotation; the button goes off and is disabled.
  Click(IDC_MODE_4);
  EXPECT_EQ(view_->m_bRotating, 0);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 0);
  EXPECT_FALSE(view_->Button(IDC_ROTATE).IsWindowEnabled());

  // One channel available: each step keeps it.
  Pretend(kDvrModelGen1Ch4, 0xFFFF0000u | 0xDu);
  Click(IDC_MODE_FIRST);
  ASSERT_EQ(view_->m_nFirstChannel, 1);
  Click(IDC_ROTATE);
  Tick(30);
  EXPECT_EQ(view_->m_nFirstChannel, 1);
  Click(IDC_ROTATE);
  EXPECT_EQ(view_->m_bRotating, 0);

  // No picture yet: rotation does not move the view.
  Pretend(0);
  Click(IDC_MODE_FIRST);
  Click(IDC_ROTATE);
  Tick(30);
  EXPECT_EQ(view_->m_nFirstChannel, 0);
  Click(IDC_ROTATE);

  // Not connected: the rotation button refuses.
  view_->m_nConnState = 0;
  Click(IDC_ROTATE);
  EXPECT_EQ(view_->m_bRotating, 0);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 0);
}

TEST_F(LiveView, DisconnectWhileRotatingSelectsFourTiles) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  Click(IDC_MODE_FIRST);
  Click(IDC_ROTATE);
  ASSERT_EQ(view_->m_bRotating, 1);
  Click(IDC_DISCONNECT);
  EXPECT_EQ(view_->m_nConnState, 0);
  EXPECT_EQ(view_->m_bRotating, 0);
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay4);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
}

TEST_F(LiveView, KeysAndAltF4DoNothing) {
  Open();
  for (unsigned vk : {plat::VK_ESCAPE, plat::VK_RETURN, plat::VK_SPACE}) {
    plat::testing::Key(*view_, plat::WM_KEYDOWN, vk);
    plat::testing::Key(*view_, plat::WM_KEYUP, vk);
  }
  frame_->SendMessage(plat::WM_SYSCOMMAND, plat::SC_CLOSE);  // Alt+F4
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(view_->m_nConnState, 0);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
}

TEST_F(LiveView, RefusedModesAndRotationBeep) {
  Open();
  plat::testing::MessageBoxRecorder boxes;
  for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(id));
  EXPECT_EQ(boxes.Beeps(), 3);
  view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_ROTATE));  // not connected: refused
  EXPECT_EQ(boxes.Beeps(), 4);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 0);
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(LiveView, ExitSavesTheOptionsAndClosesTheFrame) {
  Open();
  view_->m_options.hostAddress = "10.1.2.3";
  view_->m_options.rotateInterval = 7;
  bool closed = false;
  frame_->OnMessage(plat::WM_CLOSE, [&](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    closed = true;
    return 0;
  });
  Click(IDC_EXIT);
  ASSERT_TRUE(WaitFor([&] { return closed; }, 5000));
  EXPECT_EQ(view_->Link(), nullptr);
  plat::ProfileFile settings(SettingsFile());
  EXPECT_EQ(settings.GetString("Setting", "Host IPAddress", "", 260), "10.1.2.3");
  EXPECT_EQ(settings.GetInt("Setting", "Rotate Interval", -1), 7);
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), 0);
}

TEST_F(LiveView, AnyOtherCloseSavesNothing) {
  Open();
  view_->m_options.hostAddress = "10.1.2.3";
  frame_->SendMessage(plat::WM_CLOSE);
  plat::testing::PumpUntilIdle();
  view_.reset();
  frame_.reset();
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), -1);
}

// Pictures of the full height (720 x 480, 720 x 576) fill their tile with
// both halves, not with their top half stretched.
TEST_F(LiveView, FullHeightPicturesShowTheirWholeHeight) {
  constexpr std::array<int, 3> kTop = {230, 70, 0}, kBottom = {40, 60, 200};
  struct Case {
    const char* name;
    int height;
    std::uint32_t standard;
    const char* quality;
  } cases[] = {
      {"NTSC", 480, 0xFFFF0000u, "NORMAL            \n@720*480"},
      {"PAL", 576, 0, "NORMAL            \n@720*576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string step = SplitPictureStep(720, c.height, 0x01000000u | kPictureFlagFull, c.standard, kTop, kBottom);
    if (step.empty() || !StartDvr(Script(Join(std::vector<std::string>(6, step)))))
      GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
    Open();
    Click(IDC_CONNECT);
    const Rect t = view_->m_rcTile[0];
    auto at = [&](int quarter) { return Shot().GetPixel(Centre(t).x, t.top + t.Height() * quarter / 4); };
    EXPECT_TRUE(WaitFor([&] { return Near(at(1), kTop) && Near(at(3), kBottom); }))
        << std::hex << "upper " << at(1) << ", lower " << at(3);
    EXPECT_EQ(view_->m_strQuality, c.quality);
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

// A frame record that does not decode leaves no trace on the JPEG picture
// that follows: it is drawn as the 24-bit picture it is.
TEST_F(LiveView, JpegPictureAfterAFailedFrameRecordIsDrawnWhole) {
  const std::string blue = "[40, 60, 200]";
  std::vector<std::string> steps(5, J2kStep(0, blue));
  steps.push_back(R"({"replies": [{"kind": "live_j2k", "width": 720, "height": 240, "flags": 16777216, )"
                  R"("channel": 0, "code": 0, "color": )" + blue + R"(, "corrupt": true}], "delay_ms": 10})");
  steps.push_back(JpegStep(0));
  steps.push_back(R"({"replies": [], "delay_ms": 0})");
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return TileShows(0, {40, 60, 200}); }));
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 8; }));
  plat::testing::RunFor(200);
  ASSERT_EQ(view_->m_nModelCode, std::uint32_t(kDvrModelJpeg));
  const plat::Bitmap shot = Shot();
  const Rect t = view_->m_rcTile[0];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const plat::COLORREF c = shot.GetPixel(t.left + t.Width() * i / 4, t.top + t.Height() * j / 4);
      EXPECT_TRUE(Near(c, kColours[0])) << i << "," << j << ": " << std::hex << c;
    }
}

// The DVR's "disconnected." comes from inside the link's reply handling; the
// box waits until that handling has returned.
TEST_F(LiveView, DvrDisconnectedBoxIsShownAfterTheCallReturns) {
  Open();
  view_->ReportDvrDisconnected();
  EXPECT_TRUE(boxes_.Calls().empty());
  plat::testing::PumpUntilIdle();
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "disconnected.");
  EXPECT_EQ(boxes_.Calls()[0].caption, "Corvane");
}

// The desktop's close (WM_CLOSE on the frame) ends the program at once,
// without Exit's steps; Alt+F4 (the system menu's Close) does nothing.
TEST_F(LiveView, DesktopCloseEndsTheProgramWithoutSaving) {
  plat::testing::TempFolder run("corvane_live_run");
  plat::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", run.Path().string());
  CCorvaneApp app;
  CCorvaneView* view = nullptr;
  app.m_viewFactory = [&](CMainFrame& frame) -> std::unique_ptr<plat::Window> {
    auto v = std::make_unique<CCorvaneView>();
    if (!v->CreateView(&frame)) return nullptr;
    view = v.get();
    return v;
  };
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(view, nullptr);
  view->m_options.hostAddress = "10.1.2.3";
  CMainFrame& frame = *app.MainFrame();
  frame.SendMessage(plat::WM_SYSCOMMAND, plat::SC_CLOSE);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(frame.IsWindowVisible());

  // A loop that nothing ends stops after 5 seconds with 99.
  plat::Window watchdog;
  ASSERT_TRUE(watchdog.Create(nullptr, Rect::XYWH(0, 0, 1, 1), plat::WS_POPUP));
  watchdog.OnMessage(plat::WM_TIMER, [](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    plat::PostQuitMessage(99);
    return 0;
  });
  watchdog.SetTimer(1, 5000);
  frame.PostMessage(plat::WM_CLOSE);
  EXPECT_EQ(plat::Application::Instance()->Run(), 0);
  watchdog.KillTimer(1);
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), -1);
  app.ExitInstance();
}

TEST(LiveTexts, ClockPositionsQualityAndSource) {
  EXPECT_EQ(ClockTimeText(12, 30, 0), "AM 12 : 30 : 00");
  EXPECT_EQ(ClockTimeText(0, 5, 0), "AM 00 : 05 : 00");
  EXPECT_EQ(ClockTimeText(13, 0, 0), "PM 01 : 00 : 00");
  EXPECT_EQ(PositionText("R-POS", 250000, kDvrModelGen2Ch4), "R-POS : 025%");
  EXPECT_EQ(PositionText("R-POS", 150, kDvrModelJpeg), "R-POS : 100%");
  EXPECT_EQ(PositionText("P-POS", 42, kDvrModelJpeg), "P-POS : 042%");
  EXPECT_EQ(QualityText(0x04000002, 0xFFFF0000), "SUPER FINE        \n@360*120");
  EXPECT_EQ(QualityText(0x00000005, 0), "BASIC             \n@360*288");
  EXPECT_EQ(QualityText(0x03000004, 0), "FINE              \n@720*576");
  EXPECT_EQ(StatusLineText(9, nullptr), "");
  EXPECT_EQ(StatusLineText(6, nullptr), "TRY REQUEST IMAGE       0");
  EXPECT_EQ(StatusLineText(7, nullptr), "[CH 0] [Alarm:0 Loss:0 Motion:0]");
  struct Case {
    std::uint32_t model;
    bool drawn;
    Rect src;  // x, y, width, height as XYWH
  } cases[] = {{kDvrModelJpeg, true, Rect::XYWH(4, 3, 348, 237)},          {kDvrModelGen1Ch8, true, Rect::XYWH(4, 3, 700, 234)},
               {kDvrModelGen2Ch16, true, Rect::XYWH(5, 3, 690, 230)},    {kDvrModelGen3Ch4, true, Rect::XYWH(4, 3, 352, 240)},
               {0x40004, false, {}},                            {0, false, {}}};
  for (const Case& c : cases) {
    Rect src{};
    EXPECT_EQ(ModelSourceRect(c.model, 0, 0, 352, 240, 720, 240, src), c.drawn) << std::hex << c.model;
    if (c.drawn) {
      EXPECT_EQ(src, c.src) << std::hex << c.model;
    }
  }
}

// Pictures handed to the drawing as the link hands them: 24-bit top-down
// pictures of the last JPEG size in the channel's buffer.
class LiveDrawing : public LiveView {
 public:
  // A 720 x 240 picture whose four quadrants have the colours q (TL, TR, BL, BR).
  void Put(int channel, const std::array<std::array<int, 3>, 4>& q) {
    std::uint8_t* b = view_->m_pFrameBuf[std::size_t(channel)].get();
    const std::size_t stride = plat::DibStride(720, 24);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 720; ++x) {
        const auto& c = q[std::size_t((y >= 120 ? 2 : 0) + (x >= 360 ? 1 : 0))];
        std::uint8_t* p = b + std::size_t(y) * stride + std::size_t(x) * 3;
        p[0] = std::uint8_t(c[2]), p[1] = std::uint8_t(c[1]), p[2] = std::uint8_t(c[0]);
      }
    view_->m_nImageWidth = 720;
    view_->m_nImageHeight = 240;
  }
  void Put(int channel, const std::array<int, 3>& c) { Put(channel, {{c, c, c, c}}); }
  void Single(int channel) {
    view_->m_nFirstChannel = channel;
    view_->m_wSingleChannel = std::uint16_t(channel);
    view_->m_dwShownMask = 1u << channel;
    view_->SetDisplayMode(kDisplay1);
    plat::testing::PumpUntilIdle();
  }
  plat::COLORREF At(int tile) {
    const plat::Point p = Centre(view_->m_rcTile[std::size_t(tile)]);
    return Shot().GetPixel(p.x, p.y);
  }
};

constexpr std::array<int, 3> kBlack = {0, 0, 0};

TEST_F(LiveDrawing, QuadPictureInOneTileShowsTheChannelsQuadrant) {
  Open();
  Pretend(kDvrModelGen1Ch8);
  view_->m_dwPictureFlags = view_->m_dwQualityFlags = 2;  // four channels in quadrants
  Single(5);
  Put(4, {{kColours[0], kColours[1], kColours[2], kColours[3]}});
  Put(8, {{kColours[3], kColours[3], kColours[3], kColours[3]}});
  view_->DrawChannelPicture(8);  // channels 8 to 11: not drawn in channel 5's tile
  EXPECT_TRUE(Near(At(5), kBlack, 8));
  view_->DrawChannelPicture(4);  // channels 4 to 7: channel 5's quadrant, from (360, L / 2)
  EXPECT_TRUE(Near(At(5), kColours[3]));
}

TEST_F(LiveDrawing, SideBySidePicturesFillTwoTilesFromAnEvenChannel) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  view_->m_dwQualityFlags = 1;  // two channels side by side
  Put(3, {{kColours[0], kColours[1], kColours[0], kColours[1]}});
  view_->DrawChannelPicture(3);
  EXPECT_TRUE(Near(At(3), kBlack, 8));
  EXPECT_TRUE(Near(At(2), kBlack, 8));
  Put(2, {{kColours[0], kColours[1], kColours[0], kColours[1]}});
  view_->DrawChannelPicture(2);
  EXPECT_TRUE(Near(At(2), kColours[0]));
  EXPECT_TRUE(Near(At(3), kColours[1]));
}

TEST_F(LiveDrawing, OneTileWaitsForAPictureOfItsNewChannel) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  // Four tiles: channel 2's picture is drawn at once, whatever its first byte.
  Put(2, kColours[0]);
  view_->DrawChannelPicture(2);
  EXPECT_TRUE(Near(At(2), kColours[0]));
  Single(1);
  Put(1, kColours[1]);
  view_->DrawChannelPicture(1);  // the first after a switch is not drawn
  view_->DrawChannelPicture(1);
  EXPECT_TRUE(Near(At(1), kColours[1]));
  // To channel 2: its old picture is not shown, pictures of others change nothing.
  Single(2);
  view_->DrawChannelPicture(1);
  EXPECT_TRUE(Near(At(2), kBlack, 8));
  Put(2, kColours[2]);
  view_->DrawChannelPicture(2);
  EXPECT_TRUE(Near(At(2), kColours[2]));
  // A disconnect empties every buffer: nothing is drawn until a new picture.
  Click(IDC_DISCONNECT);
  Pretend(kDvrModelGen1Ch4);
  view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_MODE_4));
  plat::testing::PumpUntilIdle();
  view_->DrawChannelPicture(3);
  EXPECT_TRUE(Near(At(2), kBlack, 8));
}

TEST_F(LiveView, FullScreenAndOneWindowMoveASecond) {
  std::ofstream(prog_ / "ini" / "opt.ini") << "[SETTING]\r\nFULLSCREEN=1\r\n";
  Open();
  EXPECT_TRUE(frame_->IsFullScreen());
  EXPECT_EQ(view_->m_options.fullScreen, 1);
  plat::testing::MessageRecorder moves({frame_.get()});
  const plat::Point inside = Centre(view_->m_rcTile[0]);
  plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, inside);
  plat::testing::PumpUntilIdle();
  plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, inside);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(moves.Only({plat::WM_NCLBUTTONDOWN}).empty()) << "no move in full-screen mode";
  // Exit leaves full-screen mode on (the screen's mode was never changed).
  Click(IDC_EXIT);
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), 1);
}

TEST_F(LiveView, WindowMovesAtMostOnceASecond) {
  Open();
  EXPECT_FALSE(frame_->IsFullScreen());
  plat::testing::MessageRecorder moves({frame_.get()});
  const plat::Point inside = Centre(view_->m_rcTile[0]);
  auto press = [&] {
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, inside);
    plat::testing::PumpUntilIdle();
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, inside);
    plat::testing::PumpUntilIdle();
  };
  press();
  press();
  EXPECT_EQ(moves.Only({plat::WM_NCLBUTTONDOWN}).size(), 1u);
  view_->SendMessage(plat::WM_TIMER, IDT_VIEW_DRAG);
  press();
  EXPECT_EQ(moves.Only({plat::WM_NCLBUTTONDOWN}).size(), 2u);
}

}  // namespace
