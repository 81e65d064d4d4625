// Name resolution of the split dialer: through an override's own servers (the resolver
// twin's split DNS) or through the tunnel's DNS service.
#include "lib/text/ascii_case.h"
#include "native/draxo/localnet/local_names.h"
#include "lib/text/trim.h"
#include "native/draxo/split/dial/split_dialer.h"

namespace korvel::core::split {
namespace {

asio::awaitable<ConnResult> twinExchange(std::shared_ptr<splitDialer> twin, runtime::CancelToken token,
                                         std::string network) {
  auto dialing = twin->DialContext(std::move(token), std::move(network), std::string(kTunnelDNSAddress), {});
  co_return co_await std::move(dialing);
}

std::string resolverName(std::string_view host) {
  std::string name = localnet::normalizeName(host);
  if (name.empty()) return std::string(host);
  return name + ".";
}

}  // namespace

asio::awaitable<runtime::Result<std::vector<netstack::IpAddress>>> splitDialer::lookupIPs(runtime::CancelToken token,
                                                                                        LookupFamily family,
                                                                                        std::string host) {
  ExchangeDial exchange;
  const std::string fqdn = resolverName(host);
  if (_localNet && _localNet->explicitServers(fqdn)) {
    auto twin = resolverTwin();
    exchange = [twin](runtime::CancelToken t, std::string network) {
      return twinExchange(twin, std::move(t), std::move(network));
    };
  } else {
    auto self = shared_from_this();
    exchange = [self](runtime::CancelToken t, std::string network) {
      return self->exchangeDial(std::move(t), std::move(network));
    };
  }
  auto looking = stubLookup(_rt, std::move(token), std::move(exchange), fqdn, family);
  co_return co_await std::move(looking);
}

}  // namespace korvel::core::split
