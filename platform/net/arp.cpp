/*
 * Removes an IPv4 address from the kernel's neighbour table on the interfaces that list it. Over
 * one netlink socket it first dumps the table and collects the matching interfaces, then sends one
 * delete for each and reads the reply before the next. Failures are not reported to the caller.
 */
#include "platform/net/arp.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

// One netlink request and the messages that answer it, bounded in count and time.
class RouteSocket {
 public:
  RouteSocket() {
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd_ < 0) return;
    timeval tv{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RouteSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  bool Send(const void* msg, std::size_t len) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd_, msg, len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == ssize_t(len);
  }
  // Calls `each` for every message until the answer ends; false on a fault.
  template <typename Fn>
  bool Receive(Fn each) {
    std::vector<char> buf(32768);
    // Together with the one-second receive timeout, this bounds an answer that never ends.
    for (int reads = 0; reads < 1000; ++reads) {
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) return false;
      int left = int(n);
      for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        // A delete's acknowledgement also arrives as NLMSG_ERROR, with code 0, so true means that
        // the answer ended, not that the request was granted.
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) return true;
        each(h);
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// Sent as raw bytes, so the fields have to lie as netlink expects them, without gaps: 16 + 12 + 4
// + 4 = 36 bytes.
struct NeighbourRequest {
  nlmsghdr header;
  ndmsg neighbour;
  rtattr dstAttr;
  in_addr dst;
};

}  // namespace

void DeleteArpEntriesFor(std::string_view address) {
  in_addr target{};
  // The copy supplies the terminating zero a string_view may lack; anything but a dotted IPv4
  // address is ignored.
  if (::inet_pton(AF_INET, std::string(address).c_str(), &target) != 1) return;
  RouteSocket nl;
  if (!nl.Ok()) return;

  // Which interfaces hold an entry for the address.
  struct {
    nlmsghdr header;
    ndmsg neighbour;
  } dump{};
  dump.header.nlmsg_len = sizeof dump;
  dump.header.nlmsg_type = RTM_GETNEIGH;
  dump.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  dump.header.nlmsg_seq = 1;
  dump.neighbour.ndm_family = AF_INET;
  if (!nl.Send(&dump, sizeof dump)) return;
  std::vector<int> interfaces;
  nl.Receive([&](nlmsghdr* h) {
    if (h->nlmsg_type != RTM_NEWNEIGH || h->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) return;
    const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
    if (nd->ndm_family != AF_INET) return;
    int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
    for (auto* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(nd) + NLMSG_ALIGN(sizeof(ndmsg)));
         RTA_OK(a, left); a = RTA_NEXT(a, left)) {
      // The payload size is tested first, so the comparison has its 4 bytes to read.
      if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == sizeof(in_addr) &&
          std::memcmp(RTA_DATA(a), &target, sizeof target) == 0)
        interfaces.push_back(nd->ndm_ifindex);
    }
  });

  // Deleting needs network-administration rights; without them the kernel
  // refuses and nothing is reported.
  std::uint32_t seq = 2;
  for (int ifindex : interfaces) {
    NeighbourRequest del{};
    del.header.nlmsg_len = sizeof del;
    del.header.nlmsg_type = RTM_DELNEIGH;
    del.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    del.header.nlmsg_seq = seq++;
    del.neighbour.ndm_family = AF_INET;
    del.neighbour.ndm_ifindex = ifindex;
    del.dstAttr.rta_type = NDA_DST;
    del.dstAttr.rta_len = RTA_LENGTH(sizeof(in_addr));
    del.dst = target;
    // The reply is read although its content is ignored; left in the socket, it would be taken for
    // the next delete's answer.
    if (nl.Send(&del, sizeof del)) nl.Receive([](nlmsghdr*) {});
  }
}

}  // namespace plat
