/*
 * Walks Qt's list of network interfaces and stops at the first that qualifies; an empty list gives
 * false.
 */
#include "platform/net/network_state.h"

#include <QNetworkInterface>

namespace plat {

bool AnyNetworkUp() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const QNetworkInterface::InterfaceFlags f = i.flags();
    if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) && !(f & QNetworkInterface::IsLoopBack))
      return true;
  }
  return false;
}

}  // namespace plat
