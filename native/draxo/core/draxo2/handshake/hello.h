#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/runtime/error.h"

namespace korvel::core::draxo2 {

inline constexpr std::string_view kProtocolName = "korvel-draxo";
inline constexpr std::uint32_t kProtocolMajor = 2;
// The role of a joining carrier kept in reserve (empty for a regular carrier).
inline constexpr std::string_view kStandbyRole = "standby";

// The client's offer on a carrier, the JSON body of fHello.
struct hello {
  std::string Protocol;
  std::uint32_t Major = 0;
  std::uint32_t Minor = 0;
  std::string SessionID;  // 32 lower-case hexadecimal digits
  std::uint32_t Generation = 0;
  std::uint32_t CarrierSeq = 0;  // 0 for the first carrier of a session
  bool Join = false;             // false for the first carrier, true for one that joins
  std::optional<std::vector<std::string>> Features;
  std::uint32_t MaxChunk = 0;
  std::uint32_t MaxDatagram = 0;
  std::uint32_t StreamWindow = 0;
  std::uint32_t ConnectionWindow = 0;
  std::uint32_t MaxFlows = 0;
  std::uint32_t RoutingRevision = 0;
  std::string CarrierRole;  // empty, or "standby" on a joining carrier

  // No error, or ErrProtocol naming the first member out of its bounds.
  runtime::Error validate() const;
  // Compact JSON, keys in wire order; "carrier_role" only when set.
  std::string marshalJSON() const;
};

}  // namespace korvel::core::draxo2
