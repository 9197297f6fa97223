// Per-user data protection: values that only the current user can read back.
// The key is a random secret, created on first use. Where the desktop's
// Secret Service runs it lives in the user's keyring; otherwise in a file
// readable only by the user (mode 0600) under DataHome(), away from the
// settings it protects. A key left beside the settings (ConfigHome() /
// "dataprotect" / "user.key") by earlier versions moves to its new place on
// first use. A protected value starts with a marker, so a plain stored value
// can be told apart.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Where the key file lives without a keyring: DataHome() / "dataprotect" / "user.key".
std::filesystem::path ProtectionKeyPath();

// Encrypts `plain` for the current user. False when the key is unusable (a
// key file with group or other permission bits is refused).
bool ProtectForUser(std::string_view plain, std::vector<std::uint8_t>& out);
// Decrypts a value made by ProtectForUser. False when it is not marked, is
// damaged, or the key is missing or refused.
bool UnprotectForUser(const std::vector<std::uint8_t>& in, std::string& plain);
// Whether the value carries the protection marker (says nothing about
// whether it can be decrypted).
bool IsProtectedValue(const std::vector<std::uint8_t>& value);

}  // namespace plat
