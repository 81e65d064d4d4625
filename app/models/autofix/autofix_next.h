#pragma once

// AutofixNext: what the app does after the backend applied a solution: reconnect, switch
// the protocol locally, open the checkout, or guide the user through a fix on the device.
//
//   AutofixNext::parse(json::presentMember(reply, "next")) == AutofixNext::localProtocol   // "local_protocol"
//   AutofixNext::parse("verify") == AutofixNext::none
//   toString(AutofixNext::checkout) == "AutofixNext.checkout"

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class AutofixNext {
 public:
  enum Value { reconnect, localProtocol, checkout, localDevice, none };

  constexpr AutofixNext(Value value = none) : _value(value) {}  // NOLINT: used as the enumeration it wraps
  constexpr operator Value() const { return _value; }          // NOLINT

  // The value's text (AutofixJson::_str) matched exactly: "reconnect", "local_protocol",
  // "checkout", "local_device"; anything else is none.
  static AutofixNext parse(const json::Json* value);
  static AutofixNext parse(std::string_view text);
  // The wire text ("local_protocol"); "none" for none.
  std::string_view wire() const;
  // The member's name ("localProtocol").
  std::string_view name() const;

 private:
  Value _value;
};

// "AutofixNext.localProtocol".
std::string toString(AutofixNext next);

}  // namespace korvel::app
