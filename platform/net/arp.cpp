#include "platform/net/arp.h"

namespace plat {

// Deliberately a no-op: deleting neighbour entries takes a netlink request
// with network-administration rights, which the viewer does not run with.
void DeleteArpEntriesFor(std::string_view address) { (void)address; }

}  // namespace plat
