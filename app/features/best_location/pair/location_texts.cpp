/*
 * Turns a measured location into its label, latency text and latency colour, falling back step by
 * step where a name or a measurement is lacking.
 */
#include "app/features/best_location/pair/location_texts.h"

#include <optional>

#include "app/localization/catalog_names.h"

namespace korvel::app {

namespace {

constexpr int kGreenUpToMs = 60;
constexpr int kAmberUpToMs = 150;

}  // namespace

std::string countryNameOf(const VpnCountry& country, const std::string& language) {
  std::optional<std::string> name = localizedCatalogName(languageNames(country.names), language, country.flag);
  return name ? *name : country.id;
}

std::string cityNameOf(const VpnPackage& package, const std::string& language) {
  if (std::optional<std::string> name = localizedCatalogName(languageNames(package.cityNames), language)) return *name;
  return package.location.value_or("");
}

std::string locationLabel(const LocationLatency& location, const std::string& language) {
  // An empty city name is not treated specially: the label then ends with the separator.
  return countryNameOf(location.country, language) + " · " + cityNameOf(location.package, language);
}

std::string latencyText(const LocationLatency& location, const toolkit::l10n::Localizations& texts) {
  if (!answered(location)) return texts.tr("best_location_no_answer");
  return texts.tr("best_location_ms", {{"ms", std::to_string(location.ms())}});
}

toolkit::ui::Color latencyColour(const LocationLatency& location) {
  if (!answered(location)) return kLatencyMutedBlue;
  // Read only after the answered() check, since an unanswered location has no latency to convert.
  const int ms = location.ms();
  // Both limits are inclusive and tested in rising order: 60 is green, 61 and 150 are amber, 151
  // is muted blue.
  if (ms <= kGreenUpToMs) return kLatencyGreen;
  if (ms <= kAmberUpToMs) return kLatencyAmber;
  return kLatencyMutedBlue;
}

}  // namespace korvel::app
