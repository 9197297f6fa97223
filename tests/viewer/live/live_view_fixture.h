// The live view in its frame on the default skin, driven through the window
// layer (mouse on the skin buttons, grabs for pixels), against the fake DVR
// of tests/fakes on 127.0.0.1: the fixture and the helpers its tests share.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/memory.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"

namespace livetest {

using namespace viewer;
namespace fs = std::filesystem;
using linktest::FakeDvr;
using plat::Rect;

constexpr plat::COLORREF kText = plat::RGB(6, 179, 255);
constexpr std::uint32_t kLiveRequest = 0x1011, kLogin = 0x1001, kRange = 0x1061;

// Channel colours of the fake's pictures; channel 0's has a blue of 0, so
// its pictures start with a 0 byte.
constexpr std::array<std::array<int, 3>, 4> kColours = {{{230, 70, 0}, {40, 180, 40}, {40, 60, 200}, {200, 180, 30}}};

inline bool Near(plat::COLORREF c, const std::array<int, 3>& rgb, int tol = 24) {
  return std::abs(plat::GetRValue(c) - rgb[0]) <= tol && std::abs(plat::GetGValue(c) - rgb[1]) <= tol &&
         std::abs(plat::GetBValue(c) - rgb[2]) <= tol;
}

inline int CountColour(const plat::Bitmap& b, const Rect& r, plat::COLORREF c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += b.GetPixel(x, y) == c;
  return n;
}

// "A0 00 af" as bytes.
inline std::vector<std::uint8_t> HexBytes(const std::string& s) {
  std::vector<std::uint8_t> out;
  std::istringstream in(s);
  for (std::string b; in >> b;) out.push_back(std::uint8_t(std::stoul(b, nullptr, 16)));
  return out;
}

inline plat::Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline std::string Colour(int c) {
  const auto& k = kColours[std::size_t(c)];
  return "[" + std::to_string(k[0]) + ", " + std::to_string(k[1]) + ", " + std::to_string(k[2]) + "]";
}

// A live frame record of channel c: colour c, channel code c painted, the
// packet's channel word pointing elsewhere so only the code can place it.
inline std::string J2kStep(int c, const std::string& colour = "") {
  return R"({"replies": [{"kind": "live_j2k", "width": 720, "height": 240, "flags": 16777216, "channel": 0, )"
         R"("word3": 1, "record_pos": 250000, "play_pos": 120000, "code": )" +
         std::to_string(c) + R"(, "color": )" + (colour.empty() ? Colour(c) : colour) + R"(}], "delay_ms": 10})";
}
inline std::string JpegStep(int c) {
  return R"({"replies": [{"kind": "live_jpeg", "width": 352, "height": 240, "word3": 1, "channel": )" +
         std::to_string(c) + R"(, "color": )" + Colour(c) + R"(}], "delay_ms": 10})";
}
inline std::string Script(const std::string& liveSteps, const std::string& login = R"({"kind": "login"})") {
  return R"({"on": {"0x1001": [[)" + login + R"(]], "0x1061": [[{"kind": "range"}]], "0x1011": [)" + liveSteps + "]}}";
}
inline std::string Join(const std::vector<std::string>& steps) {
  std::string s;
  for (const auto& x : steps) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// A live frame record of channel 0 whose picture is `top` above and `bottom`
// below its middle row, made with the fake DVR's own picture and record
// code; empty when python3 or opj_compress is missing.
inline std::string SplitPictureStep(int width, int height, std::uint32_t flags, std::uint32_t standard,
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
         R"("payload_hex": ")" +
         hex + R"("}], "delay_ms": 10})";
}

// The view in a frame at 0, 0 on the default skin as the build lays it out,
// with a program folder and a settings folder of its own.
class LiveView : public ::testing::Test {
 public:
  // Hands the view a picture as the link does: a copy of what the view's
  // buffer of `channel` holds now, in the format of the picture drawn last.
  void Hand(int channel) {
    PictureBuffer pixels = plat::ZeroedBuffer(kPictureBufferSize);
    std::memcpy(pixels.get(), view_->m_pFrameBuf[std::size_t(channel)].get(), kPictureBufferSize);
    const plat::PictureFormat format = view_->m_bmiFrame;
    ChannelPicture picture(channel, format, pixels);
    view_->DrawChannelPicture(picture);
  }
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
    return Near(
        Shot().GetPixel(Centre(view_->m_rcTile[std::size_t(tile)]).x, Centre(view_->m_rcTile[std::size_t(tile)]).y),
        rgb);
  }
  // A connected view of a DVR of `model`, without a DVR behind it.
  void Pretend(std::uint32_t model, std::uint32_t blocked = 0xFFFF0000) {
    view_->Shared().connState = kConnectionConnected;
    view_->Shared().modelCode = model;
    view_->Shared().blockedMask = blocked;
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
    view_->Shared().imageWidth = 720;
    view_->Shared().imageHeight = 240;
  }
  void Put(int channel, const std::array<int, 3>& c) { Put(channel, {{c, c, c, c}}); }
  void Single(int channel) {
    view_->m_nFirstChannel = channel;
    view_->m_wSingleChannel = std::uint16_t(channel);
    view_->Shared().shownMask = 1u << channel;
    view_->SetDisplayMode(kDisplay1);
    plat::testing::PumpUntilIdle();
  }
  plat::COLORREF At(int tile) {
    const plat::Point p = Centre(view_->m_rcTile[std::size_t(tile)]);
    return Shot().GetPixel(p.x, p.y);
  }
};

constexpr std::array<int, 3> kBlack = {0, 0, 0};

}  // namespace livetest
