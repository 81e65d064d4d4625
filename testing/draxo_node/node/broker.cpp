#include "testing/draxo_node/node/broker.h"

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node/carrier_placement.h"
#include "testing/draxo_node/node/node_session.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/draxo_node/node/stdio_handover.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;

// The broker's runtimes, one thread each, and which of them serves each carrier.
struct BrokerRuntimes {
  explicit BrokerRuntimes(std::size_t count) : placement(count) {
    for (std::size_t i = 0; i < count; ++i) {
      runtimes.push_back(std::make_unique<runtime::Runtime>(time::SystemClock::instance(),
                                                            runtime::Runtime::Options{.threads = 1}));
    }
  }
  std::vector<std::unique_ptr<runtime::Runtime>> runtimes;
  CarrierPlacement placement;
};

asio::awaitable<void> serveOne(runtime::Runtime* rt, std::shared_ptr<runtime::Conn> carrier, std::string settingsPath,
                               std::shared_ptr<ResumableSessions> sessions) {
  auto settings = readNodeSettings(settingsPath);
  if (!settings) {
    std::cerr << "draxo node broker: " << settings.error() << "\n";
    carrier->close();
    co_return;
  }
  const Error ended = co_await serveNodeSession(*rt, carrier, std::move(*settings), sessions);
  (void)ended;
}

// The carrier's process ends, and sshd ends its channel, once whoever holds the carrier
// closes it: its own session, a session resumed on it, or a session that drops it. Its
// runtime serves one carrier less from then on.
asio::awaitable<void> releaseOnceClosed(BrokerRuntimes* all, std::size_t placed,
                                        std::shared_ptr<HandoverSocket> control,
                                        std::shared_ptr<HandedCarrier> carrier) {
  co_await carrier->waitClosed();
  all->placement.release(placed);
  co_await releaseHandedCarrier(control, carrier);
}

// One connection to the broker socket, on the runtime placed for it: the carrier's
// descriptors, then a session served on them.
asio::awaitable<void> serveHanded(BrokerRuntimes* all, std::size_t placed, std::shared_ptr<HandoverSocket> control,
                                  std::string settingsPath, std::shared_ptr<ResumableSessions> sessions) {
  runtime::Runtime* rt = all->runtimes[placed].get();
  auto carrier = co_await receiveHandedCarrier(*rt, control);
  if (!carrier) {
    all->placement.release(placed);
    co_return;
  }
  rt->spawn(releaseOnceClosed(all, placed, control, carrier));
  co_await serveOne(rt, carrier, std::move(settingsPath), std::move(sessions));
}

asio::awaitable<void> acceptLoop(BrokerRuntimes* all, asio::local::stream_protocol::acceptor* acceptor,
                                 std::string settingsPath) {
  auto sessions = makeResumableSessions();
  for (;;) {
    auto [ec, socket] = co_await acceptor->async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    const std::size_t placed = all->placement.place();
    runtime::Runtime* rt = all->runtimes[placed].get();
    // The connection moves to the placed runtime's context, so that all of its I/O, and
    // the carrier's, is that runtime's thread's.
    std::error_code moved;
    const int fd = socket.release(moved);
    auto control = std::make_shared<HandoverSocket>(rt->context());
    if (!moved) control->assign(asio::local::stream_protocol(), fd, moved);
    if (moved) {
      if (fd >= 0 && !control->is_open()) ::close(fd);
      all->placement.release(placed);
      continue;
    }
    rt->spawn(serveHanded(all, placed, std::move(control), settingsPath, sessions));
  }
}

}  // namespace

Error runBroker(const std::string& settingsPath) {
  // The broker belongs to the test process that started it, even when that test is killed.
  // Not a parent-death signal: that follows the thread that forked the broker, and a test
  // may start its node from a thread that ends at once. An orphan is handed to another
  // process, which its parent's id shows.
  const pid_t parent = ::getppid();
  std::thread([parent] {
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::_exit(0);
  }).detach();
  auto settings = readNodeSettings(settingsPath);
  if (!settings) return settings.error();
  if (settings->brokerSocket.empty()) return Error::make(runtime::ErrorKind::invalidArgument, "no broker socket set");
  // Each carrier's session runs on one runtime of one thread, so a session needs no locks;
  // parallel carriers use as many threads. The accept loop runs on the first.
  BrokerRuntimes all(brokerRuntimeCount(std::thread::hardware_concurrency()));
  runtime::Runtime& first = *all.runtimes.front();
  ::unlink(settings->brokerSocket.c_str());
  asio::local::stream_protocol::acceptor acceptor(first.context());
  std::error_code ec;
  acceptor.open(asio::local::stream_protocol(), ec);
  if (!ec) acceptor.bind(asio::local::stream_protocol::endpoint(settings->brokerSocket), ec);
  if (!ec) acceptor.listen(64, ec);
  if (ec) return Error::fromOs(ec).wrap("listen on " + settings->brokerSocket);
  runtime::runBlocking(first, acceptLoop(&all, &acceptor, settingsPath));
  return {};
}

int connectToBroker(const std::string& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) {
    std::cerr << "draxo node: the broker socket path is too long: " << socketPath << "\n";
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::cerr << "draxo node: no socket for the broker: " << std::strerror(errno) << "\n";
    return -1;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::cerr << "draxo node: cannot reach the broker at " << socketPath << ": " << std::strerror(errno) << "\n";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace korvel::testing::draxo_node
