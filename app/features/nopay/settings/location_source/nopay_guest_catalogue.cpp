/*
 * Turns the flat option list into countries in one pass, with a map from upper-cased code to
 * position in the result. The first option of a code creates its country, and each option then
 * adds one package, whose city id is built from the country id and the name. Nothing is kept
 * between calls.
 */
#include "app/features/nopay/settings/location_source/nopay_guest_catalogue.h"

#include <cstddef>
#include <map>

#include "lib/text/ascii_case.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

constexpr const char* kPrefix = "np-";
// The one price of every test-drive package: the catalogue drops unpriced packages.
constexpr const char* kPriceId = "nopay";

VpnPackage packageOf(const NopayLocationOption& option, std::size_t position, std::size_t total) {
  // An option without a city takes the country's name, so it still forms a city of its own, such
  // as "np-NL-netherlands".
  const std::string name = option.cityName.empty() ? option.countryName : option.cityName;
  VpnPackage p;
  p.id = option.id;
  p.names = {{.lang = "en", .name = name}};
  p.pricing = {Pricing{.id = kPriceId, .price = "0", .pricingId = kPriceId}};
  if (!option.region.empty()) p.location = option.region;
  p.rawCityId = nopayGuestCityId(option.country, name);
  p.cityNames = p.names;
  // Counts down over the whole list: five options get 5, 4, 3, 2 and 1, so even the last stays
  // above zero.
  p.ready = static_cast<int>(total - position);
  if (option.ruOpen) p.ruReach = "ok";
  p.probeUrl = option.probeUrl;
  return p;
}

}  // namespace

std::string nopayGuestCountryId(std::string_view countryCode) { return kPrefix + text::asciiUpper(countryCode); }

std::string nopayGuestCityId(std::string_view countryCode, std::string_view name) {
  return nopayGuestCountryId(countryCode) + "-" + text::trimmedAsciiLower(name);
}

std::vector<VpnCountry> nopayGuestCatalogue(const std::vector<NopayLocationOption>& options) {
  std::vector<VpnCountry> countries;
  std::map<std::string, std::size_t, std::less<>> byCode;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const NopayLocationOption& option = options[i];
    const std::string code = text::asciiUpper(option.country);
    // Stores an index, not a pointer, because push_back may move the countries. For a known code
    // the existing index comes back unchanged.
    auto [at, added] = byCode.try_emplace(code, countries.size());
    if (added) {
      VpnCountry country;
      country.id = nopayGuestCountryId(code);
      country.flag = text::asciiLower(code);
      country.defaultPackageId = option.id;
      country.names = {{.lang = "en", .name = option.countryName}};
      countries.push_back(std::move(country));
    }
    VpnCountry& country = countries[at->second];
    country.packages.push_back(packageOf(option, i, options.size()));
    // Both flags are only ever set, so one such option marks the whole country.
    if (option.recommended) country.recommended = true;
    if (option.ruOpen) country.ruReach = "ok";
  }
  return countries;
}

}  // namespace korvel::app
