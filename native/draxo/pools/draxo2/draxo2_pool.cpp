#include "native/draxo/pools/draxo2/draxo2_pool.h"

#include "lib/log/log.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/pools/draxo2/draxo2_pipelined.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::core::pools {
namespace {

constexpr std::string_view kLogTag = "draxo";

// Protocol 2 carriers pipeline their authentication from the moment the library is loaded.
const bool pipelinedHookInstalled = [] {
  installDraxo2PipelinedHook();
  return true;
}();

// The session's end, or the redial's failure, ends the pool for good.
bool endsPool(const runtime::Error& err) {
  return isTerminal(err) || runtime::is(err, draxo2::ErrUnsupported());
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ",";
    out += part;
  }
  return out;
}

asio::awaitable<runtime::Result<draxo2::clientRef>> dialWithin(runtime::Runtime& rt, runtime::CancelToken parent,
                                                               draxo2::ClientConfig cfg, time::Duration limit) {
  runtime::WithCancel bounded = parent.withTimeout(rt, limit);
  auto dialing = draxo2::Dial(rt, bounded.token, std::move(cfg));
  runtime::Result<draxo2::clientRef> got = co_await std::move(dialing);
  bounded.cancel();
  co_return got;
}

}  // namespace

draxo2Pool::draxo2Pool(runtime::Runtime& rt, runtime::WithCancel lifetime, draxo2::ClientConfig cfg)
    : _rt(rt),
      _ctx(lifetime.token),
      _cancel(lifetime.cancel),
      _cfg(std::move(cfg)),
      _done(runtime::CancelToken::background().withCancel()) {
  (void)pipelinedHookInstalled;
}

draxo2Pool::~draxo2Pool() { _cancel(); }

std::shared_ptr<draxo2Pool> draxo2Pool::make(runtime::Runtime& rt, runtime::WithCancel lifetime,
                                             draxo2::ClientConfig cfg) {
  auto pool = std::make_shared<draxo2Pool>(rt, std::move(lifetime), std::move(cfg));
  std::weak_ptr<draxo2Pool> weak = pool;
  pool->_cfg.OnParkLifted = [weak] {
    if (auto self = weak.lock()) self->parkLifted();
  };
  return pool;
}

void draxo2Pool::start(draxo2::clientRef first) {
  {
    std::lock_guard lock(_mu);
    _client = std::move(first);
  }
  _rt.spawn(supervise(shared_from_this()));
}

draxo2::clientRef draxo2Pool::current() const {
  std::lock_guard lock(_mu);
  return _client;
}

void draxo2Pool::setErr(const runtime::Error& err) {
  std::lock_guard lock(_errMu);
  _err = err;
}

runtime::Error draxo2Pool::Err() const {
  std::lock_guard lock(_errMu);
  return _err;
}

void draxo2Pool::finish(const runtime::Error& err) {
  if (err) setErr(err);
  std::call_once(_doneOn, [this] { _done.cancel(); });
}

void draxo2Pool::Close() {
  _cancel();
  draxo2::clientRef client;
  {
    std::lock_guard lock(_mu);
    client = _client;
  }
  if (client) _rt.spawn(closeClient(std::move(client)));
  finish(runtime::closedError());
}

asio::awaitable<void> draxo2Pool::closeClient(draxo2::clientRef client) {
  auto closing = client->Close();
  (void)co_await std::move(closing);
}

asio::awaitable<void> draxo2Pool::supervise(std::shared_ptr<draxo2Pool> self) {
  draxo2::clientRef client = self->current();
  while (client) {
    {
      runtime::Select sel;
      auto& ended = sel.done(self->_ctx);
      sel.done(client->Done());
      co_await sel.wait();
      if (ended.fired()) {
        self->finish(runtime::closedError());
        break;
      }
    }
    const runtime::Error why = client->Err();
    if (endsPool(why)) {
      self->_term.store(isTerminal(why));
      self->finish(why);
      break;
    }

    self->_lost.fetch_add(1);
    const time::MonoTime since = self->_rt.now();
    time::Duration wait = draxo2RedialFirst;
    draxo2::clientRef fresh;
    while (!fresh) {
      if (self->_ctx.isDone()) {
        self->finish(runtime::closedError());
        co_return;
      }
      auto dialing = dialWithin(self->_rt, self->_ctx, self->_cfg, draxo2RedialLimit);
      runtime::Result<draxo2::clientRef> got = co_await std::move(dialing);
      if (got) {
        fresh = std::move(*got);
        break;
      }
      const runtime::Error err = got.error();
      if (self->_ctx.isDone()) {
        self->finish(runtime::closedError());
        co_return;
      }
      self->setErr(err);
      if (endsPool(err) || self->_rt.now() - since > draxo2RedialGiveUp) {
        self->_term.store(isTerminal(err));
        self->finish(err);
        co_return;
      }
      (void)co_await runtime::sleepFor(self->_rt, wait, self->_ctx);
      wait = nextRedialWait(wait);
    }

    {
      std::lock_guard lock(self->_mu);
      self->_client = fresh;
      self->_dialFailStreak.store(0);
    }
    if (self->_parked.load()) fresh->SetParked(true);
    if (self->_ctx.isDone()) {
      // Closed while the redial ran: the new client is not kept.
      self->_rt.spawn(closeClient(fresh));
      self->finish(runtime::closedError());
      co_return;
    }
    client = std::move(fresh);
  }
}

// ---- Flow dials ----

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> draxo2Pool::dialEndpoint(runtime::CancelToken token,
                                                                                         std::string network,
                                                                                         draxo::Endpoint ep) {
  draxo2::clientRef client = current();
  if (!client) co_return ErrNoCarrier();
  auto opening = client->DialEndpoint(std::move(token), std::move(network), std::move(ep));
  runtime::Result<std::shared_ptr<runtime::Conn>> got = co_await std::move(opening);
  if (!got) {
    if (countsAsEngineDialFailure(got.error())) {
      const std::uint32_t streak = _dialFailStreak.fetch_add(1) + 1;
      maybeRecoverClient(client, streak, false);
    }
    co_return got.error();
  }
  _dialFailStreak.store(0);
  co_return got;
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> draxo2Pool::dial(runtime::CancelToken token,
                                                                                 std::string network,
                                                                                 std::string address) {
  runtime::Result<draxo::Endpoint> ep = draxo2FlowEndpoint(address);
  if (!ep) co_return ep.error();
  co_return co_await dialEndpoint(std::move(token), std::move(network), std::move(*ep));
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> draxo2Pool::DialRoutedIP(runtime::CancelToken token,
                                                                                         std::string network,
                                                                                         std::string address,
                                                                                         std::string domain) {
  runtime::Result<draxo::Endpoint> ep = draxo::ParseEndpoint(address);
  if (!ep) co_return ep.error();
  ep->RoutingDomain = std::move(domain);
  co_return co_await dialEndpoint(std::move(token), std::move(network), std::move(*ep));
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> draxo2Pool::DialICMP(runtime::CancelToken token,
                                                                                     std::string peer) {
  co_return co_await dialEndpoint(std::move(token), "udp", draxo2EchoEndpoint(peer, ""));
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> draxo2Pool::DialRoutedICMP(
    runtime::CancelToken token, std::string peer, std::string domain) {
  co_return co_await dialEndpoint(std::move(token), "udp", draxo2EchoEndpoint(peer, domain));
}

// ---- Recovery ----

void draxo2Pool::maybeRecoverClient(const draxo2::clientRef& client, std::uint32_t streak, bool peerSucceeded) {
  if (!client || _ctx.isDone()) return;
  const recoveryStep wanted = recoveryWanted(streak, peerSucceeded);
  if (wanted == recoveryStep::none) return;
  std::optional<std::size_t> live;
  if (wanted == recoveryStep::rebuild && !peerSucceeded) {
    // Read outside the lock: the statistics take the session's own.
    live = liveCarriers(client->Stats());
  }
  recoveryStep step = recoveryStep::none;
  {
    std::lock_guard lock(_mu);
    if (_client != client) return;
    step = _gate.decide(wanted, peerSucceeded, live, _rt.now());
    if (step == recoveryStep::rebuild) _dialFailStreak.store(0);
  }
  if (step == recoveryStep::rebuild) {
    log::info(kLogTag, "draxo2: rebuilding session after " + std::to_string(streak) +
                           " consecutive dial failures (peer_ok=" + (peerSucceeded ? "true" : "false") + ")");
    _rt.spawn(closeClient(client));
  } else if (step == recoveryStep::rebind) {
    // Rebind only posts the slots' signals; a task of its own keeps the dial path short.
    _rt.post([client] { client->Rebind(); });
  }
}

void draxo2Pool::notePeerFallbackSuccess() {
  draxo2::clientRef client = current();
  if (!client) return;
  maybeRecoverClient(client, std::max<std::uint32_t>(_dialFailStreak.load(), 2), true);
}

// ---- Reading ----

std::size_t draxo2Pool::Count() const {
  draxo2::clientRef client = current();
  if (!client) return 0;
  return static_cast<std::size_t>(std::max(client->CarrierCount(), 0));
}

std::string draxo2Pool::Status() const {
  draxo2::clientRef client = current();
  if (!client) return "DRAXO/2 0/" + std::to_string(draxo2Carriers);
  std::string out = client->Summary();
  if (const std::int64_t lost = _lost.load(); lost > 0) out += " sessions_rebuilt=" + std::to_string(lost);
  if (_cfg.Families) {
    std::vector<std::string> bad = _cfg.Families->Bad();
    if (!bad.empty()) {
      std::sort(bad.begin(), bad.end());
      out += " family_down=" + joined(bad);
    }
  }
  const runtime::Error last = client->LastDialError();
  if (last && client->CarrierCount() < client->Target()) {
    out += " (last carrier error: " + ports::carrierCategory(last) + ")";
  }
  return out;
}

std::optional<draxo2::Stats> draxo2Pool::Stats() const {
  draxo2::clientRef client = current();
  if (!client) return std::nullopt;
  return client->Stats();
}

draxo2::queueDelay draxo2Pool::accessQueueDelay() const {
  draxo2::clientRef client = current();
  if (!client) return {};
  return client->AccessQueueDelay();
}

// ---- Parking ----

void draxo2Pool::SetParked(bool on) {
  _parked.store(on);
  if (draxo2::clientRef client = current()) client->SetParked(on);
}

void draxo2Pool::attachSaver(std::shared_ptr<ParkingSaver> saver) { _saver.store(saver); }

void draxo2Pool::parkLifted() {
  if (std::shared_ptr<ParkingSaver> saver = _saver.load().lock()) saver->lifted();
}

// ---- Creation ----

asio::awaitable<runtime::Result<draxo2PoolRef>> newDraxo2PoolWithLimits(runtime::Runtime& rt,
                                                                       runtime::CancelToken parent,
                                                                       std::shared_ptr<carrierPlan> plan,
                                                                       std::shared_ptr<const draxo::Profile> profile,
                                                                       draxo2::Limits limits, bool receiveBDP) {
  if (!plan || !profile) {
    co_return runtime::Error::make(runtime::ErrorKind::invalidArgument, "DRAXO protocol 2 pool without plan or profile");
  }
  runtime::WithCancel lifetime = parent.withCancel();
  auto pool = draxo2Pool::make(rt, lifetime, draxo2PoolConfig(rt, *plan, *profile, std::move(limits), receiveBDP));
  auto dialing = dialWithin(rt, lifetime.token, pool->config(), draxo2StartBudget);
  runtime::Result<draxo2::clientRef> first = co_await std::move(dialing);
  if (!first) {
    lifetime.cancel();
    co_return first.error();
  }
  pool->start(std::move(*first));
  co_return pool;
}

asio::awaitable<runtime::Result<draxo2PoolRef>> newDraxo2Pool(runtime::Runtime& rt, runtime::CancelToken parent,
                                                             std::shared_ptr<carrierPlan> plan,
                                                             std::shared_ptr<const draxo::Profile> profile) {
  const draxo2::Limits limits = profile ? draxo2StandardLimits(*profile) : draxo2::Limits{};
  co_return co_await newDraxo2PoolWithLimits(rt, std::move(parent), std::move(plan), std::move(profile), limits,
                                             false);
}

}  // namespace korvel::core::pools
