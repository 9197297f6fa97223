/*
 * Translates between ViewerOptions and what the setup pages show, in functions that keep no state.
 * The Shown functions put a default in place of an unset value without storing it. The Store
 * functions cut each text to its field and report nothing, so a caller checks first with
 * IsUsableAddress and ParsePort.
 */
#include "viewer/setup/setup_bridge.h"

#include "platform/core/text.h"

namespace viewer {

std::string CutToField(std::string_view text, std::size_t fieldChars) {
  // With 0, fieldChars - 1 would wrap to the largest size_t and cut nothing.
  return fieldChars == 0 ? std::string() : plat::CutToUtf16Units(text, fieldChars - 1);
}

bool FitsField(std::string_view text, std::size_t fieldChars) { return plat::Utf16Length(text) < fieldChars; }

std::string ShownHostAddress(const ViewerOptions& o) {
  return plat::EqualsNoCase(o.hostAddress, "0.0.0.0") ? std::string(kShownDefaultAddress) : o.hostAddress;
}

std::string ShownIpLabel(const ViewerOptions& o) {
  return o.ipLabel.empty() ? std::string(kDefaultIpLabel) : o.ipLabel;
}

// Code 4 has no position of its own: it shows at 3, like code 3, and SpeedCodeForPosition turns
// that into 3. Code 5 shows at 4 and comes back as 5.
int SpeedPositionForCode(std::uint8_t code) { return code > 3 ? code - 1 : code; }

std::uint8_t SpeedCodeForPosition(int position) {
  if (position < 0) return 0;
  const auto p = static_cast<std::uint8_t>(position);
  return p > 3 ? std::uint8_t(p + 1) : p;
}

void StoreConnection(ViewerOptions& o, std::string_view address, std::uint32_t port, std::string_view userId,
                     std::string_view password) {
  o.hostAddress = CutToField(address, kHostAddressChars);
  o.port = port;
  o.userId = CutToField(userId, kUserIdChars);
  o.password = CutToField(password, kPasswordChars);
}

void StoreIpLabel(ViewerOptions& o, std::string_view label) { o.ipLabel = CutToField(label, kIpLabelChars); }

void StoreSaveOptions(ViewerOptions& o, std::uint8_t ptzType, std::uint8_t rotateInterval, std::uint8_t speedCode,
                      std::int32_t fullScreen, std::string_view recordPath) {
  o.ptzType = ptzType;
  o.rotateInterval = rotateInterval;
  o.requestSpeed = speedCode;
  o.fullScreen = fullScreen;
  o.recordPath = CutToField(recordPath, kRecordPathChars);
}

bool IsUsableAddress(std::string_view address) {
  return !address.empty() && !plat::EqualsNoCase(address, "0.0.0.0") && FitsField(address, kHostAddressChars);
}

// A text of blanks alone gives an empty string, which IsUsableAddress refuses.
std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

std::string AddressBookFullText(std::string_view name, const std::filesystem::path& file, int entries) {
  return "Can't save \"" + std::string(name) + "\": " + file.string() + " is full (" + std::to_string(entries) +
         " entries). Delete an entry first.";
}

// Five digits at most keep v at 99999 or less, so it can't overflow. "00080" gives 80; "0",
// "65536", "+80" and " 80" are refused.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint32_t(c - '0');
  }
  if (v < 1 || v > 65535) return std::nullopt;
  return std::uint16_t(v);
}

}  // namespace viewer
