// The viewer's settings block: loaded from the per-user profile (section
// "Setting") when the live view starts, edited in place by the setup pages,
// saved when the user leaves through Exit. The full-screen flag lives in
// opt.ini. Texts are UTF-8, cut to their field size in UTF-16 units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings.h"

namespace viewer {

// Field sizes in UTF-16 characters, the terminating zero included.
constexpr std::size_t kUserIdChars = 64;
constexpr std::size_t kPasswordChars = 32;
constexpr std::size_t kHostAddressChars = 32;
constexpr std::size_t kRecordPathChars = 260;
constexpr std::size_t kPtzFilePathChars = 260;
constexpr std::size_t kIpLabelChars = 64;

constexpr std::uint32_t kDefaultHostPort = 50000;

// All zero until loaded.
struct ViewerOptions {
  std::string userId;
  std::string password;
  std::string hostAddress;
  std::string recordPath;
  std::uint32_t port = 0;
  std::uint8_t rotateInterval = 0;
  std::uint8_t reconnectCount = 0;
  std::uint8_t requestSpeed = 0;
  std::uint8_t ptzType = 0;
  std::uint8_t ptzBaudIndex = 0;
  std::int32_t fullScreen = 0;
  std::int32_t alertMode = 0;
  std::int32_t manualMode = 0;
  std::uint8_t recordInterval = 0;
  std::uint8_t dateShow = 0;
  std::string ptzFilePath;
  std::string ipLabel;
};

// The profile: key "Corvane", application "Corvane", section "Setting".
constexpr std::string_view kOptionsRegistryKey = "Corvane";
constexpr std::string_view kOptionsApplication = "Corvane";
constexpr std::string_view kOptionsSection = "Setting";
plat::SettingsStore ViewerSettingsStore();

// The five INI paths beside the program, in its "ini" folder.
struct ViewerIniPaths {
  std::filesystem::path res, opt, lang, cnn, ddns;
};
ViewerIniPaths BuildIniPaths();

// The program folder's "Backup".
std::string DefaultRecordPath();

// Loads the block from the profile, each value with its default; creates the
// record folder (one level). The PTZ file path comes from the view.
void LoadViewerOptions(ViewerOptions& o, std::string_view ptzFilePath);

// Saves the block (the password protected for the user) and opt.ini
// [SETTING] FULLSCREEN. False when a value could not be written; a password
// that cannot be protected is not written, so the stored one stays.
// The files that could not be written go to `failed` when it is given.
bool SaveViewerOptions(const ViewerOptions& o, const std::filesystem::path& optIni, std::string_view ptzFilePath,
                       std::vector<std::filesystem::path>* failed = nullptr);

// The opt.ini keys the live view reads at its first update.
struct OptIniSettings {
  int fullScreen = 0;    // [SETTING] FULLSCREEN
  int showFps = 0;       // [DRAW] FRAM
  int maxStopCount = 5;  // [PTZ_CMD_INTERVAL] MAX_STOP_COUNT
  int pixelX = 0;        // [PIXEL_OFFSET] PIXEL_X
  int pixelY = 0;        // [PIXEL_OFFSET] PIXEL_Y
};
OptIniSettings ReadOptIni(const std::filesystem::path& optIni);

}  // namespace viewer
