/*
 * Runs ProfileFile, the INI reader and writer, against a table of cases and some hand-written
 * scenarios, comparing exact file bytes after writes. The same table drives three tests: each
 * operation alone, batches against single writes, and a read-once copy against the file. The later
 * tests cover deleting, listing, refused input, replacement by rename, clean-up of side files left
 * by ended processes, and the plain text file helpers. Each test works in its own temporary
 * folder, so none depends on files from another.
 */
#include "platform/core/profile.h"

#include "platform/testing/testing.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace plat {
namespace {
namespace fs = std::filesystem;

using plat::testing::ReadFileBytes;
using plat::testing::TempFolder;
using plat::testing::Utf16LeBytes;
using plat::testing::WriteFileBytes;

enum class Op { GetString, GetInt, Write };

// One row of the table. The operation decides how arg and expect are read, and expect is text even
// for GetInt, whose result is turned into a string before the comparison. The last two fields have
// defaults, so a row names them just where the cut or the fallback number matters.
struct IniCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file at all
  Op op;
  const char* section;
  const char* key;
  std::string arg;     // GetString: default; Write: value
  std::string expect;  // GetString: value; GetInt: number; Write: the file's bytes afterwards
  // Counts UTF-16 units and includes room for a terminator, as the Windows call does: size 4 on
  // "abcdef" gives "abc", size 1 gives nothing, and size 0 gives nothing as well.
  std::size_t size = 260;
  int def = -99;
};

// A new row is picked up by IniRules and also by the batch test (writes) or the read-once test
// (reads), so it must hold in both. Some results worth tracing: 4294967297 is 2^32 + 1 and wraps
// to 1; replacing a value keeps the blanks around "=", so "  K = old" becomes "  K = new"; adding
// a section to a file whose last line has no line end first ends that line, then puts an empty
// line before the new header.
const IniCase kIniCases[] = {
    // Reads.
    {"MissingKeyGivesDefault", "[s]\r\nk=v\r\n", Op::GetString, "s", "other", "dflt", "dflt"},
    {"MissingSectionGivesDefault", "[s]\r\nk=v\r\n", Op::GetString, "t", "k", "dflt", "dflt"},
    {"MissingFileGivesDefault", std::nullopt, Op::GetString, "s", "k", "dflt", "dflt"},
    {"MissingFileIntGivesDefault", std::nullopt, Op::GetInt, "s", "k", "", "-99"},
    {"DefaultLosesTrailingBlanks", "", Op::GetString, "s", "k", " d  ", " d"},
    {"NamesIgnoreLetterCase", "[SeCtIoN]\r\nMyKey=v\r\n", Op::GetString, "section", "MYKEY", "", "v"},
    {"BlanksTrimmed", "  [ s ]  \r\n\t k \t=  v  w \t\r\n", Op::GetString, "s", "k", "", "v  w"},
    {"LfOnlyLines", "[s]\nk=v\n", Op::GetString, "s", "k", "", "v"},
    {"CutAtSizeMinusOne", "[s]\r\nk=abcdef\r\n", Op::GetString, "s", "k", "", "abc", 4},
    {"SizeOneGivesEmpty", "[s]\r\nk=abcdef\r\n", Op::GetString, "s", "k", "", "", 1},
    {"SizeZeroGivesEmpty", "[s]\r\nk=abcdef\r\n", Op::GetString, "s", "k", "", "", 0},
    {"DefaultIsCutToo", "", Op::GetString, "s", "k", "abcdef", "ab", 3},
    {"CutCountsUtf16Units", "[s]\r\nk=\xC3\xA9\xF0\x9F\x98\x80x\r\n", Op::GetString, "s", "k", "", "\xC3\xA9",
     3},  // the pair would need units 2 and 3 of 2
    {"CutKeepsAWholePair", "[s]\r\nk=\xC3\xA9\xF0\x9F\x98\x80x\r\n", Op::GetString, "s", "k", "",
     "\xC3\xA9\xF0\x9F\x98\x80", 4},
    {"Utf16LeFile", Utf16LeBytes(u"[Stra\u00DFe]\r\nName=Gr\u00FC\u00DFe \U0001F600\r\n"), Op::GetString, "stra\u00DFe",
     "name", "", "Gr\u00FC\u00DFe \U0001F600"},
    {"AnsiFile", "[s]\r\nk=caf\xE9 \x80\r\n", Op::GetString, "s", "k", "", "caf\u00E9 \u20AC"},
    {"Utf8FileWithBom", "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\r\n", Op::GetString, "s", "k", "", "\u00E9"},
    {"DoubleQuotesRemoved", "[s]\r\nk= \"  a b  \" \r\n", Op::GetString, "s", "k", "", "  a b  "},
    {"SingleQuotesRemoved", "[s]\r\nk='x'\r\n", Op::GetString, "s", "k", "", "x"},
    {"OnlyOnePairRemoved", "[s]\r\nk=\"\"x\"\"\r\n", Op::GetString, "s", "k", "", "\"x\""},
    {"UnmatchedQuotesKept", "[s]\r\nk=\"x'\r\n", Op::GetString, "s", "k", "", "\"x'"},
    {"LoneQuoteKept", "[s]\r\nk=\"\r\n", Op::GetString, "s", "k", "", "\""},
    {"CommentLinesSkipped", "[s]\r\n;k=c\r\n  ;k=d\r\nk=v\r\n", Op::GetString, "s", "k", "", "v"},
    {"LinesBeforeASectionIgnored", "k=x\r\n[s]\r\nk=v\r\n", Op::GetString, "s", "k", "", "v"},
    {"FirstKeyWins", "[s]\r\nk=1\r\nK=2\r\n", Op::GetString, "s", "k", "", "1"},
    {"FirstSectionWins", "[s]\r\nk=1\r\n[t]\r\n[S]\r\nk=2\r\nj=3\r\n", Op::GetString, "s", "j", "dflt", "dflt"},
    {"KeyStaysInItsSection", "[s]\r\n[t]\r\nk=v\r\n", Op::GetString, "s", "k", "dflt", "dflt"},
    {"EmptyValueIsNotDefault", "[s]\r\nk=\r\n", Op::GetString, "s", "k", "dflt", ""},
    // GetPrivateProfileInt's parse.
    {"IntPlain", "[s]\r\nk=42\r\n", Op::GetInt, "s", "k", "", "42"},
    {"IntLeadingBlanksAndSign", "[s]\r\nk=\"  -17\"\r\n", Op::GetInt, "s", "k", "", "-17"},
    {"IntPlusSign", "[s]\r\nk=+5\r\n", Op::GetInt, "s", "k", "", "5"},
    {"IntStopsAtNonDigit", "[s]\r\nk=12ab3\r\n", Op::GetInt, "s", "k", "", "12"},
    {"IntNoDigitsIsZero", "[s]\r\nk=abc\r\n", Op::GetInt, "s", "k", "", "0"},
    {"IntHexIsNotParsed", "[s]\r\nk=0x1F\r\n", Op::GetInt, "s", "k", "", "0"},
    {"IntSignWithoutDigitsIsZero", "[s]\r\nk=- 3\r\n", Op::GetInt, "s", "k", "", "0"},
    {"IntEmptyValueGivesDefault", "[s]\r\nk=\r\n", Op::GetInt, "s", "k", "", "-99"},
    {"IntMissingKeyGivesDefault", "[s]\r\nj=1\r\n", Op::GetInt, "s", "k", "", "-99"},
    {"IntWrapsLikeWindows", "[s]\r\nk=4294967297\r\n", Op::GetInt, "s", "k", "", "1"},
    // Writes: the file's bytes afterwards.
    {"WriteNewFileIsUtf8", std::nullopt, Op::Write, "s", "k", "\u00E9", "[s]\r\nk=\xC3\xA9\r\n"},
    {"WriteReplacesInPlace", "; c\r\n[a]\r\nx = 1\r\n[S]\n  K = old\ny=2", Op::Write, "s", "k", "new",
     "; c\r\n[a]\r\nx = 1\r\n[S]\n  K = new\ny=2"},
    {"WriteAddsKeyAfterTheSectionsKeys", "[s]\r\nk=1\r\n\r\n[t]\r\nz=0\r\n", Op::Write, "s", "j", "2",
     "[s]\r\nk=1\r\nj=2\r\n\r\n[t]\r\nz=0\r\n"},
    {"WriteAddsSection", "[s]\r\nk=1", Op::Write, "t", "j", "2", "[s]\r\nk=1\r\n\r\n[t]\r\nj=2\r\n"},
    {"WriteKeepsUtf16Le", Utf16LeBytes(u"[s]\r\nn=\u65E5\r\nk=a\r\n"), Op::Write, "s", "k", "\u00FC\U0001F600",
     Utf16LeBytes(u"[s]\r\nn=\u65E5\r\nk=\u00FC\U0001F600\r\n")},
    {"WriteKeepsAnsi", "[s]\r\nn=caf\xE9\r\nk=a\r\n", Op::Write, "s", "k", "\u20AC\u00FC",
     "[s]\r\nn=caf\xE9\r\nk=\x80\xFC\r\n"},
    // A character Windows-1252 has no form for would be lost as "#".
    {"WriteMakesAnsiUtf16WhenItCannotHoldTheText", "[s]\r\nn=caf\xE9\r\nk=a\r\n", Op::Write, "s", "k",
     "\u20AC\u00FC\u65E5", Utf16LeBytes(u"[s]\r\nn=caf\u00E9\r\nk=\u20AC\u00FC\u65E5\r\n")},
    // Without the byte that made it 8-bit the file would read as UTF-8: "n" would change.
    {"WriteMakesAnsiUtf16WhenItWouldReadAsUtf8", "[s]\r\nn=\xC3\xA9\r\nk=caf\xE9\r\n", Op::Write, "s", "k", "a",
     Utf16LeBytes(u"[s]\r\nn=\u00C3\u00A9\r\nk=a\r\n")},
    {"WriteKeepsUtf8Bom", "\xEF\xBB\xBF[s]\r\nk=a\r\n", Op::Write, "s", "k", "\u65E5",
     "\xEF\xBB\xBF[s]\r\nk=\xE6\x97\xA5\r\n"},
    {"WriteFindsNamesInAnyCase", "[Sec]\r\nKey=1\r\n", Op::Write, "SEC", "kEY", "2", "[Sec]\r\nKey=2\r\n"},
};

// GoogleTest finds this by argument-dependent lookup and shows the case name on a failure instead
// of a dump of the struct.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class IniRules : public ::testing::TestWithParam<IniCase> {
 protected:
  TempFolder tmp_;
};

TEST_P(IniRules, Apply) {
  const IniCase& c = GetParam();
  const fs::path file = tmp_.Path() / "t.ini";
  // A row without a file leaves the path absent, which differs from an empty file.
  if (c.file) WriteFileBytes(file, *c.file);
  ProfileFile ini(file);
  switch (c.op) {
    case Op::GetString: EXPECT_EQ(ini.GetString(c.section, c.key, c.arg, c.size), c.expect); break;
    case Op::GetInt: EXPECT_EQ(std::to_string(ini.GetInt(c.section, c.key, c.def)), c.expect); break;
    case Op::Write:
      // Stops here on a failed write, since comparing the bytes would then say nothing more.
      ASSERT_TRUE(ini.WriteString(c.section, c.key, c.arg));
      EXPECT_EQ(ReadFileBytes(file), c.expect);
      break;
  }
}

// The row name becomes part of the test name, so names must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, IniRules, ::testing::ValuesIn(kIniCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch of writes gives the file that the same writes one by one give:
// each write of the table alone, then the table's writes on each file in turn.
TEST(IniBatch, WritesAsWriteStringDoesOneByOne) {
  TempFolder tmp;
  const fs::path one = tmp.Path() / "one.ini", batch = tmp.Path() / "batch.ini";
  // Filled by the first loop and replayed by the second, so the loops must stay in this order.
  // Sections are not kept: the second loop sends all the pairs to the section of the row at hand.
  std::vector<std::pair<std::string, std::string>> all;
  for (const IniCase& c : kIniCases) {
    if (c.op != Op::Write) continue;
    SCOPED_TRACE(c.name);
    // The path is reused by each row, so the previous result must go first or a row without a file
    // would start with one.
    fs::remove(batch);
    if (c.file) WriteFileBytes(batch, *c.file);
    ASSERT_TRUE(ProfileFile(batch).WriteStrings(c.section, {{c.key, c.arg}}));
    EXPECT_EQ(ReadFileBytes(batch), c.expect);
    all.emplace_back(c.key, c.arg);
  }
  for (const IniCase& c : kIniCases) {
    if (c.op != Op::Write) continue;
    SCOPED_TRACE(c.name);
    fs::remove(one);
    fs::remove(batch);
    if (c.file) WriteFileBytes(one, *c.file), WriteFileBytes(batch, *c.file);
    bool ok = true;
    // Uses &= rather than a short-circuiting &&, so each pair is still written after a refused
    // one, as the batch is expected to do. A new ProfileFile per write makes each one start from
    // the file on disk.
    for (const auto& [k, v] : all) ok &= ProfileFile(one).WriteString(c.section, k, v);
    // Several pairs share the key "k", and one is "kEY", so this also checks repeated keys in one
    // batch: the later value has to win, as it does when they are written in turn.
    EXPECT_EQ(ProfileFile(batch).WriteStrings(c.section, all), ok);
    EXPECT_EQ(ReadFileBytes(batch), ReadFileBytes(one));
  }
}

// A copy that read the file once answers every read of the table as the file
// does, and keeps answering so after the file changes.
TEST(IniReadOnce, AnswersAsTheFileDidWhenItWasRead) {
  TempFolder tmp;
  const fs::path file = tmp.Path() / "once.ini";
  for (const IniCase& c : kIniCases) {
    if (c.op == Op::Write) continue;
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (c.file) WriteFileBytes(file, *c.file);
    // The copy must be taken before the file is overwritten below, even for rows where there was
    // no file to read.
    const ProfileFile once = ProfileFile(file).ReadOnce();
    WriteFileBytes(file, "[changed]\r\nk=after\r\n");
    if (c.op == Op::GetString)
      EXPECT_EQ(once.GetString(c.section, c.key, c.arg, c.size), c.expect);
    else
      EXPECT_EQ(std::to_string(once.GetInt(c.section, c.key, c.def)), c.expect);
    // Proves that the file really changed, so that the next check, where the copy still lacks the
    // new section, means something.
    EXPECT_EQ(ProfileFile(file).GetString("changed", "k", ""), "after");
    EXPECT_EQ(once.GetString("changed", "k", "none"), "none");
  }
}

TEST(IniBatch, ARefusedEntryIsLeftOutAndTheOthersAreWritten) {
  TempFolder tmp;
  const fs::path file = tmp.Path() / "b.ini";
  WriteFileBytes(file, "[s]\r\na=1\r\n");
  // The "=" in the second key and the line break in the third value are refused. The result is
  // false although "a" and "d" are written, so false from WriteStrings does not mean an unchanged
  // file.
  EXPECT_FALSE(ProfileFile(file).WriteStrings("s", {{"a", "2"}, {"bad=key", "x"}, {"c", "line\nbreak"}, {"d", "4"}}));
  EXPECT_EQ(ReadFileBytes(file), "[s]\r\na=2\r\nd=4\r\n");
}

class ProfileFiles : public ::testing::Test {
 protected:
  TempFolder tmp_;
  // Initialised from tmp_, so it must be declared after it.
  fs::path file_ = tmp_.Path() / "p.ini";
};

TEST_F(ProfileFiles, DeleteKeyAndSectionKeepTheRest) {
  WriteFileBytes(file_, "; top\r\n[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n[A]\r\nw=4\r\n[c]\r\nv=5\r\n");
  ProfileFile ini(file_);
  // Names match in any letter case, so "A" and "X" find x=1 under [a].
  ASSERT_TRUE(ini.DeleteKey("A", "X"));
  EXPECT_EQ(ReadFileBytes(file_), "; top\r\n[a]\r\ny=2\r\n[b]\r\nz=3\r\n[A]\r\nw=4\r\n[c]\r\nv=5\r\n");
  ASSERT_TRUE(ini.DeleteSection("a"));  // every copy of it, so no hidden one surfaces
  EXPECT_EQ(ReadFileBytes(file_), "; top\r\n[b]\r\nz=3\r\n[c]\r\nv=5\r\n");
  // Deleting what is not there counts as success and leaves the bytes alone; with no file at all
  // it does not create one either.
  EXPECT_TRUE(ini.DeleteKey("b", "nothing"));
  EXPECT_TRUE(ini.DeleteSection("nothing"));
  EXPECT_EQ(ReadFileBytes(file_), "; top\r\n[b]\r\nz=3\r\n[c]\r\nv=5\r\n");
  EXPECT_TRUE(ProfileFile(tmp_.Path() / "none.ini").DeleteKey("s", "k"));
  EXPECT_FALSE(fs::exists(tmp_.Path() / "none.ini"));
}

TEST_F(ProfileFiles, ListsSectionsAndPairsInFileOrder) {
  WriteFileBytes(file_, "[one]\r\nb=\"2\"\r\n;c=0\r\na = 1\r\nB=hidden\r\n[Two]\r\n[ONE]\r\nd=4\r\n");
  ProfileFile ini(file_);
  // The repeated [ONE] is the same name as [one] and is not listed again. Listing follows the
  // reading rules: its d=4 stays hidden, as does B=hidden, which repeats the key b.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"one", "Two"}));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ini.Section("One"), (Pairs{{"b", "2"}, {"a", "1"}}));
  // A section without keys gives an empty list, just as a missing file gives no section names.
  EXPECT_EQ(ini.Section("two"), Pairs{});
  EXPECT_EQ(ProfileFile(tmp_.Path() / "none.ini").SectionNames(), std::vector<std::string>{});
}

TEST_F(ProfileFiles, WriteRefusesWhatWouldBreakTheFile) {
  ProfileFile ini(file_);
  // A line break would start a new line in the file, "=" would end the key early, and "]" would
  // end the section header early. An empty key is refused too.
  EXPECT_FALSE(ini.WriteString("s", "k", "two\nlines"));
  EXPECT_FALSE(ini.WriteString("s", "a=b", "v"));
  EXPECT_FALSE(ini.WriteString("s", "", "v"));
  EXPECT_FALSE(ini.WriteString("s]", "k", "v"));
  // A refused write must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_FALSE(ProfileFile(tmp_.Path() / "no" / "such" / "folder.ini").WriteString("s", "k", "v"));
}

TEST_F(ProfileFiles, WriteReplacesTheFileWhole) {
  WriteFileBytes(file_, "[s]\r\nk=1\r\n");
  ::chmod(file_.c_str(), 0640);
  std::ifstream reader(file_, std::ios::binary);  // opened before the writes
  ProfileFile ini(file_);
  // The 20 writes cycle through k0, k1 and k2. The last one has i = 19, and 19 % 3 = 1, so k1 ends
  // as 19.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ini.WriteString("s", "k" + std::to_string(i % 3), std::to_string(i)));
  EXPECT_EQ(ini.GetInt("s", "k1", 0), 19);
  // The old file was replaced by a rename, never rewritten under its reader.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "[s]\r\nk=1\r\n");
  // The rename puts a new file in place, so the mode set above survives just if the writer carries
  // it over.
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(tmp_.Path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"p.ini"});  // no temp file stays behind
}

// The id of a process that has ended.
pid_t EndedProcess() {
  // The argument array takes pointers to non-const char, so the name lies in a writable array
  // rather than a literal.
  char t[] = "true";
  char* argv[] = {t, nullptr};
  pid_t pid = 0;
  // Returns 0 when nothing could be started; the caller asserts a positive id.
  if (posix_spawnp(&pid, "true", nullptr, nullptr, argv, nullptr) != 0) return 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child has been waited for by now, so it is not even a zombie and its id counts as ended
  // unless the system hands it out again.
  return pid;
}

TEST_F(ProfileFiles, LeftoversOfKilledWritesGoAndNothingElse) {
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const std::string gone = std::to_string(ended), running = std::to_string(::getpid());
  // The names to remove have the form dot, file name, ".tmp", process id, "_", number. Each row
  // marked false, apart from the one whose writer still runs, breaks one part of that form: no
  // leading dot, no process id, no number, or a letter after the number.
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".opt.ini.tmp" + gone + "_0", true},
      {".cnn.ini.tmp" + gone + "_17", true},
      {".opt.ini.tmp" + running + "_1", false},  // its writer still runs
      {"opt.ini", false},
      {".opt.ini", false},
      {".opt.ini.tmp" + gone, false},
      {".opt.ini.tmp_3", false},
      {".opt.ini.tmp" + gone + "_", false},
      {"opt.ini.tmp" + gone + "_0", false},
      {".opt.ini.tmp" + gone + "_0x", false},
  };
  for (const Case& c : cases) WriteFileBytes(tmp_.Path() / c.name, "x");
  // A folder of such a name is no side file.
  fs::create_directory(tmp_.Path() / (".res.ini.tmp" + gone + "_2"));
  // The two rows marked true; the folder with a matching name is neither removed nor counted.
  EXPECT_EQ(RemoveLeftoverWrites(tmp_.Path()), 2);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(tmp_.Path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(tmp_.Path() / (".res.ini.tmp" + gone + "_2")));
  EXPECT_EQ(RemoveLeftoverWrites(tmp_.Path() / "none"), 0);
}

TEST_F(ProfileFiles, Utf16TextFileWritesCrLfAndReadsBack) {
  const fs::path f = tmp_.Path() / "t.txt";
  // A bare line feed gains a carriage return while an existing pair is not doubled: "a\nb\r\n"
  // becomes "a\r\nb\r\n".
  ASSERT_TRUE(WriteUtf16TextFile(f, "a\nb\r\n\u00E9\n"));
  EXPECT_EQ(ReadFileBytes(f), Utf16LeBytes(u"a\r\nb\r\n\u00E9\r\n"));
  std::string text;
  ASSERT_TRUE(ReadTextFile(f, text));
  // Reading converts the encoding but not the line ends, so the text differs from what was passed
  // in.
  EXPECT_EQ(text, "a\r\nb\r\n\u00E9\r\n");
  // A lone E9 byte at the end is not valid UTF-8, so the text is taken as Windows-1252, where it
  // is "é".
  WriteFileBytes(f, "caf\xE9");
  ASSERT_TRUE(ReadTextFile(f, text));
  EXPECT_EQ(text, "caf\u00E9");
  // A missing file and a folder both give false, which sets them apart from an empty file.
  EXPECT_FALSE(ReadTextFile(tmp_.Path() / "none.txt", text));
  EXPECT_FALSE(ReadTextFile(tmp_.Path(), text));
}

}  // namespace
}  // namespace plat
