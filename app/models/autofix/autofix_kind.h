#pragma once

// AutofixKind: what a fix the backend proposes does, and AutofixStatus: where the backend's
// attempt at a fix stands. Both are read from their wire texts by a parse that never fails.
//
//   AutofixKind::parse(json::presentMember(solution, "kind")) == AutofixKind::changeIp   // "change_ip"
//   AutofixStatus::code(AutofixStatus::noSolution) == "no_solution"
//   toString(AutofixKind::changeIp) == "AutofixKind.changeIp"

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class AutofixKind {
 public:
  enum Value { protocol, changeIp, changeLocation, redeploy, splitExisting, splitBuy, splitTrial, device, none };

  constexpr AutofixKind(Value value = none) : _value(value) {}  // NOLINT: used as the enumeration it wraps
  constexpr operator Value() const { return _value; }           // NOLINT

  // The value's text (AutofixJson::_str) matched exactly against the wire texts; anything
  // else is none.
  static AutofixKind parse(const json::Json* value);
  static AutofixKind parse(std::string_view text);
  // "protocol", "change_ip", ..., "none".
  std::string_view wire() const;
  // The member's name ("changeIp").
  std::string_view name() const;

 private:
  Value _value;
};

class AutofixStatus {
 public:
  enum Value { running, ready, applying, applied, failed, noSolution, unknown };

  constexpr AutofixStatus(Value value = unknown) : _value(value) {}  // NOLINT
  constexpr operator Value() const { return _value; }                // NOLINT

  // As AutofixKind::parse; anything but a wire text ("no_solution" for noSolution, the
  // member's name otherwise) is unknown.
  static AutofixStatus parse(const json::Json* value);
  static AutofixStatus parse(std::string_view text);
  // "no_solution" for noSolution, else the member's name ("unknown" for unknown).
  std::string_view code() const;
  std::string_view name() const;

 private:
  Value _value;
};

// "AutofixKind.changeIp", "AutofixStatus.noSolution".
std::string toString(AutofixKind kind);
std::string toString(AutofixStatus status);

}  // namespace korvel::app
