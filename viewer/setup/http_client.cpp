#include "viewer/setup/http_client.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/text.h"

namespace viewer {

namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

// The byte must be unsigned, as a negative char would give a negative index into kHex. 0xE9 has
// the halves 14 and 9 and is written as "%E9".
void AppendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && plat::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Unknown schemes get 80 as well: "rtsp" passes here and is refused later, in Open.
int DefaultPort(std::string_view scheme) {
  if (plat::EqualsNoCase(scheme, "https")) return 443;
  if (plat::EqualsNoCase(scheme, "ftp")) return 21;
  return 80;
}

// 1 to 65535 written in digits alone; anything else is no number (0).
int PortNumber(std::string_view text) {
  // Five digits make at most 99999, so the sum below cannot overflow an int. "65535" is taken,
  // "65536" fails the last check and gives 0.
  if (text.empty() || text.size() > 5) return 0;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v <= 65535 ? v : 0;
}

// A server name goes into the request's URL: letters, digits, ".", "-" and
// "_" only, so nothing in it can change what is asked or of whom.
bool IsServerName(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

// A path as typed, with what may not stand in a request line escaped; "%"
// stays, so a path already encoded is sent as it is.
std::string RequestPath(std::string_view path) {
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", ch))
      AppendEscaped(out, c);
    else
      out += ch;
  }
  return out.empty() || out[0] != '/' ? "/" + out : out;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // Checked before reading so that a huge file is not loaded, and again afterwards because the
  // file may have grown in between.
  if (ec || size > kMaxMultipartFileBytes) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && bytes.size() <= kMaxMultipartFileBytes;
}

HttpFetchFunction g_fetch = plat::HttpFetch;

}  // namespace

void SetHttpFetch(HttpFetchFunction fetch) { g_fetch = fetch ? fetch : plat::HttpFetch; }

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];  // a "%" without two hex digits is itself
    }
  }
  return out;
}

ParsedUrl ParseUrl(std::string_view url) {
  ParsedUrl out;
  std::string_view rest = url;
  const std::size_t colon = url.find(':');
  if (colon != std::string_view::npos && colon + 1 < url.size() && url[colon + 1] == '/') {
    out.scheme = std::string(url.substr(0, colon));
    rest = colon + 3 <= url.size() ? url.substr(colon + 3) : std::string_view();
  } else {
    out.scheme = "http";
  }
  // The authority ends where the path, query or fragment begins; user
  // information is looked for there alone.
  const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, end);
  const std::string_view path = rest.substr(end);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view info = authority.substr(0, at);
    const std::size_t split = info.find(':');
    if (split != std::string_view::npos) {
      // Split first: an escaped ":" belongs to the user or the password.
      out.user = PercentDecode(info.substr(0, split));
      out.password = PercentDecode(info.substr(split + 1));
    }
    authority = authority.substr(at + 1);
  }
  const std::size_t portAt = authority.find(':');
  if (portAt != std::string_view::npos) {
    out.host = std::string(authority.substr(0, portAt));
    out.port = PortNumber(authority.substr(portAt + 1));
  } else {
    out.host = std::string(authority);
    out.port = DefaultPort(out.scheme);
  }
  if (path.empty())
    out.path = "/";
  else
    out.path = path[0] == '/' ? std::string(path) : "/" + std::string(path);
  return out;
}

std::string PercentEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved)
      out += ch;
    else
      AppendEscaped(out, c);
  }
  return out;
}

std::string FormBody(const std::vector<HttpArgument>& arguments) {
  std::string body;
  for (const HttpArgument& a : arguments) {
    // After the first pair the body holds at least "=", even when name and value are empty, so
    // this test is true for the first pair alone.
    if (!body.empty()) body += '&';
    body += PercentEncode(a.name) + "=" + PercentEncode(a.value);
  }
  return body;
}

std::optional<std::string> MultipartBody(const std::vector<HttpArgument>& arguments) {
  // Names and file paths are written between quotes in a header line. A quote would end the value
  // early and a line break would start another header, so such an argument stops the whole body.
  auto quotable = [](std::string_view s) { return s.find_first_of("\"\r\n") == std::string_view::npos; };
  // The format puts two dashes before the boundary. The constant begins with two of its own, so
  // these lines start with four.
  const std::string delimiter = "--" + std::string(kMultipartBoundary);
  std::string body;
  for (const HttpArgument& a : arguments) {
    if (!quotable(a.name)) return std::nullopt;
    body += delimiter + "\r\nContent-Disposition: form-data; name=\"" + a.name + "\"";
    std::string content;
    if (a.isFile) {
      if (!quotable(a.value) || !ReadWholeFile(a.value, content)) return std::nullopt;
      body += "; filename=\"" + a.value + "\"";
    } else {
      content = a.value;
    }
    // The receiver would take a boundary inside the content for the end of the part.
    if (content.find(kMultipartBoundary) != std::string::npos) return std::nullopt;
    // The empty line ends the part's headers. The line break after the content belongs to the next
    // delimiter, not to the content.
    body += "\r\n\r\n" + content + "\r\n";
  }
  body += delimiter + "--\r\n";
  return body;
}

CHttpClient::~CHttpClient() {
  ClearArguments();
  ClearCookies();
}

bool CHttpClient::Open(std::string_view url, const std::optional<std::string>& user,
                       const std::optional<std::string>& password, std::string_view userAgent) {
  const ParsedUrl u = ParseUrl(url);
  int protocol;
  if (StartsWithNoCase(u.scheme, "https"))
    protocol = kProtocolHttps;
  else if (StartsWithNoCase(u.scheme, "http"))
    protocol = kProtocolHttp;
  else if (StartsWithNoCase(u.scheme, "ftp"))
    protocol = kProtocolFtp;
  else
    return false;
  m_strPath = u.path;
  const std::optional<std::string> useUser = user ? user : (u.user.empty() ? std::nullopt : std::optional(u.user));
  const std::optional<std::string> usePassword =
      password ? password : (u.password.empty() ? std::nullopt : std::optional(u.password));
  return Connect(u.host, u.port, useUser, usePassword, protocol, userAgent);
}

bool CHttpClient::Connect(std::string_view server, int port, const std::optional<std::string>& user,
                          const std::optional<std::string>& password, int protocol, std::string_view userAgent) {
  m_strUserAgent = std::string(userAgent);
  int usePort = port;
  // Port 0 asks for the protocol's default. An unknown protocol gets -1, which the range check
  // below refuses.
  switch (protocol) {
    case kProtocolFtp: usePort = port ? port : 21; break;
    case kProtocolHttp: usePort = port ? port : 80; break;
    case kProtocolHttps: usePort = port ? port : 443; break;
    default: usePort = -1; break;
  }
  // A refusal closes the client for requests but leaves the server, port and protocol of the
  // earlier connection in their fields.
  if (usePort < 1 || usePort > 65535 || !IsServerName(server)) {
    m_bConnection = false;
    return false;
  }
  m_bConnection = true;
  m_strServer = std::string(server);
  m_nPort = usePort;
  m_nProtocol = protocol;
  if (user) m_strUser = *user;
  if (password) m_strPassword = *password;
  // Emptied when nothing is given, unlike m_strUser and m_strPassword, so the login of an earlier
  // server is not sent to this one.
  m_connUser = user.value_or("");
  m_connPassword = password.value_or("");
  ClearCookies();
  ClearArguments();
  return true;
}

bool CHttpClient::Request(std::string_view path, int method, std::string_view referrer) {
  bool sent = false;
  switch (method) {
    case kMethodGet: sent = RequestGet(path, referrer); break;
    case kMethodPostForm: sent = RequestPostForm(path, referrer); break;
    case kMethodPostMultipart: sent = RequestPostMultipart(path, referrer); break;
    default: break;
  }
  // A multipart body that cannot be built fails before Send has dropped the earlier answer.
  // Without this reset that answer could still be read as if it belonged to this request.
  if (!sent) {
    m_response.reset();
    return false;
  }
  m_strPath = std::string(path);
  return true;
}

bool CHttpClient::Send(std::string_view path, std::string_view referrer, plat::HttpRequest request) {
  m_response.reset();
  m_nRead = 0;
  if (!m_bConnection || m_nProtocol == kProtocolFtp) return false;
  request.url = (m_nProtocol == kProtocolHttps ? "https://" : "http://") + m_strServer + ":" + std::to_string(m_nPort) +
                RequestPath(path);
  request.http10 = true;
  request.userAgent = m_strUserAgent;
  request.referrer = std::string(referrer);
  request.headers.insert(request.headers.begin(), "Accept: */*");
  request.user = m_connUser;
  request.password = m_connPassword;
  for (const HttpArgument& c : m_cookies) request.cookies.emplace_back(c.name, c.value);
  request.connectTimeoutMs = m_nConnectTimeoutMs;
  request.totalTimeoutMs = m_nTotalTimeoutMs;
  request.maxBodyBytes = m_nMaxBodyBytes;
  plat::HttpResponse answer = g_fetch(request);
  if (!answer.ok) return false;
  m_response = std::move(answer);
  return true;
}

// m_arguments are not sent with a GET; what the server needs must already be in the path.
bool CHttpClient::RequestGet(std::string_view path, std::string_view referrer) {
  return Send(path, referrer, plat::HttpRequest{});
}

bool CHttpClient::RequestPostForm(std::string_view path, std::string_view referrer) {
  plat::HttpRequest r;
  r.method = plat::HttpRequest::Method::kPost;
  r.headers = {"Content-Type: application/x-www-form-urlencoded"};
  r.body = FormBody(m_arguments);
  return Send(path, referrer, std::move(r));
}

bool CHttpClient::RequestPostMultipart(std::string_view path, std::string_view referrer) {
  std::optional<std::string> body = MultipartBody(m_arguments);
  if (!body) return false;
  plat::HttpRequest r;
  r.method = plat::HttpRequest::Method::kPost;
  r.headers = {"Content-Type: multipart/form-data; boundary=" + std::string(kMultipartBoundary)};
  r.body = std::move(*body);
  return Send(path, referrer, std::move(r));
}

std::size_t CHttpClient::QueryResponseHeaders(std::span<char> buffer) const {
  // All or nothing: headers that do not fit are not cut. No terminating zero is added, so the
  // caller must go by the count returned.
  if (!m_response || m_response->headers.size() > buffer.size()) return 0;
  std::copy(m_response->headers.begin(), m_response->headers.end(), buffer.begin());
  return m_response->headers.size();
}

std::size_t CHttpClient::ReadResponse(std::span<char> buffer) {
  if (!m_response) return 0;
  const std::string& body = m_response->body;
  // The inner min keeps the unsigned subtraction from wrapping. A body of 10 bytes read with a
  // buffer of 4 gives 4, 4, 2 and then 0.
  const std::size_t n = std::min(buffer.size(), body.size() - std::min(m_nRead, body.size()));
  std::copy_n(body.begin() + std::ptrdiff_t(m_nRead), n, buffer.begin());
  m_nRead += n;
  return n;
}

// The server, port, arguments and cookies stay in their fields, but requests fail until Connect
// succeeds again.
void CHttpClient::Close() {
  m_response.reset();
  m_nRead = 0;
  m_bConnection = false;
  m_connUser.clear();
  m_connPassword.clear();
}

}  // namespace viewer
