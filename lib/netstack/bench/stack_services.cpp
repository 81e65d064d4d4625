#include "lib/netstack/bench/stack_services.h"

#include "lib/netstack/e2e/e2e_services.h"

#include <algorithm>

namespace korvel::netstack::bench {

namespace {

asio::awaitable<void> serveSink(std::shared_ptr<tcp::TcpStreamConn> conn, std::shared_ptr<StackServices> services) {
  std::size_t got = 0;
  bool overflow = false;
  std::byte spill[4096];
  for (;;) {
    // Past the landing buffer the bytes still have to be read, then count as a failure.
    const auto into = got < services->landing.size() ? services->landing.subspan(got) : std::span<std::byte>(spill);
    auto r = co_await conn->read(into);
    if (got >= services->landing.size() && r.bytes > 0) overflow = true;
    got += r.bytes;
    if (r.error) break;
  }
  if (overflow) services->failed.fetch_add(1);
  services->sunk.store(got, std::memory_order_release);
  services->sinksDone.fetch_add(1, std::memory_order_release);
  (void)conn->close();
}

asio::awaitable<void> serveSource(std::shared_ptr<tcp::TcpStreamConn> conn, std::shared_ptr<StackServices> services) {
  auto reading = e2e::readLengthRequest(conn);
  if (const auto size = co_await std::move(reading)) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(*size, services->payload->size()));
    auto w = co_await conn->write(std::span<const std::byte>(services->payload->data(), n));
    if (w.error) services->failed.fetch_add(1);
  }
  (void)conn->close();
}

asio::awaitable<void> acceptAndServe(std::shared_ptr<tcp::TcpForwarderRequest> request,
                                     std::shared_ptr<StackServices> services) {
  auto conn = co_await request->createEndpoint();
  request->complete(!conn.ok());
  if (!conn) {
    services->failed.fetch_add(1);
    co_return;
  }
  // The service's awaitable is made in a statement of its own (g++ 12 mishandles
  // temporaries with destructors inside a co_await expression).
  std::shared_ptr<tcp::TcpStreamConn> stream = std::move(*conn);
  auto service = request->id().localPort == kSinkPort ? serveSink(std::move(stream), services)
                                                      : serveSource(std::move(stream), services);
  co_await std::move(service);
}

}  // namespace

std::shared_ptr<tcp::TcpForwarder> installStackServices(tcp::TcpProtocol& protocol, runtime::Runtime& rt,
                                                        std::shared_ptr<StackServices> services) {
  return tcp::TcpForwarder::install(protocol, {}, [&rt, services](std::shared_ptr<tcp::TcpForwarderRequest> request) {
    rt.spawn(acceptAndServe(std::move(request), services));
  });
}

}  // namespace korvel::netstack::bench
