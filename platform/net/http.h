// One HTTP exchange on libcurl: GET or POST with the caller's headers, user
// agent and protocol version, connect and total time-outs and a cap on what
// is read. Only http and https are spoken (redirects too), and https keeps
// certificate checking on. Failure is a result, never an exception.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct HttpRequest {
  enum class Method { kGet, kPost };
  Method method = Method::kGet;
  std::string url;  // http:// or https://
  bool http10 = false;
  std::string userAgent;
  std::string referrer;  // empty: none
  // Whole header lines without line ends ("Accept: */*"); one of a name the
  // library would send itself takes its place.
  std::vector<std::string> headers;
  // Basic credentials, sent when user is not empty.
  std::string user, password;
  // Sent as one Cookie header.
  std::vector<std::pair<std::string, std::string>> cookies;
  std::string body;  // POST only
  int connectTimeoutMs = 5000;
  int totalTimeoutMs = 10000;
  // The body is read up to this many bytes and the transfer stopped there.
  std::size_t maxBodyBytes = 64 * 1024;
  int maxRedirects = 5;
};

struct HttpResponse {
  bool ok = false;  // an answer arrived (of any status)
  long status = 0;
  std::string headers;  // the raw header lines of the final answer, CR LF
  std::string body;     // at most maxBodyBytes
  bool truncated = false;
  std::string error;  // why it failed, for tests and logs
};

// Refuses (without sending) a request whose url, header lines, user agent,
// referrer, credentials or cookies hold a control character (a line break
// would add headers), and a cookie with ";" in it or "=" in its name.
HttpResponse HttpFetch(const HttpRequest& request);

}  // namespace plat
