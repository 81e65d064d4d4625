#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <variant>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/session/flows/ctrl_write.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/endpoint.h"

namespace korvel::core::draxo2 {
namespace {

using connResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

// What protocol 2 can open: TCP streams and datagram associations, to a routing domain
// only when the node announced a routing revision, and never with an exit hint.
runtime::Error openable(const Session& s, const std::string& network, const draxo::Endpoint& ep) {
  if (network != "tcp" && network != "udp") return draxo::FeatureUnsupported.err();
  if (!ep.RoutingDomain.empty() && s.lim.RoutingRevision == 0) return draxo::FeatureUnsupported.err();
  if (!ep.ExitHint.empty()) return draxo::FeatureUnsupported.err();
  return {};
}

// Takes the control turn with a backlog no larger than ctrlQueueMax, looking again every
// drainPoll while it is larger.
asio::awaitable<runtime::Error> takeTurnWithRoom(std::shared_ptr<Session> s, runtime::CancelToken ctx) {
  for (;;) {
    if (runtime::Error err = co_await takeCtrlTurn(s, ctx)) co_return err;
    if (s->ctrl->sendHeld.load(std::memory_order_relaxed) <= ctrlQueueMax) co_return runtime::Error{};
    releaseCtrlTurn(*s);
    runtime::Select sel;
    auto& ended = sel.done(s->Done());
    auto& gaveUp = sel.done(ctx);
    sel.after(s->rt, drainPoll);
    co_await sel.wait();
    if (ended.fired()) co_return sessionEnd(*s);
    if (gaveUp.fired()) co_return ctx.err();
  }
}

// The flow an open registered: a stream or an association.
struct opened {
  streamRef st;
  std::shared_ptr<assoc> a;
  std::uint32_t id = 0;
  runtime::CancelToken done() const { return st ? st->openDone.token : a->openDone.token; }
  runtime::Error err() const {
    if (st) {
      std::lock_guard lock(st->mu);
      return st->err;
    }
    std::lock_guard lock(a->mu);
    return a->err;
  }
  std::shared_ptr<runtime::Conn> conn() const {
    if (st) return st;
    return a;
  }
};

// Registers the flow under the control turn: checks the id space and the flow limit
// (evicting one idle flow when full), allocates the id and enters the flow in its table.
// On refusal the error is set and nothing is registered; `victim` is the evicted flow's
// id and finishing action.
struct registration {
  opened flow;
  evictChoice victim;
  runtime::Error refused;
};

registration registerFlow(const std::shared_ptr<Session>& s, bool udp, const draxo::Endpoint& ep) {
  registration r;
  {
    std::lock_guard lock(s->mu);
    std::size_t assocCount = 0;
    {
      std::shared_lock alock(s->amu);
      assocCount = s->assocs.size();
    }
    const std::int64_t count = static_cast<std::int64_t>(s->streams.size() + assocCount) - 1;
    if (s->Done().isDone()) {
      r.refused = sessionEnd(*s);
      return r;
    }
    if (s->high >= flowIDLimit) {
      r.refused = draxo::LimitExceeded.err();
      return r;
    }
    if (count >= s->lim.MaxFlows) {
      r.victim = s->evictLocked(s->now());
      if (!r.victim.ok) {
        sessionStats::add(s->stats.limitRefused);
        r.refused = draxo::LimitExceeded.err();
        return r;
      }
    }
    s->high = s->high == 0 ? 1 : s->high + 2;
    r.flow.id = s->high;
    if (!udp) {
      r.flow.st = newStream(s, r.flow.id);
      {
        std::lock_guard slock(r.flow.st->mu);
        r.flow.st->opening = true;
        r.flow.st->remote = ep;
      }
      s->streams[r.flow.id] = r.flow.st;
      return r;
    }
  }
  r.flow.a = newAssoc(s, r.flow.id, ep);
  std::unique_lock alock(s->amu);
  s->assocs[r.flow.id] = r.flow.a;
  return r;
}

asio::awaitable<connResult> dialFlow(std::shared_ptr<Session> s, runtime::CancelToken ctx, std::string network,
                                     draxo::Endpoint ep) {
  if (ctx.isDone()) co_return ctx.err();
  if (runtime::Error err = co_await awaitAuthorized(s, ctx)) co_return err;
  if (runtime::Error err = openable(*s, network, ep)) co_return err;
  runtime::Result<crypto::Bytes> encoded = ep.MarshalBinary();
  if (!encoded) co_return encoded.error();
  if (s->draining.load(std::memory_order_relaxed)) co_return draxo::Draining.err();

  const bool udp = network == "udp";
  if (runtime::Error err = co_await takeTurnWithRoom(s, ctx)) co_return err;
  registration r = registerFlow(s, udp, ep);
  if (r.refused) {
    releaseCtrlTurn(*s);
    co_return r.refused;
  }
  if (r.victim.ok) {
    if (r.victim.finish) r.victim.finish();
    // The node frees the victim's place before it reads this open.
    ctrlMsg reset = codeCtrl(ctrlType::cReset, r.victim.id, draxo::IdleTimeout);
    (void)co_await writeCtrlHeld(s, std::move(reset));
  }
  sessionStats::add(s->stats.opens);
  // (Messages are built before the co_await: g++ 12 mishandles temporaries inside one.)
  ctrlMsg openMsg;
  openMsg.t = udp ? ctrlType::cOpenUDP : ctrlType::cOpenTCP;
  openMsg.flow = r.flow.id;
  openMsg.payload = std::move(*encoded);
  runtime::Error wrote = co_await writeCtrlHeld(s, std::move(openMsg));
  releaseCtrlTurn(*s);
  if (wrote) co_return wrote;

  runtime::Select sel;
  auto& ended = sel.done(s->Done());
  auto& gaveUp = sel.done(ctx);
  sel.done(r.flow.done());
  co_await sel.wait();
  if (ended.fired()) co_return sessionEnd(*s);
  if (gaveUp.fired()) {
    if (r.flow.st) {
      s->resetStream(r.flow.st, draxo::Cancelled, false);
    } else {
      s->resetAssoc(r.flow.a, draxo::Cancelled, false);
    }
    ctrlMsg reset = codeCtrl(ctrlType::cReset, r.flow.id, draxo::Cancelled);
    (void)co_await s->sendCtrl(std::move(reset));
    co_return ctx.err();
  }
  if (runtime::Error err = r.flow.err()) {
    sessionStats::add(s->stats.openErrors);
    co_return err;
  }
  sessionStats::add(udp ? s->stats.assocsOpened : s->stats.streamsOpened);
  co_return r.flow.conn();
}

asio::awaitable<connResult> refusedAddress(runtime::Error err) { co_return err; }

}  // namespace

asio::awaitable<connResult> Session::DialEndpoint(runtime::CancelToken ctx, std::string network, draxo::Endpoint ep) {
  return dialFlow(shared_from_this(), std::move(ctx), std::move(network), std::move(ep));
}

asio::awaitable<connResult> Session::DialContext(runtime::CancelToken ctx, std::string network, std::string address) {
  runtime::Result<draxo::Endpoint> ep = draxo::ParseEndpoint(address);
  if (!ep) return refusedAddress(ep.error());
  return dialFlow(shared_from_this(), std::move(ctx), std::move(network), std::move(*ep));
}

}  // namespace korvel::core::draxo2
