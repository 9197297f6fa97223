// The system's address-resolution cache.
#pragma once
#include <string_view>

namespace plat {

// Drops the cached hardware addresses of `address` (a dotted IPv4 address) on
// every interface, so the next connection resolves it afresh; other entries
// stay. Changing the cache needs network-administration rights: without them
// nothing happens, and nothing is reported either way. A host name is left
// alone (looking it up could itself hang).
void DeleteArpEntriesFor(std::string_view address);

}  // namespace plat
