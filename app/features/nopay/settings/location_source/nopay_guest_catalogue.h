#pragma once

// The running test drive's location options as a small catalogue in the change-location
// page's own types: one country per country code (upper case, in the order the codes first
// occur), one package per option, each package its own city, priced at nothing so that the
// catalogue's grouping keeps it. The packages' "ready" values fall in option order, so the
// catalogue's own default choice follows the engine's order.
//
//   std::vector<VpnCountry> countries = nopayGuestCatalogue(engine.locationOptions());
//   nopayGuestCountryId("de") == "np-DE"

#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/engine/switches/nopay_location_option.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// "np-" and the code in upper case.
std::string nopayGuestCountryId(std::string_view countryCode);

// "np-", the code in upper case, "-", and the name trimmed and lower-cased (inner spaces kept).
std::string nopayGuestCityId(std::string_view countryCode, std::string_view name);

// The options grouped into catalogue countries; empty for no options.
std::vector<VpnCountry> nopayGuestCatalogue(const std::vector<NopayLocationOption>& options);

}  // namespace korvel::app
