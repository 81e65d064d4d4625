#pragma once

#include <exception>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Waits for work and answers its failure, or null when it succeeded: for code that must
// wait again after a failure (no co_await can stand in a catch block).
template <class T>
toolkit::async::Task<std::exception_ptr> failureOf(toolkit::async::Future<T> work) {
  std::exception_ptr failure;
  try {
    co_await work;
  } catch (...) {
    failure = std::current_exception();
  }
  co_return failure;
}

}  // namespace korvel::app
