#include "viewer/setup/ddns_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "tests/platform/net/http_peer.h"

using namespace viewer;
using namespace httptest;
namespace pt = plat::testing;

namespace {

// [0] takes the member and [1] the name, each as often as it occurs. Encoding works on UTF-8
// bytes, so one accented letter becomes two escapes. Text of the template itself is left as it is,
// and a template without placeholders comes back unchanged.
TEST(DdnsUrl, ValuesArePercentEncodedAndSubstitutedInOnePass) {
  struct Case {
    const char* tmpl;
    const char* member;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"http://d/q?id=[0]&name=[1]", "m1", "dvr", "http://d/q?id=m1&name=dvr"},
      {"http://d/[0]/[0]", "a", "b", "http://d/a/a"},
      // A value holding a placeholder keeps it as text: nothing is replaced twice.
      {"http://d/q?id=[0]&name=[1]", "x[1]", "n", "http://d/q?id=x%5B1%5D&name=n"},
      {"http://d/q?id=[0]&name=[1]", "a&b=c", "x #?/", "http://d/q?id=a%26b%3Dc&name=x%20%23%3F%2F"},
      {"http://d/q?id=[0]", "me@evil.example:1", "", "http://d/q?id=me%40evil.example%3A1"},
      {"http://d/q?n=[1]", "", "K\xC3\xBC", "http://d/q?n=K%C3%BC"},
      {"[0][1]", "", "", ""},
      {"EMPTY", "EMPTY", "EMPTY", "EMPTY"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituteLookupUrl(c.tmpl, c.member, c.name), c.want) << c.tmpl;
}

TEST(DdnsAnswerText, OnlyA2xxAddressAndPortIsFound) {
  const std::string page260 = std::string(250, 'x') + "<body>late</body>";
  struct Case {
    const char* name;
    long status;
    std::string body;
    DdnsAnswer want;
  };
  const Case cases[] = {
      {"address", 200, "203.0.113.7:50000", {true, "203.0.113.7", "50000", ""}},
      {"line end after the port", 200, "203.0.113.7:50000\r\n", {true, "203.0.113.7", "50000", ""}},
      {"host name", 200, " dvr-1.example.net : 8016 ", {true, "dvr-1.example.net", "8016", ""}},
      {"port edges", 200, "h:1", {true, "h", "1", ""}},
      {"port 65535", 200, "h:65535", {true, "h", "65535", ""}},
      {"port 0", 200, "h:0", {false, "", "", "h:0"}},
      {"port past 65535", 200, "h:65536", {false, "", "", "h:65536"}},
      {"port not a number", 200, "h:80x", {false, "", "", "h:80x"}},
      {"no address", 200, ":80", {false, "", "", ":80"}},
      {"unset address", 200, "0.0.0.0:80", {false, "", "", "0.0.0.0:80"}},
      {"address past its field", 200, std::string(40, 'a') + ":80", {false, "", "", std::string(40, 'a') + ":80"}},
      {"error page with a link",
       200,
       "<html><body>Member not registered. See http://ddns.invalid/help</body></html>",
       {false, "", "", "Member not registered. See http://ddns.invalid/help"}},
      {"404 with a colon", 404, "203.0.113.7:50000", {false, "", "", "203.0.113.7:50000"}},
      {"500", 500, "<html><body>Internal error</body></html>", {false, "", "", "Internal error"}},
      {"no colon, no tags", 200, "NO MEMBER", {false, "", "", "NO MEMBER"}},
      {"body beyond the counted part", 200, page260, {false, "", "", page260.substr(0, 259)}},
      {"body text cut", 200, "<body>" + std::string(200, 'e') + "</body>", {false, "", "", std::string(127, 'e')}},
      {"no answer", 0, "", {false, "", "", ""}},
      {"ANSI text", 200, "caf\xE9", {false, "", "", "caf\xC3\xA9"}},
      {"a NUL ends the text", 200, std::string("bad") + '\0' + "203.0.113.7:80", {false, "", "", "bad"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDdnsAnswer(c.status, c.body), c.want) << c.name;
}

// Each test gets its own peer and its own limits, so a test may change the limits freely.
class DdnsFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer.Running()) GTEST_SKIP() << "python3 is missing";
  }
  HttpPeer peer{0.4};
  LookupLimits limits{1500, 3000, 4096};
};

TEST_F(DdnsFetch, EachAnswerOfTheServiceEndsFoundOrInItsErrorText) {
  struct Case {
    const char* path;
    DdnsAnswer want;
  };
  // /address has to stay first, because the request checks after the loop look at seen[0].
  const Case cases[] = {
      {"/address", {true, "203.0.113.7", "50000", ""}},
      {"/redirect", {true, "203.0.113.7", "50000", ""}},
      {"/slow", {true, "203.0.113.7", "50000", ""}},
      {"/errorpage", {false, "", "", "Member not registered. See http://ddns.invalid/help"}},
      {"/notfound", {false, "", "", "No such page: http://ddns.invalid/x"}},
      {"/status500", {false, "", "", "Internal error"}},
      {"/huge", {false, "", "", std::string(259, 'A')}},
      {"/close", {false, "", "", ""}},
  };
  for (const Case& c : cases) {
    const LookupReply r = FetchLookupAnswer(peer.Url(c.path), limits);
    EXPECT_EQ(ReadDdnsAnswer(r.status, r.body), c.want) << c.path;
    // /huge sends more than is wanted: the fetch stops at the body limit, and reading the answer
    // then cuts the text to 259 characters.
    EXPECT_LE(r.body.size(), limits.maxBodyBytes) << c.path;
  }
  const auto seen = peer.Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].line, "GET /address HTTP/1.0");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0 (compatible; )");
  EXPECT_EQ(seen[0].Header("Accept"), "*/*");
}

TEST_F(DdnsFetch, AServiceThatNeverAnswersIsGivenUpAtTheTimeOut) {
  limits.totalTimeoutMs = 800;
  // Both fetch functions have the same signature, so one loop covers them; the plain one and the
  // pumped one must give up alike.
  for (auto fetch : {&FetchLookupAnswer, &FetchLookupAnswerPumped}) {
    const auto start = std::chrono::steady_clock::now();
    const LookupReply r = fetch(peer.Url("/hang"), limits);
    // Three seconds leave ample room over the 800 ms limit, so a slow machine does not fail the
    // test while a hang does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Status 0 means that no HTTP answer came, and it reads as not found with an empty text. A
    // refused connection and an unsupported scheme, below, end the same way.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadDdnsAnswer(r.status, r.body), DdnsAnswer{});
  }
  const LookupReply refused = FetchLookupAnswer("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", limits);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(FetchLookupAnswer("gopher://127.0.0.1/", limits).status, 0);
}

TEST_F(DdnsFetch, WithNoNetworkToTheHostNothingIsAsked) {
  std::vector<std::string> asked;
  bool up = false;
  SetNetworkCheck([&](const std::string& host) {
    asked.push_back(host);
    return up;
  });
  for (auto fetch : {&FetchLookupAnswer, &FetchLookupAnswerPumped}) {
    const LookupReply r = fetch(peer.Url("/address"), limits);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(ReadDdnsAnswer(r.status, r.body), DdnsAnswer{});  // shown as an empty box
  }
  EXPECT_TRUE(peer.Requests().empty());
  EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
  up = true;
  const LookupReply r = FetchLookupAnswer(peer.Url("/address"), limits);
  EXPECT_TRUE(ReadDdnsAnswer(r.status, r.body).found);
  EXPECT_EQ(peer.Requests().size(), 1u);
  SetNetworkCheck({});
}

TEST(DdnsNetwork, ThisMachinesOwnHostNeedsNoNetwork) {
  for (const char* host : {"127.0.0.1", "127.4.5.6", "localhost", "::1", "[::1]"})
    EXPECT_TRUE(NetworkReaches(host)) << host;
}

TEST(DdnsBook, SaveAddsOrUpdatesByTitleKeyByKey) {
  pt::TempFolder tmp;
  const auto file = tmp / "ddns.ini";
  // Without a name nothing is saved, and the file is not even created.
  EXPECT_EQ(SaveDdnsEntry(file, "m1", ""), DdnsSaveResult::kNoName);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(SaveDdnsEntry(file, "m1", "shop"), DdnsSaveResult::kSaved);
  EXPECT_EQ(SaveDdnsEntry(file, "m2", "home"), DdnsSaveResult::kSaved);
  // The entry keeps its place at the front and only its group changes, from m1 to m3. Titles are
  // compared with regard to case, so "SHOP" is added as a third entry.
  EXPECT_EQ(SaveDdnsEntry(file, "m3", "shop"), DdnsSaveResult::kSaved);  // same title: updated
  EXPECT_EQ(SaveDdnsEntry(file, "m4", "SHOP"), DdnsSaveResult::kSaved);  // other case: a new entry
  EXPECT_EQ(ReadDdnsBook(file),
            (std::vector<DdnsEntry>{{"shop", "m3", "shop"}, {"home", "m2", "home"}, {"SHOP", "m4", "SHOP"}}));
  EXPECT_EQ(plat::GetProfileInt(file, "DDNS", "number", 0), 3);

  // The loader's file (UTF-16LE) is changed key by key in its own encoding.
  ASSERT_TRUE(WriteDdnsBook(file, {{"a", "g", "a"}}));
  EXPECT_EQ(SaveDdnsEntry(file, "g2", "b"), DdnsSaveResult::kSaved);
  // FF FE is the byte order mark of UTF-16LE; finding it shows that the save kept the file's
  // encoding.
  EXPECT_EQ(pt::ReadFileBytes(file).substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ReadDdnsBook(file), (std::vector<DdnsEntry>{{"a", "g", "a"}, {"b", "g2", "b"}}));

  // A negative count starts the list anew rather than writing id-1.
  ASSERT_TRUE(pt::WriteFileBytes(file, "[DDNS]\r\nnumber=-2\r\n"));
  EXPECT_EQ(SaveDdnsEntry(file, "g", "n"), DdnsSaveResult::kSaved);
  EXPECT_EQ(ReadDdnsBook(file), (std::vector<DdnsEntry>{{"n", "g", "n"}}));

  // The count is capped on reading. No listed title is "new", so the save would need a row past
  // the cap and is refused.
  ASSERT_TRUE(pt::WriteFileBytes(file, "[DDNS]\r\nnumber=5000\r\n"));
  EXPECT_EQ(ReadDdnsBook(file).size(), std::size_t(kMaxDdnsEntries));
  EXPECT_EQ(SaveDdnsEntry(file, "g", "new"), DdnsSaveResult::kFull);
}

TEST(DdnsBook, WrittenWholeAsUtf16WithCrLfAndNeverEmptied) {
  pt::TempFolder tmp;
  const auto file = tmp / "ddns.ini";
  ASSERT_TRUE(WriteDdnsBook(file, {{"shop", "m1", "dvr"}, {"K\xC3\xBC", "m2", ""}}));
  EXPECT_EQ(pt::ReadFileBytes(file), pt::Utf16LeBytes(u"[DDNS]\r\nnumber=2\r\nid0=shop\r\ngroup0=m1\r\nname0=dvr\r\n"
                                                      u"id1=K\u00FC\r\ngroup1=m2\r\nname1=\r\n"));
  EXPECT_EQ(ReadDdnsBook(file), (std::vector<DdnsEntry>{{"shop", "m1", "dvr"}, {"K\xC3\xBC", "m2", ""}}));
  const std::string before = pt::ReadFileBytes(file);
  // As with the address book, an empty list is refused and the file keeps its bytes.
  EXPECT_FALSE(WriteDdnsBook(file, {}));
  EXPECT_EQ(pt::ReadFileBytes(file), before);
}

}  // namespace
