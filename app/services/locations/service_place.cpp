/*
 * Resolves a service's place into names in the wanted language and keeps the table of city names
 * this needs. Loading is shared: warm starts one load, runCatalogueLoad hands the list to adopt,
 * and adopt fills maps by slug and by English name, which cityName and countryCode search in that
 * order. ServicePlace::resolve joins the catalogue's city with a country name taken from the flag
 * or country, and falls back to the given text while the catalogue knows nothing.
 */
#include "app/services/locations/service_place.h"

#include <exception>

#include "app/models/service_location_label.h"
#include "app/services/api/my_api.h"
#include "app/services/locations/full_package_list.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

constexpr std::string_view kSeparator = " \u00b7 ";

// Counts bytes after trimming: " DE " passes, "Germany" and an empty text do not.
bool twoLetters(std::string_view text) { return text::trimUnicodeSpace(text).size() == 2; }

}  // namespace

// --- the catalogue ---------------------------------------------------------------------------

toolkit::async::Task<void> runCatalogueLoad(ServicePlaceCatalog* catalogue, std::uint64_t load) {
  bool succeeded = false;
  try {
    // A copy, because resetForTesting may assign _loader while this coroutine is suspended.
    const ServicePlaceCatalog::Loader loader = catalogue->_loader;
    const DataOrFailure<std::vector<VpnCountry>> result = co_await loader();
    // A success without data counts as a failed load, so it can be tried again.
    if (result.isSuccess() && result.data()) {
      catalogue->adopt(*result.data());
      succeeded = true;
    }
  } catch (...) {
    log::debug("PLACES", "location catalogue load failed: " + toolkit::async::describe(std::current_exception()));
  }
  // A load started as number 3 finds at least 4 here after a reset. Without this check its failure
  // would clear the _pending of a newer load, and the next warm would start yet another one.
  if (catalogue->_loads != load) co_return;  // reset meanwhile
  if (succeeded) {
    catalogue->_loaded = true;
    catalogue->_revision.raise();
  } else {
    catalogue->_pending.reset();
  }
}

namespace {
toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>> loadFullCatalogue() {
  return getFullPackageList().future();
}
}  // namespace

ServicePlaceCatalog::ServicePlaceCatalog() : _loader(loadFullCatalogue) {}

ServicePlaceCatalog& ServicePlaceCatalog::instance() {
  // Never destroyed, so the pointer that a running load holds stays valid.
  static ServicePlaceCatalog* const catalogue = new ServicePlaceCatalog();
  return *catalogue;
}

toolkit::async::Future<void> ServicePlaceCatalog::warm() {
  // Nothing is remembered here, so the first call after signing in still starts the load.
  if (!MyAPI::auth()) {
    toolkit::async::Completer<void> done;
    done.complete();
    return done.future();
  }
  // Stays set after a success, so later callers get the completed future instead of a second
  // request.
  if (_pending) return *_pending;
  const std::uint64_t load = ++_loads;
  _pending = runCatalogueLoad(this, load).future();
  return *_pending;
}

void ServicePlaceCatalog::adopt(const std::vector<VpnCountry>& countries) {
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      auto pairs = std::make_shared<std::vector<LanguageName>>();
      for (const VpnNameModel& city : package.displayCityNames()) {
        std::string trimmed(text::trimUnicodeSpace(city.name));
        if (!trimmed.empty()) pairs->emplace_back(city.lang, std::move(trimmed));
      }
      // A package without a usable name is left out altogether, so countryCode does not know its
      // slug either.
      if (pairs->empty()) continue;
      // The slug and the English names all point to this one list.
      const Names shared = pairs;
      // An unusable flag is stored as an empty code, which countryCode answers as none.
      const std::string code = twoLetters(country.flag) ? text::unicodeTrimmedAsciiLower(country.flag) : std::string();
      if (package.location) {
        const std::string slug = text::unicodeTrimmedAsciiLower(*package.location);
        if (!slug.empty()) {
          _bySlug[slug] = shared;
          _countryBySlug[slug] = code;
        }
      }
      for (const auto& [lang, name] : *shared) {
        // Takes "en" as well as tags such as "en-GB".
        if (!text::asciiLower(lang).starts_with("en")) continue;
        const std::string english = lowerCasedName(cleanLocationName(name));
        // The key has lost its variant number, so packages named "Frankfurt-1" and "Frankfurt-2"
        // share "frankfurt" and the later one replaces the earlier.
        _byEnglish[english] = shared;
        _countryByEnglish[english] = code;
      }
    }
  }
}

std::optional<std::string> ServicePlaceCatalog::cityName(std::string_view locationName, std::string_view language,
                                                         std::string_view slug) const {
  const Names* found = nullptr;
  if (const auto it = _bySlug.find(text::unicodeTrimmedAsciiLower(slug)); it != _bySlug.end()) found = &it->second;
  if (found == nullptr) {
    // Only trimmed and lower-cased here, while the stored keys were also cleaned of variant
    // numbers; resolve therefore passes a name it has already cleaned.
    const auto it = _byEnglish.find(lowerCasedName(text::trimUnicodeSpace(locationName)));
    if (it != _byEnglish.end()) found = &it->second;
  }
  if (found == nullptr) return std::nullopt;
  const std::optional<std::string> picked = localizedCatalogName(**found, language);
  if (!picked) return std::nullopt;
  return cleanLocationName(*picked);
}

std::optional<std::string> ServicePlaceCatalog::countryCode(std::string_view locationName, std::string_view slug) const {
  const std::string* code = nullptr;
  if (const auto it = _countryBySlug.find(text::unicodeTrimmedAsciiLower(slug)); it != _countryBySlug.end()) {
    code = &it->second;
  } else if (const auto english = _countryByEnglish.find(lowerCasedName(text::trimUnicodeSpace(locationName)));
             english != _countryByEnglish.end()) {
    code = &english->second;
  }
  // A slug that is listed with an empty code ends the search: the English name is not tried after
  // it.
  if (code == nullptr || code->empty()) return std::nullopt;
  return *code;
}

void ServicePlaceCatalog::resetForTesting() {
  _bySlug.clear();
  _byEnglish.clear();
  _countryBySlug.clear();
  _countryByEnglish.clear();
  _pending.reset();
  _loaded = false;
  // Counted up, not zeroed, so that a load still running cannot mistake itself for the current
  // one.
  ++_loads;
  _loader = loadFullCatalogue;
}

// --- places ----------------------------------------------------------------------------------

std::string ServicePlace::title() const { return detail ? name + std::string(kSeparator) + *detail : name; }

ServicePlace ServicePlace::resolve(std::string_view language, std::string_view locationName,
                                   const ServicePlaceFacts& facts) {
  std::optional<std::string> code;
  // The flag goes first, then a two-letter country, and last the country read as an English name.
  if (twoLetters(facts.flag)) {
    code = text::unicodeTrimmedAsciiLower(facts.flag);
  } else if (twoLetters(facts.country)) {
    code = text::unicodeTrimmedAsciiLower(facts.country);
  } else {
    code = countryCodeForEnglishName(facts.country);
  }
  std::optional<std::string> countryName = code ? countryNameForCode(*code, language) : std::nullopt;
  if (!countryName) {
    std::string trimmed(text::trimUnicodeSpace(facts.country));
    // Shorter texts are codes, not names: "xx" without a known name leaves the city, or else "XX",
    // as the main line.
    if (trimmed.size() >= 3) countryName = std::move(trimmed);
  }
  const std::string name = cleanLocationName(locationName);
  std::optional<std::string> city = ServicePlaceCatalog::instance().cityName(name, language, facts.location);
  if (!city && !name.empty()) city = name;

  if (countryName && !countryName->empty()) {
    ServicePlace place{*countryName, std::nullopt, code};
    // Compared without case, so a city state such as Singapore is not shown twice.
    if (city && lowerCasedName(*city) != lowerCasedName(*countryName)) place.detail = city;
    return place;
  }
  if (city) return ServicePlace{*city, std::nullopt, code};
  if (code) return ServicePlace{text::asciiUpper(*code), std::nullopt, code};
  return ServicePlace{"VPN", std::nullopt, code};
}

}  // namespace korvel::app
