/*
 * Builds order plans from a carry-over or from the places a user saw. Each path first settles a
 * single plan for the exit through singlePlan; pairPlan then wraps that plan when an entry can be
 * placed too. An entry that cannot be used leaves the single plan as the answer, while an exit
 * that cannot be used means no plan from the builders that start from it. Catalogue entries are
 * looked up by pointer during a call, and the finished plan owns copies.
 */
#include "app/features/nopay/price/nopay_order_builder.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/features/nopay/price/nopay_country_codes.h"
#include "app/localization/catalog_names.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Both pointers lead into the catalogue that was searched, so they hold only while that vector
// lives unchanged. findPackage fills in both or returns none.
struct Found {
  const VpnCountry* country;
  const VpnPackage* package;
};

std::string upperTrimmed(std::string_view text) { return text::asciiUpper(text::trim(text)); }

// A text of blanks counts as non-empty here, so a caller that wants blanks skipped has to trim
// first, as the catalogue-free builder does.
std::string firstNonEmpty(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) {
    if (!t.empty()) return std::string(t);
  }
  return "";
}

// Package ids travel as numbers in the carry-over and as texts in the catalogue: compared in
// their text form, countries and packages in catalogue order.
std::optional<Found> findPackage(const std::vector<VpnCountry>& catalogue, const std::optional<std::int64_t>& id) {
  if (!id) return std::nullopt;
  // The decimal text has no leading zeros: id 42 finds the package "42" but not "042".
  const std::string wanted = std::to_string(*id);
  for (const VpnCountry& country : catalogue) {
    for (const VpnPackage& package : country.packages) {
      if (package.id == wanted) return Found{&country, &package};
    }
  }
  return std::nullopt;
}

// An exit-only setting without a package id does not block the search; the exit's own id is used
// then. With neither, the result is none and both carry-over builders give up.
std::optional<std::int64_t> chosenPackageId(const Carryover& carryover, const std::optional<CarryoverLocation>& exit) {
  if (carryover.exitOnly && carryover.exitOnly->packageId) return carryover.exitOnly->packageId;
  return exit ? exit->packageId : std::nullopt;
}

// Fields not set here keep the defaults that mark a single plan: pair false, quantity 1, no
// locations, no entry city name and no exitOnly.
NopayOrderPlan singlePlan(VpnPackage package, std::string groupId, std::string cityId, std::string country,
                          std::string countryName, std::string cityName, std::optional<CarryoverDirect> direct) {
  NopayOrderPlan plan;
  plan.package = std::move(package);
  plan.groupId = std::move(groupId);
  plan.cityId = std::move(cityId);
  plan.country = std::move(country);
  plan.countryName = std::move(countryName);
  plan.cityName = std::move(cityName);
  plan.direct = std::move(direct);
  return plan;
}

// The pair whose first package is the entry's; the exit's single plan rides along.
NopayOrderPlan pairPlan(VpnPackage entryPackage, std::string entryGroupId, std::string entryCityId,
                        std::string entryCityName, const NopayOrderPlan& exit) {
  NopayOrderPlan plan;
  plan.pair = true;
  plan.package = std::move(entryPackage);
  // The ids are copied here because the same strings are moved into locations just below; moving
  // them already here would leave the first location empty.
  plan.groupId = entryGroupId;
  plan.cityId = entryCityId;
  plan.locations = {{.cityId = std::move(entryCityId), .groupId = std::move(entryGroupId)},
                    {.cityId = exit.cityId, .groupId = exit.groupId}};
  plan.quantity = 2;
  // From here the fields describe the exit, although package, groupId and cityId above belong to
  // the entry. The country shown for a pair is therefore the exit's.
  plan.country = exit.country;
  plan.countryName = exit.countryName;
  plan.cityName = exit.cityName;
  plan.entryCityName = std::move(entryCityName);
  plan.direct = exit.direct;
  plan.cityReplaced = exit.cityReplaced;
  // The exit plan is copied into shared storage, so the pair does not depend on the caller's
  // object. It is expected to be a single plan; a pair passed here would be nested.
  plan.exitOnly = std::make_shared<const NopayOrderPlan>(exit);
  return plan;
}

// A package made from the carry-over's ids alone, priced with the hint's single-service price
// for one month.
VpnPackage syntheticPackage(std::int64_t packageId, const std::string& cityId, const std::string& cityName,
                            const std::string& price, const std::string& currency) {
  // The id also goes into the pricing id: package 42 gets "nopay_synth_42_1". Without a city name,
  // the city id serves as the name.
  const std::string id = std::to_string(packageId);
  const std::string name = cityName.empty() ? cityId : cityName;
  VpnPackage package;
  package.id = id;
  package.names = {{.lang = "en", .name = name}};
  package.cityNames = package.names;
  package.location = name;
  package.rawCityId = cityId;
  package.ready = 1;
  package.queue = 0;
  package.ruWarning = false;
  package.pricing = {Pricing{.id = "1",
                             .price = price,
                             .currency = currency,
                             .term = "1",
                             .period = "month",
                             .pricingId = std::string(kNopaySyntheticPricingPrefix) + id + "_1"}};
  return package;
}

// A city name as compared: no variant number, trimmed, single-spaced, lower case.
std::string comparable(std::string_view name) {
  const std::string cleaned = cleanCityName(name);
  std::string spaced;
  for (std::string_view word : text::splitAtUnicodeSpace(cleaned)) {
    if (!spaced.empty()) spaced += ' ';
    spaced += word;
  }
  return lowerCasedName(spaced);
}

// The wanted name must already have gone through comparable(), since only the package's side is
// converted here. It must not be empty either, or a package with a name that cleans to nothing
// would match.
bool namesCity(const VpnPackage& package, const std::string& wanted) {
  if (comparable(package.cityId()) == wanted) return true;
  for (const VpnNameModel& name : package.displayCityNames()) {
    if (comparable(name.name) == wanted) return true;
  }
  for (const VpnNameModel& name : package.names) {
    if (comparable(name.name) == wanted) return true;
  }
  return false;
}

}  // namespace

std::optional<NopayOrderPlan> buildNopayOrder(const Carryover& carryover, const std::vector<VpnCountry>& catalogue) {
  const std::optional<CarryoverLocation> exit = carryover.exit();
  const std::optional<CarryoverExitOnly>& exitOnly = carryover.exitOnly;
  const std::optional<Found> found = findPackage(catalogue, chosenPackageId(carryover, exit));
  // This comes before the entry is looked at: a carry-over whose exit package is not in the
  // catalogue gives no plan, even if its entry could be found.
  if (!found) return std::nullopt;

  const CarryoverLocation place = exit.value_or(CarryoverLocation{});
  const CarryoverExitOnly only = exitOnly.value_or(CarryoverExitOnly{});
  // The most specific source wins: the exit-only setting, then the exit, then the catalogue
  // country that holds the package. With an empty exit-only group and exit group "7", the result
  // is "7".
  std::string groupId = firstNonEmpty({only.groupId, place.groupId, found->country->id});
  std::string cityId = firstNonEmpty({only.cityId, place.cityId});
  if (cityId.empty()) cityId = found->package->cityId();
  std::string country = text::asciiUpper(place.country.empty() ? found->country->flag : place.country);
  // The three strings are moved away here and must not be read below. The plan is complete at this
  // point, so every later return can fall back to it.
  const NopayOrderPlan single = singlePlan(*found->package, std::move(groupId), std::move(cityId), std::move(country),
                                           place.countryName, place.cityName, nopayValidDirect(carryover.direct));

  const std::optional<CarryoverLocation> entry = carryover.entry();
  // A pair that lacks a usable entry still sells the exit alone instead of failing.
  if (carryover.mode != "pair" || !entry || entry->cityId.empty()) return single;
  const std::optional<Found> entryFound = findPackage(catalogue, entry->packageId);
  if (!entryFound) return single;
  std::string entryGroupId = entry->groupId.empty() ? entryFound->country->id : entry->groupId;
  return pairPlan(*entryFound->package, std::move(entryGroupId), entry->cityId, entry->cityName, single);
}

std::optional<NopayOrderPlan> buildNopayOrderFromCarryoverWithoutCatalog(
    const Carryover& carryover, const std::optional<CarryoverDirect>& testedDirect,
    const std::optional<NopayPriceInputs>& inputs) {
  const std::optional<CarryoverLocation> exit = carryover.exit();
  const CarryoverLocation place = exit.value_or(CarryoverLocation{});
  const CarryoverExitOnly only = carryover.exitOnly.value_or(CarryoverExitOnly{});
  std::string groupId = firstNonEmpty({text::trim(only.groupId), text::trim(place.groupId)});
  std::string cityId = firstNonEmpty({text::trim(only.cityId), text::trim(place.cityId)});
  const std::optional<std::int64_t> packageId = chosenPackageId(carryover, exit);
  // No catalogue is at hand to fill a gap, so each of these must come from the caller. The ids
  // were trimmed above, which makes a blank id count as missing.
  if (groupId.empty() || cityId.empty() || !packageId || !inputs) return std::nullopt;
  const std::string price(text::trim(inputs->hint.one));
  // The number serves as a check and is then dropped. The trimmed text goes into the pricing, so "
  // 4.99 " is stored as "4.99" without any rounding.
  const std::optional<double> amount = text::realNumber(price);
  if (!amount || !std::isfinite(*amount) || *amount <= 0) return std::nullopt;

  std::string currency = upperTrimmed(inputs->hint.currency);
  // "STORE" is no currency to price in, so it is treated like an empty one; " eur " has already
  // become "EUR" and stays.
  if (currency.empty() || currency == "STORE") currency = "USD";
  std::optional<CarryoverDirect> direct = nopayValidDirect(carryover.direct);
  // The tested setting also steps in when the carry-over has one whose country code is not valid,
  // not just when it has none.
  if (!direct) direct = nopayValidDirect(testedDirect);

  // This has to run before the plan is built, because cityId is read here and moved away in the
  // next statement.
  VpnPackage exitPackage = syntheticPackage(*packageId, cityId, place.cityName, price, currency);
  const NopayOrderPlan single = singlePlan(std::move(exitPackage), std::move(groupId), std::move(cityId),
                                           upperTrimmed(place.country), place.countryName, place.cityName, direct);

  const std::optional<CarryoverLocation> entry = carryover.entry();
  if (carryover.mode != "pair" || !entry || !entry->packageId) return single;
  std::string entryGroupId(text::trim(entry->groupId));
  std::string entryCityId(text::trim(entry->cityId));
  if (entryGroupId.empty() || entryCityId.empty()) return single;
  // The entry gets the same one-service price as the exit; the hint's price for a pair plays no
  // part in the plan.
  VpnPackage entryPackage = syntheticPackage(*entry->packageId, entryCityId, entry->cityName, price, currency);
  return pairPlan(std::move(entryPackage), std::move(entryGroupId), std::move(entryCityId), entry->cityName, single);
}

std::optional<NopayOrderPlan> buildNopayOrderFromExit(const std::vector<VpnCountry>& catalogue,
                                                      std::string_view cityName, std::string_view countryCode,
                                                      std::string_view countryName, std::string_view language,
                                                      const std::optional<CarryoverDirect>& direct) {
  const std::string code = upperTrimmed(countryCode);
  // Placeholder codes stop here, so "XX" cannot match a catalogue country that carries the same
  // flag.
  if (!nopayIsoCountry(code)) return std::nullopt;
  const VpnCountry* country = nullptr;
  for (const VpnCountry& candidate : catalogue) {
    // Flags are brought to the same form as the code, so "de" matches "DE". The first country with
    // the flag is taken and later ones are not searched.
    if (upperTrimmed(candidate.flag) == code) {
      country = &candidate;
      break;
    }
  }
  if (country == nullptr) return std::nullopt;
  std::vector<const VpnPackage*> priced;
  for (const VpnPackage& package : country->packages) {
    // Leaving out packages without prices means that a matched city can always be ordered, and a
    // city offered only without a price counts as not found.
    if (!package.pricing.empty()) priced.push_back(&package);
  }
  // Past this point priced.front() exists, which the last fallback below relies on.
  if (priced.empty()) return std::nullopt;

  const std::string wanted = comparable(cityName);
  const VpnPackage* match = nullptr;
  // An empty name means that no particular city was asked for, so no match is tried and the result
  // is not reported as a replacement.
  if (!wanted.empty()) {
    for (const VpnPackage* package : priced) {
      if (namesCity(*package, wanted)) {
        match = package;
        break;
      }
    }
  }
  VpnPackage package;
  if (match != nullptr) {
    package = *match;
  } else if (std::optional<VpnPackage> fallback = country->defaultPackage(); fallback && !fallback->pricing.empty()) {
    package = std::move(*fallback);
  } else {
    package = *priced.front();
  }

  // With "Lyon" wanted and only Paris priced this is true; with no name given it is false,
  // whichever package was taken.
  const bool cityReplaced = !wanted.empty() && match == nullptr;
  std::string shownCity(cityName);
  if (cityReplaced) {
    // The caller's city name no longer fits the package, so the name is taken from the package
    // itself. If none is found it stays empty rather than naming a city that is not being ordered.
    const std::optional<std::string> local = localizedCatalogName(languageNames(package.displayCityNames()), language);
    shownCity = local ? cleanCityName(*local) : "";
  }
  // Read into its own variable first: the order in which arguments are evaluated is not fixed, and
  // the package is moved in the same call.
  std::string cityId = package.cityId();
  NopayOrderPlan plan = singlePlan(std::move(package), country->id, std::move(cityId), code, std::string(countryName),
                                   std::move(shownCity), nopayValidDirect(direct));
  plan.cityReplaced = cityReplaced;
  return plan;
}

NopayOrderPlan buildNopayPairFromPlaces(const std::vector<VpnCountry>& catalogue, std::string_view entryCityName,
                                        std::string_view entryCountryCode, std::string_view entryCountryName,
                                        const NopayOrderPlan& exitPlan, std::string_view language) {
  // No home-direct setting is passed for the entry; the pair takes the one of the exit plan.
  const std::optional<NopayOrderPlan> entry =
      buildNopayOrderFromExit(catalogue, entryCityName, entryCountryCode, entryCountryName, language);
  if (!entry || entry->cityId.empty()) return exitPlan;
  NopayOrderPlan pair = pairPlan(entry->package, entry->groupId, entry->cityId, entry->cityName, exitPlan);
  // pairPlan copied only the exit's flag. A replaced entry city must show as well, while exitOnly
  // keeps the exit's own flag for the order without an entry.
  pair.cityReplaced = entry->cityReplaced || exitPlan.cityReplaced;
  return pair;
}

}  // namespace korvel::app
