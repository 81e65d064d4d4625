#pragma once

// The location catalogue as the backend sends it (the full package list and the locations a
// service may move to): countries, each with its orderable packages (one server location in
// a city) and their prices. Cities are never sent; they are derived by grouping a country's
// priced, placed packages by city id.
//
//   runtime::Result<VpnCountry> country = VpnCountry::fromJson(element);
//   if (!country) return fail(country.error());          // a mistyped key fails the whole read
//   for (const VpnCity& city : country->cities()) show(city.displayName("de"));
//   std::optional<VpnPackage> pick = country->defaultPackage();
//
// Reading is strict about text and lists: a key that must hold a text (or a list, or a map
// object) and holds another JSON type fails the reading of the whole model. Flags are set by
// the literal true only, integers are read from the value's text form and fall back to their
// default, absent lists are empty. Values of these types are plain values: every derived
// answer (cities, default package, names) is computed again on each call, nothing is cached.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/localization/catalog_names.h"
#include "lib/json/json.h"
#include "lib/runtime/result.h"

namespace korvel::app {

// One name of a place in one language: {"lang": "de", "name": "München"}.
struct VpnNameModel {
  // A language tag as sent: "en", "ru", "zh-CN".
  std::string lang;
  std::string name;

  static runtime::Result<VpnNameModel> fromJson(const json::Json& value);
  // {"lang", "name"}, in that order.
  json::Json toJson() const;

  friend bool operator==(const VpnNameModel&, const VpnNameModel&) = default;
};

// The names as the (language, name) pairs that localizedCatalogName picks from.
std::vector<LanguageName> languageNames(const std::vector<VpnNameModel>& names);

// The city name without a numbered variant at its end: trimmed, then one run of white
// space, underscores or hyphens followed by digits up to the end is removed, then trimmed
// again. "Frankfurt 2", "Frankfurt-2", "Frankfurt_02" -> "Frankfurt"; "Berlin2" stays.
std::string cleanCityName(std::string_view name);

// The price of one shared seat of a package and what the stores offer for it.
struct SharedVpnQuote {
  std::string price;
  std::string currency;
  bool available = false;
  bool autoRenewAvailable = false;
  int maxClients = 10;
  // Platform name -> store product id.
  std::map<std::string, std::string> storeProductIds;
  std::map<std::string, bool> storeAvailableByPlatform;
  bool trialAvailable = false;
  // Seats one order may take: 1..20.
  int maxQuantity = 1;
  std::map<std::string, bool> storeSubscriptionAvailableByPlatform;
  std::map<std::string, bool> storeQuantityAvailableByPlatform;

  static runtime::Result<SharedVpnQuote> fromJson(const json::Json& value);
  // All eleven keys, always.
  json::Json toJson() const;

  friend bool operator==(const SharedVpnQuote&, const SharedVpnQuote&) = default;
};

// One price of a package. The amounts are texts as the backend formats them.
struct Pricing {
  // Present only when "shared_vpn" was a JSON object.
  std::optional<SharedVpnQuote> sharedVpn;
  std::string id;
  std::string price;
  std::string currency;
  std::string term;
  std::string period;
  // The identifier that orders name.
  std::string pricingId;

  // This pricing with the shared quote's price and currency in place of its own; everything
  // else unchanged. Only for a pricing that carries a quote (check sharedVpn first); without
  // one it answers the pricing as it is.
  Pricing forSharedVpn() const;

  static runtime::Result<Pricing> fromJson(const json::Json& value);
  json::Json toJson() const;

  friend bool operator==(const Pricing&, const Pricing&) = default;
};

// One orderable location (a server in a city) of a country.
struct VpnPackage {
  // Text form of "id".
  std::string id;
  // "location": none when absent; an empty text marks a package that is not placed.
  std::optional<std::string> location;
  // "city_id" as sent (text form); read cityId() for the id to group by.
  std::optional<std::string> rawCityId;
  std::vector<VpnNameModel> cityNames;
  int ready = 0;
  int queue = 0;
  bool ruWarning = false;
  // "ok", "partial" or another word; only kept when sent as a JSON string.
  std::optional<std::string> ruReach;
  // The address that latency probes fetch.
  std::optional<std::string> probeUrl;
  std::vector<VpnNameModel> names;
  std::vector<Pricing> pricing;

  // The city id: "city_id" exactly as sent when not empty; else the first English name, the
  // first name, the location or the package id, cleaned of a variant number, with white
  // space runs made single spaces, lower-cased ("New  York 2" -> "new york").
  std::string cityId() const;
  // cityNames when there are any; else the names, each cleaned of a variant number.
  std::vector<VpnNameModel> displayCityNames() const;
  // "ru_reach" is exactly "ok".
  bool worksFromRussia() const;
  // Has at least one price.
  bool priced() const { return !pricing.empty(); }
  // Unless "location" is present and empty.
  bool placed() const { return !location || !location->empty(); }
  // "ready" minus "queue".
  int freeCapacity() const { return ready - queue; }

  static runtime::Result<VpnPackage> fromJson(const json::Json& value);
  // Writes the derived cityId() and displayCityNames() as "city_id" and "city_names".
  json::Json toJson() const;

  friend bool operator==(const VpnPackage&, const VpnPackage&) = default;
};

// One city of a country, made by VpnCountry::cities().
struct VpnCity {
  std::string id;
  std::vector<VpnNameModel> names;
  // In catalogue order.
  std::vector<VpnPackage> packages;
  // The country's "default_package_id".
  std::optional<std::string> defaultPackageId;

  // The city's name for the language (localizedCatalogName), else its id.
  std::string displayName(std::string_view language) const;
  // The country's default-package rule over this city's packages.
  std::optional<VpnPackage> defaultPackage() const;

  friend bool operator==(const VpnCity&, const VpnCity&) = default;
};

// One country of the catalogue.
struct VpnCountry {
  std::string id;
  // The two-letter country code: flag picture, built-in country names, the Russia test.
  std::string flag;
  std::string mobilePriceGroup;
  std::optional<std::string> defaultPackageId;
  bool recommended = false;
  bool ruWarning = false;
  std::optional<std::string> ruReach;
  // The backend marks the country the client is in.
  bool clientCountry = false;
  std::vector<VpnNameModel> names;
  std::vector<VpnPackage> packages;

  // The priced, placed packages grouped by cityId(), groups in the order of their first
  // package; each city named by its first package's displayCityNames().
  std::vector<VpnCity> cities() const;
  // Among the priced, placed packages: the first whose id is "default_package_id"; else the
  // one with the most free capacity, ties to the smaller numeric id (non-numbers count 0).
  std::optional<VpnPackage> defaultPackage() const;
  // The city holding defaultPackage().
  std::optional<VpnCity> defaultCity() const;
  bool hasCityChoice() const { return cities().size() > 1; }
  // The country's name for the language (localizedCatalogName with the flag as country
  // code), else the translated "no_name".
  std::string displayName(std::string_view language) const;
  // "flag", trimmed and lower-cased, is "ru".
  bool isRussia() const;
  // Not Russia, and "ru_reach" is "ok" or "partial".
  bool worksFromRussia() const;
  // For the default package of a city (none allowed): not Russia, a package without
  // "ru_warning", that works from Russia by its own test.
  bool cityWorksFromRussia(const VpnPackage* package) const;
  bool cityWorksFromRussia(const std::optional<VpnPackage>& package) const {
    return cityWorksFromRussia(package ? &*package : nullptr);
  }

  static runtime::Result<VpnCountry> fromJson(const json::Json& value);
  json::Json toJson() const;

  friend bool operator==(const VpnCountry&, const VpnCountry&) = default;
};

// The countries of a catalogue list (the "data" of a catalogue reply): every element must be
// a country object that reads; the first that does not fails the list.
runtime::Result<std::vector<VpnCountry>> vpnCountriesFromJson(const json::Json& list);

// The user's home country as the split home reply names it.
struct DirectCountry {
  // Two letters, lower case.
  std::string code;
  std::string name;

  // From the decoded reply {"data": {"home_country": "DE", "home_country_name": ...}}: a
  // home country of exactly two letters (trimmed, lower-cased) and its trimmed name, else
  // the code in upper case. None for any other reply.
  static std::optional<DirectCountry> fromResponse(const json::Json& reply);

  friend bool operator==(const DirectCountry&, const DirectCountry&) = default;
};

}  // namespace korvel::app
