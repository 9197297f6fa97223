// The live view with its playback window on a skin of the test's own, driven
// through the window layer and, where a test needs one, against the fake
// DVR of tests/fakes on 127.0.0.1.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/bytes.h"
#include "platform/core/memory.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "tests/viewer/live/live_view_fixture.h"
#include "viewer/playback/playback_dlg.h"

namespace pbtest {

using namespace viewer;
using namespace livetest;
using plat::Rect;

constexpr std::uint32_t kPlayFrom = 0x1113, kPlayNext = 0x1111, kPlayStop = 0x1115, kKeepAlive = 0xFFFF0000u;
// Each colour fills one bitmap saved by SetUp, so track and thumb of the slider can be told apart
// by pixel colour.
constexpr plat::COLORREF kTrackColour = plat::RGB(40, 40, 160), kThumbColour = plat::RGB(250, 250, 0);

// Where the test skin puts things (x, y, w, h as the skin writes them).
struct SkinPlace {
  const char* section;
  // Null for the channel buttons, whose keys WriteTestSkin numbers in list order.
  const char* key;
  Rect r;
};
// The entries of one section must stay together: WriteTestSkin writes a new header each time the
// section name changes, so a section split in two would appear twice in the file. The list is
// built on first use and then shared.
inline const std::vector<SkinPlace>& TestSkinPlaces() {
  static const std::vector<SkinPlace> places = [] {
    std::vector<SkinPlace> p = {
        {"PB MAIN POS", "POS_PLAYBACK_SKIN", Rect::XYWH(0, 0, 1000, 700)},
        {"PB MAIN POS", "POS_PB_OVERLAY_TERM", Rect::XYWH(10, 10, 720, 480)},
        {"PB MAIN POS", "POS_SLIDE", Rect::XYWH(10, 500, 600, 20)},
        {"PB MAIN POS", "POS_CALENDER", Rect::XYWH(750, 10, 230, 200)},
        {"PB MAIN POS", "POS_PB_EXIT", Rect::XYWH(940, 650, 50, 30)},
        {"PB MAIN POS", "POS_PB_WHEEL", Rect::XYWH(880, 650, 50, 30)},
        {"PB MAIN POS", "POS_PB_SAVE", Rect::XYWH(760, 650, 50, 30)},
        {"PB MAIN POS", "POS_PB_PRINT", Rect::XYWH(820, 650, 50, 30)},
        {"PB MAIN POS", "POS_PB_EVENT", Rect::XYWH(760, 610, 50, 30)},
        {"PB MAIN POS", "POS_PB_SAVEAVI", Rect::XYWH(820, 610, 50, 30)},
        {"PB MAIN POS", "POS_PB_LOGO", Rect::XYWH(620, 500, 100, 20)},
        {"PB MODE POS", "POS_PB_MODE1", Rect::XYWH(760, 570, 40, 30)},
        {"PB MODE POS", "POS_PB_MODE4", Rect::XYWH(810, 570, 40, 30)},
        {"PB MODE POS", "POS_PB_MODE_PLUS", Rect::XYWH(860, 570, 40, 30)},
        {"PB MODE POS", "POS_PB_MODE_MINUS", Rect::XYWH(910, 570, 40, 30)},
        {"NAVIGATION POS", "POS_RWPLAY", Rect::XYWH(10, 530, 40, 30)},
        {"NAVIGATION POS", "POS_BPLAY", Rect::XYWH(60, 530, 40, 30)},
        {"NAVIGATION POS", "POS_PAUSE", Rect::XYWH(110, 530, 40, 30)},
        {"NAVIGATION POS", "POS_FPLAY", Rect::XYWH(160, 530, 40, 30)},
        {"NAVIGATION POS", "POS_FFPLAY", Rect::XYWH(210, 530, 40, 30)},
        {"NAVIGATION POS", "POS_START", Rect::XYWH(260, 530, 40, 30)},
        {"NAVIGATION POS", "POS_BSTEP_PLAY", Rect::XYWH(310, 530, 40, 30)},
        {"NAVIGATION POS", "POS_FSTEP_PLAY", Rect::XYWH(360, 530, 40, 30)},
        {"NAVIGATION POS", "POS_END", Rect::XYWH(410, 530, 40, 30)},
        {"IMG TIME INFO", "POS_PB_P_TIME", Rect::XYWH(760, 220, 120, 20)},
        {"IMG TIME INFO", "POS_PB_S_TEXT", Rect::XYWH(760, 250, 100, 16)},
        {"IMG TIME INFO", "POS_PB_S_DT", Rect::XYWH(860, 250, 135, 16)},
        {"IMG TIME INFO", "POS_PB_E_TEXT", Rect::XYWH(760, 270, 100, 16)},
        {"IMG TIME INFO", "POS_PB_E_DT", Rect::XYWH(860, 270, 135, 16)},
        {"IMG TIME INFO", "POS_PB_R_TEXT", Rect::XYWH(760, 290, 100, 16)},
        {"IMG TIME INFO", "POS_PB_R_DT", Rect::XYWH(860, 290, 135, 16)},
        {"IMG REC INFO", "POS_PB_REC_TXT", Rect::XYWH(760, 320, 100, 16)},
        {"IMG REC INFO", "POS_PB_REC_PERCENT", Rect::XYWH(860, 320, 60, 16)},
        {"IMG REC INFO", "POS_PB_PLAY_TXT", Rect::XYWH(760, 340, 100, 16)},
        {"IMG REC INFO", "POS_PB_PLAY_PERCENT", Rect::XYWH(860, 340, 60, 16)},
        {"IMG REC INFO", "POS_PB_IMG_QUALITY", Rect::XYWH(760, 370, 200, 32)},
        {"IMG REC INFO", "POS_PB_STATUS", Rect::XYWH(760, 410, 235, 40)},
        {"IMG REC INFO", "POS_PB_IMG_FRAME", Rect::XYWH(760, 460, 80, 16)},
    };
    // Sixteen channel buttons in four columns, 40 apart across and 35 down. Channel 6, for
    // example, has column 1 and row 1, so it sits at (500, 565).
    for (int n = 1; n <= 16; ++n)
      p.push_back({"PB CH POS", nullptr, Rect::XYWH(460 + 40 * ((n - 1) % 4), 530 + 35 * ((n - 1) / 4), 36, 30)});
    return p;
  }();
  return places;
}
inline std::string ChannelKey(int n) { return "POS_PB_CH" + std::to_string(n); }

// The built skin without any playback section, then the test's own.
inline void WriteTestSkin(const fs::path& resIni, const fs::path& bitmaps) {
  std::set<std::string> ours = {"PB MAIN POS", "PB MODE POS",   "NAVIGATION POS",
                                "PB CH POS",   "IMG TIME INFO", "IMG REC INFO"};
  std::ifstream in(resIni);
  std::stringstream kept;
  std::string line;
  bool skip = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      const std::string name = line.substr(1, line.find(']') - 1);
      skip = ours.count(name) > 0;
    }
    if (skip) continue;
    // The slider's and the background's bitmaps are the test's.
    if (line.rfind("SLIDERUP=", 0) == 0 || line.rfind("SLIDERDN=", 0) == 0 || line.rfind("PLAYBACK_SKIN=", 0) == 0)
      continue;
    kept << line << "\r\n";
  }
  in.close();
  std::string text = kept.str();
  const std::string extra =
      "SLIDERUP=" + (bitmaps / "track.bmp").string() + "\r\nSLIDERDN=" + (bitmaps / "thumb.bmp").string() + "\r\n";
  const auto main = text.find("[MAIN]\r\n");
  if (main != std::string::npos)
    text.insert(main + 8, extra);
  else
    text += "[MAIN]\r\n" + extra;
  std::string section;
  int channel = 0;
  for (const SkinPlace& p : TestSkinPlaces()) {
    if (section != p.section) {
      section = p.section;
      text += "[" + section + "]\r\n";
    }
    const std::string key = p.key ? p.key : ChannelKey(++channel);
    text += key + "=<" + std::to_string(p.r.left) + "><" + std::to_string(p.r.top) + "><" +
            std::to_string(p.r.Width()) + "><" + std::to_string(p.r.Height()) + ">\r\n";
  }
  std::ofstream(resIni, std::ios::binary | std::ios::trunc) << text;
}

// The main frame and the live view on the program folder's skin, with the
// playback window the view makes at its first update.
inline void OpenLiveAndPlayback(std::unique_ptr<CMainFrame>& frame, std::unique_ptr<CCorvaneView>& view,
                                CPlaybackDlg*& dlg) {
  frame = std::make_unique<CMainFrame>();
  ASSERT_TRUE(frame->Create(nullptr, Rect::XYWH(0, 0, frame->m_nSkinWidth, frame->m_nSkinHeight),
                            plat::WS_POPUP | plat::WS_VISIBLE));
  view = std::make_unique<CCorvaneView>();
  view->m_playbackFactory = MakePlaybackWindow;
  ASSERT_TRUE(view->CreateView(frame.get()));
  plat::testing::PumpUntilIdle();
  dlg = static_cast<CPlaybackDlg*>(view->PlaybackDlg());
  ASSERT_NE(dlg, nullptr);
}

class Playback : public LiveView {
 public:
  // Hands the window a picture of cell `b` as the link does: a copy of what
  // its buffer holds now, in the format noted for the cell.
  bool HandPlayed(int b, bool jpeg = false) {
    PictureBuffer pixels = plat::ZeroedBuffer(kPictureBufferSize);
    std::memcpy(pixels.get(), dlg_->m_pFrameBuf[std::size_t(b)].get(), kPictureBufferSize);
    plat::PictureFormat format = dlg_->m_bmiImage;
    if (dlg_->m_bmiChannel[std::size_t(b)].biWidth) format.bmiHeader = dlg_->m_bmiChannel[std::size_t(b)];
    ChannelPicture picture(b, format, pixels);
    return jpeg ? dlg_->DrawDecodedImage(picture) : dlg_->DrawChannel(picture);
  }
  void SetUp() override {
    LiveView::SetUp();
    if (IsSkipped()) return;
    plat::Bitmap(600, 20, kTrackColour).SaveBmp(prog_ / "track.bmp");
    plat::Bitmap thumb(15, 20, kThumbColour);
    thumb.SaveBmp(prog_ / "thumb.bmp");
    WriteTestSkin(prog_ / "ini" / "res.ini", prog_.Path());
  }
  void OpenWindows() { OpenLiveAndPlayback(frame_, view_, dlg_); }
  // The window shown for a DVR of `model`, without a DVR behind it.
  void ShowFor(std::uint32_t model, std::uint32_t channelMask = 0) {
    view_->Shared().connState = kConnectionConnected;
    view_->Shared().modelCode = model;
    dlg_->Shared().channelMask = channelMask;
    view_->ShowPlayback(1);
    plat::testing::PumpUntilIdle();
  }
  // Press and release at the centre of a control of the playback window.
  void ClickAt(const Rect& screenRect) {
    const plat::Point at = dlg_->ScreenToClient(Centre(screenRect));
    plat::testing::Mouse(*dlg_, plat::WM_LBUTTONDOWN, at);
    plat::testing::Mouse(*dlg_, plat::WM_LBUTTONUP, at);
    plat::testing::PumpUntilIdle();
  }
  void Press(int id) { ClickAt(dlg_->Button(id).GetWindowRect()); }
  plat::Bitmap Screen() {
    plat::testing::PumpUntilIdle();
    return plat::testing::Grab(*dlg_);
  }
  // Pixels of the window's text colour inside a rectangle.
  int TextPixels(const Rect& r) { return CountColour(Screen(), r, kText); }
  // The connected view and its shown playback window against a fake DVR.
  bool ConnectTo(const std::string& script) {
    if (!StartDvr(script)) return false;
    view_->Shared().options.hostAddress = "127.0.0.1";
    view_->Shared().options.port = dvr_->port();
    view_->Connect();
    return WaitFor([&] { return dvr_->Count(kRange) >= 1 && dlg_->m_bRangeValid; }, 10000);
  }

  // Whether `r` of the window shows exactly `text` drawn in the window's
  // text style (the font given, or the context's own).
  ::testing::AssertionResult ShowsText(const Rect& r, std::string_view text, unsigned format,
                                       const plat::Font* font = &kWindowFont) {
    // Draws the expected text on a blank picture of the same size with the same settings and
    // compares pixel by pixel, which checks font, colour, position and format at once without
    // reading text back from the screen.
    const plat::Bitmap shot = Screen();
    plat::Bitmap want(shot.Width(), shot.Height(), plat::RGB(0, 0, 0));
    {
      plat::DeviceContext dc(want);
      if (font) dc.SelectFont(*font);
      // The background has to be painted in black as well, since background pixels inside the
      // rectangle count in the comparison.
      dc.SetBkMode(plat::OPAQUE);
      dc.SetBkColor(plat::RGB(0, 0, 0));
      dc.SetTextColor(kText);
      dc.DrawText(text, r, format);
    }
    int differ = 0;
    // Pixels outside the rectangle are ignored, but anything else drawn inside it counts as a
    // difference.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) differ += shot.GetPixel(x, y) != want.GetPixel(x, y);
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ from \"" << text << "\"";
  }
  static inline const plat::Font kWindowFont{"Tahoma", 12, plat::FW_BOLD, false, false, 5};

  // Borrowed from the view, which the base fixture holds; null until OpenWindows has run.
  CPlaybackDlg* dlg_ = nullptr;
};

// The window shown for a four-channel DVR, without a DVR behind it.
class ShownPlayback : public Playback {
 public:
  void SetUp() override {
    Playback::SetUp();
    if (IsSkipped()) return;
    OpenWindows();
    // Showing the window would go through pointers that a failed OpenWindows may have left null.
    if (HasFatalFailure()) return;
    ShowFor(kDvrModelGen1Ch4);
  }
};

// A played frame at a time, with a small picture so the link asks for the next.
inline std::string PlayFrame(const FrameDateTime& t, std::uint32_t playPos = 500000) {
  const std::uint32_t w1 = std::uint32_t(t.year - 1996) << 8 | t.month;
  const std::uint32_t w2 =
      std::uint32_t(t.day) << 24 | std::uint32_t(t.hour) << 16 | std::uint32_t(t.minute) << 8 | t.second;
  return R"({"kind": "play_frame", "words": [)" + std::to_string(w1) + ", " + std::to_string(w2) + ", 0, 1, " +
         std::to_string(playPos) +
         R"(], "frame": {"width": 352, "height": 240, "color": [200, 40, 40], "code": 0, "flags": 16777216}})";
}

// Decimal text, because the script is JSON and has no hexadecimal numbers.
inline std::string PackedDateText(const FrameDateTime& t) { return std::to_string(PackDate(t)); }
inline std::string PlayTimeWordText(const FrameDateTime& t) { return std::to_string(PackPlayTime(t)); }

// A range reply of a recording from `s` to `e`.
inline std::string RangeReplyStep(const FrameDateTime& s, const FrameDateTime& e) {
  // Each time becomes a list of six plain numbers, from year to second, not the packed words.
  auto a = [](const FrameDateTime& t) {
    return "[" + std::to_string(t.year) + ", " + std::to_string(t.month) + ", " + std::to_string(t.day) + ", " +
           std::to_string(t.hour) + ", " + std::to_string(t.minute) + ", " + std::to_string(t.second) + "]";
  };
  return R"({"kind": "range", "start": )" + a(s) + R"(, "end": )" + a(e) + "}";
}

// The body words of the requests of one command, in order.
inline std::vector<std::array<std::uint32_t, 4>> RequestWords(const FakeDvr& dvr, std::uint32_t command) {
  std::vector<std::array<std::uint32_t, 4>> out;
  for (const auto& p : dvr.Packets()) {
    // Short packets are left out silently, so the result can hold fewer entries than there were
    // requests of this command.
    if (p.command != command || p.bytes.size() < 60) continue;
    std::array<std::uint32_t, 4> w{};
    // The four words lie at bytes 28 to 43, little-endian, which the 60-byte minimum above keeps
    // within the packet.
    for (std::size_t k = 0; k < 4; ++k) w[k] = plat::ReadLe32At(p.bytes, 28 + 4 * k);
    out.push_back(w);
  }
  return out;
}

}  // namespace pbtest
