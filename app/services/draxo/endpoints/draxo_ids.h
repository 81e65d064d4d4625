#pragma once

// The id forms the Draxo calls check before they send anything.
//
//   isCanonicalPositive64("42")          true    ("042", "0", "9223372036854775808" false)
//   isDraxoServiceID("jh_" + 32 hex)     true    ("free:berlin" false: a free-tier id)
//   isDraxoDeviceID(32 lower-case hex)   true

#include <string_view>

namespace korvel::app {

// 1 to 19 digits, no leading zero, not above 9223372036854775807.
bool isCanonicalPositive64(std::string_view text);

// A canonical positive decimal, or "jh_" followed by 32 lower-case hexadecimal digits.
bool isDraxoServiceID(std::string_view id);

// 32 lower-case hexadecimal digits.
bool isDraxoDeviceID(std::string_view id);

}  // namespace korvel::app
