/*
 * Tries the recommendation first, then one full search of the exits per preferred country, so the
 * country order outranks the order of the list. The result refers into the caller's vector, which
 * must outlive it.
 */
#include "app/features/free_tier/free_exit_choice.h"

#include <algorithm>

namespace korvel::app {

const FreeVpnLocation& pickDefaultFreeExit(const std::optional<FreeVpnCapabilities>& capabilities,
                                           std::int64_t entryCityId, const std::vector<FreeVpnLocation>& exits) {
  if (capabilities) {
    const std::optional<std::int64_t> recommended =
        entryCityId > 0 ? capabilities->recommendedExitCityId : capabilities->recommendedSingleCityId;
    if (recommended) {
      auto it = std::find_if(exits.begin(), exits.end(),
                             [&](const FreeVpnLocation& exit) { return exit.cityId == *recommended; });
      if (it != exits.end()) return *it;
    }
  }
  for (const char* country : {"NL", "DE", "FI", "SE", "LV", "PL", "AT", "GB", "US", "SG"}) {
    // With exits US then DE, the DE exit is returned, because DE is searched for before US.
    auto it = std::find_if(exits.begin(), exits.end(),
                           [&](const FreeVpnLocation& exit) { return exit.countryCode == country; });
    if (it != exits.end()) return *it;
  }
  return exits.front();
}

}  // namespace korvel::app
