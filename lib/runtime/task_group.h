#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>

namespace korvel::runtime {

class Runtime;

namespace detail {
struct TaskGroupState;
}

// Coroutines that belong together, bound to one token (a child of the parent given), and
// joined as a whole. Copies share one group.
//
//   TaskGroup group(rt, parent, {.cancelOnError = true});
//   group.spawn(reader(group.token(), conn));
//   group.spawn(writer(group.token(), conn));
//   Error err = co_await group.join();
//
// A task answers an Error (or nothing); an exception escaping it counts as an error of kind
// other. join() answers the first error any task answered (in completion order), or no
// error. With cancelOnError the first error also cancels the group's token, with that
// error as the cause.
class TaskGroup {
 public:
  struct Options {
    bool cancelOnError = false;
  };

  TaskGroup(Runtime& rt, const CancelToken& parent);
  TaskGroup(Runtime& rt, const CancelToken& parent, Options options);

  // The group's token: ends with the parent, by cancel(), or by the first error when
  // cancelOnError is set. Tasks take it as a parameter.
  const CancelToken& token() const;

  // Starts a task on the runtime. Spawning is allowed while a join is waiting; the join
  // then waits for the new task too.
  void spawn(asio::awaitable<Error> task);
  void spawn(asio::awaitable<void> task);

  void cancel(Error cause = {});

  // Waits until no task is running and answers the first error. Several joins may wait.
  // With a token, a join that gives up answers the token's error (the tasks run on).
  asio::awaitable<Error> join(CancelToken token = {}) const;
  // The same from a thread outside the runtime (the core's C entry points), blocking it.
  // Throws std::logic_error on one of the runtime's own threads, where it would stall the
  // pool. On a virtual clock another thread must drive the clock meanwhile.
  Error joinBlocking() const;

  std::size_t running() const;
  Error firstError() const;

 private:
  std::shared_ptr<detail::TaskGroupState> _state;
};

}  // namespace korvel::runtime
