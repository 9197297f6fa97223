/*
 * Checks the address book file cnn.ini, first through WriteAddressBook and ReadAddressBook alone
 * and then through the setup page that lists it. The file tests compare whole byte strings, since
 * encoding, line ends and key order are part of what is kept. The page tests write a book, open
 * the dialog on it, drive the list and buttons with mouse and key input, and then compare the rows
 * shown with the file. The two can differ on purpose: an empty book is never written, so deleting
 * the last row leaves the file as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "setup_fixture.h"
#include "viewer/setup/config_connections.h"

using namespace viewer;
using namespace setup_test;

namespace {

std::string Utf16(std::u16string_view text) { return pt::Utf16LeBytes(text); }

TEST(AddressBookFile, WrittenWholeAsUtf16WithCrLf) {
  pt::TempFolder tmp;
  const auto file = tmp / "cnn.ini";
  ASSERT_TRUE(WriteAddressBook(file, {{"A", "10.0.0.2", "50000"}}));
  EXPECT_EQ(pt::ReadFileBytes(file), Utf16(u"[CNN]\r\nnumber=1\r\nid0=A\r\nip0=10.0.0.2\r\nport0=50000\r\n"));
  // The literal is split after \xBC because the following "c" is a hex digit and would be read as
  // part of the escape. The second, blank entry still counts in number and gets its three keys.
  ASSERT_TRUE(WriteAddressBook(file, {{"K\xC3\xBC"
                                       "che",
                                       "dvr", "1"},
                                      {"", "", ""}}));
  EXPECT_EQ(pt::ReadFileBytes(file), Utf16(u"[CNN]\r\nnumber=2\r\nid0=K\u00FCche\r\nip0=dvr\r\nport0=1\r\n"
                                           u"id1=\r\nip1=\r\nport1=\r\n"));
  // Nothing of the temporary file is left beside the book.
  int files = 0;
  // Each regular file adds 1, so a leftover beside the book would make the sum 2.
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(AddressBookFile, AnEmptyBookOrAFailedWriteKeepsTheOldFile) {
  pt::TempFolder tmp;
  const auto file = tmp / "cnn.ini";
  const std::string old = Utf16(u"[CNN]\r\nnumber=1\r\nid0=OLD\r\nip0=h\r\nport0=2\r\n");
  ASSERT_TRUE(pt::WriteFileBytes(file, old));
  // A book without entries is refused with false before the old file is touched.
  EXPECT_FALSE(WriteAddressBook(file, {}));
  EXPECT_EQ(pt::ReadFileBytes(file), old);
  // The new book cannot be written beside the old one: the old one stays whole.
  std::filesystem::path blocker = file;
  // Appending with += adds no separator, which gives cnn.ini.new next to the book. A folder of
  // that name cannot be opened as a file, and this makes the write fail.
  blocker += ".new";
  std::filesystem::create_directory(blocker);
  EXPECT_FALSE(WriteAddressBook(file, {{"NEW", "h2", "3"}}));
  EXPECT_EQ(pt::ReadFileBytes(file), old);
}

TEST(AddressBookFile, ReadWithItsCountCappedAndGapsAsEmptyRows) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<AddressEntry> want;
  };
  // The count decides how many rows come back: 3 with only two entries stored gives a blank third
  // row, while -4 or an absent section gives none even if id0 is there. In the last case the lone
  // byte E9 is not valid UTF-8, so it is read as an 8-bit character and comes back as C3 A9.
  const Case cases[] = {
      {"gap",
       "[CNN]\r\nnumber=3\r\nid0=A\r\nip0=1\r\nport0=2\r\nid1=B\r\nip1=3\r\nport1=4\r\n",
       {{"A", "1", "2"}, {"B", "3", "4"}, {"", "", ""}}},
      {"negative", "[CNN]\r\nnumber=-4\r\nid0=A\r\n", {}},
      {"missing", "[OTHER]\r\nnumber=2\r\n", {}},
      {"keys any case, first wins", "[cnn]\r\nNUMBER=1\r\nID0=X\r\nid0=Y\r\nIp0=h\r\n", {{"X", "h", ""}}},
      {"8-bit text", "[CNN]\r\nnumber=1\r\nid0=caf\xE9\r\n", {{"caf\xC3\xA9", "", ""}}},
  };
  for (const Case& c : cases) {
    pt::TempFolder tmp;
    ASSERT_TRUE(pt::WriteFileBytes(tmp / "cnn.ini", c.text));
    EXPECT_EQ(ReadAddressBook(tmp / "cnn.ini"), c.want) << c.name;
  }
  pt::TempFolder none;
  // A missing file reads as an empty book and not as an error.
  EXPECT_TRUE(ReadAddressBook(none / "cnn.ini").empty());

  // A count far past what the book holds reads as the cap, not two billion
  // look-ups; a save then writes what was listed.
  pt::TempFolder tmp;
  ASSERT_TRUE(pt::WriteFileBytes(tmp / "cnn.ini", Utf16(u"[CNN]\r\nnumber=2147483647\r\nid5=F\r\n")));
  const auto entries = ReadAddressBook(tmp / "cnn.ini");
  // Only id5 is stored, yet it must land at index 5: absent entries before it keep their places as
  // blank rows.
  ASSERT_EQ(entries.size(), std::size_t(kMaxAddressEntries));
  EXPECT_EQ(entries[5].name, "F");
}

// The IP/PORT page's list, its Save, Delete and double click.
class AddressPage : public SetupFixture {
 protected:
  // Empty bytes mean that no book file is made at all. The file has to be in place before Open(),
  // and the list is fetched after it. The helper returns void because the ASSERT macros leave a
  // function without a value.
  void OpenWith(const std::string& fileBytes) {
    if (!fileBytes.empty()) { ASSERT_TRUE(pt::WriteFileBytes(CnnFile(), fileBytes)); }
    Open();
    list = dlg.m_pageConnections.List();
    ASSERT_NE(list, nullptr);
  }
  std::vector<AddressEntry> Rows() const { return dlg.m_pageConnections.Rows(); }
  // Selects a row as a user would, with press and release at its centre, and lets the queued
  // messages run before the test goes on.
  void ClickRow(int row) {
    const plat::Point p = Centre(list->GetItemRect(row));
    pt::Mouse(*list, plat::WM_LBUTTONDOWN, p);
    pt::Mouse(*list, plat::WM_LBUTTONUP, p);
    pt::PumpUntilIdle();
  }
  plat::ListView* list = nullptr;
};

// The row shown is a stand-by for a missing book. Cancelling and destroying the dialog must not
// turn it into a file.
TEST_F(AddressPage, NoBookShowsTheIntranetRowAndWritesNothing) {
  OpenWith("");
  EXPECT_EQ(Rows(), (std::vector<AddressEntry>{{"INTRANET", "192.168.1.160", "50000"}}));
  EXPECT_EQ(list->GetColumnText(0), "NAME");
  EXPECT_EQ(list->GetColumnText(1), "IP");
  EXPECT_EQ(list->GetColumnText(2), "PORT");
  EXPECT_EQ(list->GetColumnWidth(0), 166);
  Click(*dlg.Item(plat::IDCANCEL));
  dlg.Destroy();
  EXPECT_FALSE(std::filesystem::exists(CnnFile()));
}

TEST_F(AddressPage, SaveUpdatesARowOfTheSameNameWithoutRegardToCase) {
  OpenWith(pt::Utf16LeBytes(u"[CNN]\r\nnumber=1\r\nid0=dvr1\r\nip0=old\r\nport0=1\r\n"));
  Retype(ConnEdit(IDC_CNN_NAME), "DVR1");  // the keys type upper case
  Retype(ConnEdit(IDC_CNN_ADDRESS), "NEWHOST");
  Retype(ConnEdit(IDC_CNN_PORT), "8016");
  Click(ConnButton(IDC_CNN_SAVE));
  // The row keeps its stored spelling "dvr1"; only address and port are replaced.
  EXPECT_EQ(Rows(), (std::vector<AddressEntry>{{"dvr1", "NEWHOST", "8016"}}));
  EXPECT_EQ(pt::ReadFileBytes(CnnFile()),
            pt::Utf16LeBytes(u"[CNN]\r\nnumber=1\r\nid0=dvr1\r\nip0=NEWHOST\r\nport0=8016\r\n"));

  // Only the name is retyped. The other two edits still hold their text after the first save, so
  // the new row takes NEWHOST and 8016 from them.
  Retype(ConnEdit(IDC_CNN_NAME), "SHOP");
  Click(ConnButton(IDC_CNN_SAVE));
  EXPECT_EQ(Rows(), (std::vector<AddressEntry>{{"dvr1", "NEWHOST", "8016"}, {"SHOP", "NEWHOST", "8016"}}));
  EXPECT_EQ(ReadAddressBook(CnnFile()), Rows());
}

TEST_F(AddressPage, DeleteRemovesTheSelectedRowButNeverEmptiesTheFile) {
  const std::string two =
      pt::Utf16LeBytes(u"[CNN]\r\nnumber=2\r\nid0=A\r\nip0=a\r\nport0=1\r\nid1=B\r\nip1=b\r\nport1=2\r\n");
  OpenWith(two);
  Click(ConnButton(IDC_CNN_DELETE));  // nothing selected: nothing happens
  EXPECT_EQ(pt::ReadFileBytes(CnnFile()), two);
  ClickRow(0);
  Click(ConnButton(IDC_CNN_DELETE));
  EXPECT_EQ(Rows(), (std::vector<AddressEntry>{{"B", "b", "2"}}));
  const std::string one = pt::Utf16LeBytes(u"[CNN]\r\nnumber=1\r\nid0=B\r\nip0=b\r\nport0=2\r\n");
  EXPECT_EQ(pt::ReadFileBytes(CnnFile()), one);
  // B has moved up to row 0 after the first delete, so the same index now picks the last remaining
  // entry.
  ClickRow(0);
  Click(ConnButton(IDC_CNN_DELETE));
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(pt::ReadFileBytes(CnnFile()), one);  // listed again next time
}

TEST_F(AddressPage, DoubleClickPutsTheRowIntoTheEdits) {
  OpenWith(pt::Utf16LeBytes(u"[CNN]\r\nnumber=2\r\nid0=A\r\nip0=a.host\r\nport0=81\r\nid1=B\r\nip1=b\r\nport1=2\r\n"));
  const plat::Point row0 = Centre(list->GetItemRect(0));
  // Row 1 is the last one, so a point 12 pixels under its bottom edge hits no row.
  const plat::Point below{row0.x, list->GetItemRect(1).bottom + 12};
  struct Case {
    plat::Point at;
    const char* name;
    const char* address;
    const char* port;
  };
  // The order matters: the first case fills the edits, so the second shows that a double click on
  // empty space clears them.
  for (const Case& c : {Case{row0, "A", "a.host", "81"}, Case{below, "", "", ""}}) {
    // A double click arrives as press, release, double-click message and a second release; all
    // four are sent.
    pt::Mouse(*list, plat::WM_LBUTTONDOWN, c.at);
    pt::Mouse(*list, plat::WM_LBUTTONUP, c.at);
    pt::Mouse(*list, plat::WM_LBUTTONDBLCLK, c.at);
    pt::Mouse(*list, plat::WM_LBUTTONUP, c.at);
    pt::PumpUntilIdle();
    EXPECT_EQ(ConnEdit(IDC_CNN_NAME).GetWindowText(), c.name);
    EXPECT_EQ(ConnEdit(IDC_CNN_ADDRESS).GetWindowText(), c.address);
    EXPECT_EQ(ConnEdit(IDC_CNN_PORT).GetWindowText(), c.port);
  }
}

TEST_F(AddressPage, SaveAddsNoRowPastTheCapAndSaysTheBookIsFull) {
  // The count of 2000 is above the cap, so the list opens full, with FIRST in row 0 and blank rows
  // after it.
  const std::string full = pt::Utf16LeBytes(u"[CNN]\r\nnumber=2000\r\nid0=FIRST\r\n");
  OpenWith(full);
  ASSERT_EQ(list->GetItemCount(), kMaxAddressEntries);
  Retype(ConnEdit(IDC_CNN_NAME), "EXTRA");
  // Counted beforehand so that only a box raised by this save is measured.
  const std::size_t shown = boxes.Calls().size();
  Click(ConnButton(IDC_CNN_SAVE));
  EXPECT_EQ(list->GetItemCount(), kMaxAddressEntries);
  ASSERT_EQ(boxes.Calls().size(), shown + 1);
  EXPECT_EQ(boxes.Calls().back().text,
            "Can't save \"EXTRA\": " + CnnFile().string() + " is full (1000 entries). Delete an entry first.");
  // The file still says 2000, so the refused save did not rewrite it with the capped count.
  EXPECT_EQ(pt::ReadFileBytes(CnnFile()), full);
  // An entry already in the book is still saved.
  ConnEdit(IDC_CNN_NAME).SetWindowText("first");
  // Setting the text directly bypasses the upper-casing of typed keys, so "first" has to match
  // FIRST by ignoring case. The blanks around the address are trimmed on saving.
  ConnEdit(IDC_CNN_ADDRESS).SetWindowText(" 10.0.0.9 ");
  Click(ConnButton(IDC_CNN_SAVE));
  EXPECT_EQ(boxes.Calls().size(), shown + 1);
  EXPECT_EQ(list->GetItemText(0, 1), "10.0.0.9");
}

}  // namespace
