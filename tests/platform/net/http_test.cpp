/*
 * Runs HttpFetch against a local scripted peer and checks both ends: the response handed back and
 * the requests the peer logged. Each Http case gets a fresh fixture and so its own peer with an
 * empty log, which is why exact request counts hold. A case takes a request from Get, changes what
 * it is about, fetches, and only then reads the log. The https case starts its own peer with a
 * certificate made on the spot.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "http_peer.h"
#include "platform/testing/testing.h"

using namespace plat;
using namespace httptest;
namespace pt = plat::testing;

namespace {

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer.Running()) GTEST_SKIP() << "python3 is missing";
  }
  HttpRequest Get(const std::string& path) const {
    HttpRequest r;
    r.url = peer.Url(path);
    r.connectTimeoutMs = 2000;
    // Bounds every case, so a stuck fetch fails instead of hanging the run; a case about time-outs
    // sets a shorter limit.
    r.totalTimeoutMs = 4000;
    return r;
  }
  // Half a second of slowness stays well inside the 4000 ms total that Get allows.
  HttpPeer peer{0.5};
};

TEST_F(Http, SendsTheRequestLineAndHeadersAsAsked) {
  HttpRequest r = Get("/address?id=a%26b&name=x");
  r.http10 = true;
  r.userAgent = "Mozilla/4.0 (compatible; )";
  r.headers = {"Accept: */*"};
  const HttpResponse a = HttpFetch(r);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "203.0.113.7:50000\r\n");
  EXPECT_FALSE(a.truncated);
  EXPECT_EQ(a.headers.rfind("HTTP/1.0 200", 0), 0u) << a.headers;
  // 19 counts the whole body: 17 characters of address and port, plus CR and LF.
  EXPECT_NE(a.headers.find("Content-Length: 19\r\n"), std::string::npos);

  const auto seen = peer.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "GET /address?id=a%26b&name=x HTTP/1.0");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0 (compatible; )");
  EXPECT_EQ(seen[0].Header("Accept"), "*/*");
  EXPECT_EQ(seen[0].Header("Host"), "127.0.0.1:" + std::to_string(peer.Port()));
  // Find sees only the first of a name, so a second Accept added beside the caller's would show
  // only in a count.
  int accepts = 0;
  for (const auto& h : seen[0].headers) accepts += h.first == "Accept";
  EXPECT_EQ(accepts, 1);
  EXPECT_EQ(seen[0].Find("Referer"), nullptr);
  EXPECT_EQ(seen[0].Find("Cookie"), nullptr);
  EXPECT_EQ(seen[0].Find("Authorization"), nullptr);
}

TEST_F(Http, EachAnswerOfThePeer) {
  struct Case {
    const char* path;
    // Tells that an answer came, not that it was a good one: 404 and 500 are ok, while a
    // connection closed without an answer is not and leaves status 0.
    bool ok;
    long status;
    std::string body;  // "" with ok: not checked here
    bool truncated;
  };
  const Case cases[] = {
      {"/address", true, 200, "203.0.113.7:50000\r\n", false},
      {"/notfound", true, 404, "<html><body>No such page: http://ddns.invalid/x</body></html>", false},
      {"/status500", true, 500, "<html><body>Internal error</body></html>", false},
      {"/redirect", true, 200, "203.0.113.7:50000\r\n", false},
      {"/slow", true, 200, "203.0.113.7:50000\r\n", false},
      {"/huge", true, 200, std::string(4096, 'A'), true},
      {"/close", false, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest r = Get(c.path);
    // Only /huge is longer than this: its body is cut at exactly 4096 bytes and flagged, yet still
    // counts as ok.
    r.maxBodyBytes = 4096;
    const HttpResponse a = HttpFetch(r);
    EXPECT_EQ(a.ok, c.ok) << a.error;
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.body);
    EXPECT_EQ(a.truncated, c.truncated);
  }
  // The redirect's final answer alone is kept.
  const HttpResponse moved = HttpFetch(Get("/redirect"));
  EXPECT_EQ(moved.headers.find("302"), std::string::npos) << moved.headers;
}

TEST_F(Http, APeerThatNeverAnswersEndsAtTheTotalTimeOut) {
  HttpRequest r = Get("/hang");
  // The 3 second bound below lies between this and Get's 4000 ms, so a fetch that ignored the
  // shorter limit would fail the case.
  r.totalTimeoutMs = 700;
  const auto start = std::chrono::steady_clock::now();
  const HttpResponse a = HttpFetch(r);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.empty());
  EXPECT_LT(took, std::chrono::seconds(3));

  HttpRequest refused = Get("/address");
  // The peer itself is still running, so the URL must point at a port without a listener to get a
  // refused connection.
  refused.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/address";
  EXPECT_FALSE(HttpFetch(refused).ok);
}

TEST_F(Http, RefusesWhatWouldChangeTheRequestAndSendsNothing) {
  struct Case {
    const char* name;
    // Spoils one thing in a request that is otherwise good, so the refusal can only come from that
    // change.
    void (*spoil)(HttpRequest&);
  };
  const Case cases[] = {
      {"header with a line break", [](HttpRequest& r) { r.headers = {"X-A: 1\r\nX-B: 2"}; }},
      {"header without a name", [](HttpRequest& r) { r.headers = {"nothing"}; }},
      {"user agent with a line break", [](HttpRequest& r) { r.userAgent = "a\r\nX-B: 2"; }},
      {"referrer with a line break", [](HttpRequest& r) { r.referrer = "a\nb"; }},
      {"url with a line break", [](HttpRequest& r) { r.url += "\r\nX-B: 2"; }},
      {"cookie with ;",
       [](HttpRequest& r) {
         // Joined into a Cookie header this would read "a=1; b=2", two cookies instead of one.
         r.cookies = {{"a", "1; b=2"}};
       }},
      {"cookie name with =",
       [](HttpRequest& r) {
         // Sent as "a=b=1" it would be taken for a cookie "a" with the value "b=1".
         r.cookies = {{"a=b", "1"}};
       }},
      {"another scheme", [](HttpRequest& r) { r.url = "ftp://127.0.0.1/x"; }},
      {"a file", [](HttpRequest& r) { r.url = "file:///etc/hostname"; }},
      {"no url", [](HttpRequest& r) { r.url.clear(); }},
  };
  for (const Case& c : cases) {
    HttpRequest r = Get("/address");
    c.spoil(r);
    const HttpResponse a = HttpFetch(r);
    EXPECT_FALSE(a.ok) << c.name;
    EXPECT_TRUE(a.body.empty()) << c.name;
  }
  // One peer served all the cases, so an empty log shows that each was refused before a request
  // reached it.
  EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(Http, PostsItsBodyWithCredentialsAndCookies) {
  HttpRequest r = Get("/echo");
  r.method = HttpRequest::Method::kPost;
  r.headers = {"Content-Type: application/x-www-form-urlencoded"};
  // Goes out as it stands: "%26" is neither decoded nor encoded again, which makes the 9 bytes
  // that Content-Length must give.
  r.body = "a=1&b=%26";
  r.cookies = {{"s", "v1"}, {"t", "v2"}};
  const HttpResponse a = HttpFetch(r);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.body, "a=1&b=%26");
  const auto seen = peer.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "POST /echo HTTP/1.1");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].Header("Content-Length"), "9");
  EXPECT_EQ(seen[0].Header("Cookie"), "s=v1; t=v2");

  HttpRequest auth = Get("/auth");
  auth.user = "op";
  auth.password = "pw";
  // The base64 of "op:pw", as Basic authentication joins user and password.
  EXPECT_EQ(HttpFetch(auth).body, "Basic b3A6cHc=");
}

}  // namespace

namespace {

// A peer whose certificate no authority signed: https refuses it.
TEST(Https, KeepsCertificateCheckingOn) {
  if (!pt::HaveTool("openssl") || !pt::HaveTool("python3")) GTEST_SKIP() << "openssl or python3 is missing";
  pt::TempFolder tmp;
  const std::string cert = (tmp / "cert.pem").string(), key = (tmp / "key.pem").string();
  ASSERT_TRUE(RunToEnd({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
  HttpPeer peer(0.1, cert, key);
  // Without a running peer the fetch would fail too, and the check for a refusal would prove
  // nothing.
  ASSERT_TRUE(peer.Running());
  HttpRequest r;
  r.url = peer.Url("/address", "https");
  r.connectTimeoutMs = 2000;
  r.totalTimeoutMs = 4000;
  const HttpResponse a = HttpFetch(r);
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.empty());
  // Ties the failure to the certificate; a refused connection or a time-out would also give ok
  // false.
  EXPECT_NE(a.error.find("certificate"), std::string::npos) << a.error;
  EXPECT_TRUE(peer.Requests().empty());
}

}  // namespace
