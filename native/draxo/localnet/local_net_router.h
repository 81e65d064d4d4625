#pragma once

// The local network router of one running tunnel over a view of the physical network:
// private flows go direct, DNS flows to the tunnel's resolver become local DNS
// connections, and the user's overrides are answered by their own resolvers only.
//
//   auto router = newLocalNetRouter(rt, std::make_shared<protectorNetwork>(protector), physical);
//   auto dialled = co_await router->dial(ctx, "tcp", "192.168.1.10:445", tunnel);

#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/localnet/local_dns_rules.h"
#include "native/draxo/localnet/local_names.h"
#include "native/draxo/localnet/local_network.h"
#include "native/draxo/localnet/local_router.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>

namespace korvel::core::localnet {

// Life of the cached resolvers and suffixes.
inline constexpr time::Duration localNetRefresh = std::chrono::seconds(2);
// Per resolver and exchange.
inline constexpr time::Duration localDNSTimeout = std::chrono::seconds(2);
// Local resolutions running at once over all callers.
inline constexpr int localDNSMaxInFlight = 16;
inline constexpr std::size_t kMaxLocalResolvers = 3;
inline constexpr std::size_t kMaxLocalSuffixes = 16;

// The physical network's private resolvers ("a.b.c.d:53") and usable search suffixes.
struct LocalNetworkSnapshot {
  std::vector<std::string> servers;
  std::vector<std::string> suffixes;
};

class localNetworkRouter final : public localNetRouter, public std::enable_shared_from_this<localNetworkRouter> {
 public:
  // Use newLocalNetRouter.
  localNetworkRouter(runtime::Runtime& rt, std::shared_ptr<LocalNetwork> source,
                     std::shared_ptr<runtime::Dialer> physical, std::vector<localDNSRule> overrides);

  std::optional<std::vector<std::string>> explicitServers(std::string_view host) const override;
  asio::awaitable<std::optional<DnsBytes>> explicitAnswer(runtime::CancelToken ctx, DnsBytes query) override;
  bool covers(std::string_view address) const override;
  asio::awaitable<LocalDial> dial(runtime::CancelToken ctx, std::string network, std::string address,
                                  TunnelDialFunc tunnel) override;

  // The cached view, re-read when older than localNetRefresh.
  LocalNetworkSnapshot snapshot();
  // A reply from the cached local resolvers, or none.
  asio::awaitable<std::optional<DnsBytes>> resolve(runtime::CancelToken ctx, DnsBytes query);
  // A reply from the given resolvers, tried in order, or none: no resolver, all 16 slots
  // taken, a query without a question, the token's end, or no acceptable reply.
  asio::awaitable<std::optional<DnsBytes>> resolveServers(runtime::CancelToken ctx, DnsBytes query,
                                                         std::vector<std::string> servers);

  const std::vector<localDNSRule>& overrides() const { return _overrides; }
  bool hasOverrides() const override { return !_overrides.empty(); }
  bool localNetworkUp() const override { return _source->LocalNetworkUp(); }
  void setOverridesInDialer() override { _overridesInDialer.store(true); }
  bool overridesInDialer() const { return _overridesInDialer.load(); }
  runtime::Runtime& runtime() const { return _rt; }

 private:
  runtime::Runtime& _rt;
  const std::shared_ptr<LocalNetwork> _source;
  const std::vector<localDNSRule> _overrides;
  std::atomic<bool> _overridesInDialer{false};
  const std::shared_ptr<runtime::Dialer> _direct;

  std::mutex mu;
  std::vector<std::string> servers;
  std::vector<std::string> suffixes;
  std::optional<time::MonoTime> readAt;

  std::atomic<int> _slotsTaken{0};
};

// The router over a view; a view that carries overrides gives them to it (unreadable ones
// leave it without any). `physical` may be empty: local flows then go through the tunnel
// and no resolver can be asked.
std::shared_ptr<localNetworkRouter> newLocalNetRouter(runtime::Runtime& rt, std::shared_ptr<LocalNetwork> source,
                                                      std::shared_ptr<runtime::Dialer> physical);

// For the split dialer's installation, which holds the router by its interface: marks that
// the dialer answers override names. Does nothing for an empty router or another kind.
void markOverridesInDialer(const std::shared_ptr<localNetRouter>& router);

}  // namespace korvel::core::localnet
