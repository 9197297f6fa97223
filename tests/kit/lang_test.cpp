#include "kit/lang.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/core/paths.h"

namespace {
namespace fs = std::filesystem;

// UTF-16LE bytes with FF FE, built without the code under test.
std::string Le(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  }
  return out;
}

class LangTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A folder name with a dot in it, as a program folder may have.
    program = fs::temp_directory_path() / ("Viewer.Files_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(program);
    fs::create_directories(program / "ini");
    plat::SetProgramFolderForTesting(program);
  }
  void TearDown() override {
    plat::SetProgramFolderForTesting({});
    fs::remove_all(program);
  }
  void WriteLang(const std::string& bytes) { std::ofstream(program / "ini" / "lang.ini", std::ios::binary) << bytes; }
  fs::path program;
};

TEST_F(LangTexts, MissingFileGivesTheDefault) {
  EXPECT_EQ(LangFilePath(), program / "ini" / "lang.ini");
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_019", "Another instance of this program exists"),
            "Another instance of this program exists");
}

TEST_F(LangTexts, FoundKeysAndMissingKeys) {
  WriteLang("[STATUS_STRING]\r\nWAITING FOR CONNECTION=EN ATTENTE\r\n[ERR_MSG]\r\nMSG_026=%d erreur\r\n"
            "LONG=" + std::string(300, 'z') + "\r\n");
  EXPECT_EQ(ReadLangString("status_string", "waiting for connection", "WAITING FOR CONNECTION."), "EN ATTENTE");
  EXPECT_EQ(ReadLangString("STATUS_STRING", "SEARCHING", "SEARCHING"), "SEARCHING");
  EXPECT_EQ(ReadLangString("NO_SECTION", "MSG_026", "play error"), "play error");
  // Returned as it stands, never used as a format.
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_026", "play error"), "%d erreur");
  EXPECT_EQ(ReadLangString("ERR_MSG", "LONG", ""), std::string(259, 'z'));
  EXPECT_EQ(ReadLangString("ERR_MSG", "NONE", std::string(300, 'd')), std::string(259, 'd'));
}

TEST_F(LangTexts, Utf16FileIsRead) {
  WriteLang(Le(u"[ERR_MSG]\r\nMSG_020=\u932f\u8aa4\r\nMSG_029=Bild \u00fcberall\r\n"));
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_020", "ERROR"), "\xE9\x8C\xAF\xE8\xAA\xA4");
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_029", "x"), "Bild \xC3\xBC" "berall");
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_030", "Can't read bmp file2!"), "Can't read bmp file2!");
}

TEST_F(LangTexts, ExplicitFileOverload) {
  const fs::path other = program / "other.ini";
  std::ofstream(other, std::ios::binary) << "[MAIN]\r\nCorvane=Viewer\r\n";
  EXPECT_EQ(ReadLangString(other, "MAIN", "Corvane", "Corvane"), "Viewer");
  EXPECT_EQ(ReadLangString("MAIN", "Corvane", "Corvane"), "Corvane");
}

}  // namespace
