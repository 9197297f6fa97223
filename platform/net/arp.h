// The system's address-resolution cache.
#pragma once
#include <string_view>

namespace plat {

// Drops the cached hardware addresses of `address` (a dotted IPv4 address or a
// host name), so the next connection resolves it afresh. Changing the cache
// needs privileges a user's program does not have here: without them nothing
// happens, and nothing is reported either way.
void DeleteArpEntriesFor(std::string_view address);

}  // namespace plat
