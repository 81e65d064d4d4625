#pragma once

// Plugin answers: futures on the executor a plugin was registered with (the engine's guarded
// UI executor), completed now and delivered later, never inside the call that asked.
//
//   return answerWith(_executor, true);
//   return answerWith(_executor);                              // Future<void>
//   return answerWithError<bool>(_executor, SecureStorageException("refused"));

#include <exception>
#include <utility>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

template <class T>
toolkit::async::Future<std::decay_t<T>> answerWith(toolkit::async::Executor& executor, T&& value) {
  toolkit::async::Completer<std::decay_t<T>> done(executor);
  done.complete(std::forward<T>(value));
  return done.future();
}

inline toolkit::async::Future<void> answerWith(toolkit::async::Executor& executor) {
  toolkit::async::Completer<void> done(executor);
  done.complete();
  return done.future();
}

template <class T, class E>
toolkit::async::Future<T> answerWithError(toolkit::async::Executor& executor, E&& error) {
  toolkit::async::Completer<T> done(executor);
  done.completeError(std::make_exception_ptr(std::forward<E>(error)));
  return done.future();
}

}  // namespace korvel::plugins
