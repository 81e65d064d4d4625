#include "testing/draxo_node/node2/broker2.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node/broker.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/draxo_node/node/stdio_handover.h"
#include "testing/draxo_node/node2/node2.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// One connection to the broker socket: the carrier's descriptors, the carrier served on
// them, then the status for its process.
asio::awaitable<void> serveHanded(runtime::Runtime* rt, Node2* node, std::shared_ptr<HandoverSocket> control,
                                  std::string settingsPath) {
  auto carrier = co_await receiveHandedCarrier(*rt, control);
  if (!carrier) co_return;
  co_await serveOne(node, carrier, std::move(settingsPath));
  co_await releaseHandedCarrier(control, carrier);
}

asio::awaitable<void> acceptLoop(runtime::Runtime* rt, Node2* node, asio::local::stream_protocol::acceptor* acceptor,
                                 std::string settingsPath) {
  for (;;) {
    auto [ec, socket] = co_await acceptor->async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    rt->spawn(serveHanded(rt, node, std::make_shared<HandoverSocket>(std::move(socket)), settingsPath));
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

}  // namespace korvel::testing::draxo_node
