#pragma once

// The controller's calls of its owner's operations: an operation that is missing, or that
// throws before it hands back its future, answers a failed future instead, so every owner
// failure reaches the controller the same way (as the awaited future's failure).
//
//   Future<bool> alive = callOwner(options.aliveNow);
//   Future<AutofixVerdict> done = callOwner(options.reconnect, request);

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::app::detail {

template <class T, class... Args, class... Given>
toolkit::async::Future<T> callOwner(const std::function<toolkit::async::Future<T>(Args...)>& operation,
                                    Given&&... given) {
  if (!operation) {
    return toolkit::async::makeFailedFuture<T>(
        std::make_exception_ptr(std::logic_error("the trouble-shooter's owner gave no such operation")));
  }
  try {
    return operation(std::forward<Given>(given)...);
  } catch (...) {
    return toolkit::async::makeFailedFuture<T>(std::current_exception());
  }
}

}  // namespace korvel::app::detail
