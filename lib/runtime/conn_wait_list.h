#pragma once

#include <asio/async_result.hpp>
#include <asio/associated_executor.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>

#include "lib/runtime/unique_function.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace korvel::runtime::detail {

// Coroutines parked until the state their owner guards changes. The owner's mutex guards
// both the list and that state; whoever changes the state calls wakeAll() under the mutex,
// and every parked coroutine resumes on its own executor and checks again.
class ConnWaitList {
 public:
  ConnWaitList() = default;
  ConnWaitList(const ConnWaitList&) = delete;
  ConnWaitList& operator=(const ConnWaitList&) = delete;

  // Parks the calling coroutine until the next wakeAll(), unless ready() already holds.
  // ready() is checked and the coroutine parked under `mutex` (which the caller must not
  // hold), so a change made between the caller's own check and the parking is not missed.
  // Wake-ups may be spurious: callers loop on their condition.
  template <class Ready>
  auto wait(std::mutex& mutex, Ready ready) {
    return asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [this, &mutex, ready = std::move(ready)](auto handler) mutable {
          // The parked coroutine counts as outstanding work of its executor, as a socket
          // operation would, so a context that runs until idle does not drop it.
          auto work = asio::prefer(asio::get_associated_executor(handler),
                                   asio::execution::outstanding_work.tracked);
          UniqueFunction resume = [handler = std::move(handler), work]() mutable {
            asio::post(work, std::move(handler));
          };
          std::unique_lock lock(mutex);
          if (ready()) {
            lock.unlock();
            resume();
            return;
          }
          _parked.push_back(std::move(resume));
        },
        asio::use_awaitable);
  }

  // Call with the owner's mutex held.
  void wakeAll() {
    auto parked = std::exchange(_parked, {});
    for (auto& resume : parked) resume();
  }

  bool empty() const { return _parked.empty(); }
  // Call with the owner's mutex held.
  std::size_t size() const { return _parked.size(); }

 private:
  std::vector<UniqueFunction> _parked;
};

}  // namespace korvel::runtime::detail
