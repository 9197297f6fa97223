/*
 * Checks how texts are looked up in an INI language file: a key that is there gives the file's
 * text, and a missing file, section or key gives the caller's default. The fixture sets up a
 * temporary program folder, and each test that needs ini/lang.ini writes it there before its first
 * lookup. One test names another file by its path. The last test uses no fixture and compares the
 * file in the source tree with a table of expected texts.
 */
#include "kit/lang.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/core/paths.h"
#include "platform/testing/testing.h"

using namespace kit;

namespace {
namespace fs = std::filesystem;

using plat::testing::Utf16LeBytes;

class LangTexts : public ::testing::Test {
 protected:
  // The folder must exist first, because ofstream creates files but no folders; without it
  // WriteLang would write nothing and the lookups would fall back to their defaults.
  void SetUp() override { fs::create_directories(program / "ini"); }
  // Binary mode keeps the \r\n pairs and the UTF-16 bytes exactly as given. The temporary stream
  // closes at the end of the statement, so the file is complete before the next lookup.
  void WriteLang(const std::string& bytes) { std::ofstream(program / "ini" / "lang.ini", std::ios::binary) << bytes; }
  // A folder name with a dot in it, as a program folder may have.
  plat::testing::TempFolder tmp{"Viewer.Files"};
  const fs::path program = tmp.Path();
  // The order of these three members matters: program takes its path from tmp, and programFolder
  // is built from program. Destruction runs backwards, so the override ends before tmp does.
  plat::testing::ScopedProgramFolder programFolder{program};
};

// SetUp makes only the folder, so the path is known while no file stands there.
TEST_F(LangTexts, MissingFileGivesTheDefault) {
  EXPECT_EQ(LangFilePath(), program / "ini" / "lang.ini");
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_019", "Another instance of this program exists"),
            "Another instance of this program exists");
}

// Covers a found key, a missing key in a section that exists, and a missing section whose key
// exists elsewhere.
TEST_F(LangTexts, FoundKeysAndMissingKeys) {
  WriteLang(
      "[STATUS_STRING]\r\nWAITING FOR CONNECTION=EN ATTENTE\r\n[ERR_MSG]\r\nMSG_026=%d erreur\r\n"
      "LONG=" +
      std::string(300, 'z') + "\r\n");
  // Section and key are given in lower case and still match the upper-case ones in the file. The
  // default is not the file's text, so the result can only have been read.
  EXPECT_EQ(ReadLangString("status_string", "waiting for connection", "WAITING FOR CONNECTION."), "EN ATTENTE");
  EXPECT_EQ(ReadLangString("STATUS_STRING", "SEARCHING", "SEARCHING"), "SEARCHING");
  EXPECT_EQ(ReadLangString("NO_SECTION", "MSG_026", "play error"), "play error");
  // Returned as it stands, never used as a format.
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_026", "play error"), "%d erreur");
  // A text is cut to 259 characters whether it comes from the file or from the caller: 300 of z
  // and 300 of d both come back as 259.
  EXPECT_EQ(ReadLangString("ERR_MSG", "LONG", ""), std::string(259, 'z'));
  EXPECT_EQ(ReadLangString("ERR_MSG", "NONE", std::string(300, 'd')), std::string(259, 'd'));
}

TEST_F(LangTexts, Utf16FileIsRead) {
  WriteLang(Utf16LeBytes(u"[ERR_MSG]\r\nMSG_020=\u932f\u8aa4\r\nMSG_029=Bild \u00fcberall\r\n"));
  // The file holds UTF-16 but the result is UTF-8: U+932F becomes E9 8C AF and U+8AA4 becomes E8
  // AA A4.
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_020", "ERROR"), "\xE9\x8C\xAF\xE8\xAA\xA4");
  // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
  // and the b and e of "berall" are hex digits.
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_029", "x"),
            "Bild \xC3\xBC"
            "berall");
  EXPECT_EQ(ReadLangString("ERR_MSG", "MSG_030", "Can't read bmp file2!"), "Can't read bmp file2!");
}

TEST_F(LangTexts, ExplicitFileOverload) {
  const fs::path other = program / "other.ini";
  std::ofstream(other, std::ios::binary) << "[MAIN]\r\nCorvane=Viewer\r\n";
  // The default here is "Corvane", so "Viewer" must have come from other.ini.
  EXPECT_EQ(ReadLangString(other, "MAIN", "Corvane", "Corvane"), "Viewer");
  // Without a path the lookup still goes to lang.ini, which this test never writes, so reading
  // other.ini has not redirected it.
  EXPECT_EQ(ReadLangString("MAIN", "Corvane", "Corvane"), "Corvane");
}

// The English file shipped for translators holds every text the viewer looks
// up, each with the program's own default, blanks included.
TEST(ShippedLangFile, GivesEveryDefault) {
  const fs::path file = fs::path(CORVANE_SOURCE_DIR) / "skins" / "viewer" / "ini" / "lang.ini";
  // Stops the test here, since without the file every row below would fail with the same cause.
  ASSERT_TRUE(fs::exists(file));
  struct Text {
    const char* section;
    const char* key;
    const char* def;
  };
  // Key and default often read alike but are separate columns: the key CHECK ID has the default
  // "CHECK ID : ". Blanks at either end belong to the expected text, so a lookup that trimmed them
  // would fail these rows.
  const Text texts[] = {
      {"MAIN", "Corvane", "Corvane"},
      {"CONFIG_MAIN", "OK", "OK"},
      {"CONFIG_MAIN", "Cancel", "Cancel"},
      {"CONFIG_MAIN", "Delete", "Delete"},
      {"CONFIG_MAIN", "Corvane Setup", "Corvane Setup"},
      {"CONFIG_IP_PORT", "IP/PORT", "IP/PORT"},
      {"CONFIG_IP_PORT", "NAME", "NAME"},
      {"CONFIG_IP_PORT", "ADDRESS", "ADDRESS"},
      {"CONFIG_IP_PORT", "USER ID", "USER ID"},
      {"CONFIG_IP_PORT", "MANUAL", "MANUAL"},
      {"CONFIG_IP_PORT", "DDNS", "DDNS"},
      {"CONFIG_IP_PORT", "PORT", "PORT"},
      {"CONFIG_IP_PORT", "PASSWORD", "PASSWORD"},
      {"CONFIG_IP_PORT", "Save", "Save"},
      {"CONFIG_IP_PORT", "Delete", "Delete"},
      {"CONFIG_IP_PORT", "IP", "IP"},
      {"CONFIG_DDNS", "DDNS", "DDNS"},
      {"CONFIG_DDNS", "DDNS INFO", "DDNS INFO"},
      {"CONFIG_DDNS", "Member ID", "Member ID"},
      {"CONFIG_DDNS", "Name", "Name"},
      {"CONFIG_DDNS", "SAVE", "SAVE"},
      {"CONFIG_DDNS", "LOAD", "LOAD"},
      {"CONFIG_DDNS", "DVR INFO", "DVR INFO"},
      {"CONFIG_DDNS", "IP Address", "IP Address"},
      {"CONFIG_DDNS", "User ID", "User ID"},
      {"CONFIG_DDNS", "Password", "Password"},
      {"CONFIG_DDNS", "CONNECT", "CONNECT"},
      {"CONFIG_DDNS_LOADER", "DDNS Loader", "DDNS Loader"},
      {"CONFIG_DDNS_LOADER", "Title", "Title"},
      {"CONFIG_DDNS_LOADER", "Group", "Group"},
      {"CONFIG_DDNS_LOADER", "Name", "Name"},
      {"CONFIG_PTZ_SAVE", "SAVE", "SAVE"},
      {"CONFIG_PTZ_SAVE", "OPTION", "OPTION"},
      {"CONFIG_PTZ_SAVE", "Circular Monitoring Interval", "Circular Monitoring Interval"},
      {"CONFIG_PTZ_SAVE", "Scan Rate", "Scan Rate"},
      {"CONFIG_PTZ_SAVE", "PTZ", "PTZ"},
      {"CONFIG_PTZ_SAVE", "PTZ Type", "PTZ Type"},
      {"CONFIG_PTZ_SAVE", "PTZ Baudrate", "PTZ Baudrate"},
      {"CONFIG_PTZ_SAVE", "Set Path to Save Downloaded image", "Set Path to Save Downloaded image"},
      {"CONFIG_PTZ_SAVE", "Run in Full Screen Mode", "Run in Full Screen Mode"},
      {"CONFIG_NETWORK_SPEED", "Screen Division", "Screen Division"},
      {"CONFIG_NETWORK_SPEED", "Network Speed Value", "Network Speed Value"},
      {"EVENT_WIN", "EVENT LIST", "EVENT LIST"},
      {"EVENT_WIN", "CHANNEL", "CHANNEL"},
      {"EVENT_WIN", "ALARM TYPE", "ALARM TYPE"},
      {"EVENT_WIN", "Date/Time", "Date/Time"},
      {"STATUS_STRING", "WAITING FOR CONNECTION", "WAITING FOR CONNECTION."},
      {"STATUS_STRING", "CONNECTION ESTABLISHED", "CONNECTION ESTABLISHED."},
      {"STATUS_STRING", "CONNECTING", "CONNECTING..           "},
      {"STATUS_STRING", "CHECK ID", "CHECK ID : "},
      {"STATUS_STRING", "TRY RECONNECTION", "TRY RECONNECTION       "},
      {"STATUS_STRING", "CONNECTION FAIL", "CONNECTION FAIL:       "},
      {"STATUS_STRING", "TRY REQUEST IMAGE", "TRY REQUEST IMAGE      "},
      {"STATUS_STRING", "KEY LOCK", "KEY LOCK!!             "},
      {"STATUS_STRING", "START TIME", "START TIME"},
      {"STATUS_STRING", "END TIME", "END TIME"},
      {"STATUS_STRING", "REQUEST TIME", "REQUEST TIME"},
      {"STATUS_STRING", "R-POSITION", "R-POSITION"},
      {"STATUS_STRING", "P-POSITION", "P-POSITION"},
      {"STATUS_STRING", "SEARCHING", "SEARCHING"},
      {"STATUS_STRING", "ERROR", "ERROR"},
      {"STATUS_STRING", "STOP PLAY IMAGE", "STOP PLAY IMAGE"},
      {"STATUS_STRING", "NO SEARCH IMAGE", "NO SEARCH IMAGE"},
      {"STATUS_STRING", "END OF PLAY", "END OF PLAY"},
      {"STATUS_STRING", "INVALID DATE", "INVALID DATE"},
      {"STATUS_STRING", "START OF PLAY", "START OF PLAY"},
      {"PRINT", "Corvane", "Corvane"},
      {"PRINT", "PLAY DATE/TIME", "PLAY DATE/TIME"},
      {"ERR_MSG", "MSG_001", " Can't find Printer's driver!"},
      {"ERR_MSG", "MSG_003", "Disconnected a socket. "},
      {"ERR_MSG", "MSG_006", "Please Insert Command Name or Clear Command Data."},
      {"ERR_MSG", "MSG_008", "Please Select New Pt Command."},
      {"ERR_MSG", "MSG_009", "Please Insert Command Name"},
      {"ERR_MSG", "MSG_010", "User Pantilt Cmd is full(100)"},
      {"ERR_MSG", "MSG_011", "Please Select Pt Cmd List"},
      {"ERR_MSG", "MSG_012", "Can't Delete Default Pt Cmd"},
      {"ERR_MSG", "MSG_015", "Please Input correct IP/PORT or Press [IP Load] button."},
      {"ERR_MSG", "MSG_016", "Please Input correct Member ID or Name."},
      {"ERR_MSG", "MSG_019", "Another instance of this program exists"},
      {"ERR_MSG", "MSG_020", "ERROR"},
      {"ERR_MSG", "MSG_023", "Can't not open file!!"},
      {"ERR_MSG", "MSG_026", "play error"},
      {"ERR_MSG", "MSG_029", "Can't read bmp file1!"},
      {"ERR_MSG", "MSG_030", "Can't read bmp file2!"},
      {"ERR_MSG", "disconnected.", "disconnected."},
  };
  // The fallback "<missing>" equals no text in the table. Passing t.def as the default instead
  // would let an absent key pass unnoticed.
  for (const Text& t : texts)
    EXPECT_EQ(ReadLangString(file, t.section, t.key, "<missing>"), t.def) << t.section << " " << t.key;
}

}  // namespace
