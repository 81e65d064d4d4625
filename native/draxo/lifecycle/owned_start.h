#pragma once

// The registry of start operations. A start is an owned operation named by an id: the
// caller reserves the id (Prepare), starts it (StartPrepared), acts on its engine
// (WithOwned, for renewals and notice requests) and stops it (StopOwned), always naming the
// same id, so that a late stop or renewal never reaches a newer tunnel. A legacy operation
// has no id; the legacy calls act on it alone. At most one operation of either kind is
// current.
//
// The registry's lock is never held while a start, cancel or action function, an engine
// stop or a controller call runs, so it never nests with the controller's lock. Admitted
// and drained ids are remembered up to kRememberedIDs each, the oldest forgotten first.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "lib/runtime/result.h"
#include "native/draxo/lifecycle/bounded_id_set.h"
#include "native/draxo/lifecycle/controller.h"
#include "native/draxo/lifecycle/errors.h"
#include "native/draxo/lifecycle/owned_id.h"
#include "native/draxo/lifecycle/owned_payload.h"

namespace korvel::core::lifecycle {

inline constexpr std::size_t kRememberedIDs = 4096;

template <class E>
class OwnedStart {
 public:
  using EnginePtr = std::shared_ptr<E>;
  using CancelFn = std::function<void()>;
  using StartFn = std::function<runtime::Result<EnginePtr>(const OwnedPayload&)>;
  using Action = std::function<runtime::Error(const EnginePtr&)>;

  explicit OwnedStart(Controller<E>& runtime) : _runtime(runtime) {}

  // Reserves `id`: ErrOwnedStartID for an invalid id or a missing function, ErrBusy while
  // another operation is current, ErrOwnedStartUnknown for an id reserved before.
  runtime::Error Prepare(std::string_view id, CancelFn cancel, StartFn start) {
    if (!validOwnedID(id) || !cancel || !start) return ErrOwnedStartID();
    std::lock_guard lock(_mu);
    if (_current) return ErrBusy();
    if (_admittedIDs.contains(id)) return ErrOwnedStartUnknown();
    _admittedIDs.add(std::string(id));
    auto record = std::make_shared<Record>();
    record->id = std::string(id);
    record->cancel = std::move(cancel);
    record->start = std::move(start);
    _current = std::move(record);
    return {};
  }

  // Runs the reserved start of `id`, blocking for the whole start.
  runtime::Result<EnginePtr> StartPrepared(std::string_view id, OwnedPayload payload) {
    std::shared_ptr<Record> record;
    {
      std::lock_guard lock(_mu);
      if (!_current || _current->legacy || _current->id != id) return ErrOwnedStartUnknown();
      if (_current->canceled) return ErrOwnedStartCanceled();
      if (_current->starting || _current->finished) return ErrBusy();
      _current->starting = true;
      record = _current;
    }
    return commonStart(record, payload);
  }

  // Stops the operation `id` and returns after its engine is torn down and every action on
  // it has returned. A stop of a drained id succeeds without effect.
  runtime::Error StopOwned(std::string_view id) {
    if (!validOwnedID(id)) return ErrOwnedStartID();
    return stop(id, false);
  }

  // Runs `action` on the running engine of `id`.
  runtime::Error WithOwned(std::string_view id, Action action) {
    if (!validOwnedID(id)) return ErrOwnedStartID();
    return withOriginal(id, false, std::move(action));
  }

  // Starts a legacy operation; ErrBusy (after calling `cancel`) while any operation is
  // current.
  runtime::Result<EnginePtr> StartLegacy(CancelFn cancel, StartFn start, OwnedPayload payload) {
    std::shared_ptr<Record> record;
    {
      std::unique_lock lock(_mu);
      if (_current || !start) {
        lock.unlock();
        if (cancel) cancel();
        return ErrBusy();
      }
      ++_legacySequence;
      record = std::make_shared<Record>();
      record->id = "legacy-" + std::to_string(_legacySequence);
      record->legacy = true;
      record->cancel = cancel ? std::move(cancel) : CancelFn([] {});
      record->start = std::move(start);
      record->starting = true;
      _current = record;
    }
    return commonStart(record, payload);
  }

  runtime::Error StopLegacy() { return stop({}, true); }
  runtime::Error WithLegacy(Action action) { return withOriginal({}, true, std::move(action)); }

  // For tests and status: the id of the current operation (empty when none) and how many
  // ids are remembered.
  std::string currentID() const {
    std::lock_guard lock(_mu);
    return _current ? _current->id : std::string();
  }
  std::size_t admittedCount() const {
    std::lock_guard lock(_mu);
    return _admittedIDs.size();
  }
  std::size_t drainedCount() const {
    std::lock_guard lock(_mu);
    return _drainedIDs.size();
  }

 private:
  struct Record {
    std::string id;
    bool legacy = false;
    CancelFn cancel;
    StartFn start;
    bool starting = false;
    bool finished = false;
    bool connected = false;
    bool canceled = false;
    int stops = 0;
    int uses = 0;
    EnginePtr value;
  };

  bool matches(const std::shared_ptr<Record>& record, std::string_view id, bool legacy) const {
    return record && record->legacy == legacy && (legacy || record->id == id);
  }

  // Under _mu: the record leaves the registry when it is still current.
  void retire(const std::shared_ptr<Record>& record) {
    if (_current != record) return;
    _current.reset();
    if (!record->legacy) _drainedIDs.add(record->id);
  }

  runtime::Result<EnginePtr> commonStart(const std::shared_ptr<Record>& record, const OwnedPayload& payload) {
    StartFn start = record->start;
    runtime::Result<EnginePtr> result =
        _runtime.Start(record->cancel, [&start, &payload]() -> runtime::Result<EnginePtr> { return start(payload); });
    std::unique_lock lock(_mu);
    if (record->canceled && result) {
      EnginePtr engine = *result;
      lock.unlock();
      engine->Stop();
      result = ErrCanceled();
      lock.lock();
    }
    runtime::Error err = result.error();
    if (record->canceled && err && isCancellation(err)) {
      err = ErrOwnedStartCanceled();
      result = err;
    }
    record->starting = false;
    record->finished = true;
    record->connected = !err;
    if (!err) record->value = *result;
    if (err && record->stops == 0 && record->uses == 0) retire(record);
    _finished.notify_all();
    return result;
  }

  runtime::Error stop(std::string_view id, bool legacy) {
    std::shared_ptr<Record> record;
    {
      std::lock_guard lock(_mu);
      if (!matches(_current, id, legacy)) {
        if (!legacy && _drainedIDs.contains(id)) return {};
        return ErrOwnedStartUnknown();
      }
      record = _current;
      record->canceled = true;
      ++record->stops;
    }
    record->cancel();
    _runtime.Stop();
    {
      std::unique_lock lock(_mu);
      _finished.wait(lock, [&] { return !record->starting && record->uses == 0; });
    }
    _runtime.Stop();
    std::lock_guard lock(_mu);
    --record->stops;
    record->connected = false;
    if (record->stops == 0 && record->uses == 0) retire(record);
    _finished.notify_all();
    return {};
  }

  runtime::Error withOriginal(std::string_view id, bool legacy, Action action) {
    std::shared_ptr<Record> record;
    EnginePtr engine;
    {
      std::lock_guard lock(_mu);
      if (!matches(_current, id, legacy) || _current->canceled || !_current->connected) {
        return ErrOwnedStartUnknown();
      }
      record = _current;
      ++record->uses;
      engine = record->value;
    }
    runtime::Error err = action ? action(engine) : runtime::Error();
    std::lock_guard lock(_mu);
    --record->uses;
    if (!err && record->canceled) err = ErrOwnedStartCanceled();
    _finished.notify_all();
    return err;
  }

  Controller<E>& _runtime;
  mutable std::mutex _mu;
  std::condition_variable _finished;
  BoundedIDSet _drainedIDs{kRememberedIDs};
  BoundedIDSet _admittedIDs{kRememberedIDs};
  std::shared_ptr<Record> _current;
  std::uint64_t _legacySequence = 0;
};

}  // namespace korvel::core::lifecycle
