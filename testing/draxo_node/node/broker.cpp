#include "testing/draxo_node/node/broker.h"

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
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
#include <thread>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;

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
// closes it: its own session, a session resumed on it, or a session that drops it.
asio::awaitable<void> releaseOnceClosed(std::shared_ptr<HandoverSocket> control,
                                        std::shared_ptr<HandedCarrier> carrier) {
  co_await carrier->waitClosed();
  co_await releaseHandedCarrier(control, carrier);
}

// One connection to the broker socket: the carrier's descriptors, then a session served
// on them.
asio::awaitable<void> serveHanded(runtime::Runtime* rt, std::shared_ptr<HandoverSocket> control,
                                  std::string settingsPath, std::shared_ptr<ResumableSessions> sessions) {
  auto carrier = co_await receiveHandedCarrier(*rt, control);
  if (!carrier) co_return;
  rt->spawn(releaseOnceClosed(control, carrier));
  co_await serveOne(rt, carrier, std::move(settingsPath), std::move(sessions));
}

asio::awaitable<void> acceptLoop(runtime::Runtime* rt, asio::local::stream_protocol::acceptor* acceptor,
                                 std::string settingsPath) {
  auto sessions = makeResumableSessions();
  for (;;) {
    auto [ec, socket] = co_await acceptor->async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    rt->spawn(serveHanded(rt, std::make_shared<HandoverSocket>(std::move(socket)), settingsPath, sessions));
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
  runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
  ::unlink(settings->brokerSocket.c_str());
  asio::local::stream_protocol::acceptor acceptor(rt.context());
  std::error_code ec;
  acceptor.open(asio::local::stream_protocol(), ec);
  if (!ec) acceptor.bind(asio::local::stream_protocol::endpoint(settings->brokerSocket), ec);
  if (!ec) acceptor.listen(64, ec);
  if (ec) return Error::fromOs(ec).wrap("listen on " + settings->brokerSocket);
  runtime::runBlocking(rt, acceptLoop(&rt, &acceptor, settingsPath));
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
