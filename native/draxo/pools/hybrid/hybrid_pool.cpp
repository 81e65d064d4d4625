// The hybrid pool's engines and lifecycle: creation, the engine tasks with their restart
// back-off, the up and down accounting that ends the pool when no engine stays up, and
// finishing.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "lib/time/duration_text.h"
#include "native/draxo/pools/pool_errors.h"

#include <algorithm>
#include <utility>

namespace korvel::core::pools {

namespace {

const runtime::Error& errNoCarrier() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "DRAXO engine returned no carrier");
  return err;
}

}  // namespace

hybridPool::hybridPool(runtime::Runtime& rt, const runtime::CancelToken& parent,
                       std::shared_ptr<hybridClassifierOps> classify, int mode)
    : _rt(rt),
      _ctx(parent.withCancel()),
      _done(runtime::CancelToken::background().withCancel()),
      _ready(runtime::CancelToken::background().withCancel()),
      _classify(std::move(classify)),
      _mode(mode),
      _d2wake(runtime::CancelToken::background().withCancel()),
      _path(std::make_shared<hybridSlowPath>()) {}

hybridPool::~hybridPool() {
  _final->fallbacks.store(_fallbacks.load());
  _final->delivered.store(_delivered.load());
}

void hybridPool::startEngines(std::array<hybridStart, 2> starts) {
  auto self = shared_from_this();
  _rt.spawn(start(self, hybridD1, std::move(starts[hybridD1])));
  _rt.spawn(start(self, hybridD2, std::move(starts[hybridD2])));
  _rt.spawn(watchContext(self));
}

asio::awaitable<runtime::Result<std::shared_ptr<hybridPool>>> newHybridPoolMode(
    runtime::Runtime& rt, runtime::CancelToken parent, std::array<hybridStart, 2> starts,
    std::shared_ptr<hybridClassifierOps> classify, int mode) {
  auto pool = std::make_shared<hybridPool>(rt, parent, std::move(classify), mode);
  pool->startEngines(std::move(starts));

  runtime::Select select;
  auto& ready = select.done(pool->_ready.token);
  auto& done = select.done(pool->_done.token);
  select.done(pool->_ctx.token);
  co_await select.wait();

  if (ready.fired()) {
    if (!pool->_ctx.token.isDone()) co_return pool;
    const runtime::Error err = pool->_ctx.token.err();
    pool->finish(err, false);
    co_return pool->startupFailure(parent, err);
  }
  if (done.fired()) co_return pool->startupFailure(parent, pool->Err());
  const runtime::Error err = pool->_ctx.token.err();
  pool->finish(err, false);
  co_return pool->startupFailure(parent, err);
}

runtime::Error hybridPool::startupFailure(const runtime::CancelToken& parent, runtime::Error fallback) const {
  runtime::Error failure;
  bool terminal = false;
  {
    std::lock_guard lock(_mu);
    failure = _failure;
    terminal = _terminal;
  }
  if (terminal && failure) return failure;
  if (parent.isDone()) return parent.err();
  if (failure) return failure;
  return fallback;
}

asio::awaitable<void> hybridPool::watchContext(std::shared_ptr<hybridPool> pool) {
  co_await pool->_ctx.token.done();
  pool->finish(runtime::closedError(), false);
}

asio::awaitable<bool> hybridPool::pause(std::shared_ptr<hybridPool> pool, time::Duration wait) {
  const runtime::Error err = co_await runtime::sleepFor(pool->_rt, wait, pool->_ctx.token);
  co_return !err && !pool->_ctx.token.isDone();
}

asio::awaitable<void> hybridPool::start(std::shared_ptr<hybridPool> pool, int engine, hybridStart starter) {
  const int other = 1 - engine;
  if (engine == hybridD2 && pool->_mode == modeD1Only) {
    runtime::Select select;
    auto& ended = select.done(pool->_ctx.token);
    select.done(pool->_d2wake.token);
    co_await select.wait();
    if (ended.fired()) co_return;
  }

  time::Duration backoff = hybridRestartMin;
  for (;;) {
    std::shared_ptr<CarrierPool> carrier;
    runtime::Error err = errNoCarrier();
    if (starter) {
      runtime::Result<std::shared_ptr<CarrierPool>> result = co_await starter(pool->_ctx.token);
      if (result) {
        carrier = *result;
        if (carrier) err = {};
      } else {
        err = result.error();
      }
    }

    bool failedStartup = false;
    {
      std::unique_lock lock(pool->_mu);
      pool->_pending[engine] = false;
      if (pool->_ctx.token.isDone()) {
        lock.unlock();
        if (carrier) carrier->Close();
        co_return;
      }
      if (err) {
        pool->_failure = err;
        failedStartup = !pool->_started && !pool->_pending[other] && !pool->_engines[other];
      } else {
        pool->_engines[engine] = carrier;
        pool->_started = true;
        pool->engineUpLocked(engine);
      }
    }

    if (err) {
      if (engine == hybridD1) pool->wakeD2();
      const bool terminal = isTerminal(err);
      if (terminal || failedStartup) {
        pool->finish(err, terminal);
        co_return;
      }
      // A node without protocol 2 keeps that engine off for the pool's life.
      if (runtime::is(err, ErrUnsupported())) co_return;
      if (!co_await pause(pool, backoff)) co_return;
      backoff = std::min(backoff * 2, hybridRestartMax);
      continue;
    }

    pool->parkEngine(carrier);
    pool->closeReady();
    {
      runtime::Select select;
      auto& ended = select.done(pool->_ctx.token);
      select.done(carrier->Done());
      co_await select.wait();
      if (ended.fired()) co_return;
    }

    runtime::Error lost = carrier->Err();
    if (!lost) lost = runtime::closedError();
    {
      std::lock_guard lock(pool->_mu);
      if (pool->_ctx.token.isDone()) co_return;
      if (pool->_engines[engine] == carrier) pool->_engines[engine] = nullptr;
      pool->_failure = lost;
      pool->engineDownLocked(engine);
    }
    pool->engineLostWhileParked(engine);
    if (engine == hybridD1) pool->wakeD2();
    const bool terminal = !carrier->CanReconnect() || isTerminal(lost);
    carrier->Close();
    if (terminal) {
      pool->finish(lost, true);
      co_return;
    }
    backoff = hybridRestartMin;
    if (!co_await pause(pool, backoff)) co_return;
    backoff = std::min(backoff * 2, hybridRestartMax);
  }
}

void hybridPool::engineUpLocked(int engine) {
  const std::uint64_t gen = ++_gen[engine];
  _stable[engine] = false;
  std::weak_ptr<hybridPool> weak = weak_from_this();
  _rt.scheduleAt(_rt.now() + _stableAfter, [weak, engine, gen] {
    if (auto pool = weak.lock()) pool->stableAfterTimer(engine, gen);
  });
}

void hybridPool::stableAfterTimer(int engine, std::uint64_t gen) {
  std::lock_guard lock(_mu);
  if (_gen[engine] != gen || _ctx.token.isDone()) return;
  _stable[engine] = true;
  _downSince.reset();
}

void hybridPool::engineDownLocked(int engine) {
  ++_gen[engine];
  _stable[engine] = false;
  if (_stable[1 - engine] || _downSince) return;
  _downSince = _rt.now();
  std::weak_ptr<hybridPool> weak = weak_from_this();
  _rt.scheduleAt(*_downSince + _downGrace, [weak] {
    if (auto pool = weak.lock()) pool->checkDown();
  });
}

void hybridPool::checkDown() {
  runtime::Error err;
  {
    std::lock_guard lock(_mu);
    if (_ctx.token.isDone() || _stable[hybridD1] || _stable[hybridD2] || !_downSince) return;
    if (_rt.now() - *_downSince < _downGrace) return;
    std::string text = "DRAXO hybrid: no engine stayed up for " + time::durationText(_downGrace);
    if (_failure) {
      text += ": " + _failure.message();
      err = runtime::Error::wrapping(_failure, std::move(text), runtime::ErrorKind::other);
    } else {
      err = runtime::Error::make(runtime::ErrorKind::other, std::move(text));
    }
  }
  finish(std::move(err), false);
}

void hybridPool::wakeD2() {
  if (!_wakeOnce.exchange(true)) _d2wake.cancel();
}

void hybridPool::closeReady() {
  if (!_readyOnce.exchange(true)) _ready.cancel();
}

void hybridPool::finish(runtime::Error err, bool terminal) {
  if (_once.exchange(true)) return;
  Engines taken;
  {
    std::lock_guard lock(_mu);
    _failure = std::move(err);
    _terminal = terminal;
    taken = std::exchange(_engines, Engines{});
    _ctx.cancel();
  }
  for (auto& engine : taken)
    if (engine) engine->Close();
  _done.cancel();
}

void hybridPool::Close() { finish(runtime::closedError(), false); }

runtime::Error hybridPool::Err() const {
  std::lock_guard lock(_mu);
  return _failure;
}

bool hybridPool::CanReconnect() const {
  std::lock_guard lock(_mu);
  return !_terminal;
}

hybridPool::Engines hybridPool::snapshot() const {
  std::lock_guard lock(_mu);
  return _engines;
}

bool hybridPool::pending(int engine) const {
  std::lock_guard lock(_mu);
  return _pending[engine];
}

bool hybridPool::stable(int engine) const {
  std::lock_guard lock(_mu);
  return _stable[engine];
}

}  // namespace korvel::core::pools
