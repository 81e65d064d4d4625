#pragma once

// The checkout addresses of the outside-client link's upgrades.
//
// rireServerUpgradeAddress: the link's own upgrade address, trimmed; for the multi-route
// upgrade its query keeps its own fields in order and gains "multi_route"="x2" and then
// "multi_route_x2"="1" where it has none (a text that does not parse is used as it came).
//
// rireHandoffUpgradeAddress: the site's order hand-off for a personal order (its query
// holds "vpn_tier"="personal"), then "service_id" when one is given, then for the
// multi-route upgrade "multi_route"="x2" and "multi_route_x2"="1", each replacing a field of
// the same name.
//
//   rireServerUpgradeAddress(" https://pay.test/u?multi_route=x3 ", true)
//       == "https://pay.test/u?multi_route=x3&multi_route_x2=1"
//   rireHandoffUpgradeAddress("en", "abc", true)
//       == "https://<site>/account-page/order?vpn_tier=personal&service_id=abc&multi_route=x2&multi_route_x2=1"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::app {

std::string rireServerUpgradeAddress(std::string_view upgradeCheckoutUrl, bool multiRoute);

std::string rireHandoffUpgradeAddress(std::string_view languageCode, const std::optional<std::string>& serviceId,
                                      bool multiRoute);

// The address with its query's fields `fields` set: a field of the same name is removed
// first, the new ones are appended in order; the fragment stays at the end.
std::string withQueryFieldsSet(std::string_view address, const std::vector<std::pair<std::string, std::string>>& fields,
                               bool keepExisting);

}  // namespace korvel::app
