// What the viewer benchmarks share: the fake DVR's replies (made once by
// tests/fakes/fake_dvr.py --emit) and a DVR on 127.0.0.1 that answers each
// request from them, with no pause of its own.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;
// A frame record's codestream starts after both headers, at byte 588.
constexpr std::size_t kPacketHeader = 60, kRecordHeader = 528;

// Least significant byte first on any host; the caller must ensure that at + 4 bytes exist, as
// nothing is checked here.
inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
}

inline std::filesystem::path SourceDir() {
  namespace fs = std::filesystem;
  // Two parents up from bench/ is the source root; a build that records a relative __FILE__
  // resolves it against the working directory, hence the existence test.
  const fs::path here = fs::path(__FILE__).parent_path().parent_path();
  return fs::exists(here / "tests" / "fakes" / "fake_dvr.py") ? here : fs::current_path();
}

// The packets of one step of the fake's script (a JSON list of replies);
// empty when the fake cannot make them.
inline std::vector<Bytes> EmitFakeReplies(const std::string& stepJson) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("corvane_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, so the script is flushed and
  // closed before python3 reads it.
  std::ofstream(dir / "step.json") << stepJson;
  const std::string cmd = "python3 '" + (SourceDir() / "tests" / "fakes" / "fake_dvr.py").string() + "' --emit '" +
                          (dir / "step.json").string() + "' '" + (dir / "out.bin").string() + "' 2>/dev/null";
  Bytes all;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(dir / "out.bin", std::ios::binary);
    all.assign(std::istreambuf_iterator<char>(f), {});
  }
  fs::remove_all(dir);
  std::vector<Bytes> packets;
  // Packets lie back to back, each giving its whole size, header included, at offset 16. A tail
  // shorter than a header ends the walk.
  for (std::size_t at = 0; at + kPacketHeader <= all.size();) {
    const std::size_t n = Le32(all, at + 16);
    // One impossible length discards every packet; a length of 0 would otherwise keep the loop in
    // place forever.
    if (n < kPacketHeader || at + n > all.size()) return {};
    packets.emplace_back(all.begin() + long(at), all.begin() + long(at + n));
    at += n;
  }
  return packets;
}

// The codestream of a frame-record packet, as the DVR coded it.
inline Bytes CodestreamOf(const Bytes& packet) {
  const std::size_t length = Le32(packet, kPacketHeader + 60);
  Bytes cs(length);
  // Bytes are reversed within each 4-byte word: i = 0, 1, 2, 3 read offsets 3, 2, 1, 0, and i = 4
  // reads 7.
  for (std::size_t i = 0; i < length; ++i)
    cs[i] = packet[kPacketHeader + kRecordHeader + (i & ~std::size_t(3)) + 3 - (i & 3)];
  return cs;
}

// The frame-record packet with another codestream, word-reversed as the DVR
// sends it, and its lengths set to match.
inline Bytes WithCodestream(const Bytes& packet, const Bytes& cs) {
  // Rounded up to whole words, since the reversal puts a last partial word's bytes at its far end:
  // 5 bytes need 8, with byte 4 landing at offset 7.
  Bytes p(kPacketHeader + kRecordHeader + ((cs.size() + 3) & ~std::size_t(3)), 0);
  std::copy_n(packet.begin(), kPacketHeader + kRecordHeader, p.begin());
  for (std::size_t i = 0; i < cs.size(); ++i)
    p[kPacketHeader + kRecordHeader + (i & ~std::size_t(3)) + 3 - (i & 3)] = cs[i];
  // The packet size counts the padding, while the codestream length below leaves it out.
  Put32(p, 16, std::uint32_t(p.size()));
  Put32(p, kPacketHeader + 60, std::uint32_t(cs.size()));
  // Size in 512-byte blocks, rounded up: 528 + 1000 bytes give 3.
  Put32(p, kPacketHeader + 64, std::uint32_t((kRecordHeader + cs.size() + 511) / 512));
  return p;
}

// The DVR's side of one connection: each request's command picks the reply
// (none for a null answer).
class LoopbackDvr {
 public:
  using Answer = std::function<const Bytes*(std::uint32_t command)>;
  // The port stays 0 if any socket call fails, and no thread starts. The answer runs on the
  // serving thread, and the reply it points to must live until it is sent.
  explicit LoopbackDvr(Answer answer) : answer_(std::move(answer)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port was left at 0, so the system picks a free one and getsockname reads it back.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // Started last, when every member is initialised. The thread holds this, which stays valid
    // because the atomic member makes the object immovable.
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread is joined before the listening socket closes, because Serve polls that descriptor.
  ~LoopbackDvr() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  unsigned port() const { return port_; }

 private:
  bool ReadExact(int fd, std::uint8_t* p, std::size_t n) {
    while (n) {
      pollfd pf{fd, POLLIN, 0};
      if (stop_) return false;
      // The 50 ms timeout brings the loop back to check stop_, so an idle connection cannot hold
      // up the destructor's join.
      if (::poll(&pf, 1, 50) <= 0) continue;
      const ssize_t k = ::recv(fd, p, n, 0);
      if (k <= 0) return false;
      p += k;
      n -= std::size_t(k);
    }
    return true;
  }
  static void Send(int fd, const Bytes& b) {
    for (std::size_t at = 0; at < b.size();) {
      // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that
      // would end the process.
      const ssize_t k = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
      if (k <= 0) return;
      at += std::size_t(k);
    }
  }
  // Accepts one connection and serves it until the peer closes, a read fails or stop_ is set;
  // later connections are not accepted.
  void Serve() {
    int fd = -1;
    while (!stop_ && fd < 0) {
      pollfd pf{listen_, POLLIN, 0};
      if (::poll(&pf, 1, 50) > 0) fd = ::accept(listen_, nullptr, nullptr);
    }
    if (fd < 0) return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Bytes head(28), rest;
    while (ReadExact(fd, head.data(), head.size())) {
      const std::uint32_t length = Le32(head, 16), command = Le32(head, 24);
      // A request is taken as at least 60 bytes, which also keeps the subtraction from wrapping:
      // length 0 leaves 32 bytes to read, length 100 leaves 72.
      rest.resize(std::max<std::uint32_t>(length, 60) - 28);
      if (!ReadExact(fd, rest.data(), rest.size())) break;
      if (const Bytes* reply = answer_(command)) Send(fd, *reply);
    }
    ::close(fd);
  }

  Answer answer_;
  int listen_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Points the viewer at a DVR on 127.0.0.1:`port` through a settings folder of
// this process's own (the user's settings are not touched); `name` tells
// whose it is. Returns the folder, which the caller removes.
inline std::filesystem::path ViewerSettingsFor(unsigned port, const std::string& name) {
  const auto config = std::filesystem::temp_directory_path() / (name + "_cfg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(config / "Corvane");
  std::ofstream(config / "Corvane" / "Corvane.ini")
      << "[Setting]\r\nHost IPAddress=127.0.0.1\r\nHost Port=" << port << "\r\n";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  return config;
}

}  // namespace bench
