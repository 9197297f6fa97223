// The settings bridge: how the setup pages read and write ViewerOptions.
// Plain functions over the block, so each cut, default and code mapping can
// be checked on its own; CSetupDlg's accessors are these.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/settings/options.h"

namespace viewer {

// What an unset address shows as, and the entry name when none is stored.
constexpr std::string_view kShownDefaultAddress = "192.168.1.160";
constexpr std::string_view kDefaultIpLabel = "UNTITLE";

// A text as a field of `fieldChars` UTF-16 units keeps it: with its
// terminating NUL, so at most fieldChars - 1 units.
std::string CutToField(std::string_view text, std::size_t fieldChars);
bool FitsField(std::string_view text, std::size_t fieldChars);

// "0.0.0.0" (any case) shows as the default address.
std::string ShownHostAddress(const ViewerOptions& o);
// An empty label shows as "UNTITLE".
std::string ShownIpLabel(const ViewerOptions& o);

// The speed list shows 1X, 2X, 4X, 16X, 32X for the codes 0, 1, 2, 3, 5; code 4
// (and any code above 3) shows at code - 1.
int SpeedPositionForCode(std::uint8_t code);
// Position 0-3 is its own code, 4 and above code + 1; no selection (-1) is 0.
std::uint8_t SpeedCodeForPosition(int position);

void StoreConnection(ViewerOptions& o, std::string_view address, std::uint32_t port, std::string_view userId,
                     std::string_view password);
void StoreIpLabel(ViewerOptions& o, std::string_view label);
void StoreSaveOptions(ViewerOptions& o, std::uint8_t ptzType, std::uint8_t rotateInterval, std::uint8_t speedCode,
                      std::int32_t fullScreen, std::string_view recordPath);

// The checks of an entry before OK stores it. An address is usable when it is
// not empty, not "0.0.0.0" and fits its stored field whole (a cut address
// would reach another host). A port is the decimal text of 1 to 65535.
bool IsUsableAddress(std::string_view address);
std::optional<std::uint16_t> ParsePort(std::string_view text);

// A typed address without the blanks (spaces, tabs, line ends) around it.
std::string TrimBlanks(std::string_view text);

// The message of a Save that finds its list full: which entry, which file.
std::string AddressBookFullText(std::string_view name, const std::filesystem::path& file, int entries);

}  // namespace viewer
