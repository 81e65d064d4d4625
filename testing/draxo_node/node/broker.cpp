#include "testing/draxo_node/node/broker.h"

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node/node_session.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/draxo_node/node/stdio_conn.h"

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

asio::awaitable<void> acceptLoop(runtime::Runtime* rt, asio::local::stream_protocol::acceptor* acceptor,
                                 std::string settingsPath) {
  auto sessions = makeResumableSessions();
  for (;;) {
    auto [ec, socket] = co_await acceptor->async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    const int fd = socket.release();
    const int writeFd = ::dup(fd);
    if (writeFd < 0) {
      ::close(fd);
      continue;
    }
    auto carrier = makeStdioConn(*rt, fd, writeFd);
    rt->spawn(serveOne(rt, carrier, settingsPath, sessions));
  }
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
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

int relayToBroker(const std::string& socketPath) {
  const int fd = connectToBroker(socketPath);
  if (fd < 0) return 1;
  // Channel to broker on a thread of its own; broker to channel here. The process ends
  // when the broker ends this connection (it has seen the channel's end, or ends the session).
  std::thread upstream([fd] {
    static char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !writeAll(fd, buffer, static_cast<std::size_t>(n))) break;
    }
    ::shutdown(fd, SHUT_WR);
  });
  upstream.detach();
  static char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !writeAll(1, buffer, static_cast<std::size_t>(n))) break;
  }
  return 0;
}

}  // namespace korvel::testing::draxo_node
