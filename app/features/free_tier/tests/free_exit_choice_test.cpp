// The exit a free route starts on when the user has not chosen one.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/free_tier/free_exit_choice.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_location.h"

namespace korvel::app {
namespace {

FreeVpnCapabilities caps(const std::string& text) { return FreeVpnCapabilities::fromJson(json::Json::parse(text)); }

// All places share the label and are available, so the choice can depend only on the id, the
// country and the list's order.
FreeVpnLocation place(std::int64_t id, const char* country) {
  return FreeVpnLocation{.cityId = id, .label = "x", .countryCode = country, .available = true};
}

TEST(FreeExitChoiceTest, RecommendedThenTheCountryOrderThenTheFirst) {
  // The two recommendations differ so that the rows show which one was read: entry 0 means a
  // single route and gives 2, entry 7 a pair and gives 3.
  const FreeVpnCapabilities recommends = caps(R"({"recommended_exit_city_id": 3, "recommended_single_city_id": 2})");
  const std::vector<FreeVpnLocation> exits{place(1, "US"), place(2, "FR"), place(3, "SG"), place(4, "FI")};
  struct Case {
    const char* name;
    std::optional<FreeVpnCapabilities> capabilities;
    std::int64_t entry;
    std::vector<FreeVpnLocation> exits;
    std::int64_t chosen;
  };
  // FI stands last in exits yet wins when the capabilities are missing or recommend 9, which is
  // not offered, so the country order comes before list position. BR and JP match nothing in that
  // order, so the first place, 5, is taken.
  const Case cases[] = {
      {"a single route takes the single recommendation", recommends, 0, exits, 2},
      {"a pair takes the exit recommendation", recommends, 7, exits, 3},
      {"no capabilities: the country order", std::nullopt, 7, exits, 4},
      {"a recommendation not offered: the country order", caps(R"({"recommended_single_city_id": 9})"), 0, exits, 4},
      {"nothing in the order: the first", caps(R"({"recommended_single_city_id": 9})"), 0,
       {place(5, "BR"), place(6, "JP")}, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(pickDefaultFreeExit(c.capabilities, c.entry, c.exits).cityId, c.chosen) << c.name;
}

}  // namespace
}  // namespace korvel::app
