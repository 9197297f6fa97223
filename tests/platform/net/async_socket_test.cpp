// The asynchronous socket against a plain POSIX peer on 127.0.0.1.
#include "platform/net/async_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/window.h"

using namespace plat;

namespace {

// The listening side that the socket under test connects to. Binding with a zero port lets the
// kernel pick a free one, and getsockname then reads it back. port_ stays 0 if bind, listen or
// getsockname fails, which is what SetUp asserts on.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  unsigned Port() const { return port_; }
  // The next connection, or -1 after `ms`.
  int Accept(int ms = 5000) {
    // poll bounds the wait, since a plain accept would hang the test if no connection ever came.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    return ::accept(fd_, nullptr, nullptr);
  }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

// The notices in the order they came, as words the tests can count.
struct Events {
  std::vector<std::string> seen;
  std::size_t Count(const std::string& e) const { return std::size_t(std::count(seen.begin(), seen.end(), e)); }
};

class TestSocket : public AsyncSocket {
 public:
  explicit TestSocket(Events& e) : e_(e) {}

 protected:
  void OnConnect(int error) override { e_.seen.push_back(error ? "connect-failed" : "connect"); }
  void OnReceive(int /*error*/) override { e_.seen.push_back("read"); }
  void OnClose(int /*error*/) override { e_.seen.push_back("close"); }

 private:
  Events& e_;
};

class AsyncSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(listener_.Port(), 0u);
    ASSERT_TRUE(window_.Create(nullptr, Rect::XYWH(0, 0, 10, 10), WS_POPUP));
    // The socket's notices arrive as messages to this window and reach the On... handlers through
    // Dispatch, so a test has to pump messages before it can see one.
    window_.OnMessage(WM_SOCKET_NOTIFY, [this](WPARAM w, LPARAM l) -> LRESULT {
      socket_.Dispatch(w, l);
      return 0;
    });
  }
  void TearDown() override {
    // The socket goes first because it was created on this window; the last pump drains what is
    // still queued.
    socket_.Close();
    window_.Destroy();
    PumpMessages();
  }
  // Creates and connects the socket; the peer's end of the connection.
  int ConnectOnce() {
    if (!socket_.Create(&window_)) return -1;
    socket_.Connect("127.0.0.1", listener_.Port());
    const int peer = listener_.Accept();
    // Counted first because events_ may still hold an earlier connection. The second case of the
    // graceful close test starts with one "connect" in the list and must wait for another.
    const std::size_t before = events_.Count("connect");
    if (!PumpMessagesUntil([&] { return events_.Count("connect") > before; }, 5000)) {
      ::close(peer);
      return -1;
    }
    return peer;
  }

  Listener listener_;
  Window window_;
  Events events_;
  TestSocket socket_{events_};
};

// After Close the same object makes a new connection that reports like the
// first: its connect, its bytes and its end.
TEST_F(AsyncSocketTest, ASecondConnectionOnTheSameObjectReportsAfresh) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    events_.seen.clear();
    const int peer = ConnectOnce();
    ASSERT_GE(peer, 0) << "no connect notice";
    char buf[8];
    EXPECT_EQ(socket_.Receive(buf, sizeof buf), SOCKET_ERROR);  // open, nothing there yet
    EXPECT_EQ(socket_.GetLastError(), WSAEWOULDBLOCK);
    ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
    // The bytes are still on their way after send, so Receive waits for the read notice.
    ASSERT_TRUE(PumpMessagesUntil([&] { return events_.Count("read") > 0; }, 5000));
    EXPECT_EQ(socket_.Receive(buf, sizeof buf), 3);
    ::close(peer);
    ASSERT_TRUE(PumpMessagesUntil([&] { return events_.Count("close") > 0; }, 5000));
    EXPECT_EQ(socket_.Receive(buf, sizeof buf), 0);  // ended
    socket_.Close();
    EXPECT_EQ(socket_.Handle(), 0u);
  }
}

// A peer that keeps writing while the socket closes: it still reads all that
// was sent, then an orderly end of stream, never a reset.
TEST_F(AsyncSocketTest, GracefulCloseDeliversTheLastBytesAndAnOrderlyEnd) {
  struct Case {
    bool peerEnds;  // the peer closes once it sees the end
    bool orderly;   // what CloseGracefully reports
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.peerEnds);
    const int peer = ConnectOnce();
    ASSERT_GE(peer, 0);
    std::atomic<bool> stop{false};
    std::string got;
    bool eof = false, reset = false;
    std::thread writer([&] {
      const std::vector<char> junk(1000, 'x');
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!stop && std::chrono::steady_clock::now() < until) {
        pollfd p{peer, short(POLLIN | (eof ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        if (p.revents & POLLIN) {
          char b[256];
          const ssize_t n = ::recv(peer, b, sizeof b, 0);
          if (n > 0)
            got.append(b, std::size_t(n));
          else if (n == 0) {
            eof = true;
            if (c.peerEnds) break;
          } else if (errno == ECONNRESET) {
            reset = true;
            break;
          }
        }
        if (!eof && (p.revents & POLLOUT)) ::send(peer, junk.data(), junk.size(), MSG_NOSIGNAL);
      }
      ::close(peer);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the peer's bytes pile up unread
    const std::string last(60, 'L');
    ASSERT_EQ(socket_.Send(last.data(), int(last.size())), 60);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(socket_.CloseGracefully(300), c.orderly);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    if (!c.peerEnds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stop = true;
    }
    writer.join();
    EXPECT_EQ(got, last);
    EXPECT_TRUE(eof);
    EXPECT_FALSE(reset);
    EXPECT_EQ(socket_.Handle(), 0u);
  }
}

// Takes a few bytes a notice, as the link does, and records each read.
class ChunkReader : public AsyncSocket {
 public:
  static constexpr int kChunk = 100;
  ChunkReader(std::string& got, std::vector<std::string>& seen) : got_(got), seen_(seen) {}
  std::function<void()> beforeRead;
  std::function<void()> afterRead;  // may delete the reader

 protected:
  void OnReceive(int /*error*/) override {
    if (beforeRead) beforeRead();
    char buf[kChunk];
    const int n = Receive(buf, kChunk);
    if (n <= 0) return;
    got_.append(buf, std::size_t(n));
    seen_.push_back("read");
    if (afterRead) afterRead();
  }

 private:
  std::string& got_;
  std::vector<std::string>& seen_;
};

constexpr UINT kMarker = WM_APP + 5;

class ChunkedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(listener_.Port(), 0u);
    ASSERT_TRUE(window_.Create(nullptr, Rect::XYWH(0, 0, 10, 10), WS_POPUP));
    window_.OnMessage(WM_SOCKET_NOTIFY, [this](WPARAM w, LPARAM l) -> LRESULT {
      if (reader_) reader_->Dispatch(w, l);
      return 0;
    });
    window_.OnMessage(kMarker, [this](WPARAM, LPARAM) -> LRESULT {
      seen_.push_back("marker");
      return 0;
    });
    reader_ = std::make_unique<ChunkReader>(got_, seen_);
    ASSERT_TRUE(reader_->Create(&window_));
    reader_->Connect("127.0.0.1", listener_.Port());
    peer_ = listener_.Accept();
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    reader_.reset();
    ::close(peer_);
    window_.Destroy();
    PumpMessages();
  }
  // The peer sends `n` bytes at once; they are all in before anything reads.
  std::string SendAtOnce(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = char('a' + i % 26);
    EXPECT_EQ(::send(peer_, bytes.data(), n, 0), ssize_t(n));
    return bytes;
  }

  Listener listener_;
  Window window_;
  std::string got_;
  std::vector<std::string> seen_;
  std::unique_ptr<ChunkReader> reader_;
  int peer_ = -1;
};

// Bytes already here come notice after notice, and a message posted in a
// handler keeps its place among the notices: after the next one when posted
// after the read, before it when posted before.
TEST_F(ChunkedReadTest, AMessagePostedInAHandlerKeepsItsPlaceAmongTheReads) {
  struct Case {
    bool beforeTheRead;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {false, {"read", "read", "read", "marker", "read", "read"}},
      {true, {"read", "read", "marker", "read", "read", "read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beforeTheRead);
    got_.clear();
    seen_.clear();
    const std::string sent = SendAtOnce(5 * ChunkReader::kChunk);
    int notices = 0;
    (c.beforeTheRead ? reader_->beforeRead : reader_->afterRead) = [&] {
      if (++notices == 2) window_.PostMessage(kMarker);
    };
    ASSERT_TRUE(PumpMessagesUntil([&] { return got_.size() == sent.size(); }, 5000));
    PumpMessages();
    EXPECT_EQ(got_, sent);
    EXPECT_EQ(seen_, c.seen);
    reader_->beforeRead = reader_->afterRead = nullptr;
  }
}

// More than one notice's worth of reads: every byte comes, in order.
TEST_F(ChunkedReadTest, ALongBurstIsReadWhole) {
  const std::string sent = SendAtOnce(200 * ChunkReader::kChunk + 17);
  ASSERT_TRUE(PumpMessagesUntil([&] { return got_.size() == sent.size(); }, 5000));
  EXPECT_EQ(got_, sent);
}

// A handler that deletes its socket with bytes left gets no more notices.
TEST_F(ChunkedReadTest, AReaderDeletedInItsHandlerIsToldNoMore) {
  SendAtOnce(5 * ChunkReader::kChunk);
  reader_->afterRead = [&] { reader_.reset(); };
  ASSERT_TRUE(PumpMessagesUntil([&] { return !reader_; }, 5000));
  PumpMessagesFor(50);
  EXPECT_EQ(seen_, std::vector<std::string>{"read"});
}

// A loop run inside the handler (a dialog's) gets the notices for the bytes
// left, without waiting for the handler's end.
TEST_F(ChunkedReadTest, ALoopInsideTheHandlerGetsTheBytesLeft) {
  const std::string sent = SendAtOnce(5 * ChunkReader::kChunk);
  bool nestedDone = false;
  reader_->afterRead = [&] {
    if (seen_.size() != 1) return;
    nestedDone = PumpMessagesUntil([&] { return got_.size() == sent.size(); }, 3000);
  };
  ASSERT_TRUE(PumpMessagesUntil([&] { return got_.size() == sent.size(); }, 5000));
  EXPECT_TRUE(nestedDone);
  EXPECT_EQ(got_, sent);
}

}  // namespace
