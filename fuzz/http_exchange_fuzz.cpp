// The HTTP client's whole exchange on any URL, credentials, path, arguments
// and answer, with a peer in the process in place of the network: a request
// only ever goes to the server and port the client opened, as one line of
// printable characters, with the body its arguments make; the answer's
// headers and body read back byte for byte, however the reads are cut.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/net/http.h"
#include "viewer/setup/http_client.h"

using fuzzing::Check;
using namespace viewer;

namespace {

// What the peer answers, and what it was asked.
plat::HttpResponse g_answer;
std::optional<plat::HttpRequest> g_asked;

plat::HttpResponse Peer(const plat::HttpRequest& request) {
  g_asked = request;
  return g_answer;
}

std::vector<std::string_view> Fields(std::string_view in, std::size_t n) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < n) {
    const std::size_t end = in.find('\0');
    if (end == std::string_view::npos) break;
    out.push_back(in.substr(0, end));
    in.remove_prefix(end + 1);
  }
  out.push_back(in);
  out.resize(n);
  return out;
}

bool Printable(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool OnlyFormCharacters(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~%=&").find(c) != std::string_view::npos;
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  SetHttpFetch(Peer);
  return 0;
}

// Input: fields split by NUL bytes: flags, URL, user, password, path,
// arguments (lines of name=value; a line starting with "@" is a file whose
// content is the last field), answer headers, answer body, file content.
// Flags: byte 0 the method and which credentials are given, byte 1 the
// status, byte 2 the size of the reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto f = Fields(in, 9);
  const std::string flags = std::string(f[0]) + std::string(3, '\0');
  const int method = (std::uint8_t(flags[0]) & 3) % 3;
  const bool giveUser = flags[0] & 4, givePassword = flags[0] & 8, failed = flags[0] & 16;
  constexpr long kStatus[] = {200, 204, 301, 404, 500, 0};
  const std::size_t readSize = std::size_t(std::uint8_t(flags[2])) + 1;

  CHttpClient http;
  const std::optional<std::string> user = giveUser ? std::optional(std::string(f[2])) : std::nullopt;
  const std::optional<std::string> password = givePassword ? std::optional(std::string(f[3])) : std::nullopt;
  const bool open = http.Open(f[1], user, password, "fuzz");
  Check(open == http.IsOpen());

  // Arguments: the file ones name a file in the scratch folder.
  const auto file =
      fuzzing::WriteScratchFile("part", {reinterpret_cast<const std::uint8_t*>(f[8].data()), f[8].size()});
  std::string_view lines = f[5];
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    const bool isFile = line.starts_with('@');
    if (isFile) line.remove_prefix(1);
    const std::size_t eq = std::min(line.find('='), line.size());
    const std::string name(line.substr(0, eq));
    http.m_arguments.push_back(
        {name, isFile ? file.string() : std::string(line.substr(std::min(eq + 1, line.size()))), isFile});
  }

  g_answer = {};
  g_answer.ok = !failed;
  g_answer.status = kStatus[std::uint8_t(flags[1]) % std::size(kStatus)];
  g_answer.headers = std::string(f[6]);
  g_answer.body = std::string(f[7]);
  g_asked.reset();
  const bool sent = http.Request(f[4], method, f[2]);
  Check(sent == http.HasRequest());
  if (g_asked) {
    // Asked of the server and port opened, and of nothing the path can change.
    const plat::HttpRequest& r = *g_asked;
    Check(open && http.m_nProtocol != kProtocolFtp);
    Check(Printable(r.url));
    const ParsedUrl u = ParseUrl(r.url);
    Check(u.scheme == (http.m_nProtocol == kProtocolHttps ? "https" : "http"));
    Check(u.host == http.m_strServer && u.port == http.m_nPort);
    Check(u.user.empty() && u.password.empty());
    Check(!r.headers.empty() && r.headers.front() == "Accept: */*");
    if (user) Check(r.user == *user);
    if (method == kMethodGet) Check(r.body.empty() && r.method == plat::HttpRequest::Method::kGet);
    if (method == kMethodPostForm) Check(r.body == FormBody(http.m_arguments) && OnlyFormCharacters(r.body));
    if (method == kMethodPostMultipart) {
      Check(r.body.ends_with("--" + std::string(kMultipartBoundary) + "--\r\n"));
      for (const HttpArgument& a : http.m_arguments)
        if (a.isFile) Check(r.body.find("\r\n\r\n" + std::string(f[8]) + "\r\n") != std::string::npos);
    }
    Check(sent == g_answer.ok);
  } else {
    Check(!sent);
  }

  // The answer reads back as it came, however the reads are cut.
  std::vector<char> buffer(readSize);
  const std::size_t headers = http.QueryResponseHeaders(buffer);
  if (sent) {
    Check(http.StatusCode() == g_answer.status);
    Check(headers == (g_answer.headers.size() <= readSize ? g_answer.headers.size() : 0));
    Check(std::string_view(buffer.data(), headers) == std::string_view(g_answer.headers).substr(0, headers));
  } else {
    Check(headers == 0 && http.StatusCode() == 0);
  }
  std::string body;
  while (const std::size_t n = http.ReadResponse(buffer)) {
    Check(n <= buffer.size());
    body.append(buffer.data(), n);
  }
  Check(body == (sent ? g_answer.body : std::string()));
  http.Close();
  Check(!http.IsOpen() && !http.HasRequest() && http.ReadResponse(buffer) == 0);
  return 0;
}
