// The client against the test node's protocol 2 side in this process, over in-memory
// carriers, to a loopback web-like server: a response a little larger than a new stream's
// first credit must come through at the pace of the path, not at the pace of the credit
// probes or the idle acknowledgements. The destination is a real socket, so this runs on
// real time; a stall shows as the node's credit probe, sent only after a stream of its has
// waited for the client's grant for half a second.

#include "native/draxo/core/draxo2/client/client2.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/runtime/conn_io.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/task_group.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node2/node2.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using testing::draxo_node::Node2;
using testing::draxo_node::NodeSettings;

// Answers each 4-byte request (a big-endian byte count) on a loopback connection with that
// many bytes, keeping the connection open for the next one, as a keep-alive web server does.
class SizedResponder {
 public:
  SizedResponder() {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(_fd, 16) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    _port = ntohs(addr.sin_port);
    _acceptor = std::thread([this] {
      for (;;) {
        const int conn = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) return;
        std::lock_guard lock(_mu);
        _open.push_back(conn);
        _workers.emplace_back([conn] { serve(conn); });
      }
    });
  }
  ~SizedResponder() {
    if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
    if (_acceptor.joinable()) _acceptor.join();
    std::lock_guard lock(_mu);
    for (int conn : _open) ::shutdown(conn, SHUT_RDWR);
    for (auto& w : _workers) w.join();
    for (int conn : _open) ::close(conn);
    if (_fd >= 0) ::close(_fd);
  }
  std::uint16_t port() const { return _port; }

 private:
  static void serve(int conn) {
    for (;;) {
      unsigned char req[4];
      std::size_t got = 0;
      while (got < sizeof req) {
        const ssize_t n = ::read(conn, req + got, sizeof req - got);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      const std::size_t size = (std::size_t{req[0]} << 24) | (std::size_t{req[1]} << 16) |
                               (std::size_t{req[2]} << 8) | req[3];
      const std::vector<char> body(size, 'r');
      for (std::size_t done = 0; done < size;) {
        const ssize_t w = ::write(conn, body.data() + done, size - done);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
      }
    }
  }

  int _fd = -1;
  std::uint16_t _port = 0;
  std::thread _acceptor;
  std::mutex _mu;
  std::vector<int> _open;
  std::vector<std::thread> _workers;
};

// A carrier: one end of an in-memory pipe, the node serving the other.
asio::awaitable<void> serve(Node2& node, std::shared_ptr<runtime::Conn> end, NodeSettings settings) {
  (void)co_await node.serveCarrier(std::move(end), std::move(settings));
}

preDial nodeCarrier(runtime::Runtime& rt, Node2& node) {
  auto pipe = runtime::makePipe(rt);
  rt.spawn(serve(node, pipe.second, NodeSettings{}));
  return preDial{pipe.first, "v4", runtime::Error{}};
}

asio::awaitable<preDial> ready(preDial d) { co_return d; }

asio::awaitable<runtime::Result<time::Duration>> fetchOnce(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> conn,
                                                           std::size_t n) {
  std::vector<std::byte> req{std::byte(n >> 24), std::byte(n >> 16), std::byte(n >> 8), std::byte(n)};
  const time::MonoTime began = rt.now();
  if (auto e = co_await runtime::writeFull(*conn, req)) co_return e;
  std::vector<std::byte> body(n);
  if (auto e = co_await runtime::readFull(*conn, body)) co_return e;
  co_return rt.now() - began;
}

class ClientNodeCreditTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (client) (void)runtime::runBlocking(rt, client->Close());
    client.reset();
  }

  // A client of `carriers` carriers, each an in-memory pipe served by the node.
  void dial(int carriers) {
    ClientConfig cfg;
    cfg.Carriers = carriers;
    cfg.Limits = DefaultLimits();
    cfg.Dial = [this](CancelToken, int) { return ready(nodeCarrier(rt, node)); };
    auto made = runtime::runBlocking(rt, Dial(rt, CancelToken::background(), cfg));
    ASSERT_TRUE(made) << made.error();
    client = *made;
  }

  // Asks for `size` bytes on `conn` and reads them all: how long it took.
  runtime::Result<time::Duration> fetch(const std::shared_ptr<runtime::Conn>& conn, std::size_t size) {
    return runtime::runBlocking(rt, fetchOnce(rt, conn, size));
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1}};
  Node2 node{rt};
  clientRef client;
};

// One connection's share of a page: fetches of the page's sizes in turn, each one's time
// (or -1 when it failed) added to `times`.
asio::awaitable<void> pageShare(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> conn, int first, int count,
                                std::shared_ptr<std::vector<std::int64_t>> times) {
  // Scripts, styles and images; two just past a new stream's first 64 KiB of credit.
  static constexpr std::size_t sizes[] = {2048, 8192, 25600, 65536 + 300, 4096, 16384, 1024, 32768, 70000};
  for (int i = first; i < first + count; ++i) {
    auto took = co_await fetchOnce(rt, conn, sizes[static_cast<std::size_t>(i) % std::size(sizes)]);
    times->push_back(took ? std::chrono::duration_cast<std::chrono::milliseconds>(*took).count() : -1);
  }
}

// A browser's cold page load: six new connections at once, then 102 resources over them.
// The first streams to receive must not be granted so much of the session's budget that
// the others wait for it to come back.
TEST_F(ClientNodeCreditTest, NoResourceOfAPageWaitsForTheSessionBudget) {
  SizedResponder web;
  ASSERT_NE(web.port(), 0);
  dial(4);
  constexpr int kConnections = 6;
  constexpr int kEach = 17;
  for (int load = 0; load < 3; ++load) {
    std::vector<std::shared_ptr<runtime::Conn>> conns;
    for (int i = 0; i < kConnections; ++i) {
      auto conn = runtime::runBlocking(rt, client->session()->DialContext(CancelToken::background(), "tcp",
                                                                         "127.0.0.1:" + std::to_string(web.port())));
      ASSERT_TRUE(conn) << conn.error();
      conns.push_back(*conn);
    }
    auto times = std::make_shared<std::vector<std::int64_t>>();
    runtime::TaskGroup page(rt, CancelToken::background());
    for (int i = 0; i < kConnections; ++i) {
      page.spawn(pageShare(rt, conns[static_cast<std::size_t>(i)], i * kEach, kEach, times));
    }
    (void)page.joinBlocking();
    const std::size_t done = times->size();
    ASSERT_EQ(done, std::size_t{kConnections * kEach}) << "load " << load;
    for (std::size_t i = 0; i < times->size(); ++i) EXPECT_GE((*times)[i], 0) << "load " << load << " fetch " << i;
    const std::uint64_t probes = runtime::runBlocking(rt, [this]() -> asio::awaitable<std::uint64_t> {
      co_return node.creditProbesSent();
    }());
    EXPECT_EQ(probes, 0u) << "load " << load << ": a stream waited for the client's grant (slowest fetch "
                          << *std::max_element(times->begin(), times->end()) << " ms)";
    for (auto& c : conns) c->close();
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
