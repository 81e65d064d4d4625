#include "platform/toolkit/io/net/tcp_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/toolkit/io/net/program_socket.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/socket_fd.h"

namespace korvel::toolkit::io::net {

namespace {

// Accepts handled per readiness call, so one busy listener cannot starve the loop.
constexpr int kAcceptsPerRound = 32;

// Failures that concern only the connection being accepted.
bool momentary(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO;
}

}  // namespace

std::unique_ptr<TcpListener> TcpListener::bind(async::Executor& executor, SocketAddress at, int backlog) {
  const detail::NativeAddress native = detail::toNative(at);
  detail::OwnedFd fd(::socket(native.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!fd.valid()) throw SocketException("socket", detail::lastError());
  markProgramSocket(fd.get());
  // Lets a restarted listener take its port back while old connections linger; two live
  // listeners still cannot share a port.
  const int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd.get(), native.get(), native.length) != 0) {
    throw SocketException("bind " + at.toString(), detail::lastError());
  }
  if (::listen(fd.get(), backlog) != 0) throw SocketException("listen " + at.toString(), detail::lastError());
  return std::unique_ptr<TcpListener>(new TcpListener(executor, fd.release()));
}

TcpListener::TcpListener(async::Executor& executor, int fd)
    : _executor(executor), _fd(fd), _local(detail::localAddressOf(fd)), _self(std::make_shared<TcpListener*>(this)) {}

TcpListener::~TcpListener() { close(); }

void TcpListener::start(AcceptHandler onAccept, ErrorHandler onError) {
  _onAccept = std::move(onAccept);
  _onError = std::move(onError);
  watch();
}

void TcpListener::close() {
  if (_watch != 0) _executor.unwatchFd(_watch);
  _watch = 0;
  if (_retry != 0) _executor.cancel(_retry);
  _retry = 0;
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  *_self = nullptr;
}

void TcpListener::watch() {
  if (_fd < 0 || _watch != 0) return;
  std::weak_ptr<TcpListener*> weak = _self;
  _watch = _executor.watchFd(_fd, async::FdEvents::readable, [weak](async::FdEvents) {
    auto self = weak.lock();
    if (self && *self) (*self)->acceptReady();
  });
}

void TcpListener::acceptReady() {
  std::weak_ptr<TcpListener*> alive = _self;
  for (int i = 0; i < kAcceptsPerRound && _fd >= 0; ++i) {
    const int client = ::accept4(_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client >= 0) {
      auto stream = TcpStream::adopt(_executor, client);
      if (_onAccept) {
        AcceptHandler handler = _onAccept;
        handler(std::move(stream));
      }
      // The handler may have closed or destroyed the listener.
      auto self = alive.lock();
      if (!self || !*self) return;
      continue;
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return;
    if (_onError) {
      ErrorHandler handler = _onError;
      handler({error, std::system_category()});
      auto self = alive.lock();
      if (!self || !*self) return;
    }
    if (momentary(error)) continue;
    // Out of descriptors or memory: the socket stays readable, so wait before trying again.
    if (_watch != 0) _executor.unwatchFd(_watch);
    _watch = 0;
    _retry = _executor.postAfter(kAcceptRetry, [alive] {
      auto self = alive.lock();
      if (!self || !*self) return;
      (*self)->_retry = 0;
      (*self)->watch();
    });
    return;
  }
}

}  // namespace korvel::toolkit::io::net
