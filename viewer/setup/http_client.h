// A small HTTP client over the platform's HTTP calls, in the order of use of
// the old internet interface it replaces: Open (parse and connect), Request
// (the whole exchange happens here), QueryResponseHeaders, ReadResponse until
// it gives 0, Close. Every call blocks its thread; the exchange has connect
// and total time-outs and reads at most m_nMaxBodyBytes of the answer.
// FTP URLs open but no request can be made on them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/http.h"

namespace viewer {

enum HttpProtocol : std::int32_t { kProtocolFtp = 0, kProtocolHttp = 1, kProtocolHttps = 2 };
enum HttpMethod : int { kMethodGet = 0, kMethodPostForm = 1, kMethodPostMultipart = 2 };

struct HttpArgument {
  std::string name;
  std::string value;  // for a file argument, the path of the file to send
  bool isFile = false;
};

struct ParsedUrl {
  std::string scheme, user, password, host;
  int port = 0;
  std::string path;
  friend bool operator==(const ParsedUrl&, const ParsedUrl&) = default;
};

// Scheme (http when none), user information taken from the authority alone,
// host, port (the scheme's default when none is written, 0 when what is
// written is no number of 1-65535) and path ("/" when none). Never reads past
// its text.
ParsedUrl ParseUrl(std::string_view url);

// Every byte but the unreserved ones (letters, digits, "-._~") as %XX.
std::string PercentEncode(std::string_view text);
// "%XX" escapes to their bytes, as user information in a URL is written.
std::string PercentDecode(std::string_view text);

// The form POST's body: name=value pairs joined by "&", each percent-encoded.
std::string FormBody(const std::vector<HttpArgument>& arguments);

constexpr std::string_view kMultipartBoundary = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
// Files above this size are not sent.
constexpr std::uintmax_t kMaxMultipartFileBytes = 16u << 20;
// The multipart POST's body, each part sized from its content. Nothing when a
// name or file path holds a quote or a line break, a file cannot be read or
// is too large, or a value holds the boundary.
std::optional<std::string> MultipartBody(const std::vector<HttpArgument>& arguments);

// What carries the exchanges of every client: the platform's HttpFetch
// unless another one is put in (a peer in the process for fuzzing); null
// puts the platform's back. Not to be changed while an exchange runs.
using HttpFetchFunction = plat::HttpResponse (*)(const plat::HttpRequest&);
void SetHttpFetch(HttpFetchFunction fetch);

class CHttpClient {
 public:
  CHttpClient() = default;
  virtual ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // A user or password that is nullopt is taken from the URL when it has one.
  bool Open(std::string_view url, const std::optional<std::string>& user, const std::optional<std::string>& password,
            std::string_view userAgent);
  virtual bool Connect(std::string_view server, int port, const std::optional<std::string>& user,
                       const std::optional<std::string>& password, int protocol, std::string_view userAgent);
  // method: kMethodGet, kMethodPostForm or kMethodPostMultipart.
  bool Request(std::string_view path, int method, std::string_view referrer);
  virtual bool RequestPostMultipart(std::string_view path, std::string_view referrer);
  virtual bool RequestPostForm(std::string_view path, std::string_view referrer);
  virtual bool RequestGet(std::string_view path, std::string_view referrer);
  // The raw header lines of the answer; bytes written, 0 when there is no
  // answer or it does not fit.
  std::size_t QueryResponseHeaders(std::span<char> buffer) const;
  // The next bytes of the body; 0 at its end or without an answer.
  std::size_t ReadResponse(std::span<char> buffer);
  // The answer's status code, 0 without an answer.
  long StatusCode() const { return m_response ? m_response->status : 0; }
  void Close();
  void ClearArguments() { m_arguments.clear(); }
  void ClearCookies() { m_cookies.clear(); }

  bool IsOpen() const { return m_bConnection; }
  bool HasRequest() const { return m_response.has_value(); }

  std::string m_strServer;
  std::string m_strUser;
  std::string m_strPassword;
  std::string m_strPath;
  std::int32_t m_nPort = 0;
  std::int32_t m_nProtocol = 0;
  std::vector<HttpArgument> m_arguments;
  std::vector<HttpArgument> m_cookies;

  int m_nConnectTimeoutMs = 5000;
  int m_nTotalTimeoutMs = 8000;
  std::size_t m_nMaxBodyBytes = 8192;

 private:
  bool Send(std::string_view path, std::string_view referrer, plat::HttpRequest request);

  bool m_bConnection = false;
  std::string m_strUserAgent;
  // What this connection sends; the fields above keep the last ones given.
  std::string m_connUser, m_connPassword;
  std::optional<plat::HttpResponse> m_response;
  std::size_t m_nRead = 0;
};

}  // namespace viewer
