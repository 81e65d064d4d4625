/*
 * Works out how a service is named in lists: title, flag, city and badge. An external service
 * returns early with just a title; for others the flag comes first because it also guides the
 * country lookup, and the cleaned location stands in when no country name is found.
 * serviceTierMark is independent of the label and looks only at isExternal and the tier.
 */
#include "app/models/service_location_label.h"

#include "app/models/vpn_package_model.h"
#include "app/localization/catalog_names.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

constexpr std::string_view kSeparator = " \u00b7 ";

// Converts the names to the pair form that localizedCatalogName takes, in the same order.
std::vector<LanguageName> pairsOf(const std::vector<LocalizedName>& names) {
  std::vector<LanguageName> pairs;
  pairs.reserve(names.size());
  for (const LocalizedName& n : names) pairs.emplace_back(n.lang, n.name);
  return pairs;
}

}  // namespace

// The location catalogue's cleaning of city names is the one rule for both.
std::string cleanLocationName(std::string_view name) { return cleanCityName(name); }

std::optional<std::string> ServiceLocationLabel::detail() const {
  if (city && badge) return *city + std::string(kSeparator) + *badge;
  if (city) return city;
  return badge;
}

ServiceLocationLabel serviceLocationLabel(const ActiveService& service, std::string_view language) {
  ServiceLocationLabel label;
  if (service.isExternal()) {
    label.title = std::string(text::trimUnicodeSpace(service.ipv4()));
    // Without an address the location serves as title, which stays empty if that is blank too.
    if (label.title.empty()) label.title = cleanLocationName(service.location());
    return label;
  }
  const std::string_view flag = text::trimUnicodeSpace(service.flag());
  // Only the length is tested: "DE" becomes "de", while "deu" leaves no flag and the country
  // lookup runs without one.
  if (flag.size() == 2) label.flagCode = text::asciiLower(flag);
  const std::optional<std::string> country = localizedCatalogName(
      pairsOf(service.countryNames()), language,
      label.flagCode ? std::optional<std::string_view>(*label.flagCode) : std::nullopt);
  std::string badge = service.label();
  // Shortened on the shared tier only; the same text on another tier stays "SHARED VPN".
  if (service.vpnTier() == "shared" && text::trimUnicodeSpace(badge) == "SHARED VPN") badge = "SHARED";
  badge = std::string(text::trimUnicodeSpace(badge));
  if (!badge.empty()) label.badge = std::move(badge);
  // Without a country the city names are not consulted, but the flag and badge set above are kept.
  if (!country) {
    label.title = cleanLocationName(service.location());
    return label;
  }
  label.title = *country;
  if (const std::optional<std::string> city = localizedCatalogName(pairsOf(service.cityNames()), language)) {
    std::string cleaned = cleanLocationName(*city);
    // The comparison ignores case, so a city "SINGAPORE" under the title "Singapore" is dropped,
    // as is a name that cleaning leaves empty.
    if (!cleaned.empty() && lowerCasedName(cleaned) != lowerCasedName(label.title)) label.city = std::move(cleaned);
  }
  return label;
}

std::optional<ServiceTierMark> serviceTierMark(const ActiveService& service) {
  // Tested before the tiers, so an external service is marked "EXTERNAL" whatever its tier says.
  if (service.isExternal()) return ServiceTierMark{ServiceTierMarkKind::personal, "EXTERNAL", true};
  if (service.vpnTier() == "shared") return ServiceTierMark{ServiceTierMarkKind::shared, "SHARED", false};
  if (service.vpnTier() == "free") return ServiceTierMark{ServiceTierMarkKind::free, "FREE", false};
  return std::nullopt;
}

std::vector<ServiceLocationLabel> serviceLocationLabels(const ActiveServiceList& services, std::string_view language) {
  std::vector<ServiceLocationLabel> labels;
  labels.reserve(services.size());
  for (const ActiveServicePtr& s : services) {
    // A null entry gets an empty label instead of being skipped, so that labels[i] still belongs
    // to services[i].
    labels.push_back(s ? serviceLocationLabel(*s, language) : ServiceLocationLabel{});
  }
  return labels;
}

}  // namespace korvel::app
