#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"

#include <asio/co_spawn.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvel::runtime::conntest {

inline std::vector<std::byte> bytes(std::string_view text) {
  std::vector<std::byte> out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::byte>(text[i]);
  return out;
}

inline std::string text(std::span<const std::byte> data) {
  std::string out(data.size(), '\0');
  for (std::size_t i = 0; i < data.size(); ++i) out[i] = static_cast<char>(data[i]);
  return out;
}

// What one read of a connection gave: the result and the bytes as text.
struct ReadOutcome {
  IoResult result;
  std::string data;
};

inline asio::awaitable<ReadOutcome> readSome(std::shared_ptr<Conn> conn, std::size_t size) {
  std::vector<std::byte> buffer(size);
  auto result = co_await conn->read(buffer);
  co_return ReadOutcome{result, text(std::span(buffer).first(result.bytes))};
}

// Generous bound for waits on real I/O and real threads: a hang guard, never a timing check.
inline constexpr std::chrono::seconds kHangGuard{20};

// Blocks until at least `reads` reads and `writes` writes wait inside the connection (its
// WaitObserver), so that a test acts on them from another thread only once they have
// parked. False when the connection has no observer or the hang guard passed first.
inline bool waitUntilParked(Conn& conn, int reads, int writes) {
  auto* observer = conn.as<WaitObserver>();
  if (observer == nullptr) return false;
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    const WaitingOperations waiting = observer->waitingOperations();
    if (waiting.reads >= reads && waiting.writes >= writes) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The outcome of a coroutine spawned on a runtime; filled when it ends, from any thread.
template <class T>
class Spawned {
 public:
  bool done() const {
    std::lock_guard lock(_state->mutex);
    return _state->value.has_value() || _state->error;
  }
  // Blocks (real-time runtimes) until the coroutine ends or the hang guard passes.
  bool waitDone() const {
    std::unique_lock lock(_state->mutex);
    return _state->cv.wait_for(lock, kHangGuard,
                               [&] { return _state->value.has_value() || _state->error; });
  }
  T& value() {
    std::lock_guard lock(_state->mutex);
    if (_state->error) std::rethrow_exception(_state->error);
    if (!_state->value) throw std::logic_error("coroutine has not ended");
    return *_state->value;
  }

  template <class U>
  friend Spawned<U> spawnOn(Runtime& rt, asio::awaitable<U> task);

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> value;
    std::exception_ptr error;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};

template <class T>
Spawned<T> spawnOn(Runtime& rt, asio::awaitable<T> task) {
  Spawned<T> out;
  asio::co_spawn(rt.executor(), std::move(task),
                 [state = out._state](std::exception_ptr error, T value) {
                   std::lock_guard lock(state->mutex);
                   if (error) {
                     state->error = error;
                   } else {
                     state->value.emplace(std::move(value));
                   }
                   state->cv.notify_all();
                 });
  return out;
}

// On a virtual runtime whose coroutines wait on real sockets: lets the clock run its
// context (without moving time) until `done` holds, giving the kernel real time to deliver.
inline bool driveUntil(time::VirtualClock& clock, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    clock.runUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace korvel::runtime::conntest

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace korvel::runtime::conntest {

// A connected TCP pair on one loopback address: `client` on the runtime's context (to be
// adopted as a TcpConn), `server` on a private context, used with blocking calls from the
// test thread. Empty when the address cannot be bound (no IPv6 loopback, for instance).
struct LoopbackTcpPair {
  asio::io_context peerIo;
  std::optional<asio::ip::tcp::socket> client;
  std::optional<asio::ip::tcp::socket> server;

  bool open(Runtime& rt, const std::string& host) {
    std::error_code ec;
    asio::ip::tcp::acceptor acceptor(peerIo);
    const asio::ip::tcp::endpoint bindTo(asio::ip::make_address(host), 0);
    acceptor.open(bindTo.protocol(), ec);
    if (!ec) acceptor.bind(bindTo, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    client.emplace(rt.executor());
    client->connect(acceptor.local_endpoint(), ec);
    if (ec) return false;
    server.emplace(acceptor.accept(ec));
    return !ec;
  }
};

}  // namespace korvel::runtime::conntest
