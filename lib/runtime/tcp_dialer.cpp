#include "lib/runtime/tcp_dialer.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/dialer_interrupt.h"
#include "lib/runtime/dialer_resolve.h"
#include "lib/runtime/tcp_conn.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace korvel::runtime {

namespace {

using namespace std::chrono_literals;

std::string dialText(const asio::ip::tcp::endpoint& endpoint) {
  return "dial tcp " + joinHostPort(unmapAddress(endpoint.address()).to_string(),
                                    std::to_string(endpoint.port()));
}

// The instant one attempt must give up: its share of the time left for the whole dial.
time::MonoTime attemptDeadline(time::MonoTime now, time::MonoTime dialDeadline,
                               std::size_t attemptsLeft) {
  if (dialDeadline == time::MonoTime{}) return {};
  const auto left = dialDeadline - now;
  if (attemptsLeft <= 1 || left <= time::Duration::zero()) return dialDeadline;
  const time::Duration share = left / static_cast<long>(attemptsLeft);
  const time::Duration floor = std::min<time::Duration>(2s, left);
  return now + std::max(share, floor);
}

// One connect to one address, bounded by `deadline` (zero: none) and the token.
asio::awaitable<Result<std::shared_ptr<Conn>>> connectOnce(Runtime& runtime,
                                                           const TcpDialOptions& options,
                                                           CancelToken token,
                                                           asio::ip::tcp::endpoint endpoint,
                                                           time::MonoTime deadline) {
  const std::string what = dialText(endpoint);
  detail::DialInterrupt interrupt(runtime, token, deadline, Error::make(ErrorKind::ioTimeout));
  if (auto why = interrupt.reason()) co_return why.wrap(what);

  asio::ip::tcp::socket socket(runtime.executor());
  std::error_code ec;
  socket.open(endpoint.protocol(), ec);
  if (ec) co_return socketError(ec, what);
  SocketControl control(socket.native_handle(), endpoint.protocol() == asio::ip::tcp::v6());
  if (auto e = control.setKeepAlive(options.keepAlive)) co_return e.wrap(what);
  if (options.beforeConnect) {
    if (auto e = options.beforeConnect(control)) co_return e.wrap(what);
  }

  auto [connectError] = co_await interrupt.step<void(std::error_code)>(
      [&socket, &endpoint](auto handler) { socket.async_connect(endpoint, std::move(handler)); },
      [&socket] {
        std::error_code ignored;
        socket.cancel(ignored);
      });
  interrupt.stepDone();
  if (auto why = interrupt.reason(); why && connectError) co_return why.wrap(what);
  if (connectError) co_return socketError(connectError, what);
  co_return std::shared_ptr<Conn>(TcpConn::adopt(runtime, std::move(socket)));
}

asio::awaitable<Result<std::shared_ptr<Conn>>> dialAddresses(
    Runtime& runtime, const TcpDialOptions& options, CancelToken token,
    std::vector<asio::ip::address> addresses, std::uint16_t port, time::MonoTime dialDeadline) {
  Error first;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const auto deadline = attemptDeadline(runtime.now(), dialDeadline, addresses.size() - i);
    auto result = co_await connectOnce(runtime, options, token, {addresses[i], port}, deadline);
    if (result) co_return result;
    if (!first) first = result.error();
    // The end of the token or of the whole dial's time ends the tries.
    if (token.isDone()) break;
    if (dialDeadline != time::MonoTime{} && runtime.now() >= dialDeadline) break;
  }
  co_return first;
}

time::MonoTime dialDeadlineFor(Runtime& runtime, const TcpDialOptions& options) {
  if (options.connectTimeout <= time::Duration::zero()) return {};
  return runtime.now() + options.connectTimeout;
}

}  // namespace

asio::awaitable<Result<std::shared_ptr<Conn>>> TcpDialer::dial(CancelToken token,
                                                               std::string address,
                                                               IpFamily family) const {
  auto parts = splitHostPort(address);
  if (!parts) {
    co_return Error::make(ErrorKind::invalidArgument, "missing port in address " + address)
        .wrap("dial tcp " + address);
  }
  auto port = parsePort(parts->port);
  if (!port) {
    co_return Error::make(ErrorKind::invalidArgument, "invalid port " + parts->port)
        .wrap("dial tcp " + address);
  }
  const auto dialDeadline = dialDeadlineFor(_runtime, _options);
  std::vector<asio::ip::address> addresses;
  {
    detail::DialInterrupt interrupt(_runtime, token, dialDeadline,
                                    Error::make(ErrorKind::ioTimeout));
    auto resolved = co_await detail::resolveHost(_runtime, interrupt, parts->host, family);
    if (!resolved) co_return resolved.error().wrap("dial tcp " + address);
    addresses = std::move(*resolved);
  }
  co_return co_await dialAddresses(_runtime, _options, token, std::move(addresses), *port,
                                   dialDeadline);
}

asio::awaitable<Result<std::shared_ptr<Conn>>> TcpDialer::dial(
    CancelToken token, asio::ip::tcp::endpoint endpoint) const {
  std::vector<asio::ip::address> addresses{endpoint.address()};
  co_return co_await dialAddresses(_runtime, _options, token, std::move(addresses),
                                   endpoint.port(), dialDeadlineFor(_runtime, _options));
}

}  // namespace korvel::runtime
