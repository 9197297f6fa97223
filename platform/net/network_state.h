// Whether this machine is on a network at all.
#pragma once

namespace plat {

// True when an interface other than the loopback one is up and running.
bool AnyNetworkUp();

}  // namespace plat
