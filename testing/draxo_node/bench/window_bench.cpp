// One protocol 1 flow over a long path: a client session and the test node in one process,
// joined by a link of a given round trip and rate (two socket pairs with a relay that holds
// every byte for half the round trip and sends at most the link's rate, in each direction).
// The node's destination is a loopback TCP server that sends the download's bytes (or
// counts the upload's). The flow's rate is set against the link's, once with the receive
// windows this client offers and sizes to the path, once with a fixed 4 MiB flow window as
// a session without window sizing grants.
//
//   korvel_draxo_window_bench [MiB, default 512] [round trip ms, default 100]
//                             [link Mbit/s, default 1000] [rounds, default 3]
//
// Build the Release configuration; not a test.

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/receive_budget.h"
#include "native/draxo/core/session/session.h"
#include "testing/draxo_node/node/node_session.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/support/bench_stats.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace korvel;
using Clock = std::chrono::steady_clock;
namespace draxo = core::draxo;
using korvel::testing::median;

// One direction of the link: bytes read from `from` are written to `to` half a round trip
// later, no faster than the rate; the link holds at most `queueLimit` bytes (a router's
// queue), beyond which it stops reading and its sender waits. Owns both descriptors.
class LinkDirection {
 public:
  LinkDirection(int from, int to, Clock::duration oneWay, double bytesPerSecond, std::size_t queueLimit)
      : _from(from), _to(to), _oneWay(oneWay), _rate(bytesPerSecond), _limit(queueLimit) {
    _reader = std::thread([this] { readLoop(); });
    _writer = std::thread([this] { writeLoop(); });
  }
  ~LinkDirection() {
    {
      std::lock_guard lock(_mu);
      _stopping = true;
    }
    _cv.notify_all();
    ::shutdown(_from, SHUT_RDWR);
    ::shutdown(_to, SHUT_RDWR);
    _reader.join();
    _writer.join();
    ::close(_from);
    ::close(_to);
  }

 private:
  struct Piece {
    Clock::time_point due;
    std::vector<char> bytes;
  };

  void readLoop() {
    Clock::time_point departs = Clock::now();
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const ssize_t n = ::read(_from, buffer.data(), buffer.size());
      std::unique_lock lock(_mu);
      if (n <= 0 || _stopping) {
        _ended = true;
        _cv.notify_all();
        return;
      }
      const auto now = Clock::now();
      departs = std::max(departs, now) + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(static_cast<double>(n) / _rate));
      _queued += static_cast<std::size_t>(n);
      _pieces.push_back(Piece{departs + _oneWay, std::vector<char>(buffer.begin(), buffer.begin() + n)});
      _cv.notify_all();
      _cv.wait(lock, [this] { return _stopping || _queued < _limit; });
    }
  }

  void writeLoop() {
    for (;;) {
      Piece next;
      {
        std::unique_lock lock(_mu);
        _cv.wait(lock, [this] { return _stopping || !_pieces.empty() || _ended; });
        if (_stopping || (_pieces.empty() && _ended)) break;
        const auto due = _pieces.front().due;
        if (Clock::now() < due) {
          _cv.wait_until(lock, due, [this] { return _stopping; });
          continue;
        }
        next = std::move(_pieces.front());
        _pieces.pop_front();
        _queued -= next.bytes.size();
      }
      _cv.notify_all();
      std::size_t done = 0;
      while (done < next.bytes.size()) {
        const ssize_t n = ::write(_to, next.bytes.data() + done, next.bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
      }
    }
    ::shutdown(_to, SHUT_WR);
  }

  const int _from;
  const int _to;
  const Clock::duration _oneWay;
  const double _rate;
  const std::size_t _limit;
  std::mutex _mu;
  std::condition_variable _cv;
  std::deque<Piece> _pieces;
  std::size_t _queued = 0;
  bool _ended = false;
  bool _stopping = false;
  std::thread _reader;
  std::thread _writer;
};

// A loopback TCP server: each connection gets `bytes` bytes and its end (download), or is
// read to its end (upload), counting what it took.
class BulkServer {
 public:
  BulkServer(std::size_t bytes, bool send) : _bytes(bytes), _send(send) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::listen(_fd, 8) != 0) {
      return;
    }
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this] { serve(); });
  }
  ~BulkServer() {
    ::shutdown(_fd, SHUT_RDWR);
    ::close(_fd);
    if (_thread.joinable()) _thread.join();
  }
  std::uint16_t port() const { return _port; }
  std::size_t took() const { return _took.load(); }

 private:
  void serve() {
    for (;;) {
      const int conn = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) return;
      std::vector<char> buffer(256 * 1024, 'x');
      if (_send) {
        std::size_t left = _bytes;
        while (left > 0) {
          const ssize_t n = ::write(conn, buffer.data(), std::min(left, buffer.size()));
          if (n <= 0) break;
          left -= static_cast<std::size_t>(n);
        }
      } else {
        for (;;) {
          const ssize_t n = ::read(conn, buffer.data(), buffer.size());
          if (n <= 0) break;
          _took += static_cast<std::size_t>(n);
        }
      }
      ::close(conn);
    }
  }

  const std::size_t _bytes;
  const bool _send;
  int _fd = -1;
  std::uint16_t _port = 0;
  std::atomic<std::size_t> _took{0};
  std::thread _thread;
};

struct Path {
  Clock::duration roundTrip;
  double bytesPerSecond;
};

asio::awaitable<runtime::Result<std::shared_ptr<draxo::Session>>> sessionOver(runtime::Runtime& rt,
                                                                             std::shared_ptr<runtime::Conn> carrier,
                                                                             draxo::Options options) {
  co_return co_await draxo::newSession(rt, runtime::CancelToken::background(), std::move(carrier), std::move(options));
}

asio::awaitable<runtime::Result<std::shared_ptr<draxo::Flow>>> openTo(std::shared_ptr<draxo::Session> s,
                                                                      std::uint16_t port) {
  co_return co_await s->DialContext(runtime::CancelToken::background(), "tcp", "127.0.0.1:" + std::to_string(port));
}

asio::awaitable<std::size_t> readToEnd(std::shared_ptr<draxo::Flow> flow) {
  std::size_t got = 0;
  for (;;) {
    auto chunk = co_await flow->ReadChunk();
    if (!chunk) co_return got;
    got += chunk->size();
  }
}

asio::awaitable<runtime::Error> writeAll(std::shared_ptr<draxo::Flow> flow, std::size_t bytes) {
  std::vector<std::byte> piece(256 * 1024, std::byte{'y'});
  while (bytes > 0) {
    const std::size_t n = std::min(bytes, piece.size());
    auto wrote = co_await flow->write(std::span<const std::byte>(piece).first(n));
    if (wrote.error) co_return wrote.error;
    bytes -= n;
  }
  co_return co_await flow->CloseWrite();
}

// Moves `bytes` through one flow of a fresh session over the path; MB/s (10^6 bytes), or a
// negative number when something failed.
double runOnce(const Path& path, std::size_t bytes, bool download, const draxo::Limits& offer) {
  int client[2];
  int node[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, client) != 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, node) != 0) {
    return -1;
  }
  const auto oneWay = path.roundTrip / 2;
  const auto bdp = static_cast<std::size_t>(path.bytesPerSecond * std::chrono::duration<double>(path.roundTrip).count());
  const std::size_t queue = bdp + (4u << 20);
  BulkServer server(bytes, download);
  double rate = -1;
  {
    LinkDirection up(client[1], node[1], oneWay, path.bytesPerSecond, queue);
    LinkDirection down(::dup(node[1]), ::dup(client[1]), oneWay, path.bytesPerSecond, queue);

    runtime::Runtime nodeRt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
    testing::draxo_node::NodeSettings settings;
    auto nodeCarrier = testing::draxo_node::makeStdioConn(nodeRt, node[0], ::dup(node[0]));
    nodeRt.spawn([](runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier,
                    testing::draxo_node::NodeSettings s) -> asio::awaitable<void> {
      (void)co_await testing::draxo_node::serveNodeSession(rt, std::move(carrier), std::move(s));
    }(nodeRt, nodeCarrier, settings));

    runtime::Runtime clientRt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 2});
    draxo::Options options;
    options.Limits = offer;
    options.Budget = std::make_shared<draxo::ReceiveBudget>(draxo::kTunnelReceiveBudget);
    auto carrier = testing::draxo_node::makeStdioConn(clientRt, client[0], ::dup(client[0]));
    auto session = runtime::runBlocking(clientRt, sessionOver(clientRt, carrier, options));
    if (session) {
      auto flow = runtime::runBlocking(clientRt, openTo(*session, server.port()));
      if (flow) {
        const auto began = Clock::now();
        bool done = false;
        if (download) {
          done = runtime::runBlocking(clientRt, readToEnd(*flow)) == bytes;
        } else {
          done = !runtime::runBlocking(clientRt, writeAll(*flow, bytes));
          // Done once the destination has taken everything.
          while (done && server.took() < bytes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        if (done) rate = static_cast<double>(bytes) / seconds / 1e6;
        (*flow)->close();
      }
      (*session)->Close();
    }
    carrier->close();
    nodeCarrier->close();
  }
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
  const long rttMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100;
  const double mbit = argc > 3 ? std::strtod(argv[3], nullptr) : 1000;
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  const Path path{std::chrono::milliseconds(rttMs), mbit * 1e6 / 8};
  const std::size_t bytes = mib << 20;

  draxo::Limits sized = draxo::DefaultLimits();
  sized.RequiredFeatures = {"tcp"};
  draxo::Limits fixed = sized;
  fixed.ConnectionWindow = 8u << 20;
  fixed.StreamWindow = draxo::defaultStreamWindow;
  fixed.MaxStreamWindow = draxo::defaultStreamWindow;

  std::printf("one flow, %zu MiB, %ld ms round trip, link %.0f Mbit/s = %.1f MB/s\n", mib, rttMs, mbit,
              path.bytesPerSecond / 1e6);
  std::printf("%-38s %12s %12s\n", "windows", "down MB/s", "up MB/s");
  struct Case {
    const char* name;
    const draxo::Limits* offer;
  };
  for (const Case& c : {Case{"fixed 4 MiB flow window", &fixed}, Case{"sized to the path (default offer)", &sized}}) {
    std::vector<double> down;
    std::vector<double> up;
    for (int r = 0; r < rounds; ++r) {
      down.push_back(runOnce(path, bytes, true, *c.offer));
      up.push_back(runOnce(path, bytes, false, *c.offer));
    }
    std::printf("%-38s %12.1f %12.1f\n", c.name, median(down), median(up));
  }
  return 0;
}
