/*
 * Turns each TCP connection request from the stack into a proxied stream. The installed handler
 * spawns one serve coroutine per request, which dials the proxy, runs the SOCKS exchange, and only
 * then accepts the application's side and relays. The handler holds the forwarder weakly, while a
 * running serve holds it strongly, so dropping the last outside pointer stops new flows but lets
 * those in progress finish. The runtime is kept by reference and must outlive them all.
 */
#include "tools/proxy_engines/socks_flow_forwarder.h"

#include <vector>

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "tools/proxy_engines/socks5_connect.h"

namespace korvel::tools::proxy_engines {

namespace {

// Copies one way until the source ends or fails, then passes the end on: a half-close
// where the other side can take one, else a close.
asio::awaitable<void> copyThenEnd(std::shared_ptr<runtime::Conn> from, std::shared_ptr<runtime::Conn> to) {
  std::vector<std::byte> buffer(64 * 1024);
  bool clean = false;
  for (;;) {
    auto r = co_await from->read(buffer);
    // Bytes are passed on before the error is looked at, so data that arrives together with the
    // end of the stream is not lost.
    if (r.bytes > 0) {
      auto w = co_await to->write(std::span<const std::byte>(buffer.data(), r.bytes));
      if (w.error) break;
    }
    if (r.error) {
      clean = runtime::is(r.error, runtime::ErrorKind::endOfStream);
      break;
    }
  }
  auto* halfCloser = to->as<runtime::HalfCloser>();
  // A clean end closes only the write side, so the opposite copy can still deliver an answer.
  // After a failure both connections are closed, which also ends the opposite copy.
  if (clean && halfCloser != nullptr) {
    (void)halfCloser->closeWrite();
  } else {
    (void)to->close();
    (void)from->close();
  }
}

// Returns when the application's direction ends. The spawned copy holds its own pointers to both
// connections, so it may run on after that.
asio::awaitable<void> relay(runtime::Runtime& runtime, std::shared_ptr<runtime::Conn> application,
                            std::shared_ptr<runtime::Conn> proxy) {
  runtime.spawn(copyThenEnd(proxy, application));
  co_await copyThenEnd(application, proxy);
}

}  // namespace

SocksFlowForwarder::SocksFlowForwarder(PrivateTag, runtime::Runtime& runtime, SocksFlowOptions options)
    : _runtime(runtime), _options(std::move(options)) {}

std::shared_ptr<SocksFlowForwarder> SocksFlowForwarder::install(runtime::Runtime& runtime,
                                                                netstack::tcp::TcpProtocol& tcp,
                                                                SocksFlowOptions options) {
  auto self = std::make_shared<SocksFlowForwarder>(PrivateTag{}, runtime, std::move(options));
  // A strong pointer in the handler would form a cycle through `_forwarder`, and the forwarder
  // would never be destroyed.
  std::weak_ptr<SocksFlowForwarder> weak = self;
  self->_forwarder = netstack::tcp::TcpForwarder::install(
      tcp, {}, [weak](std::shared_ptr<netstack::tcp::TcpForwarderRequest> request) {
        auto forwarder = weak.lock();
        if (!forwarder) {
          request->complete(true);
          return;
        }
        forwarder->_runtime.spawn(serve(forwarder, std::move(request)));
      });
  return self;
}

asio::awaitable<void> SocksFlowForwarder::serve(std::shared_ptr<SocksFlowForwarder> self,
                                                std::shared_ptr<netstack::tcp::TcpForwarderRequest> request) {
  const auto& id = request->id();
  // The stack stands in for the remote host, so its local address and port are the destination the
  // application asked for.
  const std::string flow = netstack::joinAddressPort(id.localAddress, id.localPort);
  const auto log = [&self](const std::string& line) {
    if (self->_options.log) self->_options.log(line);
  };
  const runtime::TcpDialer dialer(self->_runtime, {.connectTimeout = self->_options.dialTimeout});
  auto dialing = dialer.dial(runtime::CancelToken(),
                             asio::ip::tcp::endpoint(self->_options.proxyHost.toAsio(), self->_options.proxyPort));
  runtime::Result<std::shared_ptr<runtime::Conn>> proxy = co_await std::move(dialing);
  // The exchange gets a fresh limit after the connect, so with the default of 10 seconds a flow
  // may wait about 20 in all. The deadline is taken off before relaying, since it would otherwise
  // cut a long flow.
  if (proxy) {
    (void)(*proxy)->setDeadline(self->_runtime.now() + self->_options.dialTimeout);
    auto asking = socks5Connect(*proxy, SocksDestination{.address = id.localAddress, .port = id.localPort});
    proxy = co_await std::move(asking);
  }
  // Covers both a failed dial and a failed exchange; in the second case socks5Connect has already
  // closed the connection.
  if (!proxy) {
    self->_refused.fetch_add(1);
    log("refused " + flow + ": " + proxy.error().message());
    request->complete(true);
    co_return;
  }
  (void)(*proxy)->setDeadline(time::MonoTime{});
  auto accepting = request->createEndpoint();
  auto application = co_await std::move(accepting);
  // Completed without a reset whether or not the endpoint was made; a failure there is counted
  // neither as opened nor as refused.
  request->complete(false);
  if (!application) {
    (void)(*proxy)->close();
    co_return;
  }
  self->_opened.fetch_add(1);
  log("opened " + flow);
  auto relaying = relay(self->_runtime, *application, *proxy);
  co_await std::move(relaying);
}

}  // namespace korvel::tools::proxy_engines
