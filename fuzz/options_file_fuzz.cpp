// The viewer's settings from a settings file and an opt.ini of any bytes:
// loaded, saved and loaded again they are the same settings, every text
// fits its field, and saving the full-screen flag into opt.ini leaves its
// other keys alone. A text the settings file cannot hold (a line break) is
// the one thing not saved, and the save says so.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/core/text.h"
#include "viewer/settings/options.h"

using fuzzing::Check;
using namespace viewer;

namespace {

bool Fits(std::string_view s, std::size_t chars) { return plat::Utf16Length(s) <= chars - 1; }

// The load makes the record folder: it is made one of the scratch folder's.
bool SafeFolderName(std::string_view s) {
  if (s.empty() || s.size() > 40 || s == "." || s == "..") return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
      return false;
  return true;
}

constexpr std::string_view kPtzFile = "ptz\\pelco.txt";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  // Settings and the protection key in the scratch folder; the key in a
  // file, not in a desktop keyring.
  const auto& scratch = fuzzing::Scratch();
  setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  return 0;
}

// Input: a byte n, n bytes of opt.ini, then the settings file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t n = std::min<std::size_t>(data[0], size - 1);
  const std::span<const std::uint8_t> opt(data + 1, n), settings(data + 1 + n, size - 1 - n);

  plat::SettingsStore store = ViewerSettingsStore();
  std::error_code ec;
  std::filesystem::create_directories(store.Path().parent_path(), ec);
  const auto optIni = fuzzing::WriteScratchFile("opt.ini", opt);
  fuzzing::WriteScratchFile("settings", settings);
  std::filesystem::rename(fuzzing::Scratch() / "settings", store.Path(), ec);
  Check(!ec);
  const std::string folder = store.GetString(kOptionsSection, "Record Path", "");
  Check(store.WriteString(kOptionsSection, "Record Path",
                          (fuzzing::Scratch() / (SafeFolderName(folder) ? folder : "Backup")).string()));

  ViewerOptions first;
  LoadViewerOptions(first, kPtzFile);
  const OptIniSettings firstIni = ReadOptIni(optIni);
  first.fullScreen = firstIni.fullScreen;
  Check(Fits(first.userId, kUserIdChars) && Fits(first.password, kPasswordChars));
  Check(Fits(first.hostAddress, kHostAddressChars) && Fits(first.recordPath, kRecordPathChars));
  Check(Fits(first.ipLabel, kIpLabelChars) && first.ptzFilePath == kPtzFile);
  Check(first.port >= 1 && first.port <= 65535);
  Check(std::filesystem::is_directory(first.recordPath, ec));

  std::vector<std::filesystem::path> failed;
  // The reader keeps a lone CR inside a value, the writer refuses a value
  // with a line break: such a text is not saved, and the save says so.
  const auto kept = [](const std::string& s) { return s.find('\r') != std::string::npos; };
  const bool unsaved = kept(first.userId) || kept(first.hostAddress) || kept(first.recordPath) || kept(first.ipLabel);
  const bool saved = SaveViewerOptions(first, optIni, kPtzFile, &failed);
  Check(saved == !unsaved);
  Check(saved ? failed.empty() : failed == std::vector{store.Path()});

  ViewerOptions again;
  LoadViewerOptions(again, kPtzFile);
  const OptIniSettings againIni = ReadOptIni(optIni);
  Check(again.userId == first.userId);
  Check(again.password == first.password);
  Check(again.hostAddress == first.hostAddress);
  Check(again.recordPath == first.recordPath);
  Check(again.ipLabel == first.ipLabel);
  Check(again.ptzFilePath == first.ptzFilePath);
  Check(again.port == first.port && again.rotateInterval == first.rotateInterval);
  Check(again.reconnectCount == first.reconnectCount && again.requestSpeed == first.requestSpeed);
  Check(again.ptzType == first.ptzType && again.ptzBaudIndex == first.ptzBaudIndex);
  Check(again.alertMode == first.alertMode && again.manualMode == first.manualMode);
  Check(again.recordInterval == first.recordInterval && again.dateShow == first.dateShow);
  Check(againIni.fullScreen == first.fullScreen && againIni.showFps == firstIni.showFps);
  Check(againIni.maxStopCount == firstIni.maxStopCount);
  Check(againIni.pixelX == firstIni.pixelX && againIni.pixelY == firstIni.pixelY);
  return 0;
}
