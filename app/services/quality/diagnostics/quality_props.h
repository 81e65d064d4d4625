#pragma once

// QualityProps: cleans the properties of quality events so that only short identifiers,
// version numbers, booleans and bounded numbers leave the device, never an address or free
// text.
//
//   json::Json props = QualityProps::clean({{"rcode", "nxdomain"}, {"host", "10.0.0.1"}});
//   // {"rcode": "nxdomain"}
//   std::optional<long long> id = QualityProps::serviceId("42");   // 42; "x" or "0": none

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class QualityProps {
 public:
  static constexpr const char* enumPattern = "^[A-Za-z][A-Za-z0-9_:+-]{0,39}$";
  static constexpr const char* versionPattern = "^\\d{1,3}(\\.\\d{1,3}){0,3}$";

  // A new object, in the given order, of: booleans; whole numbers 0..10^12; finite real
  // numbers 0..10^12 rounded to two decimals; "os_version" matching versionPattern; other
  // texts matching enumPattern that do not look like an address. Anything else is dropped.
  static json::Json clean(const json::Json& properties);
  // The text as a whole number when that is at least 1, else none.
  static std::optional<long long> serviceId(const std::optional<std::string>& text);
};

}  // namespace korvel::app
