#pragma once

#include <cstdint>
#include <string>

#include "lib/runtime/error.h"

namespace korvel::core::draxo2 {

// What the client tells the node about the session (cSession), as its configuration holds it.
struct SessionInfo {
  std::int64_t RoutingRevision = 0;
  std::int64_t SplitConfigRevision = 0;
  std::uint32_t PolicyGeneration = 0;
  std::string DeviceID;          // left out when empty
  std::string EntryNodeID;       // left out when empty
  std::string DeviceSessionID;   // left out when empty
  std::uint32_t Generation = 0;  // left out when 0

  // Compact JSON, keys in wire order.
  std::string marshalJSON() const;
};

// The session record's routing revision against the 32-bit one the hello offers: it must
// lie within 0 to 4294967295 (the node reads no wider number) and, when set, name the same
// revision as the offer; 0 leaves it to the offer. A revision that breaks either rule is
// refused by name, never cut to 32 bits.
runtime::Error checkRoutingRevision(const SessionInfo& info, std::uint32_t offered);

}  // namespace korvel::core::draxo2
