#pragma once

// DataOrFailure<T>: what every backend call answers instead of throwing across a subsystem
// boundary — data on success, or a failure with a text for the user, an optional machine
// code, call-specific details and (for unexpected failures) the error that caused it.
// Success is exactly "no message". DataOrFailure<> (T = void) carries no data.
//
//   return DataOrFailure<AccountInfo>::data(info);
//   return DataOrFailure<AccountInfo>::expected(tr("account_superseded"), "account_superseded");
//   return DataOrFailure<AccountInfo>::failure(tr("something_went_wrong"), std::current_exception());
//
// `expected` is a failure the caller foresaw (a refusal, a superseded scope, a user error)
// and records nothing; `failure` records one diagnostic event (see handled_failure_record.h).

#include <any>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/services/call_results/handled_failure_record.h"

namespace korvel::app {

namespace detail {

// What success and failure share, whatever the data.
class FailureParts {
 public:
  bool isSuccess() const { return !_message.has_value(); }
  const std::optional<std::string>& message() const { return _message; }
  const std::optional<std::string>& code() const { return _code; }
  const std::any& details() const { return _details; }
  const std::exception_ptr& cause() const { return _cause; }

 protected:
  FailureParts() = default;
  FailureParts(std::string message, std::optional<std::string> code, std::any details, std::exception_ptr cause)
      : _message(std::move(message)), _code(std::move(code)), _details(std::move(details)), _cause(std::move(cause)) {}

  std::optional<std::string> _message;
  std::optional<std::string> _code;
  std::any _details;
  std::exception_ptr _cause;
};

}  // namespace detail

template <class T = void>
class DataOrFailure : public detail::FailureParts {
 public:
  // Success without data.
  DataOrFailure() = default;

  template <class V = T>
    requires(!std::is_void_v<V>)
  static DataOrFailure data(V value) {
    DataOrFailure result;
    result._data = std::move(value);
    return result;
  }
  static DataOrFailure expected(std::string message, std::optional<std::string> code = std::nullopt,
                                std::any details = {}) {
    return DataOrFailure(std::move(message), std::move(code), std::move(details), nullptr);
  }
  static DataOrFailure failure(std::string message, std::exception_ptr cause = nullptr,
                               std::optional<std::string> code = std::nullopt, std::any details = {}) {
    recordHandledFailure(message, code, cause);
    return DataOrFailure(std::move(message), std::move(code), std::move(details), std::move(cause));
  }

  // The data on success (none for a success without data or a failure).
  const auto& data() const
    requires(!std::is_void_v<T>)
  {
    return _data;
  }

  // This result with other details, not recorded again (a call that reads more of the
  // answer than the failure that the request form made).
  DataOrFailure withDetails(std::any details) const {
    DataOrFailure result = *this;
    result._details = std::move(details);
    return result;
  }

  // This failure, unchanged and not recorded again, as the result of another call.
  template <class U>
  DataOrFailure<U> failureAs() const {
    return DataOrFailure<U>::fromParts(*this);
  }

 private:
  template <class>
  friend class DataOrFailure;
  // A result of void carries no data.
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>>;

  DataOrFailure(std::string message, std::optional<std::string> code, std::any details, std::exception_ptr cause)
      : FailureParts(std::move(message), std::move(code), std::move(details), std::move(cause)) {}
  static DataOrFailure fromParts(const FailureParts& parts) {
    DataOrFailure result;
    static_cast<FailureParts&>(result) = parts;
    return result;
  }

  [[no_unique_address]] Stored _data;
};

}  // namespace korvel::app
