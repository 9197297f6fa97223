#include "viewer/settings/options.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/protect.h"
#include "platform/core/text.h"

namespace viewer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUserId = "User ISeed";
constexpr std::string_view kPassword = "User PSeed";
constexpr std::string_view kHostAddress = "Host IPAddress";
constexpr std::string_view kRecordPath = "Record Path";
constexpr std::string_view kHostPort = "Host Port";
constexpr std::string_view kRotateInterval = "Rotate Interval";
constexpr std::string_view kReconnectCount = "Reconnect Count";
constexpr std::string_view kRequestSpeed = "Request Speed";
constexpr std::string_view kAlertMode = "Use AlertMode";
constexpr std::string_view kManualMode = "Use ManualMode";
constexpr std::string_view kPtzType = "Ptz Type";
constexpr std::string_view kPtzBaudrate = "Ptz Baudrate";
constexpr std::string_view kRecordInterval = "Record Interval";
constexpr std::string_view kDateShow = "Date Show";
constexpr std::string_view kPtzFilePath = "Ptz File Path";
constexpr std::string_view kIpLabel = "Ip Label";

// A field of n characters holds n - 1 and its zero.
// A pair that would straddle the end is left out whole.
std::string Field(std::string_view s, std::size_t chars) {
  std::string cut = plat::CutToUtf16Units(s, chars - 1);
  if (plat::Utf16Length(cut) > chars - 1) cut = plat::CutToUtf16Units(s, chars - 2);
  return cut;
}

// A protected value reads back decrypted; an unmarked one is plain text. A
// marked one that cannot be opened gives nothing rather than its cipher text.
std::string ReadPassword(const plat::SettingsStore& store) {
  std::vector<std::uint8_t> blob;
  if (store.GetBinary(kOptionsSection, kPassword, blob) && plat::IsProtectedValue(blob)) {
    std::string plain;
    return plat::UnprotectForUser(blob, plain) ? plain : std::string();
  }
  return store.GetString(kOptionsSection, kPassword, "");
}

}  // namespace

plat::SettingsStore ViewerSettingsStore() { return plat::SettingsStore(kOptionsRegistryKey, kOptionsApplication); }

ViewerIniPaths BuildIniPaths() {
  const fs::path ini = plat::ProgramFolder() / "ini";
  return {ini / "res.ini", ini / "opt.ini", ini / "lang.ini", ini / "cnn.ini", ini / "ddns.ini"};
}

std::string DefaultRecordPath() { return (plat::ProgramFolder() / "Backup").string(); }

void LoadViewerOptions(ViewerOptions& o, std::string_view ptzFilePath) {
  // Every value from one reading of the file.
  const plat::SettingsStore store = ViewerSettingsStore().ReadOnce();
  const auto S = kOptionsSection;
  const std::string defaultRecordPath = DefaultRecordPath();

  o.userId = Field(store.GetString(S, kUserId, "admin"), kUserIdChars);
  o.password = Field(ReadPassword(store), kPasswordChars);
  o.hostAddress = Field(store.GetString(S, kHostAddress, "192.168.1.160"), kHostAddressChars);
  o.recordPath = Field(store.GetString(S, kRecordPath, defaultRecordPath), kRecordPathChars);
  if (!o.recordPath.empty()) {
    std::error_code ec;
    fs::create_directory(fs::path(o.recordPath), ec);  // one level; failure changes nothing
  }
  // A value outside 1..65535 is no port to connect to.
  const int port = store.GetInt(S, kHostPort, int(kDefaultHostPort));
  o.port = (port >= 1 && port <= 65535) ? std::uint32_t(port) : kDefaultHostPort;
  o.rotateInterval = std::uint8_t(store.GetInt(S, kRotateInterval, 3));
  o.reconnectCount = std::uint8_t(store.GetInt(S, kReconnectCount, 3));
  o.requestSpeed = std::uint8_t(store.GetInt(S, kRequestSpeed, 4));
  o.alertMode = store.GetInt(S, kAlertMode, 0);
  o.manualMode = store.GetInt(S, kManualMode, 1);
  o.ptzType = std::uint8_t(store.GetInt(S, kPtzType, 1));
  o.ptzBaudIndex = std::uint8_t(store.GetInt(S, kPtzBaudrate, 1));
  o.recordInterval = std::uint8_t(store.GetInt(S, kRecordInterval, 1));
  o.dateShow = std::uint8_t(store.GetInt(S, kDateShow, 1));
  o.ptzFilePath = Field(ptzFilePath, kPtzFilePathChars);
  o.ipLabel = Field(store.GetString(S, kIpLabel, "INTRANET"), kIpLabelChars);
}

bool SaveViewerOptions(const ViewerOptions& o, const fs::path& optIni, std::string_view ptzFilePath,
                       std::vector<fs::path>* failed) {
  plat::SettingsStore store = ViewerSettingsStore();
  bool ok = true;
  // In the order the values have always been written; the file is replaced
  // once, so a save cut short keeps the last whole one.
  std::vector<std::pair<std::string, std::string>> entries;
  const auto put = [&entries](std::string_view key, std::string value) { entries.emplace_back(key, std::move(value)); };
  put(kUserId, o.userId);
  std::vector<std::uint8_t> sealed;
  if (plat::ProtectForUser(o.password, sealed)) {
    put(kPassword, plat::SettingsStore::BinaryText(sealed));
  } else {
    ok = false;  // never stored in the clear
  }
  put(kRecordPath, o.recordPath);
  put(kHostAddress, o.hostAddress);
  put(kHostPort, std::to_string(int(o.port)));
  put(kRotateInterval, std::to_string(o.rotateInterval));
  put(kReconnectCount, std::to_string(o.reconnectCount));
  put(kRequestSpeed, std::to_string(o.requestSpeed));
  put(kAlertMode, std::to_string(o.alertMode));
  put(kManualMode, std::to_string(o.manualMode));
  put(kPtzType, std::to_string(o.ptzType));
  put(kPtzBaudrate, std::to_string(o.ptzBaudIndex));
  put(kRecordInterval, std::to_string(o.recordInterval));
  put(kDateShow, std::to_string(o.dateShow));
  put(kPtzFilePath, Field(ptzFilePath, kPtzFilePathChars));
  put(kIpLabel, o.ipLabel);
  ok &= store.WriteStrings(kOptionsSection, std::move(entries));
  const bool optOk = plat::WriteProfileString(optIni, "SETTING", "FULLSCREEN", std::to_string(o.fullScreen));
  if (failed) {
    if (!ok) failed->push_back(store.Path());
    if (!optOk) failed->push_back(optIni);
  }
  return ok && optOk;
}

OptIniSettings ReadOptIni(const fs::path& optIni) {
  const plat::ProfileFile f(optIni);
  OptIniSettings s;
  s.fullScreen = f.GetInt("SETTING", "FULLSCREEN", 0);
  s.showFps = f.GetInt("DRAW", "FRAM", 0);
  s.maxStopCount = f.GetInt("PTZ_CMD_INTERVAL", "MAX_STOP_COUNT", 5);
  s.pixelX = f.GetInt("PIXEL_OFFSET", "PIXEL_X", 0);
  s.pixelY = f.GetInt("PIXEL_OFFSET", "PIXEL_Y", 0);
  return s;
}

}  // namespace viewer
