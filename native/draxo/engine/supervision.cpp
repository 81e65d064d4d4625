// The engine's supervision: a pass a second that keeps the connected flag, writes the pool
// line, gives free memory back once the traffic of a busy period has stopped, and
// restarts a dead or stalled tunnel with the stored profile, backing off between failed
// restarts and holding off for good once the node refused the profile or the profile has
// expired, until a renewal is accepted.

#include <cstdio>

#include "lib/time/rfc3339.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/engine/engine.h"
#include "native/draxo/engine/profile_checks.h"
#include "native/draxo/engine/restart_delay.h"
#include "native/draxo/journal/process_journal.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"
#include "native/draxo/quality/reply.h"
#include "native/draxo/start/start_values.h"

namespace korvel::core::engine {
namespace {

constexpr const char* kHaltPrefix = "draxo: restarts stopped";

// The refusal with the name of its code, so that an expired authorization or a revoked
// access says so: "draxo: restarts stopped: draxo error 5 (AuthorizationExpired)".
runtime::Error halting(const runtime::Error& cause) {
  std::string text = std::string(kHaltPrefix) + ": " + cause.message();
  if (std::optional<draxo::Code> code = draxo::codeOf(cause)) {
    const std::string_view name = draxo::codeName(*code);
    if (!name.empty() && text.find(name) == std::string::npos) text += " (" + std::string(name) + ")";
  }
  return runtime::Error::wrapping(cause, std::move(text));
}

}  // namespace

void Engine::supervise() {
  if (!_host || !_host->rt) return;
  std::call_once(_superviseOnce, [this] {
    if (_done.isDone()) return;
    _supervisor = std::thread(&Engine::superviseLoop, weak_from_this(), _done, _host->rt);
  });
}

void Engine::superviseLoop(std::weak_ptr<Engine> engine, runtime::CancelToken done, runtime::Runtime* rt) {
  while (!done.isDone()) {
    // The tick ends a second on (on the clock of the runtime, which is the engine's in
    // production) or with the stop signal.
    runtime::WithCancel tick = done.withDeadline(*rt, rt->now() + kSuperviseEvery);
    (void)tick.token.waitBlocking();
    tick.cancel();
    if (done.isDone()) return;
    // The pass holds the engine; when its last owner let go meanwhile, it ends here.
    const std::shared_ptr<Engine> self = engine.lock();
    if (!self) return;
    self->superviseOnce(self->_clock.now());
  }
}

void Engine::superviseOnce(time::MonoTime now) {
  if (_done.isDone()) return;
  std::shared_ptr<start::Tunnel> current = tunnel();
  if (current && current->alive()) {
    if (current->Carriers() > 0) {
      {
        std::lock_guard lock(_mu);
        if (_done.isDone()) return;
        _connected.store(true, std::memory_order_release);
        _downSince.reset();
        if (_upSince && now - *_upSince > kStallWindow) _attempt = 0;
      }
      (void)_trim.observe(current->path().carriedBytes(), now);
      journalPool(*current, now);
      return;
    }
    _connected.store(false, std::memory_order_release);
    std::lock_guard lock(_mu);
    if (!_downSince) _downSince = now;
    const bool stalled = now - *_downSince >= kStallWindow && !(_retryAt && now < *_retryAt);
    if (!stalled || _halted) return;
  } else {
    _connected.store(false, std::memory_order_release);
    std::lock_guard lock(_mu);
    if ((_retryAt && now < *_retryAt) || _halted) return;
  }
  restartTunnel(std::move(current), now);
}

void Engine::journalPool(const start::Tunnel& tunnel, time::MonoTime now) {
  const int carriers = tunnel.Carriers();
  const std::string status = tunnel.path().CarrierStatus();
  const long long drops = static_cast<long long>(tunnel.LinkDrops());
  {
    std::lock_guard lock(_mu);
    if (_poolAt && now - *_poolAt < kStallWindow) return;
    _poolAt = now;
  }
  char line[96];
  std::snprintf(line, sizeof line, "carriers %d%s, dropped %lld", carriers, status.empty() ? "" : " pool ", drops);
  // The status text goes in between without a length bound of its own.
  std::string text(line);
  if (!status.empty()) {
    const std::size_t at = text.find(" pool ") + 6;
    text.insert(at, status);
  }
  journal::ProcessJournal().Record(text);
}

runtime::Error Engine::expiredProfile() const {
  const time::WallTime wallNow = _clock.wallNow();
  std::string envelope;
  time::WallTime expires{};
  {
    std::lock_guard lock(_mu);
    expires = _facts.ExpiresAt;
    envelope = _envelope;
  }
  if (expires == time::WallTime{} || expires > wallNow) return {};
  std::string hint = clockHint(envelope, wallNow);
  if (hint.empty()) hint = ": the profile expired at " + time::formatRfc3339(expires);
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, std::string(kHaltPrefix) + hint);
}

void Engine::restartTunnel(std::shared_ptr<start::Tunnel> dead, time::MonoTime now) {
  if (dead) {
    const std::string text = dead->LastError();
    // A tunnel whose carriers ended with the node's refusal for good is not redialled.
    const bool refused = !dead->alive() && !dead->CanReconnect();
    const runtime::Error refusal = refused ? dead->carriers().Err() : runtime::Error();
    dead->Stop();
    {
      std::lock_guard lock(_mu);
      if (!text.empty()) _lastErr = runtime::Error::make(runtime::ErrorKind::other, text);
      if (_tunnel == dead) _tunnel.reset();
      if (refused && !_done.isDone()) {
        // The dead tunnel stays as the engine's tunnel, so that the quality reply still
        // shows why its carriers ended.
        _tunnel = dead;
        _halted = true;
        runtime::Error cause = refusal ? refusal : _lastErr;
        if (!cause) cause = runtime::Error::make(runtime::ErrorKind::other, "node refused the profile");
        _lastErr = halting(cause);
        return;
      }
    }
  }
  if (!_host || !_host->rt || !_host->clock) return;
  if (runtime::Error expired = expiredProfile()) {
    std::lock_guard lock(_mu);
    if (_done.isDone()) return;
    _halted = true;
    _lastErr = expired;
    return;
  }

  std::string envelope, roots, features;
  bool forceV1 = false;
  crypto::SecretBytes seed;
  std::shared_ptr<RestartBinder> binder;
  {
    std::lock_guard lock(_mu);
    envelope = _envelope;
    roots = _roots;
    features = _features;
    forceV1 = _forceV1;
    seed = _seed.clone();
    binder = _binder;
  }
  auto op = std::make_shared<start::StartOperation>(*_host->rt, *_host->clock);
  op->SetFeatures(features);
  if (binder) binder->PrepareRestart(op, envelope);

  auto lease = std::make_shared<RestartAttempt>([op] { op->Cancel(); });
  {
    std::lock_guard lock(_mu);
    if (!_done.isDone()) _restart = lease;
  }
  if (_done.isDone()) {
    op->Cancel();
    seed.wipe();
    lease->Finish();
    return;
  }
  start::setForceDraxo1(forceV1);

  runtime::Result<std::shared_ptr<start::Tunnel>> started =
      _writer ? op->Start(envelope, seed.view(), roots, std::shared_ptr<pump::PacketWriter>(_writer), _protector)
              : op->Start(envelope, seed.view(), roots, writer(), _protector);
  seed.wipe();

  std::shared_ptr<start::Tunnel> fresh = started ? *started : nullptr;
  if (!fresh || !fresh->alive()) {
    if (fresh) fresh->Stop();
    runtime::Error err = started ? runtime::Error() : started.error();
    std::lock_guard lock(_mu);
    if (!_done.isDone()) {
      if (err) _lastErr = err;
      ++_attempt;
      _retryAt = now + restartDelay(_attempt);
      _tunnel.reset();
      if (err && ports::isTerminalCarrierError(err)) {
        _halted = true;
        _lastErr = halting(err);
      }
    }
  } else {
    std::string routes;
    {
      std::lock_guard lock(_mu);
      routes = _appRoutes;
    }
    if (!routes.empty()) {
      auto applied = fresh->SetAppRoutes(routes, _owners);
      if (!applied) journal::ProcessJournal().Record("app routes: " + applied.error().message());
    }
    const int carriers = fresh->Carriers();
    bool adopted = false;
    {
      std::lock_guard lock(_mu);
      if (!_done.isDone()) {
        _tunnel = fresh;
        _op = op;
        _poolAt.reset();
        _upSince = now;
        _downSince.reset();
        _retryAt.reset();
        _connected.store(carriers > 0, std::memory_order_release);
        adopted = true;
      }
    }
    if (adopted) {
      if (binder) binder->RestartStarted(op);
      journal::ProcessJournal().Record("carrier ready, protocol " + fresh->ProtocolName());
    } else {
      fresh->Stop();
    }
  }
  {
    std::lock_guard lock(_mu);
    if (_restart == lease) _restart.reset();
  }
  lease->Finish();
}

void Engine::SetRestartBinder(std::shared_ptr<RestartBinder> binder) {
  std::lock_guard lock(_mu);
  _binder = std::move(binder);
}

std::string Engine::QualityMetrics() const {
  std::shared_ptr<start::Tunnel> current = tunnel();
  return quality::Reply(current.get());
}

int Engine::restartAttempts() const {
  std::lock_guard lock(_mu);
  return _attempt;
}

std::optional<time::MonoTime> Engine::retryAt() const {
  std::lock_guard lock(_mu);
  return _retryAt;
}

bool Engine::restartsHalted() const {
  std::lock_guard lock(_mu);
  return _halted;
}

}  // namespace korvel::core::engine
