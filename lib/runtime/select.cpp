#include "lib/runtime/select.h"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution_context.hpp>
#include <asio/query.hpp>
#include <asio/this_coro.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace korvel::runtime {

namespace detail {

// The waits parked on one execution context. When the context shuts down, each wait that
// no source has taken is claimed and its handler destroyed, which unwinds the suspended
// coroutine through the context (the destruction Asio gives its own pending operations);
// without this the coroutine, which owns its Select, which owns the handler, would leak.
class ParkedWaits final : public asio::execution_context::service {
 public:
  inline static asio::execution_context::id id;

  explicit ParkedWaits(asio::execution_context& context) : service(context) {}

  void add(WaitCore* core) {
    std::lock_guard lock(_mutex);
    core->parkedPrev = nullptr;
    core->parkedNext = _head;
    if (_head) _head->parkedPrev = core;
    _head = core;
    core->parked = true;
  }

  void remove(WaitCore* core) {
    std::lock_guard lock(_mutex);
    unlinkLocked(core);
  }

 private:
  void unlinkLocked(WaitCore* core) {
    if (!core->parked) return;
    (core->parkedPrev ? core->parkedPrev->parkedNext : _head) = core->parkedNext;
    if (core->parkedNext) core->parkedNext->parkedPrev = core->parkedPrev;
    core->parkedPrev = core->parkedNext = nullptr;
    core->parked = false;
  }

  void shutdown() override {
    for (;;) {
      UniqueFunction handler;
      {
        std::lock_guard lock(_mutex);
        WaitCore* core = _head;
        if (!core) return;
        unlinkLocked(core);
        // A wait a source has already taken is being resumed through the context, whose
        // own shutdown destroys that handler.
        if (!core->claim(WaitCore::kNothing)) continue;
        handler = core->takeResume();
      }
      handler = UniqueFunction();  // may destroy the coroutine, and the core with it
    }
  }

  std::mutex _mutex;
  WaitCore* _head = nullptr;
};

}  // namespace detail

Select::~Select() {
  // A wait that never resumed (its context was destroyed) still has cases registered.
  if (_started) disarmAll();
  if (_parkedIn) _parkedIn->remove(&_core);
}

void Select::begin() {
  if (_started) throw std::logic_error("a Select serves one wait");
  if (_cases.empty()) throw std::logic_error("a Select needs at least one case");
  _started = true;
}

void Select::armAll() {
  for (auto& c : _cases) {
    if (_core.claimed()) break;
    c->arm();
  }
}

void Select::disarmAll() {
  for (auto& c : _cases) c->disarm();
}

asio::awaitable<std::size_t> Select::wait() {
  begin();
  auto executor = co_await asio::this_coro::executor;
  _parkedIn = &asio::use_service<detail::ParkedWaits>(asio::query(executor, asio::execution::context));
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [this](auto handler) {
        _core.setResume([h = std::move(handler)]() mutable {
          auto executor = asio::get_associated_executor(h);
          asio::post(executor, std::move(h));
        });
        _parkedIn->add(&_core);
        armAll();
        _core.finish();  // the last touch of *this: the winner may resume us right away
      },
      asio::use_awaitable);
  _parkedIn->remove(&_core);
  _parkedIn = nullptr;
  disarmAll();
  co_return static_cast<std::size_t>(_core.winner());
}

namespace {
struct BlockingResume {
  std::mutex mutex;
  std::condition_variable cv;
  bool resumed = false;

  void resume() {
    // Notified under the mutex: the waiter cannot return (and destroy this) before the
    // mutex is released.
    std::lock_guard lock(mutex);
    resumed = true;
    cv.notify_one();
  }
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return resumed; });
  }
};
}  // namespace

std::size_t Select::waitBlocking() {
  begin();
  BlockingResume blocking;
  _core.setResume([&blocking] { blocking.resume(); });
  armAll();
  _core.finish();
  blocking.wait();
  disarmAll();
  return static_cast<std::size_t>(_core.winner());
}

std::optional<std::size_t> Select::poll() {
  begin();
  BlockingResume blocking;
  _core.setResume([&blocking] { blocking.resume(); });
  armAll();
  if (_core.claim(detail::WaitCore::kNothing)) {
    disarmAll();
    return std::nullopt;
  }
  // A source took the wait; it hands over without blocking, so this wait is short.
  _core.finish();
  blocking.wait();
  disarmAll();
  return static_cast<std::size_t>(_core.winner());
}

}  // namespace korvel::runtime
