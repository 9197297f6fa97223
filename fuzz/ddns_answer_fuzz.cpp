// Answers of the dynamic-DNS service of any bytes and status: a found
// address always fits its field with a port of 1 to 65535, and what is shown
// otherwise never exceeds the part of the answer that counts. The same
// answer fetched through the client from a peer in the process arrives
// whole and is read the same, and the look-up asks only the URL's host, and
// nothing at all when no network reaches it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/core/text.h"
#include "platform/net/http.h"
#include "viewer/setup/ddns_lookup.h"
#include "viewer/setup/http_client.h"
#include "viewer/setup/setup_bridge.h"

using fuzzing::Check;

namespace {

plat::HttpResponse g_answer;
std::string g_askedUrl, g_askedUser;
bool g_networkUp = true;

plat::HttpResponse Peer(const plat::HttpRequest& request) {
  g_askedUrl = request.url;
  g_askedUser = request.user;
  Check(request.http10 && request.userAgent == viewer::kLookupUserAgent);
  return g_answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  viewer::SetHttpFetch(Peer);
  viewer::SetNetworkCheck([](const std::string&) { return g_networkUp; });
  // The look-up the setup page makes, on a thread of its own, once: the
  // thread is not worth starting for every input.
  g_answer = {};
  g_answer.ok = true;
  g_answer.status = 200;
  g_answer.headers = "HTTP/1.0 200 OK\r\n\r\n";
  g_answer.body = "10.0.0.1:8000";
  const viewer::LookupReply once = viewer::FetchLookupAnswerPumped("ddns.example/lookup", viewer::LookupLimits{});
  Check(once.status == 200 && once.body == "10.0.0.1:8000");
  return 0;
}

// Input: a byte choosing the status (bits 0-2), whether the exchange fails
// (bit 3), the URL (bit 4) and whether the network is down (bit 5), then the
// body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr long kStatus[] = {200, 204, 299, 301, 404, 500, 0, 199};
  const long status = kStatus[data[0] % std::size(kStatus)];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const viewer::DdnsAnswer a = viewer::ReadDdnsAnswer(status, body);
  if (a.found) {
    Check(status >= 200 && status <= 299);
    Check(viewer::IsUsableAddress(a.address));
    Check(viewer::ParsePort(a.port).has_value());
    Check(a.message.empty());
  } else {
    Check(a.address.empty() && a.port.empty());
    Check(plat::Utf16Length(a.message) <= viewer::kAnswerChars);
  }

  const bool failed = data[0] & 8, withUser = data[0] & 16;
  g_networkUp = !(data[0] & 32);
  g_answer = {};
  g_answer.ok = !failed;
  g_answer.status = status;
  g_answer.headers = "HTTP/1.0 " + std::to_string(status) + " X\r\n\r\n";
  g_answer.body = std::string(body);
  g_askedUrl.clear();
  const viewer::LookupLimits limits;
  const viewer::LookupReply reply =
      viewer::FetchLookupAnswer(withUser ? "http://op:pw@ddns.example:8080/q?id=1" : "ddns.example/lookup", limits);
  if (!g_networkUp) {
    Check(g_askedUrl.empty() && reply.status == 0 && reply.body.empty());
    return 0;
  }
  Check(g_askedUrl == (withUser ? "http://ddns.example:8080/q?id=1" : "http://ddns.example:80/lookup"));
  Check(g_askedUser == (withUser ? "op" : ""));
  if (failed) {
    Check(reply.status == 0 && reply.body.empty());
  } else {
    Check(reply.status == status && reply.body == body);
    Check(viewer::ReadDdnsAnswer(reply.status, reply.body) == a);
  }
  return 0;
}
