#pragma once

// The engine controller: at most one engine exists, and a start is admitted only when no
// engine runs, no start is in flight and no engine is being stopped. The controller's lock
// is never held while a start function, a cancel function or an engine stop runs.
//
//   Controller<Engine> controller;
//   auto engine = controller.Start(cancel, [&] { return startEngine(...); });
//   controller.Stop();   // stops the engine, or cancels the start in flight
//
// E is any type with a blocking, idempotent `void Stop()`.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "lib/runtime/result.h"
#include "native/draxo/lifecycle/errors.h"

namespace korvel::core::lifecycle {

template <class E>
class Controller {
 public:
  using EnginePtr = std::shared_ptr<E>;
  using CancelFn = std::function<void()>;
  using StartFn = std::function<runtime::Result<EnginePtr>()>;

  struct View {
    EnginePtr current;      // the running engine, or null
    bool running = false;   // an engine exists
    bool starting = false;  // a start is in flight and has not been cancelled
  };

  // Runs `start` as the pending attempt. Refused with ErrBusy (after calling `cancel`)
  // unless idle. A start that fails, or that was cancelled meanwhile, calls `cancel`; a
  // cancelled one stops the engine it produced and answers ErrCanceled.
  runtime::Result<EnginePtr> Start(CancelFn cancel, StartFn start) {
    auto attempt = std::make_shared<Attempt>();
    attempt->cancel = cancel;
    {
      std::unique_lock lock(_mu);
      if (_current || _pending || _stopping) {
        lock.unlock();
        if (cancel) cancel();
        return ErrBusy();
      }
      _pending = attempt;
    }
    runtime::Result<EnginePtr> result = start ? start() : runtime::Result<EnginePtr>(ErrCanceled());
    if (result && !*result) result = runtime::Error::make(runtime::ErrorKind::other, "start produced no engine");
    std::unique_lock lock(_mu);
    if (!result || attempt->canceled) {
      lock.unlock();
      if (result) (*result)->Stop();
      if (cancel) cancel();
      lock.lock();
      if (_pending == attempt) _pending.reset();
      return attempt->canceled ? runtime::Result<EnginePtr>(ErrCanceled()) : result;
    }
    _current = *result;
    _pending.reset();
    return result;
  }

  // Cancels the start in flight and stops the running engine, returning after its
  // teardown.
  void Stop() {
    std::shared_ptr<Attempt> attempt;
    EnginePtr engine;
    {
      std::lock_guard lock(_mu);
      attempt = _pending;
      if (attempt) attempt->canceled = true;
      engine = std::move(_current);
      _current.reset();
      if (engine) _stopping = true;
    }
    if (attempt && attempt->cancel) attempt->cancel();
    if (!engine) return;
    engine->Stop();
    std::lock_guard lock(_mu);
    _stopping = false;
  }

  View Snapshot() const {
    std::lock_guard lock(_mu);
    return View{_current, _current != nullptr, _pending && !_pending->canceled};
  }

 private:
  struct Attempt {
    CancelFn cancel;
    bool canceled = false;
  };

  mutable std::mutex _mu;
  EnginePtr _current;
  std::shared_ptr<Attempt> _pending;
  bool _stopping = false;
};

}  // namespace korvel::core::lifecycle
