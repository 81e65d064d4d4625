#include "app/pages/settings/change_location/change_location_page.h"

#include <array>
#include <string_view>

#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The backend's refusals of a move that has no package of the same term at the new place.
constexpr std::array<std::string_view, 4> kNoSameTermPrefixes = {
    "No package in group ", "No matching pricing found", "Pricing period mismatch", "Pricing currency mismatch"};

bool orderable(const VpnCity& city) { return city.defaultPackage().has_value(); }

}  // namespace

std::optional<LocationPair> ChangeLocationPage::firstOrderableLocation(const std::vector<VpnCountry>& countries) {
  for (const VpnCountry& country : countries) {
    if (!country.recommended) continue;
    if (std::optional<VpnCity> city = country.defaultCity(); city && orderable(*city))
      return LocationPair{.city = *city, .country = country};
  }
  for (const VpnCountry& country : countries) {
    if (std::optional<VpnCity> city = country.defaultCity(); city && orderable(*city))
      return LocationPair{.city = *city, .country = country};
    for (const VpnCity& city : country.cities()) {
      if (orderable(city)) return LocationPair{.city = city, .country = country};
    }
  }
  return std::nullopt;
}

std::string ChangeLocationPage::moveFailureText(const toolkit::l10n::Localizations& texts,
                                                const std::optional<std::string>& message,
                                                const std::optional<std::string>& code) {
  if (code == "location_price_higher") return texts.tr("change_location_price_higher");
  const std::string_view trimmed = message ? text::trim(*message) : std::string_view();
  if (trimmed.empty()) return texts.tr("unexpected_error");
  for (std::string_view prefix : kNoSameTermPrefixes) {
    if (trimmed.starts_with(prefix)) return texts.tr("change_location_no_same_term");
  }
  return std::string(trimmed);
}

}  // namespace korvel::app
