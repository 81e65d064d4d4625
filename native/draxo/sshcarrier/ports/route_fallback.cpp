#include "native/draxo/sshcarrier/ports/route_fallback.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/tcp_dialer.h"

#include <atomic>
#include <memory>
#include <utility>

namespace korvel::core::ports {
namespace {

using runtime::CancelToken;
using runtime::Conn;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<Conn>>;

struct RouteFallback {
  RouteLeavesPhysicalFunc routeLeavesPhysical;
  draxo::SSHDialFunc protectedDial;
  draxo::SSHDialFunc unboundDial;
  // Set by the first unbound success; shared by every dial of the start.
  std::atomic<bool> unboundFirst{false};
};

runtime::IpFamily familyOf(const std::string& network) {
  if (network == "tcp4") return runtime::IpFamily::v4;
  if (network == "tcp6") return runtime::IpFamily::v6;
  return runtime::IpFamily::any;
}

asio::awaitable<ConnResult> routeFallbackDial(runtime::Runtime* rt, std::shared_ptr<RouteFallback> fallback,
                                              CancelToken token, std::string network, std::string address) {
  if (fallback->unboundFirst.load() && fallback->routeLeavesPhysical(address)) {
    auto unbound = fallback->unboundDial(token, network, address);
    ConnResult got = co_await std::move(unbound);
    if (got) co_return got;
    auto bound = fallback->protectedDial(token, network, address);
    co_return co_await std::move(bound);
  }

  ConnResult got = runtime::Error{};
  const auto deadline = token.deadline();
  const time::MonoTime now = rt->now();
  if (deadline && *deadline - now > kRouteFallbackSplitMin) {
    auto half = token.withDeadline(*rt, now + (*deadline - now) / 2);
    auto bound = fallback->protectedDial(half.token, network, address);
    got = co_await std::move(bound);
    half.cancel();
  } else {
    auto bound = fallback->protectedDial(token, network, address);
    got = co_await std::move(bound);
  }
  if (got || token.isDone()) co_return got;
  // A socket that follows the routing table into the tunnel would carry the tunnel over
  // itself: the binding's failure stands unless the route leaves physically.
  if (!fallback->routeLeavesPhysical(address)) co_return got;
  auto unbound = fallback->unboundDial(token, network, address);
  ConnResult retried = co_await std::move(unbound);
  if (retried) fallback->unboundFirst.store(true);
  co_return retried;
}

}  // namespace

draxo::SSHDialFunc desktopRouteFallbackDialWith(runtime::Runtime& rt, RouteLeavesPhysicalFunc routeLeavesPhysical,
                                                draxo::SSHDialFunc protectedDial, draxo::SSHDialFunc unboundDial) {
  if (!routeLeavesPhysical) return protectedDial;
  auto fallback = std::make_shared<RouteFallback>();
  fallback->routeLeavesPhysical = std::move(routeLeavesPhysical);
  fallback->protectedDial = std::move(protectedDial);
  fallback->unboundDial = std::move(unboundDial);
  runtime::Runtime* runtime = &rt;
  return [runtime, fallback](CancelToken token, std::string network, std::string address) {
    return routeFallbackDial(runtime, fallback, std::move(token), std::move(network), std::move(address));
  };
}

draxo::SSHDialFunc desktopRouteFallbackDial(runtime::Runtime& rt, SocketProtectFunc protector,
                                            RouteLeavesPhysicalFunc routeLeavesPhysical,
                                            draxo::SSHDialFunc protectedDial) {
  if (!protector || !routeLeavesPhysical) return protectedDial;
  auto unbound = std::make_shared<runtime::TcpDialer>(
      rt, carrierTcpOptions([](runtime::SocketControl& socket) -> runtime::Error {
        unbindCarrierSocket(socket);
        tuneCarrierSocket(socket);
        return {};
      }));
  draxo::SSHDialFunc unboundDial = [unbound](CancelToken token, std::string network, std::string address) {
    return unbound->dial(std::move(token), std::move(address), familyOf(network));
  };
  return desktopRouteFallbackDialWith(rt, std::move(routeLeavesPhysical), std::move(protectedDial),
                                      std::move(unboundDial));
}

}  // namespace korvel::core::ports
