// URLs of any bytes: the parts never reach past the text, user information
// comes from the authority alone, and values put into a template can never
// change the host asked.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "viewer/setup/ddns_lookup.h"
#include "viewer/setup/http_client.h"

using fuzzing::Check;

namespace {

bool OnlyEncoded(std::string_view s) {
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '%';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Input: a URL, or "template\0member\0name" for the substitution.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const viewer::ParsedUrl u = viewer::ParseUrl(in);
  Check(u.port >= 0 && u.port <= 65535);
  Check(!u.path.empty() && u.path[0] == '/');
  Check(u.host.find_first_of("/?#@") == std::string::npos);
  Check(u.host.size() + u.user.size() + u.password.size() <= size);

  const std::size_t a = in.find('\0');
  const std::size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
  if (b == std::string_view::npos) return 0;
  const std::string_view member = in.substr(a + 1, b - a - 1), name = in.substr(b + 1);
  const std::string encoded = viewer::PercentEncode(member);
  Check(OnlyEncoded(encoded));
  Check(viewer::SubstituteLookupUrl("[0]", member, name) == encoded);
  const std::string url = viewer::SubstituteLookupUrl("http://dvr.example:81/q?id=[0]&n=[1]", member, name);
  const viewer::ParsedUrl v = viewer::ParseUrl(url);
  Check(v.host == "dvr.example" && v.port == 81 && v.user.empty() && v.password.empty());
  Check(v.path == "/q?id=" + encoded + "&n=" + viewer::PercentEncode(name));
  (void)viewer::SubstituteLookupUrl(in.substr(0, a), member, name);
  return 0;
}
