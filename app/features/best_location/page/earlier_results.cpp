#include "app/features/best_location/page/earlier_results.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "lib/text/trim.h"

namespace korvel::app {

std::vector<EarlierResult> earlierResults(const std::vector<VpnCountry>& countries) {
  std::vector<EarlierResult> kept;
  std::map<std::string, std::size_t> byGroup;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      const std::string location = package.location.value_or(std::string());
      if (text::trim(location).empty()) continue;
      const std::optional<LocationRtt> row = LocationRttCache::of(location);
      if (!row || row->age() > LocationRttCache::kMaxAge) continue;
      const std::string group = country.id + "|" + package.cityId();
      auto found = byGroup.find(group);
      if (found == byGroup.end()) {
        byGroup.emplace(group, kept.size());
        kept.push_back({country, package, *row});
      } else if (row->ms < kept[found->second].rtt.ms) {
        kept[found->second] = {country, package, *row};
      }
    }
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const EarlierResult& a, const EarlierResult& b) { return a.rtt.ms < b.rtt.ms; });
  if (kept.size() > kEarlierResultsShown) kept.resize(kEarlierResultsShown);
  return kept;
}

}  // namespace korvel::app
