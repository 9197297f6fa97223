#include "viewer/setup/http_client.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/testing/testing.h"
#include "tests/platform/net/http_peer.h"

using namespace viewer;
using namespace httptest;
namespace pt = plat::testing;

namespace {

TEST(ParseUrl, SchemesUserInformationPortsAndBounds) {
  struct Case {
    const char* url;
    ParsedUrl want;
  };
  const Case cases[] = {
      {"http://ddns.example/q?x=1", {"http", "", "", "ddns.example", 80, "/q?x=1"}},
      {"https://ddns.example", {"https", "", "", "ddns.example", 443, "/"}},
      {"ftp://files.example/a", {"ftp", "", "", "files.example", 21, "/a"}},
      {"ddns.example/lookup", {"http", "", "", "ddns.example", 80, "/lookup"}},
      {"EMPTY", {"http", "", "", "EMPTY", 80, "/"}},
      {"host:8080/x", {"http", "", "", "host", 8080, "/x"}},
      {"http://h:notaport/", {"http", "", "", "h", 0, "/"}},
      {"http://h:70000/", {"http", "", "", "h", 0, "/"}},
      {"http://h:/", {"http", "", "", "h", 0, "/"}},
      {"http://op:pw@h:81/p", {"http", "op", "pw", "h", 81, "/p"}},
      {"http://op@h/p", {"http", "", "", "h", 80, "/p"}},  // no colon: neither is taken
      {"http://op:p@w@h/p", {"http", "op", "p@w", "h", 80, "/p"}},
      // User information is written escaped; an escaped ":" does not split it.
      {"http://us%20r:p%40ss@h/p", {"http", "us r", "p@ss", "h", 80, "/p"}},
      {"http://a%3Ab:%C3%BC%2@h/p", {"http", "a:b", "\xC3\xBC%2", "h", 80, "/p"}},
      // An "@" past the authority is part of the path, not user information.
      {"http://h/q?id=a@evil.example", {"http", "", "", "h", 80, "/q?id=a@evil.example"}},
      {"http://h?id=a@evil.example:99", {"http", "", "", "h", 80, "/?id=a@evil.example:99"}},
      {"http://h#x@y", {"http", "", "", "h", 80, "/#x@y"}},
      // Texts that end early never read past their end.
      {"http:/", {"http", "", "", "", 80, "/"}},
      {"http://", {"http", "", "", "", 80, "/"}},
      {"http:", {"http", "", "", "http", 0, "/"}},
      {"", {"http", "", "", "", 80, "/"}},
      {"@", {"http", "", "", "", 80, "/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUrl(c.url), c.want) << c.url;

  // Long templates are whole, with no fixed part to overflow.
  const std::string longPath(5000, 'p');
  const ParsedUrl u = ParseUrl("http://" + std::string(2000, 'h') + ":81/" + longPath);
  EXPECT_EQ(u.host, std::string(2000, 'h'));
  EXPECT_EQ(u.port, 81);
  EXPECT_EQ(u.path, "/" + longPath);
}

TEST(HttpBodies, FormAndMultipartAreSizedFromTheirContent) {
  EXPECT_EQ(FormBody({}), "");
  EXPECT_EQ(FormBody({{"a", "1"}, {"b c", "x&y=z"}}), "a=1&b%20c=x%26y%3Dz");
  EXPECT_EQ(MultipartBody({}), std::optional<std::string>("----MULTI-PARTS-FORM-DATA-BOUNDARY--\r\n"));

  pt::TempFolder tmp;
  const auto file = tmp / "snap.bin";
  const std::string bytes("\x00\x01zz\r\n", 6);
  ASSERT_TRUE(pt::WriteFileBytes(file, bytes));
  const std::string b = "----MULTI-PARTS-FORM-DATA-BOUNDARY";
  EXPECT_EQ(MultipartBody({{"id", "7"}, {"pic", file.string(), true}}),
            b + "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n7\r\n" + b +
                "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"" + file.string() + "\"\r\n\r\n" + bytes +
                "\r\n" + b + "--\r\n");

  struct Refused {
    const char* why;
    HttpArgument argument;
  };
  const Refused refused[] = {
      {"quote in a name", {"a\"b", "1"}},
      {"line break in a name", {"a\r\nX: y", "1"}},
      {"missing file", {"f", (tmp / "none").string(), true}},
      {"boundary in a value", {"v", "x" + b + "--"}},
  };
  for (const Refused& r : refused) EXPECT_FALSE(MultipartBody({r.argument})) << r.why;
}

// Fixture with a peer and a client for each test. A skip in SetUp also keeps the test body from
// running.
class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer.Running()) GTEST_SKIP() << "python3 is missing";
  }
  bool OpenAndGet(const std::string& url) {
    // Without a user or password from the caller, the client falls back on those in the URL.
    if (!http.Open(url, std::nullopt, std::nullopt, "Mozilla/4.0 (compatible; )")) return false;
    // Open has filled m_strPath with the path and query, so it must come first. A false result can
    // come from either step.
    return http.Request(http.m_strPath, kMethodGet, "");
  }
  // Uses up the answer: 0 marks its end and stops the loop. The 19 bytes of the /address answer
  // need at least three reads of 7.
  std::string Body() {
    std::string out;
    std::array<char, 7> chunk;  // small, so the answer comes in several reads
    while (const std::size_t n = http.ReadResponse(chunk)) out.append(chunk.data(), n);
    return out;
  }
  HttpPeer peer;
  CHttpClient http;
};

TEST_F(HttpClient, GetSendsHttp10WithItsUserAgentAndAcceptAndReadsTheBodyInChunks) {
  ASSERT_TRUE(OpenAndGet(peer.Url("/address?id=1")));
  EXPECT_EQ(http.StatusCode(), 200);
  std::array<char, 2048> headers;
  const std::size_t n = http.QueryResponseHeaders(headers);
  // rfind with position 0 looks only at the start, so this tests for a prefix.
  EXPECT_EQ(std::string(headers.data(), n).rfind("HTTP/1.0 200", 0), 0u);
  std::array<char, 8> tooSmall;
  // A buffer that is too small gets nothing instead of cut headers, and the body can still be read
  // afterwards.
  EXPECT_EQ(http.QueryResponseHeaders(tooSmall), 0u);
  EXPECT_EQ(Body(), "203.0.113.7:50000\r\n");
  std::array<char, 16> more;
  EXPECT_EQ(http.ReadResponse(more), 0u);  // after the end
  EXPECT_EQ(http.m_strPath, "/address?id=1");
  http.Close();
  EXPECT_EQ(http.ReadResponse(more), 0u);

  const auto seen = peer.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "GET /address?id=1 HTTP/1.0");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0 (compatible; )");
  EXPECT_EQ(seen[0].Header("Accept"), "*/*");
  // An empty referer leaves the header out altogether; it is not sent empty.
  EXPECT_EQ(seen[0].Find("Referer"), nullptr);
}

TEST_F(HttpClient, CredentialsComeFromTheUrlUnlessTheCallerGivesThem) {
  ASSERT_TRUE(OpenAndGet("http://op:pw@127.0.0.1:" + std::to_string(peer.Port()) + "/auth"));
  EXPECT_EQ(Body(), "Basic b3A6cHc=");  // op:pw
  http.Close();
  ASSERT_TRUE(http.Open("http://op:pw@127.0.0.1:" + std::to_string(peer.Port()) + "/auth", std::string("me"),
                        std::string("x"), "ua"));
  ASSERT_TRUE(http.Request(http.m_strPath, kMethodGet, ""));
  EXPECT_EQ(Body(), "Basic bWU6eA==");  // me:x
  http.Close();
  ASSERT_TRUE(OpenAndGet("http://op@127.0.0.1:" + std::to_string(peer.Port()) + "/auth"));
  EXPECT_EQ(Body(), "none");
  http.Close();
  // Sent as the user and password they stand for.
  ASSERT_TRUE(OpenAndGet("http://us%20r:p%40ss@127.0.0.1:" + std::to_string(peer.Port()) + "/auth"));
  EXPECT_EQ(Body(), "Basic dXMgcjpwQHNz");  // us r:p@ss
}

TEST_F(HttpClient, OpenTakesTheSchemesDefaultsAndFailsOnOthers) {
  ASSERT_TRUE(http.Open("https://dvr.example", std::nullopt, std::nullopt, "ua"));
  EXPECT_EQ(http.m_nProtocol, kProtocolHttps);
  EXPECT_EQ(http.m_nPort, 443);
  EXPECT_EQ(http.m_strServer, "dvr.example");
  // The port "x" is parsed as 0, and Open puts the default of the scheme in its place.
  ASSERT_TRUE(http.Open("http://dvr.example:x/", std::nullopt, std::nullopt, "ua"));
  EXPECT_EQ(http.m_nPort, 80);
  // FTP opens, but no request can be made on it and none is left.
  ASSERT_TRUE(http.Open("ftp://files.example/a", std::nullopt, std::nullopt, "ua"));
  EXPECT_EQ(http.m_nPort, 21);
  EXPECT_FALSE(http.Request("/a", kMethodGet, ""));
  EXPECT_FALSE(http.HasRequest());
  // Refused are schemes other than the three above, an empty host, and a host that holds an escape
  // or a space.
  for (const char* bad : {"gopher://h/", "file:///etc/hostname", "http://", "http://h%2Fx/", "http://a b/"})
    EXPECT_FALSE(http.Open(bad, std::nullopt, std::nullopt, "ua")) << bad;
  ASSERT_TRUE(http.Open(peer.Url("/address"), std::nullopt, std::nullopt, "ua"));
  // An unknown method fails before anything is sent, as the empty record of the peer shows.
  EXPECT_FALSE(http.Request("/address", 7, ""));
  EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(HttpClient, FailuresAndErrorStatusesAreResults) {
  // An error status is an answer; a closed connection or no peer is none.
  ASSERT_TRUE(OpenAndGet(peer.Url("/notfound")));
  EXPECT_EQ(http.StatusCode(), 404);
  http.Close();
  // Here the peer is reached but gives no answer. Request fails and leaves no request behind to
  // read from.
  EXPECT_FALSE(OpenAndGet(peer.Url("/close")));
  EXPECT_FALSE(http.HasRequest());
  http.Close();
  EXPECT_FALSE(OpenAndGet("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"));
  http.Close();
  // A huge answer is read up to the cap only.
  http.m_nMaxBodyBytes = 1000;
  // The cap was set before Open and still holds after it. Reaching it is no failure: the body just
  // ends after 1000 bytes.
  ASSERT_TRUE(OpenAndGet(peer.Url("/huge")));
  EXPECT_EQ(Body(), std::string(1000, 'A'));
}

TEST_F(HttpClient, PostsSendTheirBodiesWithTheirContentTypes) {
  ASSERT_TRUE(http.Open(peer.Url("/echo"), std::nullopt, std::nullopt, "ua"));
  http.m_arguments = {{"id", "a&b"}, {"n", "x y"}};
  http.m_cookies = {{"s", "1"}};
  ASSERT_TRUE(http.Request("/echo", kMethodPostForm, "http://ref.example/"));
  EXPECT_EQ(Body(), "id=a%26b&n=x%20y");
  // The second request goes out on the same open client with its arguments replaced, and must not
  // carry over the type or body of the first.
  http.m_arguments = {{"id", "7"}};
  ASSERT_TRUE(http.Request("/echo", kMethodPostMultipart, ""));
  const std::string multipart = Body();
  EXPECT_EQ(multipart, *MultipartBody(http.m_arguments));
  http.Close();

  const auto seen = peer.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].line, "POST /echo HTTP/1.0");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // "id=a%26b&n=x%20y" is 16 bytes: the length counts the encoded text, not the arguments as
  // given.
  EXPECT_EQ(seen[0].Header("Content-Length"), "16");
  EXPECT_EQ(seen[0].Header("Cookie"), "s=1");
  EXPECT_EQ(seen[0].Header("Referer"), "http://ref.example/");
  // Two dashes fewer than on the lines in the body, which put "--" before the boundary.
  EXPECT_EQ(seen[1].Header("Content-Type"), "multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY");
  EXPECT_EQ(seen[1].Header("Content-Length"), std::to_string(multipart.size()));
}

}  // namespace
