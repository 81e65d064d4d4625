// Carrier choice and flow dialling of the protocol-1 pool: each flow tries the live
// carriers in health order from its own rotation offset, under the attempt guard, and moves
// on only after an error another carrier may not share.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "native/draxo/core/session/flow.h"
#include "native/draxo/sshcarrier/p1pool/carrier_order.h"
#include "native/draxo/sshcarrier/p1pool/flow_datagram_conn.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/p1pool/rehoming_conn.h"

#include <optional>
#include <utility>

namespace korvel::core::pools {
namespace {

using runtime::CancelToken;
using runtime::Conn;
using runtime::Error;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<Conn>>;
using FlowResult = Result<std::shared_ptr<draxo::Flow>>;

// The port of an ICMP echo endpoint.
constexpr std::uint16_t kEchoEndpointPort = 1;
constexpr std::uint16_t kDNSPort = 53;

bool sessionLive(const draxo::SessionPtr& session) { return session && !session->Done().isDone(); }

std::optional<std::string> flowNetwork(const std::string& network) {
  if (network == "tcp" || network == "tcp4" || network == "tcp6") return std::string("tcp");
  if (network == "udp" || network == "udp4" || network == "udp6") return std::string("udp");
  return std::nullopt;
}

Error unknownNetwork(const std::string& network) {
  return Error::make(runtime::ErrorKind::invalidArgument, "unknown network " + network);
}

Result<draxo::Endpoint> echoEndpoint(const std::string& peer, std::string domain) {
  const auto ip = runtime::parseIpLiteral(peer);
  if (!ip) return Error::make(runtime::ErrorKind::invalidArgument, "ICMP peer is no IP address: " + peer);
  draxo::Endpoint endpoint;
  endpoint.Host = runtime::unmapAddress(*ip).to_string();
  endpoint.Port = kEchoEndpointPort;
  endpoint.ICMPEcho = true;
  endpoint.RoutingDomain = std::move(domain);
  return endpoint;
}

// Every carrier opens the same endpoint.
struct endpointDial {
  std::string network;
  draxo::Endpoint endpoint;
  asio::awaitable<FlowResult> operator()(CancelToken token, draxo::SessionPtr session) const {
    return session->DialEndpoint(std::move(token), network, endpoint);
  }
};

// The endpoint with its exit hint, on carriers whose node routes by hints.
struct hintedDial {
  std::string network;
  draxo::Endpoint endpoint;
  static asio::awaitable<FlowResult> refused() { co_return ErrNoExitHint(); }
  asio::awaitable<FlowResult> operator()(CancelToken token, draxo::SessionPtr session) const {
    if (!session->ExitHints()) return refused();
    return session->DialEndpoint(std::move(token), network, endpoint);
  }
};

}  // namespace

std::vector<carrierStatePtr> p1Pool::pick(bool advance) {
  // Each flow starts one further along, so consecutive flows spread over the carriers.
  const std::uint64_t offset = advance ? _next.fetch_add(1) + 1 : _next.load();
  std::lock_guard lock(_mu);
  const std::vector<carrierStatePtr> live = statesLocked();
  std::vector<orderFacts> facts;
  facts.reserve(live.size());
  for (const auto& state : live) {
    orderFacts f;
    f.attached = state->m->CarrierAttached();
    f.stalled = state->flag.load();
    f.drained = _drain[static_cast<std::size_t>(state->slot)].load();
    facts.push_back(f);
  }
  std::vector<carrierStatePtr> ordered;
  // Steering by health is always on in this system.
  constexpr bool noSteer = false;
  for (std::size_t i : carrierOrder(facts, static_cast<std::int64_t>(offset), _parkAny.load(), noSteer))
    ordered.push_back(live[i]);
  return ordered;
}

asio::awaitable<Result<p1Pool::openedFlow>> p1Pool::open(std::shared_ptr<p1Pool> pool, CancelToken token,
                                                          Dialled dialled) {
  const std::vector<carrierStatePtr> order = pool->pick(true);
  if (order.empty()) co_return ErrNoCarrier();
  Error lastErr = ErrNoCarrier();
  for (const auto& state : order) {
    if (!sessionLive(state->m)) continue;
    // The attempt bounds only the opening: an opened flow does not depend on it.
    runtime::WithCancel attempt = token.withCancel();
    runtime::CancelFunc cancel = attempt.cancel;
    std::shared_ptr<std::atomic<bool>> expired =
        pool->_health.guardAttempt(attempt.token, [cancel] { cancel(); }, state);
    auto opening = dialled(attempt.token, state->m);
    FlowResult flow = co_await std::move(opening);
    attempt.cancel();
    if (flow) {
      if (pool->_parkAny.load()) pool->noteParkedFlows();
      co_return openedFlow{std::move(*flow), state->m};
    }
    lastErr = flow.error();
    if (!token.isDone() && expired->load()) {
      // The carrier went silent under the open: hold it back and try the next.
      pool->_health.noteOpenTimeout(state, pool->_rt.now());
      continue;
    }
    if (token.isDone() || !retryElsewhere(lastErr)) co_return lastErr;
  }
  co_return lastErr;
}

// One more leg of a re-homing flow: the same open on the given carrier.
static asio::awaitable<ConnResult> redialLeg(
    std::function<asio::awaitable<FlowResult>(CancelToken, draxo::SessionPtr)> dialled, CancelToken token,
    draxo::SessionPtr session) {
  auto opening = dialled(std::move(token), std::move(session));
  FlowResult flow = co_await std::move(opening);
  if (!flow) co_return flow.error();
  co_return std::shared_ptr<Conn>(std::make_shared<flowDatagramConn>(std::move(*flow)));
}

asio::awaitable<ConnResult> p1Pool::openConn(std::shared_ptr<p1Pool> pool, CancelToken token, Dialled dialled,
                                             bool datagram) {
  auto opening = open(pool, std::move(token), dialled);
  Result<openedFlow> opened = co_await std::move(opening);
  if (!opened) co_return opened.error();
  if (!datagram) co_return std::shared_ptr<Conn>(std::move(opened->flow));
  auto conn = std::make_shared<flowDatagramConn>(std::move(opened->flow));
  if (pool->_noRehome.load()) co_return std::shared_ptr<Conn>(std::move(conn));
  RehomeDial redial = [dialled](CancelToken t, draxo::SessionPtr session) {
    return redialLeg(dialled, std::move(t), std::move(session));
  };
  auto flow = rehomingConn::make(pool, std::move(opened->session), std::move(conn), std::move(redial));
  pool->registerFlow(flow->state());
  co_return std::shared_ptr<Conn>(std::move(flow));
}

asio::awaitable<ConnResult> p1Pool::dial(CancelToken token, std::string network, std::string address) {
  const auto kind = flowNetwork(network);
  if (!kind) co_return unknownNetwork(network);
  endpointDial how{*kind, {}};
  if (address == kTunnelDNSAddress) {
    // DNS sent to the tunnel's resolver address is answered by the node's DNS service.
    how.endpoint.Port = kDNSPort;
    how.endpoint.DNSService = true;
  } else {
    Result<draxo::Endpoint> endpoint = draxo::ParseEndpoint(address);
    if (!endpoint) co_return endpoint.error();
    how.endpoint = std::move(*endpoint);
  }
  auto opening = openConn(shared_from_this(), std::move(token), how, *kind == "udp");
  co_return co_await std::move(opening);
}

asio::awaitable<ConnResult> p1Pool::DialRoutedIP(CancelToken token, std::string network, std::string address,
                                                 std::string domain) {
  const auto kind = flowNetwork(network);
  if (!kind) co_return unknownNetwork(network);
  Result<draxo::Endpoint> endpoint = draxo::ParseEndpoint(address);
  if (!endpoint) co_return endpoint.error();
  endpoint->RoutingDomain = std::move(domain);
  endpointDial how{*kind, std::move(*endpoint)};
  auto opening = openConn(shared_from_this(), std::move(token), how, *kind == "udp");
  co_return co_await std::move(opening);
}

asio::awaitable<ConnResult> p1Pool::DialICMP(CancelToken token, std::string peer) {
  Result<draxo::Endpoint> endpoint = echoEndpoint(peer, {});
  if (!endpoint) co_return endpoint.error();
  endpointDial how{"udp", std::move(*endpoint)};
  auto opening = openConn(shared_from_this(), std::move(token), how, true);
  co_return co_await std::move(opening);
}

asio::awaitable<ConnResult> p1Pool::DialRoutedICMP(CancelToken token, std::string peer, std::string domain) {
  Result<draxo::Endpoint> endpoint = echoEndpoint(peer, std::move(domain));
  if (!endpoint) co_return endpoint.error();
  endpointDial how{"udp", std::move(*endpoint)};
  auto opening = openConn(shared_from_this(), std::move(token), how, true);
  co_return co_await std::move(opening);
}

asio::awaitable<ConnResult> p1Pool::DialHinted(CancelToken token, std::string network, std::string address,
                                               std::string domain, std::string hint) {
  const auto kind = flowNetwork(network);
  if (!kind) co_return unknownNetwork(network);
  Result<draxo::Endpoint> endpoint = draxo::ParseEndpoint(address);
  if (!endpoint) co_return endpoint.error();
  endpoint->RoutingDomain = std::move(domain);
  endpoint->ExitHint = std::move(hint);
  if (pick(false).empty()) co_return ErrNoCarrier();
  hintedDial how{*kind, std::move(*endpoint)};
  auto opening = openConn(shared_from_this(), std::move(token), how, *kind == "udp");
  co_return co_await std::move(opening);
}

}  // namespace korvel::core::pools
