#pragma once

// The exit a free route starts on when the user has not chosen one.
//
//   const FreeVpnLocation& exit = pickDefaultFreeExit(caps, entryId, exits);

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_location.h"

namespace korvel::app {

// The capabilities' recommended exit (with an entry, `entryCityId` above 0) or recommended
// single city (without) when it is among `exits`; else the first exit in NL, DE, FI, SE, LV,
// PL, AT, GB, US, SG, in that order; else the first exit. `exits` must not be empty.
const FreeVpnLocation& pickDefaultFreeExit(const std::optional<FreeVpnCapabilities>& capabilities,
                                           std::int64_t entryCityId, const std::vector<FreeVpnLocation>& exits);

}  // namespace korvel::app
