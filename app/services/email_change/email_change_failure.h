#pragma once

// EmailChangeFailure: why an e-mail change call failed, by one of the client's codes (the
// backend's twelve, "not_supported" for an unknown code on a 404, "error" for any other
// unknown answer, "network" for no answer), with the retry time and the attempts left where
// the backend tells them. EmailChangeResult<T>: exactly one of a value or a failure.
//
//   EmailChangeFailure f = EmailChangeFailure::fromResponse(429, body);
//   if (f.errorCode == "email_change_rate_limited") wait(f.retryAfter.value_or(3600));

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "lib/json/json.h"

namespace korvel::app {

struct EmailChangeFailure {
  std::string errorCode;
  std::optional<int> retryAfter;
  std::optional<int> attemptsLeft;

  // From an answer's status (none: no answer) and body (null when there was none).
  static EmailChangeFailure fromResponse(std::optional<int> status, const json::Json& body);
  // Whether the backend code is one the client knows.
  static bool isKnownCode(const std::string& code);
  // "EmailChangeFailure(<code>)".
  std::string toString() const { return "EmailChangeFailure(" + errorCode + ")"; }
};

template <class T>
class EmailChangeResult {
 public:
  static EmailChangeResult value(T v) { return EmailChangeResult(std::in_place_index<0>, std::move(v)); }
  static EmailChangeResult failure(EmailChangeFailure f) { return EmailChangeResult(std::in_place_index<1>, std::move(f)); }

  bool ok() const { return _v.index() == 0; }
  const T& value() const { return std::get<0>(_v); }
  const EmailChangeFailure& failure() const { return std::get<1>(_v); }

 private:
  template <std::size_t I, class A>
  EmailChangeResult(std::in_place_index_t<I> index, A&& a) : _v(index, std::forward<A>(a)) {}
  std::variant<T, EmailChangeFailure> _v;
};

}  // namespace korvel::app
