#include "lib/runtime/udp_dialer.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/dialer_interrupt.h"
#include "lib/runtime/dialer_resolve.h"
#include "lib/runtime/udp_conn.h"

#include <vector>

namespace korvel::runtime {

namespace {

Result<std::shared_ptr<DatagramConn>> connectUdp(Runtime& runtime, const UdpDialOptions& options,
                                                 const asio::ip::udp::endpoint& endpoint) {
  const std::string what = "dial udp " + joinHostPort(unmapAddress(endpoint.address()).to_string(),
                                                      std::to_string(endpoint.port()));
  asio::ip::udp::socket socket(runtime.executor());
  std::error_code ec;
  socket.open(endpoint.protocol(), ec);
  if (ec) return socketError(ec, what);
  SocketControl control(socket.native_handle(), endpoint.protocol() == asio::ip::udp::v6());
  if (options.beforeConnect) {
    if (auto e = options.beforeConnect(control)) return e.wrap(what);
  }
  socket.connect(endpoint, ec);  // no packet is sent: this only fixes the peer
  if (ec) return socketError(ec, what);
  return std::shared_ptr<DatagramConn>(UdpConn::adopt(runtime, std::move(socket)));
}

}  // namespace

asio::awaitable<Result<std::shared_ptr<DatagramConn>>> UdpDialer::dial(CancelToken token,
                                                                       std::string address,
                                                                       IpFamily family) const {
  auto parts = splitHostPort(address);
  if (!parts) {
    co_return Error::make(ErrorKind::invalidArgument, "missing port in address " + address)
        .wrap("dial udp " + address);
  }
  auto port = parsePort(parts->port);
  if (!port) {
    co_return Error::make(ErrorKind::invalidArgument, "invalid port " + parts->port)
        .wrap("dial udp " + address);
  }
  detail::DialInterrupt interrupt(_runtime, token, {}, Error());
  auto resolved = co_await detail::resolveHost(_runtime, interrupt, parts->host, family);
  if (!resolved) co_return resolved.error().wrap("dial udp " + address);
  Error first;
  for (const auto& ip : *resolved) {
    auto conn = connectUdp(_runtime, _options, {ip, *port});
    if (conn) co_return conn;
    if (!first) first = conn.error();
  }
  co_return first;
}

asio::awaitable<Result<std::shared_ptr<DatagramConn>>> UdpDialer::dial(
    CancelToken token, asio::ip::udp::endpoint endpoint) const {
  if (auto e = token.err()) {
    co_return e.wrap("dial udp " + joinHostPort(unmapAddress(endpoint.address()).to_string(),
                                                std::to_string(endpoint.port())));
  }
  co_return connectUdp(_runtime, _options, endpoint);
}

}  // namespace korvel::runtime
