#pragma once

// The cleaning of an event's properties before it is queued: every value bounded, so that
// a caller's property can neither bloat the stored outbox nor carry what JSON cannot.
// - Texts are cut to 120 UTF-16 units, 2000 under "error_detail", 3000 under "journal",
//   4000 under "stack" (a list's elements take the limit of the key holding the list); a cut
//   never splits a surrogate pair.
// - Null, non-finite numbers and anything that is not a truth value, number, text, object
//   or list are dropped; lists keep their first 8 elements.
// - An object or list nested three levels below the event's own properties is dropped.
//
//   json::Json clean = nopayCleanProps({{"reason", std::string(121, 'x')}});   // 120 kept

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

inline constexpr std::size_t kNopayListLimit = 8;
inline constexpr std::size_t kNopayMaxDepth = 3;

// The text limit of a property key.
std::size_t nopayTextLimit(std::string_view key);
// The cleaned copy of a property map (anything but an object gives an empty object).
json::Json nopayCleanProps(const json::Json& props);

}  // namespace korvel::app
