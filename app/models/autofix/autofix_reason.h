#pragma once

// AutofixReason: why the backend proposes a solution ("protocol_blocked", "device_signin",
// ...). Read by exact wire text after trimming; anything else is unknown.
//
//   AutofixReason::parse(json::presentMember(solution, "reason")) == AutofixReason::draxoFiltered
//   AutofixReason(AutofixReason::nodeBroken).wire() == "node_broken"
//   toString(AutofixReason::deviceKey) == "AutofixReason.deviceKey"

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class AutofixReason {
 public:
  enum Value {
    deviceSignin,
    deviceExtension,
    deviceAppLocation,
    deviceBusy,
    devicePermission,
    deviceKey,
    verifyConnection,
    protocolBlocked,
    addressBlocked,
    locationBlocked,
    nodeBroken,
    staleConfig,
    foreignThrottled,
    draxoFiltered,
    unknown,
  };

  constexpr AutofixReason(Value value = unknown) : _value(value) {}  // NOLINT: used as the enumeration it wraps
  constexpr operator Value() const { return _value; }               // NOLINT

  // The value's text (AutofixJson::_str) matched exactly against the wire texts; anything
  // else is unknown.
  static AutofixReason parse(const json::Json* value);
  static AutofixReason parse(std::string_view text);
  // "device_signin", ..., "draxo_filtered"; "unknown" for unknown.
  std::string_view wire() const;
  // The member's name ("deviceSignin").
  std::string_view name() const;

 private:
  Value _value;
};

// "AutofixReason.deviceSignin".
std::string toString(AutofixReason reason);

}  // namespace korvel::app
