#pragma once

// What the SSH carrier tests share: loopback listeners on the runtime that play a node
// (silent, banner then stall, lib/ssh's server role), a session maker that hands the
// carrier itself back, a dialler with a recorded port fallback, and drivers for a virtual
// runtime whose coroutines also wait on real sockets.

#include <asio/strand.hpp>

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_conn.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/ssh/server.h"
#include "lib/ssh/tests/session_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/sshcarrier/conn/ssh_carrier.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/sshcarrier/settings/ssh_port_fallback.h"
#include "native/draxo/sshcarrier/conn/ssh_session_maker.h"

#include <asio/redirect_error.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel::core::draxo::sshtest {

using runtime::conntest::bytes;
using runtime::conntest::spawnOn;
using runtime::conntest::Spawned;
using runtime::conntest::text;
using ssh::sessiontest::pattern;
using Carrier = std::shared_ptr<sshCarrier>;

// Lets a virtual runtime run, without moving its time, for `span` of real time, so that
// the kernel delivers what is on its way.
inline void driveFor(time::VirtualClock& clock, std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    clock.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  clock.runUntilIdle();
}

inline asio::awaitable<runtime::Result<Carrier>> keepCarrier(runtime::CancelToken, Carrier carrier) {
  co_return carrier;
}

// Sessions that are just their carriers, for testing carriers end to end.
inline SessionMaker<Carrier> carrierMaker() {
  SessionMaker<Carrier> maker;
  maker.make = keepCarrier;
  maker.close = [](Carrier& carrier) { carrier->close(); };
  return maker;
}

// What a test node does with each connection it accepts.
enum class NodeBehaviour { silent, bannerThenStall, sshServer };

// A node on a loopback port of its own, accepting on the runtime.
class TestNode {
 public:
  TestNode(runtime::Runtime& rt, NodeBehaviour behaviour, ssh::ServerSettings settings = {})
      : _state(std::make_shared<State>(rt, behaviour, std::move(settings))) {
    asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    _state->acceptor.open(at.protocol());
    _state->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    _state->acceptor.bind(at);
    _state->acceptor.listen();
    // The accept loop and stop's close run on the acceptor's strand, never at once.
    asio::co_spawn(_state->strand, acceptLoop(_state), [state = _state](std::exception_ptr error) {
      if (error) state->rt.reportUncaught(error);
    });
  }
  ~TestNode() { stop(); }

  // Once: a second stop (the destructor's) must not close the acceptor on another of the
  // runtime's threads at the same time.
  void stop() {
    auto state = _state;
    if (state->stopped.exchange(true)) return;
    asio::post(state->acceptor.get_executor(), [state] {
      std::error_code ignored;
      state->acceptor.close(ignored);
      std::lock_guard lock(state->mutex);
      for (auto& conn : state->held) conn->close();
      for (auto& server : state->servers) server->close();
    });
  }

  std::string address() const {
    return runtime::joinHostPort("127.0.0.1", std::to_string(_state->acceptor.local_endpoint().port()));
  }
  int accepted() const { return _state->accepted.load(); }
  // Server connections that logged in.
  std::size_t logins() const {
    std::lock_guard lock(_state->mutex);
    return _state->servers.size();
  }

 private:
  struct State {
    State(runtime::Runtime& r, NodeBehaviour b, ssh::ServerSettings s)
        : rt(r), behaviour(b), settings(std::move(s)), strand(asio::make_strand(r.executor())), acceptor(strand) {}
    runtime::Runtime& rt;
    std::atomic<bool> stopped{false};
    NodeBehaviour behaviour;
    ssh::ServerSettings settings;
    asio::strand<asio::any_io_executor> strand;
    asio::ip::tcp::acceptor acceptor;
    std::atomic<int> accepted{0};
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<runtime::Conn>> held;
    std::vector<std::shared_ptr<ssh::ServerConnection>> servers;
  };

  static asio::awaitable<void> serve(std::shared_ptr<State> state, std::shared_ptr<runtime::Conn> conn) {
    auto accepting = ssh::acceptClient(state->rt, conn, state->settings);
    auto server = co_await std::move(accepting);
    if (!server) co_return;
    std::lock_guard lock(state->mutex);
    state->servers.push_back(std::move(*server));
  }

  static asio::awaitable<void> banner(std::shared_ptr<runtime::Conn> conn) {
    auto line = bytes("SSH-2.0-Stalling_1.0\r\n");
    co_await conn->write(line);
  }

  static asio::awaitable<void> acceptLoop(std::shared_ptr<State> state) {
    for (;;) {
      std::error_code ec;
      // The connection itself lives on the runtime's executor, as the client's does.
      asio::ip::tcp::socket socket =
          co_await state->acceptor.async_accept(state->rt.executor(), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      ++state->accepted;
      std::shared_ptr<runtime::Conn> conn = runtime::TcpConn::adopt(state->rt, std::move(socket));
      switch (state->behaviour) {
        case NodeBehaviour::silent:
          break;
        case NodeBehaviour::bannerThenStall:
          state->rt.spawn(banner(conn));
          break;
        case NodeBehaviour::sshServer:
          state->rt.spawn(serve(state, conn));
          break;
      }
      std::lock_guard lock(state->mutex);
      state->held.push_back(std::move(conn));
    }
  }

  std::shared_ptr<State> _state;
};

// A tracked carrier connection of a dialler with candidate ports: it has another port to
// fall back to, and records when it is told its port stalled.
struct FallbackRecord {
  std::atomic<int> stalled{0};
  std::atomic<int> dials{0};
};

class FallbackConn final : public runtime::ConnWrapper, public PortFallback {
 public:
  FallbackConn(std::shared_ptr<runtime::Conn> inner, std::shared_ptr<FallbackRecord> record)
      : ConnWrapper(std::move(inner)), _record(std::move(record)) {}
  bool HasFallbackPorts() override { return true; }
  void MarkStalled() override { ++_record->stalled; }

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<PortFallback>(this, type);
  }

 private:
  std::shared_ptr<FallbackRecord> _record;
};

inline asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialFallback(
    std::shared_ptr<runtime::TcpDialer> dialer, std::shared_ptr<FallbackRecord> record,
    std::vector<std::string> ports, runtime::CancelToken token, std::string address) {
  // Every dial of the node goes to its next candidate port; the last one stays.
  const int n = record->dials++;
  (void)address;
  const std::string& target = ports[std::min<std::size_t>(static_cast<std::size_t>(n), ports.size() - 1)];
  auto dialing = dialer->dial(std::move(token), target);
  auto got = co_await std::move(dialing);
  if (!got) co_return got.error();
  std::shared_ptr<runtime::Conn> conn = std::make_shared<FallbackConn>(std::move(*got), record);
  co_return conn;
}

// A dialler whose n-th dial of the node goes to `ports[n]` (the last one again after that).
inline SSHDialFunc fallbackDialler(runtime::Runtime& rt, std::shared_ptr<FallbackRecord> record,
                                   std::vector<std::string> ports) {
  auto dialer = std::make_shared<runtime::TcpDialer>(rt);
  return [dialer, record, ports](runtime::CancelToken token, std::string, std::string address) {
    return dialFallback(dialer, record, ports, std::move(token), std::move(address));
  };
}

// The outcomes reported to AddressResult, in order.
struct AddressLog {
  std::mutex mutex;
  std::vector<std::pair<std::string, runtime::Error>> entries;

  SSHAddressResultFunc func() {
    return [this](const std::string& address, const runtime::Error& err) {
      std::lock_guard lock(mutex);
      entries.emplace_back(address, err);
    };
  }
  std::vector<std::pair<std::string, runtime::Error>> snapshot() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

// Reads exactly `n` bytes (or until an error).
inline asio::awaitable<std::string> readExactly(std::shared_ptr<runtime::Conn> conn, std::size_t n) {
  std::string out;
  std::vector<std::byte> buffer(64 * 1024);
  while (out.size() < n) {
    auto got = co_await conn->read(std::span(buffer).first(std::min(buffer.size(), n - out.size())));
    out += text(std::span(buffer).first(got.bytes));
    if (!got.ok()) break;
  }
  co_return out;
}

// Writes `data` and reads the echo back.
inline asio::awaitable<std::string> echo(Carrier carrier, std::string data) {
  auto payload = bytes(data);
  auto written = co_await carrier->write(payload);
  if (!written.ok()) co_return "write failed: " + written.error.message();
  std::shared_ptr<runtime::Conn> conn = carrier;
  auto reading = readExactly(conn, data.size());
  co_return co_await std::move(reading);
}

}  // namespace korvel::core::draxo::sshtest
