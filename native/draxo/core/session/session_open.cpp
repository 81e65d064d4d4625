#include <limits>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

constexpr std::uint64_t kHighestFlowId = std::numeric_limits<std::uint64_t>::max() - 1;
// The table holds at most this many times MaxFlows, counting the flows that await the
// node's Close after a Reset.
constexpr std::size_t kTableBound = 2;
// Flows one open may evict to find a place.
constexpr int kMaxEvictionsPerOpen = 4;

// Whether the selection lets this endpoint be opened over `network`.
runtime::Error allowed(const Limits& selection, bool exitHints, const std::string& network, const Endpoint& endpoint) {
  if (network != "tcp" && network != "udp") return FeatureUnsupported.err();
  if (!endpoint.RoutingDomain.empty() && selection.RoutingRevision == 0) return FeatureUnsupported.err();
  if (endpoint.ICMPEcho && !endpoint.RoutingDomain.empty() &&
      (network != "udp" || !contains(selection.Features, kFeatureRoutedICMP)))
    return FeatureUnsupported.err();
  if (!endpoint.ExitHint.empty() && !exitHints) return FeatureUnsupported.err();
  return {};
}

}  // namespace

asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> Session::DialEndpoint(runtime::CancelToken token,
                                                                              std::string network,
                                                                              Endpoint endpoint) {
  return openFlow(shared_from_this(), std::move(token), std::move(network), std::move(endpoint));
}

asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> Session::DialContext(runtime::CancelToken token,
                                                                             std::string network,
                                                                             std::string address) {
  runtime::Result<Endpoint> endpoint = ParseEndpoint(address);
  if (!endpoint) {
    return [](runtime::Error failed) -> asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> {
      co_return failed;
    }(endpoint.error());
  }
  return openFlow(shared_from_this(), std::move(token), std::move(network), std::move(*endpoint));
}

void Session::releaseGate() { (void)openGate.tryRecv(); }

std::shared_ptr<Flow> Session::evictableLocked() const {
  std::shared_ptr<Flow> idlest;
  for (const auto& [id, flow] : flows) {
    if (!flow->udp || flow->opening || flow->terminal) continue;
    if (!idlest || flow->lastActivity < idlest->lastActivity) idlest = flow;
  }
  return idlest;
}

asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> Session::openFlow(std::shared_ptr<Session> s,
                                                                          runtime::CancelToken token,
                                                                          std::string network, Endpoint endpoint) {
  if (token.isDone()) co_return token.err();
  {
    runtime::Select select;
    auto& ended = select.done(s->ctx);
    auto& gaveUp = select.done(token);
    select.send(s->openGate, 'o');
    co_await select.wait();
    if (ended.fired()) co_return runtime::closedError();
    if (gaveUp.fired()) co_return token.err();
  }
  struct GateHold {
    Session* session;
    ~GateHold() {
      if (session) session->releaseGate();
    }
  } gate{s.get()};

  if (token.isDone()) co_return token.err();
  if (auto refused = allowed(s->limits, s->ExitHints(), network, endpoint)) co_return refused;
  runtime::Result<crypto::Bytes> encoded = endpoint.MarshalBinary();
  if (!encoded) co_return encoded.error();

  const bool udp = network == "udp";
  std::shared_ptr<Flow> flow;
  for (int evicted = 0;; ++evicted) {
    std::shared_ptr<Flow> victim;
    {
      std::lock_guard lock(s->mu);
      if (s->err || s->draining || s->high >= kHighestFlowId) co_return LimitExceeded.err();
      if (udp && !contains(s->limits.Features, kFeatureUDP)) co_return FeatureUnsupported.err();
      // Flows this side reset wait here for the node's Close, which the node sends at
      // once; a node that never answers still cannot grow the table without bound.
      if (s->flows.size() >= kTableBound * std::size_t{s->limits.MaxFlows}) co_return LimitExceeded.err();
      if (s->flows.size() - s->resetFlows >= s->limits.MaxFlows) {
        // At the limit the idlest UDP flow makes room; with none (or after a few that did
        // not free a place) the open is refused at once rather than left to wait.
        if (evicted < kMaxEvictionsPerOpen) victim = s->evictableLocked();
        if (!victim) co_return LimitExceeded.err();
      } else {
        const std::uint64_t id = s->high == 0 ? 1 : s->high + 2;
        s->high = id;
        flow = s->newFlowLocked(id, udp);
        flow->remote = endpoint;
        break;
      }
    }
    // Its Reset goes out ahead of this open's frame, so the node, too, has the room.
    victim->abort(IdleTimeout);
  }

  {
    runtime::Select select;
    select.done(s->ctx);
    auto& gaveUp = select.done(token);
    auto& queued = select.send(
        s->controls,
        outbound{Frame{udp ? Type::OpenUDP : Type::OpenTCP, 0, flow->id, PayloadBuffer::adopt(std::move(*encoded))},
                 std::nullopt, nullptr});
    co_await select.wait();
    if (!queued.sent()) {
      s->remove(flow);
      co_return gaveUp.fired() ? token.err() : runtime::closedError();
    }
  }
  gate.session->releaseGate();
  gate.session = nullptr;
  co_return co_await awaitOpen(s, token, flow);
}

asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> Session::awaitOpen(std::shared_ptr<Session> s,
                                                                           runtime::CancelToken token,
                                                                           std::shared_ptr<Flow> flow) {
  for (;;) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(s->mu);
      if (s->err) co_return s->err;
      if (flow->err) co_return flow->err;
      if (flow->terminal) co_return runtime::closedError();
      if (!flow->opening && !flow->terminal) {
        if (!token.isDone()) co_return flow;
      }
      seen = flow->changed.generation();
    }
    if (token.isDone()) {
      flow->abort(Cancelled);
      co_return token.err();
    }
    // The node's answer (and whatever else ends the flow) raises the flow's own signal, so
    // an answer wakes its opener alone, however many opens are waiting.
    runtime::Select select;
    auto& ended = select.done(s->ctx);
    auto& gaveUp = select.done(token);
    select.change(flow->changed, seen);
    co_await select.wait();
    flow->wakeups.fetch_add(1, std::memory_order_relaxed);
    if (ended.fired()) {
      // The session's error, when it has one, is set before its token ends.
      std::lock_guard lock(s->mu);
      co_return s->err ? s->err : runtime::closedError();
    }
    if (gaveUp.fired()) {
      flow->abort(Cancelled);
      co_return token.err();
    }
  }
}

}  // namespace korvel::core::draxo
