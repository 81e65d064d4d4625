#pragma once

#include "lib/runtime/error.h"

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvel::runtime {

// A value or an Error, for coroutines and functions that produce something
// (a value-or-error pair). `if (result)` is true when it holds a value.
template <class T>
class [[nodiscard]] Result {
 public:
  static_assert(!std::is_same_v<T, Error>, "use Error alone for operations without a value");

  // An empty Result is an error (Asio default-constructs results it has no value for).
  Result() : Result(Error()) {}
  Result(T value) : _data(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  // A Result made from "no error" would claim success without a value: it becomes an error.
  Result(Error error)  // NOLINT: implicit by design
      : _data(std::in_place_index<1>,
              error ? std::move(error) : Error::make(ErrorKind::other, "result without a value")) {}

  bool ok() const { return _data.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; reading it from a failed Result is a programming fault and throws.
  T& value() & { return checked(); }
  const T& value() const& { return const_cast<Result*>(this)->checked(); }
  T&& value() && { return std::move(checked()); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return checked(); }
  const T& operator*() const& { return value(); }

  T valueOr(T fallback) const& { return ok() ? std::get<0>(_data) : std::move(fallback); }

  // The error; no error when the Result holds a value.
  Error error() const { return ok() ? Error() : std::get<1>(_data); }

 private:
  T& checked() {
    if (!ok()) throw std::logic_error("Result has no value: " + std::get<1>(_data).message());
    return std::get<0>(_data);
  }

  std::variant<T, Error> _data;
};

}  // namespace korvel::runtime
