#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"

#include <asio/async_result.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace korvel::runtime::detail {

// Stops the in-flight step of one dial (a name lookup or a connect) when the dial's token
// ends or its time-out passes. The step is started and the stop delivered under one mutex,
// so a stop that comes just before the step starts still reaches it: the step is then
// cancelled at once. Lives in the dialling coroutine; the token callback and the wake-up
// reach it through a weak pointer and do nothing once it is gone.
class DialInterrupt {
 public:
  // `deadline` zero means no time-out (the token may still end the dial).
  DialInterrupt(Runtime& runtime, const CancelToken& token, time::MonoTime deadline,
                Error timeoutError);
  ~DialInterrupt();

  DialInterrupt(const DialInterrupt&) = delete;
  DialInterrupt& operator=(const DialInterrupt&) = delete;

  // Runs one step: start(handler) begins an Asio operation with completion `Signature`;
  // cancel() stops it (called under the mutex, at most until the step completes).
  // Completes with the operation's results as a tuple.
  template <class Signature, class Start>
  auto step(Start start, std::function<void()> cancel) {
    const auto token = asio::experimental::as_tuple(asio::use_awaitable);
    return asio::async_initiate<decltype(token), Signature>(
        [state = _state, start = std::move(start), cancel = std::move(cancel)](auto handler) mutable {
          // Once the operation has started, the coroutine may resume on another thread and
          // destroy this lambda: touch only locals after start().
          auto owner = state;
          auto stop = std::move(cancel);
          std::lock_guard lock(owner->mutex);
          start(std::move(handler));
          if (owner->reason) {
            stop();
          } else {
            owner->cancel = std::move(stop);
          }
        },
        token);
  }
  // Call when a step has completed: the stop no longer reaches it.
  void stepDone();

  // Why the dial was stopped (the token's error or the time-out error), or no error.
  Error reason() const;

 private:
  struct State {
    std::mutex mutex;
    Error reason;
    std::function<void()> cancel;
  };
  static void stop(const std::weak_ptr<State>& weak, const Error& why);

  std::shared_ptr<State> _state = std::make_shared<State>();
  Runtime& _runtime;
  CallbackRegistration _tokenRegistration;
  Runtime::WakeId _wake = 0;
};

}  // namespace korvel::runtime::detail
