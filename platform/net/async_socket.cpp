#include "platform/net/async_socket.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/core/window.h"

namespace plat {
namespace {

// Counting starts at 1 because 0 means "no socket". Each Create takes a new number, so a message
// still queued for a closed socket no longer matches in Dispatch.
std::atomic<std::uintptr_t> g_nextHandle{1};

// At most this many reads a notice before the event loop gets its turn.
constexpr int kReadsPerNotice = 16;

// A remote close maps to 0, since after a connection it is a normal end and not an error.
int ErrorCode(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return WSAECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return 0;
    case QAbstractSocket::HostNotFoundError: return WSAHOST_NOT_FOUND;
    case QAbstractSocket::SocketTimeoutError: return WSAETIMEDOUT;
    case QAbstractSocket::NetworkError: return WSAEHOSTUNREACH;
    default: return WSAECONNABORTED;
  }
}

}  // namespace

// One read notice's handling, innermost first across every socket of the
// thread. The handler may close or delete its socket.
struct AsyncSocket::Delivery {
  Delivery* outer = nullptr;
  Impl* socket = nullptr;
  bool mayHold = true;  // the next notice may wait for the handling's end
  bool held = false;    // it does
  bool gone = false;    // the socket was deleted
};

thread_local AsyncSocket::Delivery* AsyncSocket::delivering_ = nullptr;

struct AsyncSocket::Impl {
  QTcpSocket* sock = nullptr;
  Window* notify = nullptr;
  unsigned events = 0;
  UINT msg = WM_SOCKET_NOTIFY;
  std::uintptr_t handle = 0;
  bool everConnected = false;
  bool connectReported = false;
  bool readPosted = false;
  bool peerClosed = false;  // the connection has ended
  bool closePosted = false;
  int closeError = 0;
  QByteArray tail;  // bytes left unread when the connection ended

  // The event goes in the low word and the error in the high word: FD_CLOSE (0x20) with
  // WSAECONNABORTED (10053, 0x2745) travels as 0x27450020.
  void Post(unsigned event, int error) {
    if (notify && (events & event)) notify->PostMessage(msg, handle, MAKELPARAM(event, unsigned(error)));
  }
  std::size_t Unread() const {
    return std::size_t(tail.size()) + (sock ? std::size_t(std::max<qint64>(sock->bytesAvailable(), 0)) : 0);
  }
  void PostRead() {
    if (!readPosted && Unread() > 0) {
      readPosted = true;
      Post(FD_READ, 0);
    }
  }
  // The close notice goes out once every byte that came before it was read.
  void MaybePostClose() {
    if (peerClosed && !closePosted && Unread() == 0) {
      closePosted = true;
      Post(FD_CLOSE, closeError);
    }
  }
  // A new connection starts with none of the last one's notices.
  void ResetFlags() {
    everConnected = connectReported = readPosted = peerClosed = closePosted = false;
    closeError = 0;
    tail.clear();
  }
  // One ending can raise both an error and a disconnected signal; the first to arrive fixes the
  // code and the second is ignored. Unread bytes move to tail so that Receive can still hand them
  // out, and while any remain the close notice waits for Receive to drain them.
  void Ended(int error) {
    if (peerClosed) return;
    peerClosed = true;
    closeError = error;
    if (sock && sock->bytesAvailable() > 0) tail += sock->readAll();
    if (tail.size() > 0) PostRead();
    MaybePostClose();
  }
};

AsyncSocket::AsyncSocket() : impl_(std::make_unique<Impl>()) {}

AsyncSocket::~AsyncSocket() {
  for (Delivery* f = delivering_; f; f = f->outer)
    if (f->socket == impl_.get()) f->gone = true;
  Close();
}

// A loop run inside a read notice's handling (a dialog's) gets the notices
// held for its end, as it would have them posted.
void AsyncSocket::HookEventLoop() {
  thread_local QPointer<QAbstractEventDispatcher> hooked;
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  if (!loop || loop == hooked) return;
  hooked = loop;
  QObject::connect(loop, &QAbstractEventDispatcher::awake, loop, [] {
    for (Delivery* f = delivering_; f; f = f->outer)
      if (f->held && !f->gone) {
        f->held = false;
        f->socket->PostRead();
      }
  });
}

// A notice held while its handler ran is handled at once, without the pass
// of the event loop a posted one costs (more than the read itself). Now and
// then the loop gets its turn.
void AsyncSocket::DeliverReads(WPARAM w, int err) {
  for (int n = 1;; ++n) {
    Delivery frame;
    frame.outer = delivering_;
    frame.socket = impl_.get();
    frame.mayHold = n < kReadsPerNotice;
    delivering_ = &frame;
    OnReceive(err);
    delivering_ = frame.outer;
    if (frame.gone || !frame.held || impl_->readPosted || impl_->Unread() == 0) return;
    if (handle_ != w) {
      // Made anew in the handler: the new connection's notice is posted.
      impl_->PostRead();
      return;
    }
  }
}

bool AsyncSocket::Create(Window* notify, unsigned events, UINT msg) {
  if (impl_->sock) {
    lastError_ = WSAEINVAL;
    return false;
  }
  Impl* d = impl_.get();
  d->notify = notify;
  d->events = events;
  d->msg = msg;
  d->handle = handle_ = g_nextHandle.fetch_add(1);
  d->sock = new QTcpSocket();
  HookEventLoop();
  QObject::connect(d->sock, &QTcpSocket::connected, [d] {
    d->everConnected = true;
    if (!d->connectReported) {
      d->connectReported = true;
      d->Post(FD_CONNECT, 0);
    }
  });
  QObject::connect(d->sock, &QTcpSocket::readyRead, [d] { d->PostRead(); });
  QObject::connect(d->sock, &QTcpSocket::disconnected, [d] {
    if (d->everConnected) d->Ended(0);
  });
  QObject::connect(d->sock, &QTcpSocket::errorOccurred, [d](QAbstractSocket::SocketError e) {
    if (!d->everConnected) {
      if (!d->connectReported) {
        d->connectReported = true;
        d->Post(FD_CONNECT, ErrorCode(e) ? ErrorCode(e) : WSAECONNREFUSED);
      }
      return;
    }
    d->Ended(ErrorCode(e));
  });
  lastError_ = 0;
  return true;
}

bool AsyncSocket::Connect(std::string_view host, unsigned port) {
  if (!impl_->sock || impl_->sock->state() != QAbstractSocket::UnconnectedState || port > 65535 || host.empty()) {
    lastError_ = WSAEINVAL;
    return false;
  }
  impl_->sock->connectToHost(QString::fromUtf8(host.data(), qsizetype(host.size())), quint16(port));
  lastError_ = WSAEWOULDBLOCK;
  return false;
}

int AsyncSocket::Receive(void* buf, int n) {
  Impl* d = impl_.get();
  if (!d->sock || n < 0 || (n > 0 && !buf)) {
    lastError_ = WSAENOTCONN;
    return SOCKET_ERROR;
  }
  d->readPosted = false;
  Delivery* frame = nullptr;
  for (Delivery* f = delivering_; f && !frame; f = f->outer)
    if (f->socket == d) frame = f;
  int got = 0;
  if (!d->tail.isEmpty()) {
    got = int(std::min<qsizetype>(d->tail.size(), n));
    std::memcpy(buf, d->tail.constData(), std::size_t(got));
    d->tail.remove(0, got);
  } else if (d->sock->bytesAvailable() > 0) {
    const qint64 r = d->sock->read(static_cast<char*>(buf), n);
    got = r > 0 ? int(r) : 0;
  }
  // Keep telling while bytes remain, as the platform this stands for does.
  // While a read notice is handled and no other message waits, the next
  // notice would be the next message handled: it waits for the handler's end.
  if (frame && frame->mayHold && PostedMessagesWaiting() == 0) {
    frame->held = d->Unread() > 0;
  } else {
    if (frame) frame->held = false;
    d->PostRead();
  }
  d->MaybePostClose();
  if (got > 0) return got;
  if (d->peerClosed) return 0;
  lastError_ = WSAEWOULDBLOCK;
  return SOCKET_ERROR;
}

int AsyncSocket::Send(const void* buf, int n) {
  Impl* d = impl_.get();
  if (!d->sock || d->sock->state() != QAbstractSocket::ConnectedState || n < 0 || (n > 0 && !buf)) {
    lastError_ = WSAENOTCONN;
    return SOCKET_ERROR;
  }
  const qint64 w = d->sock->write(static_cast<const char*>(buf), n);
  d->sock->flush();
  if (w < 0) {
    lastError_ = WSAECONNABORTED;
    return SOCKET_ERROR;
  }
  return int(w);
}

bool AsyncSocket::SetReceiveBufferSize(int bytes) {
  if (!impl_->sock) return false;
  impl_->sock->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
  return true;
}

std::size_t AsyncSocket::Available() const { return impl_->Unread(); }

void AsyncSocket::ShutDown() {
  if (!impl_->sock) return;
  impl_->sock->flush();
  impl_->sock->disconnectFromHost();
}

// The signals are cut before abort, which would otherwise emit disconnected and post a close
// notice for a socket being torn down. Zeroing the handle makes Dispatch turn away messages
// already queued.
void AsyncSocket::Close() {
  Impl* d = impl_.get();
  if (!d->sock) return;
  QTcpSocket* s = d->sock;
  d->sock = nullptr;
  QObject::disconnect(s, nullptr, nullptr, nullptr);
  s->abort();
  delete s;
  d->notify = nullptr;
  d->ResetFlags();
  handle_ = 0;
}

bool AsyncSocket::CloseGracefully(int waitMs) {
  Impl* d = impl_.get();
  if (!d->sock) return false;
  QTcpSocket* s = d->sock;
  // Nothing of this connection is told any more.
  QObject::disconnect(s, nullptr, nullptr, nullptr);
  bool orderly = false;
  if (s->state() == QAbstractSocket::ConnectedState) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    const auto left = [&] {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      return int(std::max<long long>(ms, 0));
    };
    while (s->bytesToWrite() > 0 && left() > 0 && s->waitForBytesWritten(left())) {}
    const int fd = int(s->socketDescriptor());
    if (fd >= 0 && s->bytesToWrite() == 0 && ::shutdown(fd, SHUT_WR) == 0) {
      // Closing with unread bytes would reset the connection: drop them
      // until the peer's end of stream.
      char buf[4096];
      for (int ms = left(); ms > 0; ms = left()) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) {
          orderly = true;
          break;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) break;
      }
    }
  }
  Close();
  return orderly;
}

bool AsyncSocket::Dispatch(WPARAM w, LPARAM l) {
  if (handle_ == 0 || w != handle_) return false;
  const int err = WSAGETSELECTERROR(l);
  // Handlers may delete this socket: nothing touches it after the call.
  switch (WSAGETSELECTEVENT(l)) {
    case FD_CONNECT: OnConnect(err); break;
    case FD_READ: DeliverReads(w, err); break;
    case FD_WRITE: OnSend(err); break;
    case FD_ACCEPT: OnAccept(err); break;
    case FD_CLOSE: OnClose(err); break;
    default: break;
  }
  return true;
}

}  // namespace plat
