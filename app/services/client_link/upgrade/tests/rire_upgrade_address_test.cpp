// The upgrade checkout's addresses: the link's own address with the multi-route keys added
// only where it has none, and the site's order hand-off with the service and the multi-route
// keys in their fixed order.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/entry/order_handoff.h"
#include "app/services/client_link/upgrade/rire_upgrade_address.h"

namespace korvel::app {
namespace {

// Pins both upgrade address builders by exact strings, with one table of cases for each. The
// link's own address is compared whole; the hand-off is split at its first question mark, the
// front compared with what buildOrderHandoffUrl gives for the same language and tier, the query
// with the table. The order of the keys therefore counts as much as their values.
std::string queryOf(const std::string& address) {
  const std::size_t mark = address.find('?');
  return mark == std::string::npos ? std::string() : address.substr(mark + 1);
}

TEST(RireUpgradeAddressTest, TheLinksOwnAddressKeepsItsFieldsAndGainsOnlyMissingOnes) {
  struct Case {
    std::string given;
    bool multiRoute;
    std::string expected;
  };
  // A key already present keeps its value, even x3 or 0, and only the absent one is appended,
  // after the existing fields and before the fragment: a=1&multi_route_x2=0#top becomes
  // a=1&multi_route_x2=0&multi_route=x2#top. Outer spaces go, and text that is no link comes back
  // as given.
  const std::vector<Case> cases = {
      {" https://pay.test/u ", true, "https://pay.test/u?multi_route=x2&multi_route_x2=1"},
      {"https://pay.test/u?multi_route=x3", true, "https://pay.test/u?multi_route=x3&multi_route_x2=1"},
      {"https://pay.test/u?a=1&multi_route_x2=0#top", true, "https://pay.test/u?a=1&multi_route_x2=0&multi_route=x2#top"},
      {"https://pay.test/u?a=1", false, "https://pay.test/u?a=1"},
      {"not a link at all", true, "not a link at all"},
      {"http://pay.test/u", true, "http://pay.test/u?multi_route=x2&multi_route_x2=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(rireServerUpgradeAddress(c.given, c.multiRoute), c.expected) << c.given;
}

TEST(RireUpgradeAddressTest, TheHandOffCarriesTheTierTheServiceAndTheMultiRouteKeysInOrder) {
  struct Case {
    std::optional<std::string> service;
    bool multiRoute;
    std::string query;
  };
  // A blank service counts as none and leaves no empty service_id behind, while " 42 " is trimmed
  // to 42.
  const std::vector<Case> cases = {
      {"abc", true, "vpn_tier=personal&service_id=abc&multi_route=x2&multi_route_x2=1"},
      {std::nullopt, false, "vpn_tier=personal"},
      {"  ", false, "vpn_tier=personal"},
      {" 42 ", false, "vpn_tier=personal&service_id=42"},
      {std::nullopt, true, "vpn_tier=personal&multi_route=x2&multi_route_x2=1"},
  };
  const std::string handoff = buildOrderHandoffUrl("de", "personal");
  const std::string base = handoff.substr(0, handoff.find('?'));
  for (const Case& c : cases) {
    const std::string address = rireHandoffUpgradeAddress("de", c.service, c.multiRoute);
    EXPECT_EQ(address.substr(0, address.find('?')), base) << c.query;
    EXPECT_EQ(queryOf(address), c.query);
  }
}

}  // namespace
}  // namespace korvel::app
