#include "lib/runtime/runtime.h"

#include "lib/log/log.h"
#include "lib/runtime/run_queue.h"
#include "lib/time/virtual_clock.h"

#include <asio/post.hpp>

#include <chrono>
#include <string>
#include <utility>

namespace korvel::runtime {

namespace {

// When this runtime thread last came back from waiting for work; unset while it waits,
// through the first handler the wait brings (which runs before the thread regains control)
// and on every other thread.
thread_local std::chrono::steady_clock::time_point tAwakeSince{};

void writeUncaught(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    log::error("runtime", std::string("uncaught exception in a task: ") + e.what());
  } catch (...) {
    log::error("runtime", "uncaught non-standard exception in a task");
  }
}
}  // namespace

Runtime::Runtime(time::Clock& clock) : Runtime(clock, Options{}) {}

Runtime::Runtime(time::Clock& clock, Options options)
    : _clock(clock),
      _virtual(clock.asVirtual()),
      _options(std::move(options)),
      _context(_virtual ? 1 : static_cast<int>(std::max<std::size_t>(1, _options.threads))),
      _executor(_context.get_executor()) {
  if (!_options.onUncaught) _options.onUncaught = writeUncaught;
  if (_virtual) {
    _wakes = detail::makeVirtualWakeService(*_virtual);
    // A context that ran out of work is stopped; restart it before every poll.
    _driver = _virtual->addDriver([this] {
      _context.restart();
      return _context.poll() > 0;
    });
    return;
  }
  _wakes = detail::makeAsioWakeService(_clock, _context);
  _work.emplace(_context.get_executor());
  const std::size_t threads = std::max<std::size_t>(1, _options.threads);
  const bool queued = _options.queueHandOvers && threads == 1;
  if (queued) _executor = detail::queuedExecutor(_context);
  for (std::size_t i = 0; i < threads; ++i) {
    _threads.emplace_back([this, queued] {
      if (queued) asio::use_service<detail::RunQueue>(_context).bindToThisThread();
      for (;;) {
        try {
          // A wait for work and what it brings, then the rest that is ready without waiting:
          // the thread knows since when it has run without waiting.
          while (!_context.stopped()) {
            tAwakeSince = {};
            _context.run_one();
            tAwakeSince = std::chrono::steady_clock::now();
            _context.poll();
          }
          return;
        } catch (...) {
          reportUncaught(std::current_exception());
        }
      }
    });
  }
}

Runtime::~Runtime() {
  if (_virtual) {
    _virtual->removeDriver(_driver);
  } else {
    _work.reset();
    _context.stop();
    for (auto& t : _threads) t.join();
  }
  _wakes->close();
}

bool Runtime::moreWorkQueued() { return detail::RunQueue::moreQueuedOnThisThread(); }

std::chrono::nanoseconds Runtime::awakeFor() {
  if (tAwakeSince == std::chrono::steady_clock::time_point{}) return {};
  return std::chrono::steady_clock::now() - tAwakeSince;
}

void Runtime::post(std::function<void()> fn) {
  asio::post(_executor, [this, fn = std::move(fn)] {
    try {
      fn();
    } catch (...) {
      reportUncaught(std::current_exception());
    }
  });
}

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(_executor, std::move(task), [this](std::exception_ptr error) {
    if (error) reportUncaught(error);
  });
}

void Runtime::reportUncaught(std::exception_ptr error) const { _options.onUncaught(error); }

void runBlocking(Runtime& rt, asio::awaitable<void> task) {
  if (rt.runningInThisThread()) throw std::logic_error("runBlocking called on a runtime thread");
  auto promise = std::make_shared<std::promise<void>>();
  auto future = promise->get_future();
  asio::co_spawn(rt.executor(), std::move(task), [promise](std::exception_ptr error) {
    if (error) {
      promise->set_exception(error);
    } else {
      promise->set_value();
    }
  });
  future.get();
}

}  // namespace korvel::runtime
