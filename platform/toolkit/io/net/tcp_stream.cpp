#include "platform/toolkit/io/net/tcp_stream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/io/net/program_socket.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/socket_fd.h"

namespace korvel::toolkit::io::net {

using async::FdEvents;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// One connection attempt: the socket being connected, its watch and its deadline.
struct ConnectAttempt {
  async::Executor& executor;
  async::Completer<std::shared_ptr<TcpStream>> result;
  detail::OwnedFd fd;
  async::Executor::WatchId watch = 0;
  async::Executor::TimerId timer = 0;
  bool done = false;

  explicit ConnectAttempt(async::Executor& e) : executor(e), result(e) {}

  void finish() {
    done = true;
    if (watch != 0) executor.unwatchFd(watch);
    if (timer != 0) executor.cancel(timer);
    watch = 0;
    timer = 0;
  }
  void failWith(std::exception_ptr error) {
    finish();
    fd.reset();
    result.tryCompleteError(std::move(error));
  }
  void succeed() {
    finish();
    result.tryComplete(TcpStream::adopt(executor, fd.release()));
  }
};

}  // namespace

async::Future<std::shared_ptr<TcpStream>> TcpStream::connect(async::Executor& executor, SocketAddress to,
                                                            time::Duration timeout) {
  return connectFrom(executor, {}, to, timeout);
}

async::Future<std::shared_ptr<TcpStream>> TcpStream::connectFrom(async::Executor& executor, SocketAddress from,
                                                                SocketAddress to, time::Duration timeout) {
  return startConnect(executor, from, 0, to, timeout);
}

async::Future<std::shared_ptr<TcpStream>> TcpStream::connectVia(async::Executor& executor, unsigned interfaceIndex,
                                                               SocketAddress to, time::Duration timeout) {
  return startConnect(executor, {}, interfaceIndex, to, timeout);
}

async::Future<std::shared_ptr<TcpStream>> TcpStream::startConnect(async::Executor& executor, SocketAddress from,
                                                                 unsigned interfaceIndex, SocketAddress to,
                                                                 time::Duration timeout) {
  auto attempt = std::make_shared<ConnectAttempt>(executor);
  const detail::NativeAddress native = detail::toNative(to);
  attempt->fd = detail::OwnedFd(
      ::socket(native.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!attempt->fd.valid()) {
    attempt->failWith(std::make_exception_ptr(SocketException("socket", detail::lastError())));
    return attempt->result.future();
  }
  markProgramSocket(attempt->fd.get());
  if (interfaceIndex != 0) {
    const int index = static_cast<int>(interfaceIndex);
    if (::setsockopt(attempt->fd.get(), SOL_SOCKET, SO_BINDTOIFINDEX, &index, sizeof index) != 0) {
      attempt->failWith(std::make_exception_ptr(
          SocketException("bind to interface " + std::to_string(interfaceIndex), detail::lastError())));
      return attempt->result.future();
    }
  }
  if (!from.address.isUnspecified() || from.port != 0) {
    const detail::NativeAddress local = detail::toNative(from);
    if (::bind(attempt->fd.get(), local.get(), local.length) != 0) {
      attempt->failWith(std::make_exception_ptr(SocketException("bind to " + from.toString(), detail::lastError())));
      return attempt->result.future();
    }
  }
  if (::connect(attempt->fd.get(), native.get(), native.length) == 0) {
    attempt->succeed();
    return attempt->result.future();
  }
  if (errno != EINPROGRESS && errno != EINTR) {
    attempt->failWith(std::make_exception_ptr(SocketException("connect to " + to.toString(), detail::lastError())));
    return attempt->result.future();
  }
  std::weak_ptr<ConnectAttempt> weak = attempt;
  attempt->timer = executor.postAfter(timeout, [attempt, timeout] {
    attempt->timer = 0;
    if (attempt->done) return;
    attempt->failWith(std::make_exception_ptr(async::TimeoutException(timeout)));
  });
  attempt->watch = executor.watchFd(attempt->fd.get(), FdEvents::writable, [weak, to](FdEvents) {
    auto self = weak.lock();
    if (!self || self->done) return;
    if (std::error_code error = detail::pendingError(self->fd.get())) {
      self->failWith(std::make_exception_ptr(SocketException("connect to " + to.toString(), error)));
      return;
    }
    self->succeed();
  });
  // The timer's call holds the attempt until it runs or is cancelled.
  return attempt->result.future();
}

std::shared_ptr<TcpStream> TcpStream::adopt(async::Executor& executor, int fd) {
  return std::make_shared<TcpStream>(Private{}, executor, fd);
}

TcpStream::TcpStream(Private, async::Executor& executor, int fd) : _executor(executor), _fd(fd) {
  _local = detail::localAddressOf(fd);
  _peer = detail::peerAddressOf(fd);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

TcpStream::~TcpStream() { close(); }

void TcpStream::listen(DataHandler onData, EndHandler onEnd) {
  _onData = std::move(onData);
  _onEnd = std::move(onEnd);
  _listening = true;
  updateWatch();
}

void TcpStream::pauseReading() {
  _paused = true;
  updateWatch();
}

void TcpStream::resumeReading() {
  _paused = false;
  updateWatch();
}

bool TcpStream::write(std::string_view bytes) {
  return write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool TcpStream::write(std::span<const std::uint8_t> bytes) {
  if (_fd < 0 || _finishing) return false;
  if (bytes.empty()) return true;
  _queue.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const int fd = _fd;
  flush();
  // flush() may have failed the stream; the end is reported from a posted call.
  return _fd == fd && _fd >= 0;
}

void TcpStream::finish(time::Duration bound) {
  if (_fd < 0 || _finishing) return;
  _finishing = true;
  _listening = false;
  _onData = nullptr;
  _onEnd = nullptr;
  if (queuedBytes() == 0) {
    ::shutdown(_fd, SHUT_WR);
    close();
    return;
  }
  _selfHold = shared_from_this();
  std::weak_ptr<TcpStream> weak = weak_from_this();
  _finishTimer = _executor.postAfter(bound, [weak] {
    if (auto self = weak.lock()) {
      self->_finishTimer = 0;
      self->close();
    }
  });
  updateWatch();
}

void TcpStream::close() {
  if (_watch != 0) _executor.unwatchFd(_watch);
  _watch = 0;
  _watched = FdEvents::none;
  if (_finishTimer != 0) _executor.cancel(_finishTimer);
  _finishTimer = 0;
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  _onData = nullptr;
  _onEnd = nullptr;
  _onDrained = nullptr;
  _queue.clear();
  _queueHead = 0;
  // May be the last reference: it goes when this call returns.
  std::shared_ptr<TcpStream> hold = std::move(_selfHold);
}

void TcpStream::updateWatch() {
  if (_fd < 0) return;
  FdEvents wanted = FdEvents::none;
  if (_listening && !_paused && !_peerEnded) wanted = wanted | FdEvents::readable;
  if (queuedBytes() > 0) wanted = wanted | FdEvents::writable;
  if (wanted == _watched && (_watch != 0 || wanted == FdEvents::none)) return;
  if (_watch != 0) _executor.unwatchFd(_watch);
  _watch = 0;
  _watched = wanted;
  if (wanted == FdEvents::none) return;
  std::weak_ptr<TcpStream> weak = weak_from_this();
  _watch = _executor.watchFd(_fd, wanted, [weak](FdEvents events) {
    if (auto self = weak.lock()) self->onReady(events);
  });
}

void TcpStream::onReady(FdEvents events) {
  auto keep = shared_from_this();
  if (any(events & FdEvents::writable) || (any(events & FdEvents::error) && queuedBytes() > 0)) flush();
  if (_fd < 0) return;
  if (any(events & FdEvents::readable) && any(_watched & FdEvents::readable)) {
    readOnce();
  } else if (any(events & FdEvents::error) && !any(events & FdEvents::writable)) {
    std::error_code error = detail::pendingError(_fd);
    fail(error ? error : std::make_error_code(std::errc::connection_reset));
  }
}

void TcpStream::readOnce() {
  std::uint8_t buffer[kReadChunk];
  const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
  if (n > 0) {
    // A copy: the handler may close the stream, which drops the stored one mid-call.
    if (DataHandler onData = _onData) onData(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
    return;
  }
  if (n == 0) {
    _peerEnded = true;
    updateWatch();
    reportEnd({});
    return;
  }
  if (wouldBlock(errno)) return;
  fail(detail::lastError());
}

void TcpStream::flush() {
  while (_fd >= 0 && queuedBytes() > 0) {
    const ssize_t n = ::send(_fd, _queue.data() + _queueHead, queuedBytes(), MSG_NOSIGNAL);
    if (n > 0) {
      _queueHead += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && wouldBlock(errno)) break;
    const std::error_code error = n < 0 ? detail::lastError() : std::make_error_code(std::errc::broken_pipe);
    // A failure inside write() reaches the owner later, outside its own call.
    EndHandler onEnd = std::move(_onEnd);
    async::Executor& executor = _executor;
    close();
    if (onEnd) executor.post([onEnd, error] { onEnd(error); });
    return;
  }
  if (_fd < 0) return;
  if (queuedBytes() == 0) {
    _queue.clear();
    _queueHead = 0;
    if (_finishing) {
      ::shutdown(_fd, SHUT_WR);
      close();
      return;
    }
    updateWatch();
    if (_onDrained) _onDrained();
    return;
  }
  // Keep the queue from growing without end at its front.
  if (_queueHead > 1 << 20) {
    _queue.erase(0, _queueHead);
    _queueHead = 0;
  }
  updateWatch();
}

void TcpStream::fail(std::error_code error) {
  EndHandler onEnd = std::move(_onEnd);
  close();
  if (onEnd) onEnd(error);
}

void TcpStream::reportEnd(std::error_code error) {
  if (_onEnd) {
    EndHandler onEnd = _onEnd;
    onEnd(error);
  }
}

}  // namespace korvel::toolkit::io::net
