#include "lib/runtime/run_queue.h"

#include <asio/post.hpp>

namespace korvel::runtime::detail {

namespace {
thread_local const RunQueue* tQueue = nullptr;
}  // namespace

RunQueue::RunQueue(asio::execution_context& context)
    : service(context), _context(static_cast<asio::io_context&>(context)) {}

void RunQueue::push(UniqueFunction fn) {
  if (_shutDown) return;  // destroyed at once, as the context destroys what is posted late
  _items.push_back(std::move(fn));
  if (!_runPosted) postRun();
}

void RunQueue::bindToThisThread() { tQueue = this; }

bool RunQueue::moreQueuedOnThisThread() { return tQueue != nullptr && !tQueue->_items.empty(); }

void RunQueue::shutdown() {
  _shutDown = true;
  // Moved out first: destroying a function may post another.
  auto items = std::move(_items);
  items.clear();
}

void RunQueue::postRun() {
  _runPosted = true;
  asio::post(_context, [this] { run(); });
}

void RunQueue::run() {
  _runPosted = false;
  // A function that throws leaves the rest for the loop's next turn, as the exception goes
  // out of the loop's run.
  struct Rest {
    RunQueue& queue;
    ~Rest() {
      if (!queue._items.empty() && !queue._runPosted && !queue._shutDown) queue.postRun();
    }
  } rest{*this};
  for (std::size_t i = 0; i < kBatch && !_items.empty(); ++i) {
    UniqueFunction fn = std::move(_items.front());
    _items.pop_front();
    fn();
  }
}

QueuedExecutor<asio::io_context::executor_type> queuedExecutor(asio::io_context& context) {
  return {context.get_executor(), &asio::use_service<RunQueue>(context)};
}

}  // namespace korvel::runtime::detail
