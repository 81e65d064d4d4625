#include "native/draxo/pools/p1_pool.h"

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/pools/flow_datagram_conn.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/ports/carrier_errors.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvel::core::pools {
namespace {

using runtime::CancelToken;
using runtime::Conn;
using runtime::Error;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<Conn>>;

// The port of an ICMP echo endpoint.
constexpr std::uint16_t kEchoEndpointPort = 1;

// What a lost slot reports when its carriers ended without a word.
Error closedCarrierError() { return Error::make(runtime::ErrorKind::closed, "DRAXO carrier closed"); }

bool sessionLive(const draxo::SessionPtr& session) { return session && !session->Done().isDone(); }

// "<what> (carrier failure: <category><ssh cut>)" around `what`, keeping the last failure
// reachable beneath it.
Error carrierFailure(const Error& what, const Error& last) {
  const Error& judged = last ? last : what;
  std::string text = what.message() + " (carrier failure: " + ports::carrierCategory(judged) +
                     ports::sshCutSuffix(judged) + ")";
  return Error::wrapping(last ? Error::join({what, last}) : what, std::move(text), what.kind());
}

std::optional<std::string> flowNetwork(const std::string& network) {
  if (network == "tcp" || network == "tcp4" || network == "tcp6") return std::string("tcp");
  if (network == "udp" || network == "udp4" || network == "udp6") return std::string("udp");
  return std::nullopt;
}

}  // namespace

p1Pool::p1Pool(runtime::Runtime& rt, const CancelToken& parent, int slots, SlotDialFunc dial, PoolTiming timing)
    : _rt(rt),
      _dial(std::move(dial)),
      _timing(timing),
      _ctx(parent.withCancel()),
      _done(CancelToken::background().withCancel()),
      _slots(static_cast<std::size_t>(std::max(slots, 1))) {}

p1Pool::~p1Pool() {
  _ctx.cancel();
  _done.cancel();
}

void p1Pool::start() {
  for (int slot = 0; slot < slotCount(); ++slot) _rt.spawn(slotLoop(shared_from_this(), slot));
  _rt.spawn(monitor(shared_from_this()));
}

asio::awaitable<void> p1Pool::slotLoop(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  time::Duration backoff = pool->_timing.redialMin;
  std::weak_ptr<p1Pool> weak = pool;
  while (!ctx.isDone()) {
    LateSessionSink sink = [weak, slot](draxo::SessionPtr session) {
      if (auto owner = weak.lock()) {
        owner->addSession(slot, std::move(session));
      } else if (session) {
        session->Close();
      }
    };
    const CancelToken dialCtx = withLateSink(ctx, std::move(sink));
    {
      std::lock_guard lock(pool->_mu);
      pool->_slots[static_cast<std::size_t>(slot)].dials++;
    }
    auto dialling = pool->_dial(dialCtx, slot);
    Result<ports::CarrierSessions> got = co_await std::move(dialling);
    if (ctx.isDone()) {
      if (got) ports::closeCarrierSessions(*got);
      break;
    }
    if (got && !got->empty()) {
      for (auto& session : *got) pool->addSession(slot, session);
      backoff = pool->_timing.redialMin;
      const Error lost = co_await waitSlotLost(pool, slot);
      if (ctx.isDone()) break;
      // A carrier the node ended for good (revoked, expired, denied) is not redialled.
      const bool terminal = isTerminal(lost);
      pool->recordFailure(slot, lost, terminal);
      if (terminal) break;
      const Error paused = co_await runtime::sleepFor(pool->_rt, pool->_timing.redialMin, ctx);
      if (paused) break;
      continue;
    }
    const Error err = got ? Error::make(runtime::ErrorKind::other, "carrier dial opened no session") : got.error();
    const bool terminal = isTerminal(err);
    pool->recordFailure(slot, err, terminal);
    if (terminal) break;
    const Error paused = co_await runtime::sleepFor(pool->_rt, backoff, ctx);
    if (paused) break;
    backoff = std::min(backoff * 2, pool->_timing.redialMax);
  }
}

asio::awaitable<Error> p1Pool::waitSlotLost(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  Error last = closedCarrierError();
  for (;;) {
    draxo::SessionPtr session = pool->liveSessionOf(slot);
    if (!session) co_return last;
    runtime::Select select;
    auto& ended = select.done(ctx);
    select.done(session->Done());
    co_await select.wait();
    if (ended.fired()) co_return ctx.err();
    // A terminal end outranks the others: one carrier failing aborts the connection
    // under its sibling channels, which then end as merely closed.
    if (Error why = session->Err(); why && !isTerminal(last)) last = why;
  }
}

asio::awaitable<void> p1Pool::monitor(std::shared_ptr<p1Pool> pool) {
  const CancelToken ctx = pool->_ctx.token;
  std::optional<time::MonoTime> noneSince;
  for (;;) {
    std::uint64_t generation = 0;
    bool up = false, allTerminal = true, finished = false;
    Error terminalErr, lastErr;
    {
      std::lock_guard lock(pool->_mu);
      generation = pool->_changed.generation();
      finished = pool->_finished;
      up = !pool->liveSessionsLocked().empty();
      for (const auto& slot : pool->_slots) allTerminal = allTerminal && slot.terminal;
      terminalErr = pool->_terminalErr;
      lastErr = pool->_lastErr;
    }
    if (finished) co_return;
    if (ctx.isDone()) {
      pool->finish(ctx.cause(), true);
      co_return;
    }
    if (allTerminal) {
      pool->finish(terminalErr, false);
      co_return;
    }
    if (up) {
      noneSince.reset();
    } else if (!noneSince) {
      noneSince = pool->_rt.now();
    }
    runtime::Select select;
    select.done(ctx);
    select.change(pool->_changed, generation);
    runtime::Case* lost = noneSince ? &select.at(pool->_rt, *noneSince + pool->_timing.lossLimit) : nullptr;
    co_await select.wait();
    if (lost && lost->fired() && pool->Count() == 0) {
      pool->finish(carrierFailure(ErrNoCarrier(), lastErr), true);
      co_return;
    }
  }
}

void p1Pool::addSession(int slot, draxo::SessionPtr session) {
  if (!session) return;
  {
    std::lock_guard lock(_mu);
    if (!_finished) {
      _slots[static_cast<std::size_t>(slot)].sessions.push_back(std::move(session));
      session = nullptr;
    }
  }
  if (session) session->Close();
  _changed.notify();
}

draxo::SessionPtr p1Pool::liveSessionOf(int slot) {
  draxo::SessionPtr live;
  bool dropped = false;
  {
    std::lock_guard lock(_mu);
    auto& sessions = _slots[static_cast<std::size_t>(slot)].sessions;
    const auto before = sessions.size();
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [](const draxo::SessionPtr& s) { return !sessionLive(s); }),
                   sessions.end());
    dropped = sessions.size() != before;
    if (!sessions.empty()) live = sessions.front();
  }
  if (dropped) _changed.notify();
  return live;
}

std::vector<draxo::SessionPtr> p1Pool::liveSessionsLocked() const {
  std::vector<draxo::SessionPtr> live;
  for (const auto& slot : _slots) {
    for (const auto& session : slot.sessions) {
      if (sessionLive(session)) live.push_back(session);
    }
  }
  return live;
}

void p1Pool::recordFailure(int slot, const Error& err, bool terminal) {
  {
    std::lock_guard lock(_mu);
    _lastErr = err;
    if (terminal) {
      _slots[static_cast<std::size_t>(slot)].terminal = true;
      if (!_terminalErr) _terminalErr = err;
    }
  }
  _changed.notify();
}

void p1Pool::finish(Error err, bool reconnect) {
  std::vector<draxo::SessionPtr> sessions;
  {
    std::lock_guard lock(_mu);
    if (_finished) return;
    _finished = true;
    _err = std::move(err);
    _reconnect = reconnect;
    for (auto& slot : _slots) {
      sessions.insert(sessions.end(), slot.sessions.begin(), slot.sessions.end());
      slot.sessions.clear();
    }
  }
  ports::closeCarrierSessions(sessions);
  _ctx.cancel();
  _done.cancel();
  _changed.notify();
}

std::size_t p1Pool::Count() const {
  std::lock_guard lock(_mu);
  return liveSessionsLocked().size();
}

Error p1Pool::Err() const {
  std::lock_guard lock(_mu);
  return _err;
}

bool p1Pool::CanReconnect() const {
  std::lock_guard lock(_mu);
  return _reconnect;
}

void p1Pool::Close() { finish({}, true); }

std::vector<int> p1Pool::slotDials() const {
  std::lock_guard lock(_mu);
  std::vector<int> dials;
  for (const auto& slot : _slots) dials.push_back(slot.dials);
  return dials;
}

p1Pool::startupView p1Pool::startup() const {
  std::lock_guard lock(_mu);
  startupView view;
  view.generation = _changed.generation();
  view.up = !liveSessionsLocked().empty();
  view.allTerminal = true;
  for (const auto& slot : _slots) view.allTerminal = view.allTerminal && slot.terminal;
  view.terminalErr = _terminalErr;
  view.lastErr = _lastErr;
  return view;
}

asio::awaitable<Result<std::shared_ptr<draxo::Flow>>> p1Pool::openFlow(std::shared_ptr<p1Pool> pool,
                                                                       CancelToken token, std::string network,
                                                                       draxo::Endpoint endpoint) {
  std::vector<draxo::SessionPtr> live;
  {
    std::lock_guard lock(pool->_mu);
    live = pool->liveSessionsLocked();
  }
  if (live.empty()) co_return ErrNoCarrier();
  const std::size_t first = pool->_next.fetch_add(1) % live.size();
  std::rotate(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(first), live.end());
  Error lastErr = ErrNoCarrier();
  for (const auto& session : live) {
    if (!sessionLive(session)) continue;
    auto opening = session->DialEndpoint(token, network, endpoint);
    Result<std::shared_ptr<draxo::Flow>> flow = co_await std::move(opening);
    if (flow) co_return flow;
    lastErr = flow.error();
    if (token.isDone()) co_return lastErr;
    // The node answered for this destination: another carrier would hear the same.
    if (sessionLive(session)) co_return lastErr;
  }
  co_return lastErr;
}

asio::awaitable<ConnResult> p1Pool::dial(CancelToken token, std::string network, std::string address) {
  const auto kind = flowNetwork(network);
  if (!kind) co_return Error::make(runtime::ErrorKind::invalidArgument, "unknown network " + network);
  Result<draxo::Endpoint> endpoint = draxo::ParseEndpoint(address);
  if (!endpoint) co_return endpoint.error();
  auto opening = openFlow(shared_from_this(), std::move(token), *kind, std::move(*endpoint));
  Result<std::shared_ptr<draxo::Flow>> flow = co_await std::move(opening);
  if (!flow) co_return flow.error();
  if (*kind == "udp") co_return std::shared_ptr<Conn>(std::make_shared<flowDatagramConn>(std::move(*flow)));
  co_return std::shared_ptr<Conn>(std::move(*flow));
}

asio::awaitable<ConnResult> p1Pool::DialICMP(CancelToken token, std::string peer) {
  const auto ip = runtime::parseIpLiteral(peer);
  if (!ip) co_return Error::make(runtime::ErrorKind::invalidArgument, "ICMP peer is no IP address: " + peer);
  draxo::Endpoint endpoint;
  endpoint.Host = runtime::unmapAddress(*ip).to_string();
  endpoint.Port = kEchoEndpointPort;
  endpoint.ICMPEcho = true;
  auto opening = openFlow(shared_from_this(), std::move(token), "udp", std::move(endpoint));
  Result<std::shared_ptr<draxo::Flow>> flow = co_await std::move(opening);
  if (!flow) co_return flow.error();
  co_return std::shared_ptr<Conn>(std::make_shared<flowDatagramConn>(std::move(*flow)));
}

asio::awaitable<Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt, CancelToken ctx,
                                                                           int slots, SlotDialFunc dial,
                                                                           time::Duration limit, PoolTiming timing) {
  auto pool = std::make_shared<p1Pool>(rt, ctx, slots, std::move(dial), timing);
  pool->start();
  const time::MonoTime deadline = rt.now() + limit;
  for (;;) {
    const p1Pool::startupView view = pool->startup();
    if (view.up) co_return pool;
    if (view.allTerminal) {
      pool->Close();
      co_return view.terminalErr;
    }
    if (ctx.isDone()) {
      pool->Close();
      co_return ctx.err();
    }
    if (rt.now() >= deadline) {
      pool->Close();
      co_return carrierFailure(Error::make(runtime::ErrorKind::deadlineExceeded), view.lastErr);
    }
    runtime::Select select;
    select.done(ctx);
    select.change(pool->changed(), view.generation);
    select.at(rt, deadline);
    co_await select.wait();
  }
}

asio::awaitable<Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt, CancelToken ctx,
                                                                           int slots, SlotDialFunc dial,
                                                                           time::Duration limit) {
  return newPoolWithStartupTimeout(rt, std::move(ctx), slots, std::move(dial), limit, PoolTiming{});
}

}  // namespace korvel::core::pools
