#pragma once

#include "lib/runtime/unique_function.h"

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>
#include <asio/io_context.hpp>
#include <asio/query.hpp>
#include <asio/require.hpp>

#include <cstddef>
#include <deque>
#include <type_traits>
#include <utility>

namespace korvel::runtime::detail {

// Hand-overs between tasks on a context that one thread runs. Asio's event loop looks at
// its descriptors (a non-blocking wait for events) before every handler that was posted
// after the last look, so a packet that passes five tasks in a row costs five such system
// calls. Functions posted from the context's own thread go instead into this queue, which
// one handler of the loop runs in order, up to kBatch at a time (then the loop gets its
// turn again), so a chain of hand-overs costs one look at the descriptors.
//
// Only for a context run by one thread: the queue is touched only on that thread.
// Functions posted from other threads go through the context as before. The functions
// still queued when the context shuts down are destroyed with its other handlers.
class RunQueue final : public asio::execution_context::service {
 public:
  inline static asio::execution_context::id id;
  static constexpr std::size_t kBatch = 64;

  explicit RunQueue(asio::execution_context& context);

  // On the context's thread.
  void push(UniqueFunction fn);
  bool onItsThread() const { return _context.get_executor().running_in_this_thread(); }
  // Makes this queue the calling thread's (the one thread that runs the context), for
  // moreQueuedOnThisThread().
  void bindToThisThread();
  // Whether functions wait in the calling thread's queue: work the thread turns to once
  // the current step is done. False on a thread without a queue.
  static bool moreQueuedOnThisThread();

 private:
  void shutdown() override;
  void postRun();
  void run();

  asio::io_context& _context;
  std::deque<UniqueFunction> _items;
  bool _runPosted = false;
  bool _shutDown = false;
};

// An executor of the context whose non-blocking executions from the context's own thread
// go into its RunQueue. Every property is the inner executor's (Inner: the context's own
// executor type with its properties); blocking executions on the thread run at once, as
// the inner executor runs them.
template <class Inner>
class QueuedExecutor {
 public:
  QueuedExecutor(Inner inner, RunQueue* queue) noexcept : _inner(std::move(inner)), _queue(queue) {}

  template <class Property>
    requires asio::can_query<const Inner&, const Property&>::value
  decltype(auto) query(const Property& p) const
      noexcept(asio::is_nothrow_query<const Inner&, const Property&>::value) {
    return asio::query(_inner, p);
  }

  template <class Property>
    requires asio::can_require<const Inner&, const Property&>::value
  auto require(const Property& p) const {
    using Next = std::decay_t<decltype(asio::require(_inner, p))>;
    return QueuedExecutor<Next>(asio::require(_inner, p), _queue);
  }

  template <class Function>
  void execute(Function&& f) const {
    if (asio::query(_inner, asio::execution::blocking) == asio::execution::blocking.never && _queue->onItsThread()) {
      _queue->push(UniqueFunction(std::forward<Function>(f)));
      return;
    }
    asio::execution::execute(_inner, std::forward<Function>(f));
  }

  bool operator==(const QueuedExecutor& other) const noexcept {
    return _inner == other._inner && _queue == other._queue;
  }
  bool operator!=(const QueuedExecutor& other) const noexcept { return !(*this == other); }

 private:
  Inner _inner;
  RunQueue* _queue;
};

// The context's queued executor (its own thread must be the only one that runs it).
QueuedExecutor<asio::io_context::executor_type> queuedExecutor(asio::io_context& context);

}  // namespace korvel::runtime::detail
