#pragma once

// Combining futures (all on the current executor; Task<T> converts with .future()).
//
//   Future<std::vector<T>> whenAll(std::vector<Future<T>>)   values in input order; fails
//   Future<void>           whenAll(std::vector<Future<void>>)  as soon as one fails
//   Future<std::size_t>    whenAny(std::vector<Future<T>>)   index of the first to complete
//   Future<std::size_t>    whenAny(f0, f1, ...)              (value or failure), any types
//   Future<T>              race(std::vector<Future<T>>)      the first completion's result
//
// Empty input: whenAll completes at once; whenAny and race fail with StateError. Failures
// after the first that decides are dropped quietly; no input is cancelled.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::async {

template <class T>
auto whenAll(std::vector<Future<T>> futures) {
  using Result = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
  struct Gather {
    Completer<Result> done;
    std::vector<std::optional<detail::Stored<T>>> values;
    std::size_t left = 0;
  };
  auto gather = std::make_shared<Gather>();
  gather->values.resize(futures.size());
  gather->left = futures.size();
  const auto finish = [](Gather& g) {
    if constexpr (std::is_void_v<T>) {
      g.done.tryComplete();
    } else {
      std::vector<T> out;
      out.reserve(g.values.size());
      for (auto& v : g.values) out.push_back(std::move(*v));
      g.done.tryComplete(std::move(out));
    }
  };
  if (futures.empty()) finish(*gather);
  for (std::size_t i = 0; i < futures.size(); ++i) {
    futures[i].onComplete([gather, i, finish](const Future<T>& f) {
      if (std::exception_ptr e = f.error()) {
        gather->done.tryCompleteError(e);
        return;
      }
      if constexpr (std::is_void_v<T>) {
        gather->values[i].emplace();
      } else {
        gather->values[i].emplace(f.value());
      }
      if (--gather->left == 0) finish(*gather);
    });
  }
  return gather->done.future();
}

namespace detail {
template <class T>
void joinRace(const Future<T>& f, const Completer<std::size_t>& first, std::size_t index) {
  // Decides on completion alone; the caller reads the winner's result from its own future.
  f.onComplete([first, index](const Future<T>&) { first.tryComplete(index); });
}
}  // namespace detail

template <class T>
Future<std::size_t> whenAny(const std::vector<Future<T>>& futures) {
  Completer<std::size_t> first;
  if (futures.empty()) first.completeError(StateError("whenAny of no futures"));
  for (std::size_t i = 0; i < futures.size(); ++i) detail::joinRace(futures[i], first, i);
  return first.future();
}

template <class... Ts>
  requires(sizeof...(Ts) > 0)
Future<std::size_t> whenAny(const Future<Ts>&... futures) {
  Completer<std::size_t> first;
  std::size_t index = 0;
  (detail::joinRace(futures, first, index++), ...);
  return first.future();
}

template <class T>
Future<T> race(const std::vector<Future<T>>& futures) {
  Completer<T> first;
  if (futures.empty()) first.completeError(StateError("race of no futures"));
  for (const auto& f : futures) {
    f.onComplete([first](const Future<T>& done) { first.tryCompleteFrom(done); });
  }
  return first.future();
}

}  // namespace korvel::toolkit::async
