#pragma once

// Which carriers a start builds, from the granted features and the diagnostic mode.

#include <set>
#include <string>
#include <string_view>

namespace korvel::core::carriers {

enum class StartKind {
  draxo1,        // protocol 1 alone
  draxo2Raced,   // protocol 2 raced against protocol 1
  hybrid,        // both side by side
};

using FeatureSet = std::set<std::string, std::less<>>;

// Protocol 1 alone without "v2", in mode "d1" or when forced; the hybrid pool with "v2"
// and "d2_hybrid" in mode "auto"; otherwise the race.
StartKind chooseCarrierKind(const FeatureSet& features, std::string_view mode, bool forceDraxo1);

}  // namespace korvel::core::carriers
