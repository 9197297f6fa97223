// The probe that chooses a backup's engine, and the contract both engines
// keep: opened by the probe, they report their format's rules, play their
// first pictures once started and stop within a bounded wait on close.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/testing.h"
#include "player/engine/backup_engine.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream_engine.h"
#include "player/engine/group_backup_engine.h"
#include "player/engine/group_engine.h"
#include "tests/player/backup_writer_peer.h"

namespace {

using namespace player;

// Both views an engine may be made with; counts the pictures either reports.
struct CountingView : EngineView, GroupView {
  std::mutex m;
  int tiles = 0, stored = 0;
  void TileReady(const TileDraw& /*unused*/) override {
    std::lock_guard l(m);
    ++tiles;
  }
  void PictureStored(int /*unused*/, const RecordTime& /*unused*/) override {
    std::lock_guard l(m);
    ++stored;
  }
  int Pictures() {
    std::lock_guard l(m);
    return tiles + stored;
  }
};

struct Deps {
  PlaybackControls controls;
  CountingView view;
  FramePictures pictures{controls, view};
  EngineDeps Get() { return {&controls, &view, &pictures, &view}; }
};

void WriteFile(const std::filesystem::path& path, std::size_t size, std::size_t at, const std::string& mark) {
  std::string bytes(size, '\0');
  bytes.replace(at, mark.size(), mark);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(OpenBackup, RefusesWhatNoEngineCanPlayWithTheTextTheUserIsShown) {
  plat::testing::TempFolder dir("corvane_probe");
  const std::string frameMarker = "\xFA\xFF\xFF\xFF", groupMagic = "ZQLT";
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string error;  // after "<path>: "; empty: refused without a word
  };
  WriteFile(dir / "empty.rqz", 0, 0, "");
  WriteFile(dir / "zeros.rqz", 4096, 0, "");
  std::ofstream(dir / "text.rqz") << "not a recording at all\r\n";
  // A frame record marker with no record after it: the probe says frame
  // stream, the part list finds nothing to play.
  WriteFile(dir / "marker.rqz", 0x20000, 0x10000, frameMarker);
  ASSERT_EQ(ProbeFileType(dir / "marker.rqz"), BackupFileKind::FrameStream);
  // The group magic without a group header the engine can read.
  WriteFile(dir / "magic.rqz", 8192, 0, groupMagic);
  ASSERT_EQ(ProbeFileType(dir / "magic.rqz"), BackupFileKind::Group);
  const Case cases[] = {
      {"an empty file", dir / "empty.rqz", "not a backup file"},
      {"zeros", dir / "zeros.rqz", "not a backup file"},
      {"text", dir / "text.rqz", "not a backup file"},
      {"a frame record marker alone", dir / "marker.rqz", "not a backup file"},
      {"a missing file", dir / "missing.rqz", "cannot be read: No such file or directory"},
      {"a folder", dir.Path(), "cannot be read: Is a directory"},
      {"the group magic alone", dir / "magic.rqz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deps deps;
    const ProbeResult r = OpenBackup(c.path, deps.Get());
    EXPECT_EQ(r.engine, nullptr);
    EXPECT_EQ(r.error, c.error.empty() ? "" : c.path.string() + ": " + c.error);
  }
}

// One format as the contract test writes and checks it.
struct Format {
  const char* name;
  const char* description;  // for the backup writer
  bool group;
};
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

class EngineContract : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    const bool tools = GetParam().group ? playertest::HaveGroupWriterTools() : playertest::HaveWriterTools();
    if (!tools) GTEST_SKIP() << "python3, opj_compress or cjpeg is not installed";
    backup_ = playertest::WriteBackup(dir_ / "bk", GetParam().description);
    ASSERT_TRUE(backup_.ok);
    ASSERT_EQ(backup_.parts.size(), 1u);
  }
  plat::testing::TempFolder dir_{"corvane_engine_contract"};
  playertest::WrittenBackup backup_;
};

bool WaitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_P(EngineContract, TheProbedEngineTellsItsRulesPlaysItsFirstPicturesAndCloses) {
  const Format& f = GetParam();
  const playertest::WrittenPart& part = backup_.parts[0];
  Deps deps;
  ProbeResult r = OpenBackup(part.path, deps.Get());
  ASSERT_NE(r.engine, nullptr) << r.error;
  EXPECT_EQ(r.error, "");
  BackupEngine& e = *r.engine;
  EXPECT_TRUE(e.IsOpen());
  EXPECT_EQ(dynamic_cast<GroupBackupEngine*>(&e) != nullptr, f.group);
  EXPECT_EQ(dynamic_cast<FrameStreamBackupEngine*>(&e) != nullptr, !f.group);

  // The rules the view asks for instead of the format.
  EXPECT_EQ(e.ChannelCount(), f.group ? 4 : 16);
  EXPECT_EQ(e.Pages(), f.group ? PageRule::kPresentChannels : PageRule::kSeenPages);
  EXPECT_EQ(e.FirstDelayIndex(), f.group ? 0 : 1);
  EXPECT_EQ(e.ExportInLayout(1), f.group ? std::optional<bool>(true) : std::nullopt);
  EXPECT_EQ(e.ExportInLayout(2), f.group ? std::optional<bool>(false) : std::nullopt);
  EXPECT_EQ(e.ExportsShownChannel(), f.group);
  EXPECT_EQ(e.KeepsPictures(), f.group);

  // A frame stream plays part by part; a group file whole, its times known at open.
  if (f.group) {
    EXPECT_TRUE(e.Parts().empty());
    ASSERT_TRUE(e.StartTime().has_value());
    EXPECT_TRUE(e.EndTime().has_value());
  } else {
    ASSERT_EQ(e.Parts().size(), 1u);
    EXPECT_EQ(e.Parts()[0].path, part.path);
    EXPECT_FALSE(e.StartTime().has_value());
    EXPECT_TRUE(e.MapPart(part.path, std::int64_t(part.firstOffset)));
    EXPECT_FALSE(e.MapPart(dir_ / "missing.rqz", 0));
    ASSERT_TRUE(e.MapPart(part.path, std::int64_t(part.firstOffset)));
    deps.controls.playState = kPlayForward;
  }

  ASSERT_TRUE(e.Start({part.path.string(), e.ChannelCount(), std::int64_t(part.lastOffset)}));
  EXPECT_TRUE(WaitFor([&] { return deps.view.Pictures() > 0; }, 20000));
  if (e.KeepsPictures()) {
    auto lock = e.LockPictures();
    ASSERT_NE(e.Picture(0), nullptr);
    EXPECT_TRUE(e.Picture(0)->valid);
    EXPECT_EQ(e.Picture(e.ChannelCount()), nullptr);
  }

  e.Close();
  EXPECT_FALSE(e.IsRunning());
  EXPECT_FALSE(e.IsOpen());
  // Closed, the engine takes no seek.
  EXPECT_FALSE(e.Seek(10, 710));
}

INSTANTIATE_TEST_SUITE_P(
    BothFormats, EngineContract,
    ::testing::Values(Format{"FrameStream",
                             R"({"parts": [{"records": [{"kind": "plain", "channel": 0, "repeat": 4}]}]})", false},
                      Format{"Group", R"({"format": "group", "groups": [{"repeat": 4}]})", true}),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
