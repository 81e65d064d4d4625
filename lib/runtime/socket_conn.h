#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/conn_deadline.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"

#include <asio/async_result.hpp>
#include <asio/associated_executor.hpp>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/socket_base.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

namespace korvel::runtime::detail {

// What TCP and UDP connections share: an Asio socket behind one mutex, two deadlines, and
// reads and writes that the close and the deadlines can interrupt from any thread.
//
// How a waiting operation is woken: every call into the socket object (starting an
// operation, cancel, shutdown, close, option access) happens under the mutex, and each
// operation is started under the same lock that checks "closed" and its deadline, so no
// change slips between the check and the start. A deadline that passes while an operation
// of its direction waits cancels the socket's pending operations; the woken operation
// reports the deadline error, and one of the other direction (whose deadline has not
// passed) simply starts again, having moved no data. Close cancels everything and every
// woken operation reports the closed error.
template <class Protocol, class Interface>
class SocketConn : public Interface, public RawSocketAccess, public WaitObserver {
 public:
  using Socket = typename Protocol::socket;

  SocketConn(Runtime& runtime, Socket socket, const char* network)
      : _socket(std::move(socket)), _readDeadline(runtime), _writeDeadline(runtime) {
    std::error_code ec;
    const auto local = _socket.local_endpoint(ec);
    if (!ec) _local = ConnAddress::ip(network, local.address(), local.port());
    const auto remote = _socket.remote_endpoint(ec);
    if (!ec) _remote = ConnAddress::ip(network, remote.address(), remote.port());
    _ipv6 = _socket.is_open() && _socket.local_endpoint(ec).protocol() == Protocol::v6();
  }

  // Call once the connection is owned by a shared pointer: deadline wake-ups hold it weakly.
  void bindDeadlines(const std::weak_ptr<SocketConn>& weak) {
    _readDeadline.setCallback([weak] {
      if (auto self = weak.lock()) self->onDeadline(true);
    });
    _writeDeadline.setCallback([weak] {
      if (auto self = weak.lock()) self->onDeadline(false);
    });
  }

  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override {
    if (buffer.empty() && kStream) {
      std::lock_guard lock(_mutex);
      co_return IoResult{0, _closed ? closedError() : Error()};
    }
    co_return co_await receive(buffer);
  }

  asio::awaitable<IoResult> write(std::span<const std::byte> data) override {
    std::size_t sent = 0;
    do {
      bool started = false;
      const auto rest = data.subspan(sent);
      auto [ec, n] = co_await guarded(false, &started, [rest](Socket& socket, auto handler) {
        socket.async_send(asio::buffer(rest.data(), rest.size()), std::move(handler));
      });
      sent += n;
      Error failure;
      {
        std::lock_guard lock(_mutex);
        if (started) --_writesPending;
        if (!ec) {
          if (!kStream) break;  // a datagram goes whole or not at all
          continue;
        }
        if (_closed || _writeShut) {
          failure = closedError();
        } else if (ec == asio::error::operation_aborted) {
          if (!_writeDeadline.expired()) continue;  // woken for the read side: go on
          failure = deadlineError();
        }
      }
      if (!failure) failure = socketError(ec, operationText("write"));
      co_return IoResult{sent, failure};
    } while (sent < data.size());
    co_return IoResult{sent, {}};
  }

  Error close() override {
    std::lock_guard lock(_mutex);
    if (_closed) return closedError();
    _closed = true;
    _readDeadline.stop();
    _writeDeadline.stop();
    std::error_code ignored;
    _socket.close(ignored);  // pending operations complete with operation_aborted
    return {};
  }

  ConnAddress localAddress() const override { return _local; }
  ConnAddress remoteAddress() const override { return _remote; }

  Error setReadDeadline(time::MonoTime at) override { return setDeadlineOf(true, at); }
  Error setWriteDeadline(time::MonoTime at) override { return setDeadlineOf(false, at); }

  // Runs fn under the connection's mutex, so fn must not call back into this connection.
  Error controlSocket(const std::function<void(SocketControl&)>& fn) override {
    std::lock_guard lock(_mutex);
    if (_closed) return closedError();
    SocketControl control(_socket.native_handle(), _ipv6);
    fn(control);
    return {};
  }

  // Operations started on the socket and not yet completed.
  WaitingOperations waitingOperations() override {
    std::lock_guard lock(_mutex);
    return {_readsPending, _writesPending};
  }

 protected:
  static constexpr bool kStream = std::is_same_v<Protocol, asio::ip::tcp>;

  // One receive: at least one byte for a stream, one datagram otherwise.
  asio::awaitable<IoResult> receive(std::span<std::byte> buffer) {
    for (;;) {
      bool started = false;
      auto [ec, n] = co_await guarded(true, &started, [buffer](Socket& socket, auto handler) {
        socket.async_receive(asio::buffer(buffer.data(), buffer.size()), std::move(handler));
      });
      Error failure;
      {
        std::lock_guard lock(_mutex);
        if (started) --_readsPending;
        if (!ec) co_return IoResult{n, {}};
        if (_closed) {
          failure = closedError();
        } else if (ec == asio::error::eof) {
          failure = endOfStreamError();
        } else if (ec == asio::error::operation_aborted) {
          if (!_readDeadline.expired()) continue;  // woken for the write side: go on
          failure = deadlineError();
        }
      }
      if (!failure) failure = socketError(ec, operationText("read"));
      co_return IoResult{0, failure};
    }
  }

  // What the socket holds now, without waiting (ReadyReader), under the mutex so that a
  // close cannot take the socket away under the read. A passed read deadline refuses it
  // as it refuses read().
  IoResult receiveReady(std::span<std::byte> buffer) {
    std::lock_guard lock(_mutex);
    if (_closed) return IoResult{0, closedError()};
    if (_readDeadline.expired()) return IoResult{0, deadlineError()};
    for (;;) {
      const ssize_t n = ::recv(_socket.native_handle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n > 0) return IoResult{static_cast<std::size_t>(n), {}};
      if (n == 0) return IoResult{0, buffer.empty() ? Error() : endOfStreamError()};
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult{};
      return IoResult{0, systemCallError(errno, operationText("read"))};
    }
  }

  // Half-close of a stream socket.
  Error shutdownSend() {
    std::lock_guard lock(_mutex);
    if (_closed) return closedError();
    if (_writeShut) return {};
    std::error_code ec;
    _socket.shutdown(asio::socket_base::shutdown_send, ec);
    if (ec) return socketError(ec, operationText("shutdown"));
    _writeShut = true;
    if (_writesPending > 0) _socket.cancel(ec);
    return {};
  }

 private:
  // Starts `start(socket, handler)` under the mutex unless the connection is closed or the
  // direction's deadline has passed, in which case it completes with operation_aborted
  // without starting (and *started stays false).
  template <class Start>
  auto guarded(bool reading, bool* started, Start start) {
    const auto token = asio::experimental::as_tuple(asio::use_awaitable);
    return asio::async_initiate<decltype(token), void(std::error_code, std::size_t)>(
        [this, reading, started, start = std::move(start)](auto handler) mutable {
          std::unique_lock lock(_mutex);
          const bool refused =
              _closed || (reading ? _readDeadline.expired() : _writeShut || _writeDeadline.expired());
          if (refused) {
            lock.unlock();
            auto executor = asio::get_associated_executor(handler, _socket.get_executor());
            asio::post(executor, [handler = std::move(handler)]() mutable {
              handler(std::error_code(asio::error::operation_aborted), std::size_t{0});
            });
            return;
          }
          *started = true;
          ++(reading ? _readsPending : _writesPending);
          start(_socket, std::move(handler));
        },
        token);
  }

  Error setDeadlineOf(bool reading, time::MonoTime at) {
    std::lock_guard lock(_mutex);
    if (_closed) return closedError();
    auto& deadline = reading ? _readDeadline : _writeDeadline;
    deadline.set(at);
    cancelIfExpired(reading);
    return {};
  }

  void onDeadline(bool reading) {
    std::lock_guard lock(_mutex);
    if (!_closed) cancelIfExpired(reading);
  }

  // Under the mutex.
  void cancelIfExpired(bool reading) {
    const bool expired = reading ? _readDeadline.expired() : _writeDeadline.expired();
    const int pending = reading ? _readsPending : _writesPending;
    if (expired && pending > 0) {
      std::error_code ignored;
      _socket.cancel(ignored);
    }
  }

  std::string operationText(const char* operation) const {
    std::string text = operation;
    text += ' ';
    text += _local.network();
    text += ' ';
    text += _local.toString();
    text += "->";
    text += _remote.toString();
    return text;
  }

  std::mutex _mutex;
  Socket _socket;
  ConnAddress _local;
  ConnAddress _remote;
  bool _ipv6 = false;
  bool _closed = false;
  bool _writeShut = false;
  int _readsPending = 0;
  int _writesPending = 0;
  ConnDeadline _readDeadline;
  ConnDeadline _writeDeadline;
};

}  // namespace korvel::runtime::detail
