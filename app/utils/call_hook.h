#pragma once

// callHook: calls a replaceable step that answers a future. A throw becomes a failed
// future; an empty step answers at once (T{} for a value).
//
//   co_await callHook(steps.restoreSession);

#include <exception>
#include <functional>
#include <type_traits>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

template <class T>
toolkit::async::Future<T> callHook(const std::function<toolkit::async::Future<T>()>& hook) {
  if (!hook) {
    if constexpr (std::is_void_v<T>) {
      return toolkit::async::makeReadyFuture();
    } else {
      return toolkit::async::makeReadyFuture(T{});
    }
  }
  try {
    return hook();
  } catch (...) {
    return toolkit::async::makeFailedFuture<T>(std::current_exception());
  }
}

}  // namespace korvel::app
