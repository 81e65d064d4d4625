#pragma once

// The tunnel's outbound dialer under a split plan. For every flow it applies, in order:
// the block rules, the flow's per-application route hint (unless a free profile's
// mandatory-direct domains cancel it) and the plan's rules; it sends the flow direct over
// the physical dialer, through the carrier pool, or nowhere. Destinations the plan sends
// direct get smart split: a short direct attempt and, when the direct path is blocked, the
// tunnel, remembered for ten minutes. Flows to the tunnel's DNS address and to synthetic
// addresses come here too (the split DNS), and so do ICMP echo flows.
//
// One dialer per tunnel start. Settings are made once by the installer and the start,
// before the first dial; after that any number of tasks dial at once.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/split/matcher.h"
#include "native/draxo/localnet/local_router.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/split/block/block_index.h"
#include "native/draxo/split/block/blocked_event.h"
#include "native/draxo/split/dial/app_route_dialer.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/split/dns/stub_resolver.h"
#include "native/draxo/split/dns/synthetic_table.h"
#include "native/draxo/split/smart/fallback_memory.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::split {

// The tunnel's DNS service: flows to it are DNS for the split DNS.
inline constexpr std::string_view kTunnelDNSAddress = "10.203.0.1:53";

using DnsReply = std::optional<std::vector<std::byte>>;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

class splitDialer : public runtime::Dialer, public AppRouteDialer, public std::enable_shared_from_this<splitDialer> {
 public:
  // The matcher and block index of the plan; the matcher's error (an invalid network or
  // domain in a rule) makes no dialer. `vpn` may be empty (tunnel dials then fail with code
  // 10); `physical` dials outside the tunnel.
  static runtime::Result<std::shared_ptr<splitDialer>> newSplitDialer(runtime::Runtime& rt,
                                                                      std::shared_ptr<pools::CarrierPool> vpn,
                                                                      std::shared_ptr<runtime::Dialer> physical,
                                                                      Plan plan);

  // Set by the local router's installer: the router (may be empty), and whether the dialer
  // exists only for DNS overrides (no plan).
  void setLocalNet(std::shared_ptr<localnet::localNetRouter> router, bool localOnly);
  // Set by the start.
  void setBlockedHistory(std::shared_ptr<BlockedEventSink> history) { _blockedHistory = std::move(history); }
  void setCompany(bool company) { _company = company; }
  void setDirectNoIPv6(bool on) { _directNoIPv6 = on; }
  void setMandatoryDirectDomains(std::vector<std::string> domains) { _mandatoryDirectDomains = std::move(domains); }

  bool localOnly() const { return _localOnly; }
  bool directNoIPv6() const { return _directNoIPv6; }
  const std::shared_ptr<localnet::localNetRouter>& localNet() const { return _localNet; }
  const Matcher& matcher() const { return _matcher; }
  runtime::Runtime& runtime() const { return _rt; }

  // The plain dial of a flow without a route hint ("tcp"/"udp", "host:port").
  asio::awaitable<ConnResult> dial(runtime::CancelToken token, std::string network, std::string address) override;
  // The dial of a flow whose application has a route.
  asio::awaitable<ConnResult> dialAppRoute(runtime::CancelToken token, std::string network, std::string address,
                                           AppDestination route) override {
    return DialContext(std::move(token), std::move(network), std::move(address), std::move(route));
  }
  // The dial of a flow with its application's route.
  asio::awaitable<ConnResult> DialContext(runtime::CancelToken token, std::string network, std::string address,
                                          AppDestination app);
  // An ICMP echo flow to an address.
  asio::awaitable<ConnResult> DialICMP(runtime::CancelToken token, std::string address);

  // Block rules: whether the flow is refused, and the refusal (logged; a block page
  // connection for plain web requests, else the blocked error, code 9).
  bool blocks(std::string_view host, const std::optional<netstack::IpAddress>& address) const;
  ConnResult block(std::string_view network, std::string_view host, const std::optional<netstack::IpAddress>& address,
                   std::string_view port);

  // Split DNS: the synthetic address of a name, the locally made answer to a query (none
  // when it must be forwarded), and the full answer path.
  runtime::Result<netstack::IpAddress> fake(const std::string& name, bool v6) { return _synthetic.fake(name, v6); }
  std::optional<std::string> syntheticName(const netstack::IpAddress& address) const {
    return _synthetic.nameOf(address);
  }
  runtime::Result<DnsReply> localDNSAnswer(std::span<const std::byte> query) const;
  asio::awaitable<runtime::Result<DnsReply>> answer(runtime::CancelToken token, std::vector<std::byte> query);

  // The hinted dial through the carrier pool.
  asio::awaitable<ConnResult> dialHinted(runtime::CancelToken token, std::string network, std::string address,
                                         std::string domain, std::string hint);
  // The flow through the tunnel: DialRoutedIP with the name when the pool offers it.
  asio::awaitable<ConnResult> dialTunnel(runtime::CancelToken token, std::string network, std::string host,
                                         std::string port, netstack::IpAddress ip);

  // Smart split's memory of destinations whose direct path failed.
  void markTunnelFallback(std::string_view host, std::string_view ip) { _fallback.mark(host, ip); }
  bool shouldFallbackToTunnel(std::string_view host, std::string_view ip) const { return _fallback.holds(host, ip); }
  bool smartSplitEligible(const netstack::IpAddress& address) const;

  // A name's addresses: through the override's servers when the local router has some for
  // it, else through the tunnel's DNS service.
  asio::awaitable<runtime::Result<std::vector<netstack::IpAddress>>> lookupIPs(runtime::CancelToken token,
                                                                             LookupFamily family, std::string host);

  bool mandatoryDirect(std::string_view host) const;

 private:
  splitDialer(runtime::Runtime& rt, std::shared_ptr<pools::CarrierPool> vpn, std::shared_ptr<runtime::Dialer> physical,
              Matcher matcher, splitBlockIndex blockIndex);

  // The resolver twin: same pool and router, answers no names itself.
  std::shared_ptr<splitDialer> resolverTwin() const;
  // The in-process DNS over TCP server that a TCP flow to the tunnel's resolver meets.
  std::shared_ptr<runtime::Conn> tcpDnsRelay();
  asio::awaitable<ConnResult> exchangeDial(runtime::CancelToken token, std::string network);
  bool goesDirect(const std::string& destination, const netstack::IpAddress& ip) const;
  asio::awaitable<ConnResult> dialDirect(runtime::CancelToken token, std::string network, std::string host,
                                         std::string port, netstack::IpAddress ip, bool* stop);

  runtime::Runtime& _rt;
  std::shared_ptr<pools::CarrierPool> _vpn;
  std::shared_ptr<localnet::localNetRouter> _localNet;
  bool _rawLocalDNS = false;
  bool _localOnly = false;
  std::shared_ptr<runtime::Dialer> _physical;
  Matcher _matcher;
  splitBlockIndex _blockIndex;
  std::shared_ptr<BlockedEventSink> _blockedHistory;
  bool _company = false;
  bool _directNoIPv6 = false;
  std::vector<std::string> _mandatoryDirectDomains;
  mutable syntheticTable _synthetic;  // locks itself
  fallbackMemory _fallback;
};

// A flow refused by a block rule: "blocked by split rule: " and the host; carries code 9.
runtime::Error blockedError(std::string_view host);

// The address text of a dial target: "a.b.c.d:port" or "[v6]:port".
std::string joinTarget(const netstack::IpAddress& ip, std::string_view port);

}  // namespace korvel::core::split
