// Answers of the dynamic-DNS service of any bytes and status: a found
// address always fits its field with a port of 1 to 65535, and what is shown
// otherwise never exceeds the part of the answer that counts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/core/text.h"
#include "viewer/setup/ddns_lookup.h"
#include "viewer/setup/setup_bridge.h"

using fuzzing::Check;

// Input: a byte choosing the status, then the body.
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
  return 0;
}
