// Flow opening of the hybrid pool: which engine a flow prefers (the classifier's verdict,
// the mode, a dormant protocol 1), the try on the preferred engine with a capped dial time
// while the other could take over, the retry on the other engine, the per-engine failure
// streaks and cool-downs, and the wrapping of classified flows. Also the ICMP dials and the
// hinted dial, which only protocol 1 carries.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/hybrid/hybrid_conn.h"
#include "native/draxo/pools/hybrid/hybrid_retry.h"
#include "native/draxo/pools/policy/classifier_ops.h"
#include "native/draxo/pools/policy/hybrid_slow_path.h"
#include "native/draxo/pools/policy/policy_session.h"
#include "native/draxo/pools/pool_errors.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace korvel::core::pools {

namespace {

using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

// The tunnel's own DNS address and the DNS port: never classified.
constexpr std::string_view kTunnelDNS = "10.203.0.1:53";
constexpr std::string_view kDNSPort = "53";

// How long a hinted dial waits for the protocol 1 engine to take it, and how often it looks.
constexpr time::Duration hintWarmup = std::chrono::seconds(4);
constexpr time::Duration hintPoll = std::chrono::milliseconds(100);

std::int64_t unixNanos(const time::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wallNow().time_since_epoch()).count();
}

// An engine without a routed dial cannot carry a flow named by its domain.
runtime::Error noRoutedDial() { return draxo::FeatureUnsupported.err(); }

asio::awaitable<ConnResult> dialStream(runtime::CancelToken token, std::shared_ptr<CarrierPool> engine,
                                       std::string network, std::string address, std::string host) {
  if (host.empty()) co_return co_await engine->dial(std::move(token), std::move(network), std::move(address));
  auto* routed = dynamic_cast<RoutedDialer*>(engine.get());
  if (!routed) co_return noRoutedDial();
  co_return co_await routed->DialRoutedIP(std::move(token), std::move(network), std::move(address),
                                          std::move(host));
}

asio::awaitable<ConnResult> dialEcho(runtime::CancelToken token, std::shared_ptr<CarrierPool> engine,
                                     std::string peer, std::string host) {
  if (host.empty()) co_return co_await engine->DialICMP(std::move(token), std::move(peer));
  auto* routed = dynamic_cast<RoutedDialer*>(engine.get());
  if (!routed) co_return noRoutedDial();
  co_return co_await routed->DialRoutedICMP(std::move(token), std::move(peer), std::move(host));
}

// Whether a flow dial classifies: TCP, not DNS, with a classifier to ask.
bool classifies(const std::string& network, const std::string& address, bool haveClassifier) {
  if (network != "tcp" || address == kTunnelDNS || !haveClassifier) return false;
  const auto split = runtime::splitHostPort(address);
  return !(split && split->port == kDNSPort);
}

// The protocol 1 engine can take a hinted flow: it has not ended and is ready or can come
// back.
bool hintCarrierUsable(const std::shared_ptr<CarrierPool>& engine) {
  if (!engine || engine->Done().isDone()) return false;
  return hybridAvailable(engine) || engine->CanReconnect();
}

}  // namespace

asio::awaitable<ConnResult> hybridPool::dial(runtime::CancelToken token, std::string network, std::string address) {
  co_return co_await dialFlow(shared_from_this(), std::move(token), std::move(network), std::move(address), {});
}

asio::awaitable<ConnResult> hybridPool::DialRoutedIP(runtime::CancelToken token, std::string network,
                                                     std::string address, std::string domain) {
  co_return co_await dialFlow(shared_from_this(), std::move(token), std::move(network), std::move(address),
                              std::move(domain));
}

asio::awaitable<ConnResult> hybridPool::DialICMP(runtime::CancelToken token, std::string peer) {
  co_return co_await DialRoutedICMP(std::move(token), std::move(peer), {});
}

asio::awaitable<ConnResult> hybridPool::DialRoutedICMP(runtime::CancelToken token, std::string peer,
                                                       std::string domain) {
  const int preferred = _mode == modeD1Only ? hybridD1 : hybridD2;
  hybridEngineDial engineDial = [peer, domain](runtime::CancelToken t, std::shared_ptr<CarrierPool> engine) {
    return dialEcho(std::move(t), std::move(engine), peer, domain);
  };
  co_return co_await openCtx(shared_from_this(), std::move(token), preferred, std::move(engineDial));
}

asio::awaitable<ConnResult> hybridPool::dialFlow(std::shared_ptr<hybridPool> pool, runtime::CancelToken token,
                                                 std::string network, std::string address, std::string host) {
  const time::MonoTime opened = pool->_rt.now();
  int preferred = hybridD2;
  std::uint64_t id = 0;
  bool bulk = false;
  std::shared_ptr<policyGroup> group;
  const std::shared_ptr<policySession> session = pool->session();

  if (classifies(network, address, pool->_classify != nullptr)) {
    std::tie(id, bulk) = pool->_classify->Open(address, host, opened);
    if (bulk) {
      preferred = hybridD1;
      if (session) group = session->join(opened);
    }
  }
  if (pool->_mode == modeD1Only) preferred = hybridD1;
  if (pool->_d1Dormant.load() && pool->_failStreak[hybridD2].load() < 2) preferred = hybridD2;

  hybridEngineDial engineDial = [network, address, host](runtime::CancelToken t, std::shared_ptr<CarrierPool> engine) {
    return dialStream(std::move(t), std::move(engine), network, address, host);
  };
  ConnResult result = co_await openCtx(pool, std::move(token), preferred, std::move(engineDial));
  if (id == 0) co_return result;
  if (!result) {
    pool->_classify->Close(id, pool->_rt.now());
    co_return result;
  }
  // The wrapper keeps the pool's delivered counter alive for as long as the flow lives.
  std::shared_ptr<std::atomic<std::uint64_t>> total(pool, &pool->_delivered);
  auto wrapped = std::make_shared<hybridConn>(std::move(result).value(), pool->_rt.clock(), pool->_classify, id,
                                              pool->_path, opened, std::move(total));
  if (session) session->add(group, wrapped, bulk);
  co_return std::shared_ptr<runtime::Conn>(std::move(wrapped));
}

asio::awaitable<ConnResult> hybridPool::openCtx(std::shared_ptr<hybridPool> pool, runtime::CancelToken token,
                                                int preferred, hybridEngineDial engineDial) {
  if (token.isDone()) co_return token.err();
  if (pool->_ctx.token.isDone()) co_return runtime::closedError();

  Engines engines = pool->snapshot();
  const time::Clock& clock = pool->_rt.clock();
  const std::int64_t nowNanos = unixNanos(clock);
  const int other = 1 - preferred;

  std::array<int, 2> order{preferred, other};
  bool swapped = false;
  if (nowNanos < pool->_preferAltUntil[preferred].load() && hybridAvailable(engines[other])) {
    order = {other, preferred};
    swapped = true;
  }

  runtime::Error last = runtime::closedError();
  int failed = -1;
  for (std::size_t step = 0; step < order.size(); ++step) {
    const int engine = order[step];
    if (!hybridAvailable(engines[engine])) {
      if (engine == hybridD1 && pool->_d1Dormant.load() && pool->_failStreak[hybridD2].load() > 1) {
        pool->wakeDormantD1();
        engines = pool->snapshot();
      }
      if (!hybridAvailable(engines[engine])) continue;
    }
    if (pool->_ctx.token.isDone()) co_return runtime::closedError();

    // The preferred engine gets at most 5 s, and at most half the time left, while the
    // other engine could still take the flow within the caller's deadline.
    runtime::CancelToken dialToken = token;
    runtime::WithCancel capped;
    const std::optional<time::MonoTime> deadline = token.deadline();
    const time::MonoTime now = clock.now();
    if (step == 0 && hybridAvailable(engines[order[1]]) && deadline && *deadline > now) {
      const time::Duration limit = std::min<time::Duration>(hybridPrimaryDialCap, (*deadline - now) / 2);
      capped = token.withTimeout(pool->_rt, limit);
      dialToken = capped.token;
    }

    ConnResult result = co_await engineDial(dialToken, engines[engine]);
    const bool primaryTimedOut = capped.cancel && capped.token.isDone() && !token.isDone();
    if (capped.cancel) capped.cancel();

    if (result) {
      pool->_failStreak[engine].store(0);
      pool->_preferAltUntil[engine].store(0);
      pool->_opens[engine].fetch_add(1);
      if (engine != preferred) {
        pool->_fallbacks.fetch_add(1);
        if (failed == preferred || swapped) {
          // Only a failure of the preferred engine in this dial arms the cool-down, and it
          // runs from the success, not from the start of a dial that may have spent the
          // whole primary cap waiting. A swapped dial does not renew it: its streak stays
          // where it was until it is tried again, so renewing would keep a recovered
          // engine second for as long as flows keep coming.
          if (failed == preferred && pool->_failStreak[preferred].load() >= 2) {
            pool->_preferAltUntil[preferred].store(
                unixNanos(clock) +
                std::chrono::duration_cast<std::chrono::nanoseconds>(hybridDegradedCooldown).count());
          }
          if (auto* note = dynamic_cast<PeerFallbackNote*>(engines[preferred].get())) note->notePeerFallbackSuccess();
        }
      }
      co_return result;
    }

    const runtime::Error err = result.error();
    if (token.isDone()) co_return token.err();
    if (isTerminal(err)) co_return err;
    std::uint32_t streak = pool->_failStreak[engine].load();
    if (countsAsEngineDialFailure(err) || primaryTimedOut) {
      streak = pool->_failStreak[engine].fetch_add(1) + 1;
      if (engine == hybridD2 && streak >= 2 && pool->_d1Dormant.load()) pool->applyPark();
      if (engine == hybridD1) pool->wakeD2();
    }
    if (!hybridRetryableOnPeer(err, streak, primaryTimedOut, hybridAvailable(engines[engine]))) co_return err;
    failed = engine;
    last = err;
  }
  co_return last;
}

asio::awaitable<ConnResult> hybridPool::DialHinted(runtime::CancelToken token, std::string network,
                                                   std::string address, std::string domain, std::string hint) {
  // Keep the pool alive across the waits.
  const std::shared_ptr<hybridPool> self = shared_from_this();
  const time::MonoTime deadline = _rt.now() + hintWarmup;
  for (;;) {
    const std::shared_ptr<CarrierPool> d1 = snapshot()[hybridD1];
    if (hintCarrierUsable(d1)) {
      auto* hinted = dynamic_cast<HintedDialer*>(d1.get());
      if (!hinted) co_return ErrNoExitHint();
      ConnResult result = co_await hinted->DialHinted(token, network, address, domain, hint);
      if (result) {
        _opens[hybridD1].fetch_add(1);
        co_return result;
      }
      const runtime::Error err = result.error();
      if (runtime::is(err, ErrNoExitHint())) co_return err;
      if (token.isDone()) co_return token.err();
      if (!runtime::is(err, ErrNoCarrier())) co_return err;
    }
    if (_rt.now() >= deadline) co_return ErrNoExitHint();

    // Wait 100 ms, or less when the caller or the pool ends first.
    runtime::WithCancel wait = token.withCancel();
    runtime::CallbackRegistration poolEnd = _ctx.token.onDone([cancel = wait.cancel] { cancel(); });
    (void)co_await runtime::sleepFor(_rt, hintPoll, wait.token);
    poolEnd.release();
    wait.cancel();
    if (token.isDone()) co_return token.err();
    if (_ctx.token.isDone()) co_return runtime::closedError();
  }
}

}  // namespace korvel::core::pools
