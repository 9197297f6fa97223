/*
 * Runs the load and save of the viewer's options, and the reading of opt.ini, against real files
 * in a temporary folder. The fixture points the settings store and the program folder into that
 * folder, so one test's files never reach another. The usual path is to put values into the store,
 * load them into a ViewerOptions, save, and look at the outcome through the store, as raw bytes or
 * by a second load. Full screen stands apart: saving writes it to opt.ini, and ReadOptIni, not
 * LoadViewerOptions, reads it back.
 */
#include "viewer/settings/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/protect.h"
#include "platform/core/settings.h"
#include "platform/testing/testing.h"

using namespace viewer;

namespace {
namespace fs = std::filesystem;

// A private profile home and program folder for each test.
class OptionsTest : public ::testing::Test {
 protected:
  // Only these folders are made. The Backup folder is left out, so finding it later proves that a
  // load created it.
  void SetUp() override {
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "prog" / "ini");
  }

  // The store as the registry editor would see it.
  plat::SettingsStore Store() const { return plat::SettingsStore("Corvane", "Corvane"); }
  // Reads the file behind the store directly, so a search for a clear-text password covers every
  // byte of it and not just one key.
  std::string StoreText() const { return plat::testing::ReadFileBytes(root_ / "config" / "Corvane" / "Corvane.ini"); }
  fs::path OptIni() const { return root_ / "prog" / "ini" / "opt.ini"; }

  // The order of these members matters: root_ is taken from tmp_, and the two scoped settings are
  // built from root_. Destruction runs backwards, so both settings end while the folder still
  // exists.
  plat::testing::TempFolder tmp_{"options_test"};
  const fs::path root_ = tmp_.Path();
  plat::testing::ScopedEnv xdg_{"XDG_CONFIG_HOME", (root_ / "config").string()};
  plat::testing::ScopedProgramFolder program_{root_ / "prog"};
};

TEST_F(OptionsTest, FreshProfileGivesTheDefaults) {
  ViewerOptions o;
  LoadViewerOptions(o, "ptz\\cmd");
  EXPECT_EQ(o.userId, "admin");
  EXPECT_EQ(o.password, "");
  EXPECT_EQ(o.hostAddress, "192.168.1.160");
  EXPECT_EQ(o.port, 50000u);
  EXPECT_EQ(o.rotateInterval, 3);
  EXPECT_EQ(o.reconnectCount, 3);
  EXPECT_EQ(o.requestSpeed, 4);
  EXPECT_EQ(o.ptzType, 1);
  EXPECT_EQ(o.ptzBaudIndex, 1);
  EXPECT_EQ(o.fullScreen, 0);
  EXPECT_EQ(o.alertMode, 0);
  EXPECT_EQ(o.manualMode, 1);
  EXPECT_EQ(o.recordInterval, 1);
  EXPECT_EQ(o.dateShow, 1);
  EXPECT_EQ(o.ptzFilePath, "ptz\\cmd");
  EXPECT_EQ(o.ipLabel, "INTRANET");
  // Compared as paths, element by element, so the spelling of the separators does not decide the
  // result.
  EXPECT_EQ(fs::path(o.recordPath), root_ / "prog" / "Backup");
  EXPECT_TRUE(fs::is_directory(root_ / "prog" / "Backup"));
}

TEST_F(OptionsTest, SaveThenLoadKeepsEveryValue) {
  ViewerOptions o;
  o.userId = "oper\xC3\xA4tor";
  // The ASCII start "s3cr" is what the search of the raw store looks for below, so that check does
  // not depend on how the accented letter is stored.
  o.password = "s3cr\xC3\xA9t!";
  o.hostAddress = "10.0.0.7";
  o.recordPath = (root_ / "rec").string();
  o.port = 8123;
  o.rotateInterval = 7;
  o.reconnectCount = 9;
  o.requestSpeed = 2;
  o.ptzType = 5;
  o.ptzBaudIndex = 3;
  o.fullScreen = 1;
  o.alertMode = 1;
  o.manualMode = 0;
  o.recordInterval = 4;
  o.dateShow = 0;
  o.ipLabel = "INTERNET";
  ASSERT_TRUE(SaveViewerOptions(o, OptIni(), "C:\\ptz\\pelco.txt"));

  // Written as the profile expects, the password not in the clear.
  const plat::SettingsStore store = Store();
  // The fallbacks passed to these reads differ from the expected values, so a key that was never
  // written fails the check.
  EXPECT_EQ(store.GetString("Setting", "User ISeed", ""), o.userId);
  EXPECT_EQ(store.GetInt("Setting", "Host Port", 0), 8123);
  EXPECT_EQ(store.GetString("Setting", "Ptz File Path", ""), "C:\\ptz\\pelco.txt");
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(store.GetBinary("Setting", "User PSeed", blob));
  EXPECT_TRUE(plat::IsProtectedValue(blob));
  EXPECT_EQ(StoreText().find("s3cr"), std::string::npos);
  EXPECT_EQ(plat::GetProfileString(OptIni(), "SETTING", "FULLSCREEN", "x"), "1");

  ViewerOptions back;
  // The path given here differs from the one saved above, which shows which of the two a load
  // takes.
  LoadViewerOptions(back, "other");
  EXPECT_EQ(back.userId, o.userId);
  EXPECT_EQ(back.password, o.password);
  EXPECT_EQ(back.hostAddress, o.hostAddress);
  EXPECT_EQ(back.recordPath, o.recordPath);
  // Nothing in the test made this folder. Its parent exists, which is what sets it apart from the
  // path with a missing parent tested further down.
  EXPECT_TRUE(fs::is_directory(root_ / "rec"));
  EXPECT_EQ(back.port, o.port);
  EXPECT_EQ(back.rotateInterval, o.rotateInterval);
  EXPECT_EQ(back.reconnectCount, o.reconnectCount);
  EXPECT_EQ(back.requestSpeed, o.requestSpeed);
  EXPECT_EQ(back.ptzType, o.ptzType);
  EXPECT_EQ(back.ptzBaudIndex, o.ptzBaudIndex);
  EXPECT_EQ(back.alertMode, o.alertMode);
  EXPECT_EQ(back.manualMode, o.manualMode);
  EXPECT_EQ(back.recordInterval, o.recordInterval);
  EXPECT_EQ(back.dateShow, o.dateShow);
  EXPECT_EQ(back.ipLabel, o.ipLabel);
  EXPECT_EQ(back.ptzFilePath, "other");  // taken from the view, not the profile
  EXPECT_EQ(back.fullScreen, 0);         // opt.ini is the view's to read
  EXPECT_EQ(ReadOptIni(OptIni()).fullScreen, 1);
}

// Each pass replaces the protected value left by the pass before with a plain string, so all three
// texts start out unprotected.
TEST_F(OptionsTest, PlainStoredPasswordReadsAsPlainAndIsProtectedOnSave) {
  for (const char* stored : {"letmein", "1234", "ABCDEF"}) {  // the last two look like hex
    plat::SettingsStore store = Store();
    ASSERT_TRUE(store.WriteString("Setting", "User PSeed", stored));
    ViewerOptions o;
    LoadViewerOptions(o, "");
    EXPECT_EQ(o.password, stored);
    ASSERT_TRUE(SaveViewerOptions(o, OptIni(), ""));
    std::vector<std::uint8_t> blob;
    // A new store object does the reading, so the check does not rest on anything the one opened
    // before the save may hold.
    ASSERT_TRUE(Store().GetBinary("Setting", "User PSeed", blob));
    EXPECT_TRUE(plat::IsProtectedValue(blob)) << stored;
    ViewerOptions again;
    LoadViewerOptions(again, "");
    EXPECT_EQ(again.password, stored);
  }
}

// The steps build on each other: seal a password, loosen the key file's mode, try a load and a
// save, store a plain value, then put mode and sealed value back.
TEST_F(OptionsTest, KeyFileWithOtherPermissionsIsRefused) {
  ViewerOptions o;
  LoadViewerOptions(o, "");
  o.password = "first";
  ASSERT_TRUE(SaveViewerOptions(o, OptIni(), ""));
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(Store().GetBinary("Setting", "User PSeed", sealed));

  const fs::path key = plat::ProtectionKeyPath();
  ASSERT_TRUE(fs::exists(key));
  // Mode 0644 lets group and others read the key. Its bytes are unchanged and the owner can still
  // read them, so the refusal below comes from the mode alone.
  ASSERT_EQ(::chmod(key.c_str(), 0644), 0);

  // A protected value that cannot be opened is not taken as plain text.
  ViewerOptions refused;
  LoadViewerOptions(refused, "");
  EXPECT_EQ(refused.password, "");

  // Saving cannot protect: the password is not written in the clear and the
  // stored value stays; everything else is still saved.
  o.password = "second";
  o.hostAddress = "10.1.1.1";
  // The result is false even though the host address does reach the store, so false does not mean
  // that nothing was written.
  EXPECT_FALSE(SaveViewerOptions(o, OptIni(), ""));
  std::vector<std::uint8_t> after;
  ASSERT_TRUE(Store().GetBinary("Setting", "User PSeed", after));
  EXPECT_EQ(after, sealed);
  EXPECT_EQ(StoreText().find("second"), std::string::npos);
  EXPECT_EQ(Store().GetString("Setting", "Host IPAddress", ""), "10.1.1.1");

  // An unmarked value still reads as plain text.
  ASSERT_TRUE(Store().WriteString("Setting", "User PSeed", "plain"));
  ViewerOptions plain;
  LoadViewerOptions(plain, "");
  EXPECT_EQ(plain.password, "plain");

  // Both have to be restored, because the plain string has overwritten the sealed value. That it
  // opens as "first" again also shows that the refused save left the key itself unchanged.
  ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
  ASSERT_TRUE(Store().WriteBinary("Setting", "User PSeed", sealed));
  ViewerOptions ok;
  LoadViewerOptions(ok, "");
  EXPECT_EQ(ok.password, "first");
}

TEST_F(OptionsTest, HostPortOutsideThePortRangeReadsAsTheDefault) {
  struct Case {
    const char* stored;
    std::uint32_t port;
  };
  // Both ends of 1 to 65535 are kept. The rest give 50000 and are not wrapped: 65536 cut to 16
  // bits and 4294967296 cut to 32 bits would both be 0, and 70000 cut to 16 bits would be 4464.
  const Case cases[] = {{"1", 1},         {"65535", 65535}, {"8000", 8000}, {"0", 50000},         {"-1", 50000},
                        {"65536", 50000}, {"70000", 50000}, {"abc", 50000}, {"4294967296", 50000}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Store().WriteString("Setting", "Host Port", c.stored));
    ViewerOptions o;
    LoadViewerOptions(o, "");
    EXPECT_EQ(o.port, c.port) << c.stored;
  }
}

TEST_F(OptionsTest, RecordPathWithMissingParentMakesNoFolder) {
  // Two levels are absent here. The path is still reported as stored, and the default Backup
  // folder is not made in its stead.
  const fs::path deep = root_ / "missing" / "rec";
  ASSERT_TRUE(Store().WriteString("Setting", "Record Path", deep.string()));
  ViewerOptions o;
  LoadViewerOptions(o, "");
  EXPECT_EQ(o.recordPath, deep.string());
  EXPECT_FALSE(fs::exists(root_ / "missing"));
  EXPECT_FALSE(fs::exists(root_ / "prog" / "Backup"));
}

TEST_F(OptionsTest, TextsAreCutToTheirFields) {
  plat::SettingsStore store = Store();
  store.WriteString("Setting", "User ISeed", std::string(100, 'u'));
  store.WriteString("Setting", "User PSeed", std::string(40, 'p'));
  store.WriteString("Setting", "Host IPAddress", std::string(40, 'h'));
  store.WriteString("Setting", "Ip Label", std::string(70, 'l'));
  // Two-unit characters are never split.
  store.WriteString("Setting", "Record Path", std::string(258, 'r') + "\xF0\x9F\x98\x80");
  ViewerOptions o;
  LoadViewerOptions(o, std::string(300, 'z'));
  EXPECT_EQ(o.userId, std::string(63, 'u'));
  EXPECT_EQ(o.password, std::string(31, 'p'));
  EXPECT_EQ(o.hostAddress, std::string(31, 'h'));
  EXPECT_EQ(o.ipLabel, std::string(63, 'l'));
  // The last character takes two UTF-16 units, so the text is 258 + 2 = 260 units long. A cut at
  // 259 would leave half of it, so it is dropped whole and 258 remain.
  EXPECT_EQ(o.recordPath, std::string(258, 'r'));
  // The limit also holds for the path the caller passes in, which does not come from the store.
  EXPECT_EQ(o.ptzFilePath, std::string(259, 'z'));
}

TEST_F(OptionsTest, ByteSettingsKeepTheirLowByte) {
  Store().WriteInt("Setting", "Rotate Interval", 300);
  Store().WriteInt("Setting", "Ptz Baudrate", 0);
  ViewerOptions o;
  LoadViewerOptions(o, "");
  // 300 is 0x12C, so 0x2C = 44 is left.
  EXPECT_EQ(o.rotateInterval, 300 & 0xFF);
  // A stored 0 is a value of its own and does not turn into the default of 1.
  EXPECT_EQ(o.ptzBaudIndex, 0);
}

TEST_F(OptionsTest, OptIniKeysAndDefaults) {
  // No opt.ini exists yet, so these are the values for a missing file.
  OptIniSettings d = ReadOptIni(OptIni());
  EXPECT_EQ(d.fullScreen, 0);
  EXPECT_EQ(d.showFps, 0);
  EXPECT_EQ(d.maxStopCount, 5);
  EXPECT_EQ(d.pixelX, 0);
  EXPECT_EQ(d.pixelY, 0);
  {
    // Binary mode keeps the line ends as written, and the inner block closes the stream so the
    // text is on disk before it is read. The first section and key are in lower case to show that
    // look-ups ignore case.
    std::ofstream f(OptIni(), std::ios::binary);
    f << "[setting]\r\nfullscreen=1\r\n[DRAW]\r\nFRAM=2\r\n[PTZ_CMD_INTERVAL]\r\nMAX_STOP_COUNT=9\r\n"
         "[PIXEL_OFFSET]\r\nPIXEL_X=-3\r\nPIXEL_Y=4\r\n[DDNS_INFO]\r\nX=1\r\n";
  }
  const OptIniSettings s = ReadOptIni(OptIni());
  EXPECT_EQ(s.fullScreen, 1);
  EXPECT_EQ(s.showFps, 2);
  EXPECT_EQ(s.maxStopCount, 9);
  EXPECT_EQ(s.pixelX, -3);
  EXPECT_EQ(s.pixelY, 4);

  // Saving writes FULLSCREEN as a decimal number and keeps the other sections.
  ViewerOptions o;
  LoadViewerOptions(o, "");
  o.fullScreen = 0;
  ASSERT_TRUE(SaveViewerOptions(o, OptIni(), ""));
  // The file held 1 and the fallback is "x", so a 0 can only come from the save.
  EXPECT_EQ(plat::GetProfileString(OptIni(), "SETTING", "FULLSCREEN", "x"), "0");
  EXPECT_EQ(plat::GetProfileString(OptIni(), "DDNS_INFO", "X", ""), "1");
}

// BuildIniPaths takes no argument and follows the program folder set by the fixture. None of the
// five files has to exist.
TEST_F(OptionsTest, IniPathsLieInTheProgramsIniFolder) {
  const ViewerIniPaths p = BuildIniPaths();
  const fs::path ini = root_ / "prog" / "ini";
  EXPECT_EQ(p.res, ini / "res.ini");
  EXPECT_EQ(p.opt, ini / "opt.ini");
  EXPECT_EQ(p.lang, ini / "lang.ini");
  EXPECT_EQ(p.cnn, ini / "cnn.ini");
  EXPECT_EQ(p.ddns, ini / "ddns.ini");
}

}  // namespace
