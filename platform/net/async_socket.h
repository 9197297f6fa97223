// An event-driven TCP client socket. Connect, read, write and close notices
// arrive at a window as messages (msg, wParam = the socket's handle, lParam =
// MAKELPARAM(FD_ event, error code)); the window hands them back to the
// socket with Dispatch, which calls the virtual notice handlers. A read
// notice repeats after each Receive while unread bytes remain, so a reader
// that takes a little at a time never stalls; while nothing else is posted
// the repeat comes straight after the handler returns, in the same order as
// a posted one. User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/types.h"

namespace plat {

class Window;

// The message number socket notices use by default.
constexpr UINT WM_SOCKET_NOTIFY = 0x0373;

// Notice codes (low word of lParam).
constexpr unsigned FD_READ = 0x01, FD_WRITE = 0x02, FD_OOB = 0x04, FD_ACCEPT = 0x08;
constexpr unsigned FD_CONNECT = 0x10, FD_CLOSE = 0x20;
constexpr unsigned FD_ALL_EVENTS = 0x3F;
constexpr unsigned WSAGETSELECTEVENT(LPARAM l) { return unsigned(l) & 0xFFFFu; }
constexpr int WSAGETSELECTERROR(LPARAM l) { return int((std::uint32_t(l) >> 16) & 0xFFFFu); }

// Error codes (high word of lParam, and GetLastError).
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int SOCKET_ERROR = -1;

class AsyncSocket {
 public:
  AsyncSocket();
  virtual ~AsyncSocket();  // closes the connection if open
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Makes the socket; its notices `events` (FD_ flags) go to `notify` as `msg`.
  bool Create(Window* notify, unsigned events = FD_ALL_EVENTS, UINT msg = WM_SOCKET_NOTIFY);
  // Starts connecting to an address text or host name. Returns false with
  // GetLastError() WSAEWOULDBLOCK when the connection goes on in the
  // background (the usual case: FD_CONNECT tells the outcome), false with
  // another code when it cannot start.
  bool Connect(std::string_view host, unsigned port);
  // Bytes read (at most n); 0 when the peer has closed and nothing is left;
  // SOCKET_ERROR with WSAEWOULDBLOCK when nothing is there yet.
  int Receive(void* buf, int n);
  // Bytes taken for sending (all of them: the rest is queued), or SOCKET_ERROR.
  int Send(const void* buf, int n);
  // The system's receive buffer (valid once connected).
  bool SetReceiveBufferSize(int bytes);
  // Unread bytes.
  std::size_t Available() const;
  void ShutDown();
  // Abortive: unread bytes are dropped (the peer may see a reset). The
  // object can be created again afterwards.
  void Close();
  // Orderly end: the written bytes go out, the write side is shut down, and
  // incoming bytes are read and dropped until the peer ends its side or
  // `waitMs` pass; then Close. True when the peer ended its side in time.
  // Blocks the calling thread for at most about `waitMs`.
  bool CloseGracefully(int waitMs);
  int GetLastError() const { return lastError_; }
  std::uintptr_t Handle() const { return handle_; }

  // Called by the notified window with the message's arguments; false when
  // the notice is not this socket's (a stale one of a closed socket).
  bool Dispatch(WPARAM w, LPARAM l);

 protected:
  virtual void OnConnect(int error) { (void)error; }
  virtual void OnReceive(int error) { (void)error; }
  virtual void OnSend(int error) { (void)error; }
  virtual void OnAccept(int error) { (void)error; }
  virtual void OnClose(int error) { (void)error; }

 private:
  struct Delivery;
  static thread_local Delivery* delivering_;  // the innermost, of any socket
  static void HookEventLoop();
  void DeliverReads(WPARAM w, int err);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uintptr_t handle_ = 0;
  int lastError_ = 0;
};

}  // namespace plat
