// Language texts: every text the viewer shows is looked up by section and key
// in ini/lang.ini beside the program, with a built-in English default.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kit {

// ini/lang.ini in the program folder.
std::filesystem::path LangFilePath();

// The value of `key` in `section`, or `def` when the file, section or key is
// missing; at most 259 characters. The file is read on every call.
std::string ReadLangString(std::string_view section, std::string_view key, std::string_view def);
// The same lookup in a given language file.
std::string ReadLangString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                           std::string_view def);

}  // namespace kit
