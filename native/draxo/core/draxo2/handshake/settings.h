#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/runtime/error.h"
#include "native/draxo/core/draxo2/handshake/limits.h"

namespace korvel::core::draxo2 {

inline constexpr std::string_view kSessionNew = "new";
inline constexpr std::string_view kSessionJoined = "joined";

// The node's answer on a carrier, the JSON body of fSettings.
struct settings {
  std::string Protocol;
  std::uint32_t Major = 0;
  std::uint32_t Minor = 0;
  std::string SessionState;  // "new" or "joined"
  std::string SessionID;
  std::uint32_t Generation = 0;
  std::uint32_t CarrierID = 0;  // the node's number for the carrier; unused by the client
  std::optional<std::vector<std::string>> Features;
  std::uint32_t MaxChunk = 0;
  std::uint32_t MaxDatagram = 0;
  std::uint32_t StreamWindow = 0;
  std::uint32_t ConnectionWindow = 0;
  std::uint32_t MaxFlows = 0;
  std::uint32_t UDPIdleMS = 0;
  std::uint32_t IdleProbeMS = 0;
  std::uint32_t SessionGraceMS = 0;

  // No error, or ErrProtocol naming the first member out of its bounds.
  runtime::Error validate() const;
  // The session limits these settings give, with the routing revision the client offered.
  Limits limits(std::uint32_t routingRevision) const;
};

// Decodes the members of a strictly read document (absent members keep their zero value,
// a null "features" stays absent); a member of the wrong type fails.
runtime::Error decodeJson(const json::Json& document, settings& dst);

}  // namespace korvel::core::draxo2
