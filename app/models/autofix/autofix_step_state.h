#pragma once

// AutofixStepState: where one step of the backend's check stands. The wire text is the
// member's name; any other text reads as pending, so an unknown state shows as not yet run.
//
//   AutofixStepState::parse(json::presentMember(step, "state")) == AutofixStepState::warn   // "warn"
//   AutofixStepState::parse("done") == AutofixStepState::pending
//   toString(AutofixStepState::fail) == "AutofixStepState.fail"

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class AutofixStepState {
 public:
  enum Value { pending, running, ok, warn, fail, skipped };

  constexpr AutofixStepState(Value value = pending) : _value(value) {}  // NOLINT: used as the enumeration it wraps
  constexpr operator Value() const { return _value; }                  // NOLINT

  // The value's text (AutofixJson::_str) matched exactly; anything else is pending.
  static AutofixStepState parse(const json::Json* value);
  static AutofixStepState parse(std::string_view text);
  // The wire text, which is also the member's name ("skipped").
  std::string_view wire() const;
  std::string_view name() const { return wire(); }

 private:
  Value _value;
};

// "AutofixStepState.pending".
std::string toString(AutofixStepState state);

}  // namespace korvel::app
