#pragma once

// AutofixStepKey: which part of the path one step of the backend's check looks at. The wire
// text is the member's name; a step with any other key is not one the app shows.
//
//   AutofixStepKey::parse(json::presentMember(step, "key")) == AutofixStepKey::node   // "node"
//   AutofixStepKey::parse("nodes") == std::nullopt
//   toString(AutofixStepKey::devices) == "AutofixStepKey.devices"

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class AutofixStepKey {
 public:
  enum Value { node, russia, internet, devices, solution };

  constexpr AutofixStepKey(Value value = node) : _value(value) {}  // NOLINT: used as the enumeration it wraps
  constexpr operator Value() const { return _value; }             // NOLINT

  // The value's text (AutofixJson::_str) matched exactly against the wire texts; none for
  // anything else.
  static std::optional<AutofixStepKey> parse(const json::Json* value);
  static std::optional<AutofixStepKey> parse(std::string_view text);
  // The wire text, which is also the member's name ("node").
  std::string_view wire() const;
  std::string_view name() const { return wire(); }

 private:
  Value _value;
};

// "AutofixStepKey.node".
std::string toString(AutofixStepKey key);

}  // namespace korvel::app
