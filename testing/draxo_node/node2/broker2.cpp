#include "testing/draxo_node/node2/broker2.h"

#include "lib/runtime/conn_errors.h"
#include "testing/draxo_node/node/descriptor_passing.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node/broker.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/draxo_node/node2/node2.h"

#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;

asio::awaitable<void> serveOne(Node2* node, std::shared_ptr<runtime::Conn> carrier, std::string settingsPath) {
  auto settings = readNodeSettings(settingsPath);
  if (!settings) {
    std::cerr << "draxo node broker: " << settings.error() << "\n";
    carrier->close();
    co_return;
  }
  const Error ended = co_await node->serveCarrier(carrier, std::move(*settings));
  (void)ended;
}

using ControlSocket = asio::local::stream_protocol::socket;

constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);
// The one byte sent with the carrier's standard input and output, in that order.
constexpr std::byte kStdioTag{'c'};
// The status the broker gives a carrier it served: whatever ended the carrier, its process
// ends as a relay's did when the broker let go of it.
constexpr std::byte kServedStatus{0};

// The carrier's process went away before its carrier ended (the control socket reads its
// end): the carrier ends with it. Returns when the control socket is closed instead.
asio::awaitable<void> watchCarrierProcess(std::shared_ptr<ControlSocket> control,
                                          std::shared_ptr<runtime::Conn> carrier) {
  auto [ec] = co_await control->async_wait(ControlSocket::wait_read, kAsTuple);
  if (!ec) carrier->close();
}

// One connection to the broker socket: the carrier's descriptors, the carrier served on
// them, then the status for its process.
asio::awaitable<void> serveHanded(runtime::Runtime* rt, Node2* node, std::shared_ptr<ControlSocket> control,
                                  std::string settingsPath) {
  std::error_code ignored;
  control->non_blocking(true, ignored);
  runtime::Result<PassedDescriptors> got = runtime::Error();
  for (;;) {
    auto [ec] = co_await control->async_wait(ControlSocket::wait_read, kAsTuple);
    if (ec) co_return;
    got = receiveDescriptors(control->native_handle(), 2);
    if (got || got.error().osCode() != std::errc::resource_unavailable_try_again) break;
  }
  if (!got) co_return;
  if (got->tag != kStdioTag || got->fds.size() != 2) {
    for (const int fd : got->fds) ::close(fd);
    co_return;
  }
  auto carrier = makeStdioConn(*rt, got->fds[0], got->fds[1]);
  rt->spawn(watchCarrierProcess(control, carrier));
  co_await serveOne(node, carrier, std::move(settingsPath));
  // Closing the broker's descriptors is sshd's end of the carrier's output; the process
  // then exits, which ends the channel.
  carrier->close();
  const std::byte status = kServedStatus;
  (void)co_await asio::async_write(*control, asio::buffer(&status, 1), kAsTuple);
  control->close(ignored);
}

asio::awaitable<void> acceptLoop(runtime::Runtime* rt, Node2* node, asio::local::stream_protocol::acceptor* acceptor,
                                 std::string settingsPath) {
  for (;;) {
    auto [ec, socket] = co_await acceptor->async_accept(kAsTuple);
    if (ec) co_return;
    rt->spawn(serveHanded(rt, node, std::make_shared<ControlSocket>(std::move(socket)), settingsPath));
  }
}

}  // namespace

std::string draxo2BrokerSocket(const NodeSettings& settings) {
  return settings.brokerSocket.empty() ? std::string() : settings.brokerSocket + ".draxo2";
}

Error startDraxo2Broker(const std::string& settingsPath) {
  auto settings = readNodeSettings(settingsPath);
  if (!settings) return settings.error();
  const std::string path = draxo2BrokerSocket(*settings);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    return Error::make(runtime::ErrorKind::invalidArgument, "no usable protocol 2 broker socket");
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    const Error err = Error::fromOs(std::error_code(errno, std::generic_category())).wrap("listen on " + path);
    if (fd >= 0) ::close(fd);
    return err;
  }
  std::thread([fd, settingsPath] {
    runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
    asio::local::stream_protocol::acceptor acceptor(rt.context());
    std::error_code ec;
    acceptor.assign(asio::local::stream_protocol(), fd, ec);
    if (ec) return;
    Node2 node(rt);
    runtime::runBlocking(rt, acceptLoop(&rt, &node, &acceptor, settingsPath));
  }).detach();
  return {};
}

int serveDraxo2Carrier(NodeSettings settings) {
  runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
  auto carrier = makeStdioConn(rt, 0, 1);
  Node2 node(rt);
  const Error err = runtime::runBlocking(rt, node.serveCarrier(carrier, std::move(settings)));
  if (err && !runtime::is(err, runtime::ErrorKind::endOfStream) && !runtime::is(err, runtime::ErrorKind::closed)) {
    std::cerr << "draxo node: protocol 2 carrier ended: " << err << "\n";
    return 1;
  }
  return 0;
}

int handDraxo2CarrierToBroker(const std::string& socketPath) {
  const int fd = connectToBroker(socketPath);
  if (fd < 0) return 1;
  const std::array<int, 2> stdio{0, 1};
  if (const Error err = sendDescriptors(fd, kStdioTag, stdio)) {
    std::cerr << "draxo node: cannot hand the carrier to the broker at " << socketPath << ": " << err << "\n";
    return 1;
  }
  // The broker's descriptors are the carrier's from here on: sshd is to see the carrier's
  // end when the broker closes them, not when this process does.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::close(null);
  }
  std::byte status{1};
  ssize_t n = -1;
  do {
    n = ::read(fd, &status, 1);
  } while (n < 0 && errno == EINTR);
  // Without a status the broker went away, and the carrier with it.
  return n == 1 ? std::to_integer<int>(status) : 1;
}

}  // namespace korvel::testing::draxo_node
