#pragma once

#include "platform/toolkit/channels/encodable_value.h"

#include <string>
#include <string_view>
#include <utility>

namespace korvel::toolkit::channels {

// One call on a method channel: a method name and one argument value (null when the
// method takes none; usually a map with string keys).
struct MethodCall {
  std::string method;
  EncodableValue arguments;

  MethodCall() = default;
  MethodCall(std::string m, EncodableValue args = {})
      : method(std::move(m)), arguments(std::move(args)) {}

  // The argument map, or nullptr when the argument is not a map.
  const EncodableMap* argumentMap() const { return arguments.getIf<EncodableMap>(); }
  // The argument map's entry under a string key, or nullptr (also when there is no map).
  const EncodableValue* argument(std::string_view key) const { return arguments.find(key); }

  friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

}  // namespace korvel::toolkit::channels
