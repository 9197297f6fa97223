/*
 * Runs one blocking HTTP exchange through libcurl and reports every outcome in the returned
 * response. HttpFetch has Refusal vet the request first, then sets all options on a fresh handle
 * and performs the transfer. Meanwhile OnHeader and OnBody fill the response through a shared
 * Transfer and can stop the exchange by returning 0. The result code and the flags they leave then
 * decide between success, a cut body and failure.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace plat {

namespace {

constexpr std::size_t kMaxHeaderBytes = 32 * 1024;

// The cast matters where char is signed: a UTF-8 byte such as 0x80 would be -128, fall below 0x20
// and be taken for a control character.
bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Borrows the request and response of the running HttpFetch call, which outlive the transfer;
// libcurl hands it back to both callbacks as the user pointer.
struct Transfer {
  const HttpRequest* request;
  HttpResponse* response;
  bool headersTooLong = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string& body = t->response->body;
  // The min keeps the unsigned subtraction from wrapping. With a cap of 65536 and 60000 bytes
  // held, room is 5536: a chunk of 16384 adds 5536 and ends the transfer, while a chunk of exactly
  // 5536 fits and is not marked truncated.
  const std::size_t room = t->request->maxBodyBytes - std::min(body.size(), t->request->maxBodyBytes);
  if (n > room) {
    // Enough has been read: what is kept is the start, the rest is refused.
    body.append(data, room);
    t->response->truncated = true;
    return 0;
  }
  body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  std::string& headers = t->response->headers;
  // Each answer of a redirect chain starts anew; the last one is kept.
  if (line.starts_with("HTTP/")) headers.clear();
  if (headers.size() + n > kMaxHeaderBytes) {
    // Returning 0 gives the same write error as a cut body does; this flag lets HttpFetch tell
    // them apart.
    t->headersTooLong = true;
    return 0;
  }
  headers.append(line);
  return n;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The result is kept with the once flag, so a failed initialisation is not tried again and later
// calls fail at once.
bool GlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

std::string Refusal(const HttpRequest& r) {
  if (r.url.empty() || HasControl(r.url)) return "bad url";
  if (HasControl(r.userAgent) || HasControl(r.referrer)) return "bad user agent or referrer";
  for (const std::string& h : r.headers)
    if (HasControl(h) || h.find(':') == std::string::npos) return "bad header";
  // The pairs are joined with "; ", so a semicolon would start another cookie. An equals sign in a
  // name would move the split: name "a=b" with value "c" would be read as "a" with value "b=c".
  for (const auto& [name, value] : r.cookies) {
    if (name.empty() || HasControl(name) || HasControl(value) || name.find_first_of(";= ") != std::string::npos ||
        value.find(';') != std::string::npos)
      return "bad cookie";
  }
  if (HasControl(r.user) || HasControl(r.password)) return "bad credentials";
  return {};
}

}  // namespace

HttpResponse HttpFetch(const HttpRequest& request) {
  HttpResponse response;
  response.error = Refusal(request);
  if (!response.error.empty()) return response;
  if (!GlobalInit()) {
    response.error = "library not ready";
    return response;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.error = "no handle";
    return response;
  }
  CURL* c = curl.get();
  Transfer transfer{&request, &response};
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const std::string& h : request.headers) {
    // The append returns the list's head, usually the pointer already held, so ownership is
    // released before reset; otherwise reset would free the list just extended. On failure the old
    // list is still owned and is freed on return.
    curl_slist* more = curl_slist_append(headers.get(), h.c_str());
    if (!more) {
      response.error = "no memory";
      return response;
    }
    (void)headers.release();
    headers.reset(more);
  }
  std::string cookies;
  for (const auto& [name, value] : request.cookies) cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;

  // After the first option that fails, the remaining calls are skipped, and nothing is sent unless
  // every one was accepted.
  bool set = curl_easy_setopt(c, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  // A negative limit becomes 0, because libcurl takes -1 as no limit on redirects.
  set = set && curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(std::max(0, request.maxRedirects))) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  // At least 1 ms, since libcurl reads 0 as its long default for connecting and as no limit at all
  // for the total time.
  set = set && curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, request.connectTimeoutMs))) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(std::max(1, request.totalTimeoutMs))) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                                long(request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1)) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK;
  set = set && curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  if (!request.userAgent.empty())
    set = set && curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str()) == CURLE_OK;
  if (!request.referrer.empty())
    set = set && curl_easy_setopt(c, CURLOPT_REFERER, request.referrer.c_str()) == CURLE_OK;
  if (headers) set = set && curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  if (!cookies.empty()) set = set && curl_easy_setopt(c, CURLOPT_COOKIE, cookies.c_str()) == CURLE_OK;
  if (!request.user.empty()) {
    set = set && curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC)) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_USERNAME, request.user.c_str()) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str()) == CURLE_OK;
  }
  if (request.method == HttpRequest::Method::kPost) {
    set = set && curl_easy_setopt(c, CURLOPT_POST, 1L) == CURLE_OK;
    // The explicit size lets a body with zero bytes go out whole. libcurl does not copy the data,
    // so request.body must stay unchanged until the transfer ends.
    set = set && curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size())) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
  }
  if (!set) {
    response.error = "option refused";
    return response;
  }

  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  // A body cut at the cap ends in a write error but still counts as an answer. So does an error
  // status such as 404; only a status of 0 means none came.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && response.truncated)) {
    response.ok = status != 0;
    if (!response.ok) response.error = "no status";
  } else {
    // Status and headers stay even on failure: a time-out halfway through a 200 answer gives ok
    // false, status 200 and an empty body.
    response.error = transfer.headersTooLong ? "headers too long" : curl_easy_strerror(rc);
    response.body.clear();
  }
  return response;
}

}  // namespace plat
