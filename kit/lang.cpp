/*
 * Finds the language file under the program folder and passes each lookup to the platform's
 * profile reader, keeping no text between calls.
 */
#include "kit/lang.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"

namespace kit {

namespace {
// Counts the terminating null, hence one character less of text.
constexpr std::size_t kLangBuffer = 260;
}

std::filesystem::path LangFilePath() { return plat::ProgramFolder() / "ini" / "lang.ini"; }

std::string ReadLangString(std::string_view section, std::string_view key, std::string_view def) {
  return ReadLangString(LangFilePath(), section, key, def);
}

std::string ReadLangString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                           std::string_view def) {
  return plat::GetProfileString(file, section, key, def, kLangBuffer);
}

}  // namespace kit
