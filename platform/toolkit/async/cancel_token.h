#pragma once

// CancelToken: the app side's "stop this work" signal (an HTTP request's cancel).
//
//   CancelToken token;                          // copies share one state
//   auto id = token.onCancel([&] { abortTransfer(); });
//   token.removeOnCancel(id);                   // the work finished first
//   token.cancel("user pressed stop");          // runs the callbacks once, synchronously,
//                                               // in registration order; later calls do nothing
//   token.isCancelled(); token.reason();
//   co_await token.whenCancelled();             // Future<void>, completes on cancel
//   token.throwIfCancelled();                   // throws CancelledException(reason)
//
// A callback registered after cancel() runs at once. Cancelling never fails the work by
// itself: the work decides what cancel means (usually it fails with CancelledException).
// Use on the executor's thread; cancel() may also come from another thread, the
// callbacks then run on that thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::async {

class CancelToken {
 public:
  using CallbackId = std::uint64_t;

  CancelToken();

  void cancel(std::string reason = "cancelled") const;
  bool isCancelled() const;
  std::string reason() const;
  void throwIfCancelled() const;

  CallbackId onCancel(std::function<void()> fn) const;
  // True when the callback was still registered.
  bool removeOnCancel(CallbackId id) const;

  // Completes when the token is cancelled; stays pending for good if the token is dropped
  // uncancelled. Made on first use, on the executor current then.
  Future<void> whenCancelled() const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace korvel::toolkit::async
