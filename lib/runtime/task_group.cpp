#include "lib/runtime/task_group.h"

#include "lib/runtime/broadcast.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvel::runtime {

namespace detail {
struct TaskGroupState {
  TaskGroupState(Runtime& r, WithCancel scope, TaskGroup::Options o)
      : rt(r), token(std::move(scope.token)), cancel(std::move(scope.cancel)), options(o) {}

  void started() {
    std::lock_guard lock(mutex);
    ++running;
  }

  void finished(Error err) {
    bool cancelNow = false;
    bool idle = false;
    {
      std::lock_guard lock(mutex);
      if (err && !first) {
        first = err;
        cancelNow = options.cancelOnError;
      }
      idle = --running == 0;
    }
    if (cancelNow) cancel(err);
    // Raised after the count dropped: a join reads the generation before the count.
    if (idle) idleChanged.notify();
  }

  Runtime& rt;
  CancelToken token;
  CancelFunc cancel;
  TaskGroup::Options options;
  mutable std::mutex mutex;
  std::size_t running = 0;
  Error first;
  Broadcast idleChanged;
};
}  // namespace detail

namespace {

Error fromException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Error::make(ErrorKind::other, std::string("task threw: ") + e.what());
  } catch (...) {
    return Error::make(ErrorKind::other, "task threw a non-standard exception");
  }
}

asio::awaitable<void> runTask(std::shared_ptr<detail::TaskGroupState> group, asio::awaitable<Error> task) {
  Error err;
  try {
    err = co_await std::move(task);
  } catch (...) {
    err = fromException(std::current_exception());
  }
  group->finished(std::move(err));
}

asio::awaitable<Error> runVoid(asio::awaitable<void> task) {
  co_await std::move(task);
  co_return Error();
}

asio::awaitable<Error> joinGroup(std::shared_ptr<detail::TaskGroupState> group, CancelToken token) {
  for (;;) {
    const std::uint64_t seen = group->idleChanged.generation();
    {
      std::lock_guard lock(group->mutex);
      if (group->running == 0) co_return group->first;
    }
    auto changed = co_await group->idleChanged.waitChange(seen, token);
    if (!changed) co_return changed.error();
  }
}

}  // namespace

TaskGroup::TaskGroup(Runtime& rt, const CancelToken& parent) : TaskGroup(rt, parent, Options{}) {}

TaskGroup::TaskGroup(Runtime& rt, const CancelToken& parent, Options options)
    : _state(std::make_shared<detail::TaskGroupState>(rt, parent.withCancel(), options)) {}

const CancelToken& TaskGroup::token() const { return _state->token; }

void TaskGroup::spawn(asio::awaitable<Error> task) {
  _state->started();
  _state->rt.spawn(runTask(_state, std::move(task)));
}

void TaskGroup::spawn(asio::awaitable<void> task) { spawn(runVoid(std::move(task))); }

void TaskGroup::cancel(Error cause) { _state->cancel(std::move(cause)); }

asio::awaitable<Error> TaskGroup::join(CancelToken token) const { return joinGroup(_state, std::move(token)); }

Error TaskGroup::joinBlocking() const {
  if (_state->rt.runningInThisThread()) throw std::logic_error("joinBlocking called on a runtime thread");
  for (;;) {
    const std::uint64_t seen = _state->idleChanged.generation();
    {
      std::lock_guard lock(_state->mutex);
      if (_state->running == 0) return _state->first;
    }
    Select select;
    select.change(_state->idleChanged, seen);
    select.waitBlocking();
  }
}

std::size_t TaskGroup::running() const {
  std::lock_guard lock(_state->mutex);
  return _state->running;
}

Error TaskGroup::firstError() const {
  std::lock_guard lock(_state->mutex);
  return _state->first;
}

}  // namespace korvel::runtime
