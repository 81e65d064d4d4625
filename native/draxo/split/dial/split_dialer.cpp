/*
 * Decides for each flow whether it is refused, sent out on the physical network or carried by the
 * pool, and opens it there. DialContext turns the address into a name or IP, resolves names, and
 * puts each address through the block rules, then the application's hint, then the plan.
 * dialDirect may turn to dialTunnel when the direct path fails, and smartDirectConn calls back
 * into dialTunnel for the same reason later. setLocalNet takes no lock, so it belongs before the
 * first dial, as installLocalRouter has it.
 */
#include "native/draxo/split/dial/split_dialer.h"

#include "lib/runtime/conn_address.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/split/block/block_page.h"
#include "native/draxo/split/block/blocked_log.h"
#include "native/draxo/split/dial/smart_direct_conn.h"
#include "native/draxo/split/dial/split_dns_conn.h"
#include "native/draxo/localnet/local_names.h"
#include "native/draxo/localnet/split_tcp_dns.h"
#include "native/draxo/split/smart/smart_split.h"

namespace korvel::core::split {
namespace {

// A flow through the carrier pool; with no pool the tunnel is unreachable.
asio::awaitable<ConnResult> dialThroughPool(std::shared_ptr<pools::CarrierPool> vpn, runtime::CancelToken token,
                                            std::string network, std::string address) {
  // The pool is held by value, which keeps it alive while this coroutine is suspended.
  if (!vpn) co_return draxo::Unreachable.err();
  auto dialing = vpn->dial(std::move(token), std::move(network), std::move(address));
  co_return co_await std::move(dialing);
}

bool isV6(const netstack::IpAddress& ip) { return ip.unmapped().isV6(); }

bool contextEnded(const runtime::CancelToken& token) { return token.isDone(); }

}  // namespace

std::string joinTarget(const netstack::IpAddress& ip, std::string_view port) {
  return runtime::joinHostPort(ip.toString(), port);
}

splitDialer::splitDialer(runtime::Runtime& rt, std::shared_ptr<pools::CarrierPool> vpn,
                         std::shared_ptr<runtime::Dialer> physical, Matcher matcher, splitBlockIndex blockIndex)
    : _rt(rt),
      _vpn(std::move(vpn)),
      _physical(std::move(physical)),
      _matcher(std::move(matcher)),
      _blockIndex(std::move(blockIndex)),
      _fallback(rt.clock()) {}

runtime::Result<std::shared_ptr<splitDialer>> splitDialer::newSplitDialer(runtime::Runtime& rt,
                                                                          std::shared_ptr<pools::CarrierPool> vpn,
                                                                          std::shared_ptr<runtime::Dialer> physical,
                                                                          Plan plan) {
  // The index has to be built first, because the next line moves the plan away.
  auto index = splitBlockIndex::fromPlan(plan);
  auto matcher = NewMatcher(std::move(plan));
  if (!matcher) return matcher.error();
  return std::shared_ptr<splitDialer>(
      new splitDialer(rt, std::move(vpn), std::move(physical), std::move(*matcher), std::move(index)));
}

void splitDialer::setLocalNet(std::shared_ptr<localnet::localNetRouter> router, bool localOnly) {
  _localNet = std::move(router);
  _localOnly = localOnly;
}

// Makes a dialer over the same pool, physical network and router, but with an empty plan and an
// empty block index, so it blocks nothing. Settings such as _directNoIPv6 and the mandatory-direct
// domains are not carried over.
std::shared_ptr<splitDialer> splitDialer::resolverTwin() const {
  auto twin = std::shared_ptr<splitDialer>(new splitDialer(_rt, _vpn, _physical, *NewMatcher(Plan{}), {}));
  twin->_localNet = _localNet;
  twin->_rawLocalDNS = true;
  return twin;
}

bool splitDialer::mandatoryDirect(std::string_view host) const {
  const std::string name = localnet::normalizeName(host);
  for (const std::string& domain : _mandatoryDirectDomains) {
    if (name == domain) return true;
    if (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

bool splitDialer::smartSplitEligible(const netstack::IpAddress& address) const {
  // Smart split needs a tunnel to fall back to and a plan that sent the flow direct; without
  // either, a direct dial stands on its own.
  if (_localOnly || !_vpn) return false;
  return smartSplitEligibleAddress(address);
}

// A plan's "direct" wins at once. A local-only dialer otherwise sends just local addresses direct;
// with a plan, local addresses also go direct while the router reports the local network up.
bool splitDialer::goesDirect(const std::string& destination, const netstack::IpAddress& ip) const {
  if (destination == "direct") return true;
  if (_localOnly) return localnet::isLocalAddress(ip);
  return _localNet && _localNet->localNetworkUp() && localnet::isLocalAddress(ip);
}

std::shared_ptr<runtime::Conn> splitDialer::tcpDnsRelay() {
  localnet::splitDNSAccess access;
  // The callback holds a shared pointer to this dialer, so the dialer lives at least as long as
  // the callback.
  access.localDNSAnswer = [self = shared_from_this()](std::span<const std::byte> query) {
    return self->localDNSAnswer(query);
  };
  access.localNet = _localNet;
  access.rawLocalDNS = _rawLocalDNS;
  access.vpnDial = [vpn = _vpn](runtime::CancelToken token, std::string network, std::string address) {
    return dialThroughPool(vpn, std::move(token), std::move(network), std::move(address));
  };
  return localnet::newSplitTCPDNS(_rt, std::move(access));
}

asio::awaitable<ConnResult> splitDialer::dial(runtime::CancelToken token, std::string network, std::string address) {
  // An empty route means no hint and no counters, which leaves the block rules and the plan to
  // decide.
  return DialContext(std::move(token), std::move(network), std::move(address), AppDestination{});
}

asio::awaitable<ConnResult> splitDialer::DialContext(runtime::CancelToken token, std::string network,
                                                     std::string address, AppDestination app) {
  // 1. DNS to the tunnel's resolver is the split DNS's.
  if (address == kTunnelDNSAddress) {
    if (network == "tcp") co_return tcpDnsRelay();
    co_return std::shared_ptr<runtime::Conn>(newSplitDNS(shared_from_this(), network));
  }
  // 2. Host and port.
  auto split = runtime::splitHostPort(address);
  if (!split)
    co_return runtime::Error::make(runtime::ErrorKind::invalidArgument, "address " + address + ": missing port");
  std::string host = split->host;
  const std::string port = split->port;
  // 3. A synthetic address stands for its name.
  std::optional<netstack::IpAddress> literal = netstack::IpAddress::parseIgnoringZone(host);
  if (literal) {
    if (auto name = _synthetic.nameOf(*literal)) {
      host = *name;
      // Dropping the literal sends the flow down the name path below, so it is resolved afresh and
      // the node can be told the name.
      literal.reset();
    } else if (isSyntheticAddress(*literal)) {
      // A synthetic address without a name stands for no real destination, so there is nothing to
      // dial.
      co_return draxo::PolicyDenied.err();
    }
  }
  // 4, 5. The route hint, unless the mandatory-direct domains cancel it.
  std::string hint = app.dest;
  // A cleared hint leaves the choice to the plan; it does not force the flow direct. With
  // bank.example listed, any hint for that host is dropped, and a "direct" hint is dropped for
  // other hosts too, while their exit hints stay.
  if (!hint.empty() && (mandatoryDirect(host) || (!_mandatoryDirectDomains.empty() && hint == "direct"))) {
    hint.clear();
  }
  // 6. The addresses.
  std::vector<netstack::IpAddress> addresses;
  if (!literal) {
    // Checked before the lookup, so a name blocked by its own rule causes no DNS query.
    if (blocks(host, std::nullopt)) co_return block(network, host, std::nullopt, port);
    auto resolving = lookupIPs(token, _directNoIPv6 ? LookupFamily::ip4 : LookupFamily::ip, host);
    auto resolved = co_await std::move(resolving);
    if (!resolved) co_return resolved.error();
    addresses = std::move(*resolved);
  } else {
    addresses.push_back(*literal);
  }
  if (addresses.empty()) co_return draxo::DNSFailure.err();
  // Empty for a literal address; a name, including one found from a synthetic address, goes along
  // with the hinted dial.
  const std::string domain = literal ? std::string() : host;

  // 7. Each address in turn.
  runtime::Error last = draxo::Unreachable.err();
  // The first connection that opens ends the loop, otherwise the last error is returned. If each
  // address is skipped as IPv6, that error is still the initial Unreachable.
  for (const netstack::IpAddress& ip : addresses) {
    const std::string ipText = ip.unmapped().toString();
    const std::string target = joinTarget(ip, port);
    // Checked again now that the IP is known, since a rule may match the address and not the name.
    // One blocked address ends the whole dial, even if others remain.
    if (blocks(host, ip)) co_return block(network, host, ip, port);
    // This branch goes to the physical dialer itself, without smart split, so a failure leads to
    // the next address and not to the tunnel.
    if (hint == "direct") {
      if (_directNoIPv6 && isV6(ip)) continue;
      auto dialing = _physical->dial(token, network, target);
      auto conn = co_await std::move(dialing);
      if (conn) {
        if (app.apps) ++app.apps->direct;
        co_return conn;
      }
      last = conn.error();
      continue;
    }
    if (!hint.empty()) {
      auto dialing = dialHinted(token, network, target, domain, hint);
      auto conn = co_await std::move(dialing);
      if (conn) {
        if (app.apps) ++app.apps->hinted;
        co_return conn;
      }
      // Recognised by its message text, so that text must stay in the error. Just this failure
      // lets the flow go on by the plan; clearing the hint covers the remaining addresses and
      // keeps the fallback from being counted twice. Other failures keep the hint and try the next
      // address.
      if (conn.error().message().find(pools::ErrNoExitHint().message()) != std::string::npos) {
        if (app.apps) ++app.apps->fallback;
        hint.clear();
      } else {
        if (contextEnded(token)) co_return conn.error();
        last = conn.error();
        continue;
      }
    }
    // Plan decision; "block" is what the block rules left: protected, through the tunnel.
    std::string destination = _matcher.DestinationFor(host, ipText);
    if (destination == "block") destination.clear();
    if (goesDirect(destination, ip)) {
      if (_directNoIPv6 && isV6(ip)) continue;
      // Set by dialDirect when the caller's token ended during a tunnel dial, where trying more
      // addresses would be pointless.
      bool stop = false;
      auto dialing = dialDirect(token, network, host, port, ip, &stop);
      auto conn = co_await std::move(dialing);
      if (conn || stop) co_return conn;
      last = conn.error();
      continue;
    }
    auto dialing = dialTunnel(token, network, host, port, ip);
    auto conn = co_await std::move(dialing);
    if (conn) co_return conn;
    if (contextEnded(token)) co_return conn.error();
    last = conn.error();
  }
  co_return last;
}

asio::awaitable<ConnResult> splitDialer::dialDirect(runtime::CancelToken token, std::string network,
                                                    std::string host, std::string port, netstack::IpAddress ip,
                                                    bool* stop) {
  const std::string target = joinTarget(ip, port);
  const std::string ipText = ip.unmapped().toString();
  // Ineligible addresses get one physical dial, and its failure is returned without trying the
  // tunnel.
  if (!smartSplitEligible(ip)) {
    auto dialing = _physical->dial(token, network, target);
    co_return co_await std::move(dialing);
  }
  // A destination that failed directly before goes straight to the tunnel, which spares the wait
  // for another direct timeout.
  if (shouldFallbackToTunnel(host, ipText)) {
    auto dialing = dialTunnel(token, network, host, port, ip);
    auto conn = co_await std::move(dialing);
    if (!conn && contextEnded(token)) *stop = true;
    co_return conn;
  }
  // The time limit sits on a derived token, so the caller's own token stays usable for the tunnel
  // dial after a direct timeout.
  auto [attempt, cancel] = token.withTimeout(_rt, kSmartSplitDirectDialTimeout);
  auto dialing = _physical->dial(attempt, network, target);
  auto direct = co_await std::move(dialing);
  cancel();
  if (direct) {
    // TCP flows to web ports stay under watch until the first answer. Others are handed over as
    // they are, so for them a path that connects and then stays silent is not moved.
    if (network == "tcp" && isSmartSplitWebPort(port)) {
      co_return std::shared_ptr<runtime::Conn>(
          std::make_shared<smartDirectConn>(shared_from_this(), network, host, ip, port, *direct));
    }
    co_return direct;
  }
  // Tests the caller's token, not the attempt's: a cancelled caller gets the direct error, and the
  // destination is not marked as failing.
  if (!contextEnded(token) && isSmartSplitDirectFailure(direct.error())) {
    markTunnelFallback(host, ipText);
    auto tunneling = dialTunnel(token, network, host, port, ip);
    co_return co_await std::move(tunneling);
  }
  co_return direct;
}

asio::awaitable<ConnResult> splitDialer::dialTunnel(runtime::CancelToken token, std::string network,
                                                    std::string host, std::string port, netstack::IpAddress ip) {
  if (!_vpn) co_return draxo::Unreachable.err();
  const std::string target = joinTarget(ip, port);
  // An IP literal or an empty host gives the node no name, so it takes the plain dial. So does a
  // named flow when the pool has no routed dial.
  const bool named = !runtime::parseIpLiteral(host) && !host.empty();
  if (named) {
    if (auto* routed = dynamic_cast<pools::RoutedDialer*>(_vpn.get())) {
      auto dialing = routed->DialRoutedIP(token, network, target, host);
      co_return co_await std::move(dialing);
    }
  }
  auto dialing = _vpn->dial(token, network, target);
  co_return co_await std::move(dialing);
}

asio::awaitable<ConnResult> splitDialer::dialHinted(runtime::CancelToken token, std::string network,
                                                    std::string address, std::string domain, std::string hint) {
  auto* hinted = dynamic_cast<pools::HintedDialer*>(_vpn.get());
  // Also reached with an empty pool, since dynamic_cast of null gives null. DialContext reads this
  // error as a fallback and goes on by the plan.
  if (!hinted) co_return pools::ErrNoExitHint();
  auto dialing = hinted->DialHinted(token, network, address, domain, hint);
  co_return co_await std::move(dialing);
}

bool splitDialer::blocks(std::string_view host, const std::optional<netstack::IpAddress>& address) const {
  if (_blockIndex.empty()) return false;
  // Before the lookup there is no address, so the host text stands in for it.
  const std::string ipText = address ? address->unmapped().toString() : std::string(host);
  if (_matcher.DestinationFor(host, ipText) != "block") return false;
  // Protection is asked last and overrides a matching rule. For the backend's IP under a plan that
  // blocks by default, the matcher says "block" and this still returns false.
  return !splitProtected(host, address);
}

// Records the refusal, then produces the answer for the caller. Plain web traffic gets a
// connection to a block page, so a successful result here does not mean that the destination was
// reached; the rest get an error.
ConnResult splitDialer::block(std::string_view network, std::string_view host,
                              const std::optional<netstack::IpAddress>& address, std::string_view port) {
  const std::string rule = _blockIndex.pattern(host, address);
  // TCP port "80" gives a page, "443" gives an error, and a port that does not parse is logged as
  // 0.
  const int portNumber = runtime::parsePort(port).value_or(0);
  const bool page = network.starts_with("tcp") && portNumber == 80;
  const std::string source = _company ? "company" : "";
  // A dialer with its own history writes there and leaves the shared log untouched.
  if (_blockedHistory) {
    _blockedHistory->addSourced(host, rule, network, portNumber, page, source);
  } else {
    splitBlockedLog().addSourced(host, rule, network, portNumber, page, source);
  }
  if (page) return newSplitBlockRedirectFor(_rt, std::string(host), _company);
  return blockedError(host);
}

asio::awaitable<ConnResult> splitDialer::DialICMP(runtime::CancelToken token, std::string address) {
  auto parsed = netstack::IpAddress::parseIgnoringZone(address);
  if (!parsed) co_return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid ICMP address " + address);
  netstack::IpAddress target = parsed->unmapped();
  const std::optional<std::string> name = _synthetic.nameOf(target);
  std::string host;
  if (name) {
    if (blocks(*name, std::nullopt)) co_return block("icmp", *name, std::nullopt, "");
    // The lookup keeps the family of the pinged synthetic address, so an IPv4 ping is not sent to
    // an IPv6 target. The first answer is used and the others are not tried.
    auto resolving = lookupIPs(token, target.isV4() ? LookupFamily::ip4 : LookupFamily::ip6, *name);
    auto resolved = co_await std::move(resolving);
    if (!resolved) co_return resolved.error();
    if (resolved->empty()) co_return draxo::DNSFailure.err();
    target = resolved->front().unmapped();
    host = *name;
  } else {
    if (isSyntheticAddress(target)) co_return draxo::PolicyDenied.err();
    host = target.toString();
  }
  // Second check, now with the real address, for rules that match by IP.
  if (blocks(host, target)) co_return block("icmp", host, target, "");
  // Pings never go direct.
  if (_matcher.DestinationFor(host, target.toString()) == "direct") co_return draxo::Unreachable.err();
  if (name) {
    auto* routed = dynamic_cast<pools::RoutedDialer*>(_vpn.get());
    // A named ping needs the routed dial and is not sent without its name; an empty pool ends here
    // too.
    if (!routed) co_return draxo::FeatureUnsupported.err();
    auto dialing = routed->DialRoutedICMP(token, target.toString(), *name);
    co_return co_await std::move(dialing);
  }
  if (!_vpn) co_return draxo::FeatureUnsupported.err();
  auto dialing = _vpn->DialICMP(token, target.toString());
  co_return co_await std::move(dialing);
}

runtime::Error blockedError(std::string_view host) {
  // Wraps the refusal instead of replacing it, so the protocol code can still be read from the
  // error while the message names the host.
  return runtime::Error::wrapping(draxo::ConnectionRefused.err(), "blocked by split rule: " + std::string(host));
}

}  // namespace korvel::core::split
