#include "native/draxo/engine/engine.h"

#include "native/draxo/engine/profile_checks.h"

namespace korvel::core::engine {

Engine::Engine(EngineStart start, time::Clock& clock)
    : _clock(clock),
      _settings(std::move(start.settings)),
      _envelope(std::move(start.envelope)),
      _roots(std::move(start.roots)),
      _facts(std::move(start.facts)),
      _seed(std::move(start.seed)),
      _features(std::move(start.features)),
      _forceV1(start.forceV1) {
  auto [token, cancel] = runtime::CancelToken::background().withCancel();
  _done = token;
  _fireDone = cancel;
}

Engine::~Engine() { Stop(); }

void Engine::Stop() {
  std::call_once(_stopOnce, [this] {
    // The signal fires before the lock is taken, so that whatever waits on it never runs
    // under the engine's lock; an action that holds the lock already finishes first.
    _fireDone();
    std::lock_guard lock(_mu);
    _connected.store(false, std::memory_order_release);
    _seed.wipe();
  });
}

int Engine::State() const {
  if (_done.isDone()) return 0;
  return connected() ? 2 : 1;
}

runtime::Error Engine::LastError() const {
  std::lock_guard lock(_mu);
  return _lastErr;
}

void Engine::setErr(runtime::Error err) {
  std::lock_guard lock(_mu);
  _lastErr = std::move(err);
}

runtime::Error Engine::Renew(std::string envelope, std::string roots) {
  const time::WallTime now = _clock.wallNow();
  auto renewed = profileFacts(envelope, roots, now);
  if (!renewed) return renewed.error();
  std::lock_guard lock(_mu);
  if (!winpolicy::CanReplace(_facts, *renewed, now)) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                "draxo: renewed profile does not match the running tunnel");
  }
  _envelope = std::move(envelope);
  _roots = std::move(roots);
  _facts = std::move(*renewed);
  return {};
}

void Engine::SetFeatures(std::string features, bool forceV1) {
  std::lock_guard lock(_mu);
  _features = std::move(features);
  _forceV1 = forceV1;
}

runtime::Result<std::string> Engine::SetAppRoutes(std::string routes) {
  std::lock_guard lock(_mu);
  _appRoutes = std::move(routes);
  return std::string("stored (no tunnel yet)");
}

std::string Engine::AppRoutesStatus() const { return "off"; }

ProfileFacts Engine::facts() const {
  std::lock_guard lock(_mu);
  return _facts;
}

std::string Engine::features() const {
  std::lock_guard lock(_mu);
  return _features;
}

bool Engine::forceV1() const {
  std::lock_guard lock(_mu);
  return _forceV1;
}

std::string Engine::appRoutes() const {
  std::lock_guard lock(_mu);
  return _appRoutes;
}

bool Engine::seedWiped() const {
  std::lock_guard lock(_mu);
  return _seed.empty();
}

}  // namespace korvel::core::engine
