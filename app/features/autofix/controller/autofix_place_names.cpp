// Display names of the places a solution names: the place's own city names in the user's
// language, the catalogue's names of its location, then English, then its city or region.
// Languages are compared by their first part ("zh_CN" and "zh-Hans" are "zh"; "cn" counts
// as "zh").

#include <string>
#include <string_view>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/services/locations/full_package_list.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Trimming and lowering come before the cut, so " RU-ru " gives "ru". The "cn" alias is tested
// after it, so "CN-x" gives "zh" too. A blank code gives an empty string.
std::string baseLanguage(std::string_view code) {
  std::string lower = text::asciiLower(text::trim(code));
  const std::size_t cut = lower.find_first_of("-_");
  if (cut != std::string::npos) lower.resize(cut);
  return lower == "cn" ? "zh" : lower;
}

// Expects `language` already reduced by baseLanguage. A blank name does not end the search, so a
// later entry of the same language can still answer.
std::optional<std::string> nameIn(const std::vector<AutofixCityName>& names, const std::string& language) {
  for (const AutofixCityName& entry : names) {
    if (baseLanguage(entry.language) != language) continue;
    const std::string_view name = text::trim(entry.name);
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

// A failed read gives an empty map instead of an error, and placeName then works from the place
// alone.
async::Task<AutofixPlaceNames> readCatalogue() {
  AutofixPlaceNames names;
  try {
    const async::Task<DataOrFailure<std::vector<VpnCountry>>> reading = getFullPackageList();
    const DataOrFailure<std::vector<VpnCountry>> catalogue = co_await reading;
    if (!catalogue.isSuccess() || !catalogue.data()) co_return names;
    for (const VpnCountry& country : *catalogue.data()) {
      for (const VpnPackage& package : country.packages) {
        if (!package.location || package.location->empty() || package.cityNames.empty()) continue;
        std::vector<AutofixCityName> pairs;
        for (const VpnNameModel& name : package.cityNames) pairs.push_back({.language = name.lang, .name = name.name});
        // When several packages share a location, the names of the last one read replace the
        // earlier ones.
        names[*package.location] = std::move(pairs);
      }
    }
  } catch (...) {
    // Drops what was collected before the exception, so the caller gets no half-read catalogue.
    names.clear();
  }
  co_return names;
}

}  // namespace

std::string AutofixController::placeName(const AutofixPlace& place, const std::string& languageCode) const {
  const std::string language = baseLanguage(languageCode);
  const auto catalogue = _placeNames.find(place.region);
  const std::vector<AutofixCityName> none;
  // `none` is a named local so that both branches are lvalues of one type and the reference binds
  // without copying the catalogue's vector.
  const std::vector<AutofixCityName>& catalogued = catalogue == _placeNames.end() ? none : catalogue->second;
  // The language is the outer step: a catalogue name in the user's language wins over the place's
  // own English name.
  for (const std::string& wanted : {language, std::string("en")}) {
    if (std::optional<std::string> own = nameIn(place.cityNames, wanted)) return *own;
    if (std::optional<std::string> listed = nameIn(catalogued, wanted)) return *listed;
  }
  return place.city.empty() ? place.region : place.city;
}

async::Future<AutofixPlaceNames> AutofixController::catalogPlaceNames() { return readCatalogue().future(); }

}  // namespace korvel::app
