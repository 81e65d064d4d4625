/*
 * Turns decoded catalogue JSON into countries, packages, prices and names, writes them back, and
 * answers the questions derived from them. Reading runs top down: the list reader calls each
 * country's fromJson, whose packages, prices and names are read through listOf, and the first
 * error ends the read and travels up. Derived answers build on the package: being priced, being
 * placed and cityId() decide how cities are grouped and which package is the default. The helpers
 * at the top hold the shared rules for absent, mistyped and out-of-range values. No state is kept
 * between calls.
 */
#include "app/models/vpn_package_model.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "app/localization/app_texts.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

using runtime::Error;
using runtime::ErrorKind;
using runtime::Result;

// Builds a message such as: package "names" is not a list. Model and key are both in it, so the
// failing spot can be found from the text alone.
Error mistyped(std::string_view model, std::string_view key, std::string_view wanted) {
  return Error::make(ErrorKind::invalidArgument,
                     std::string(model) + " \"" + std::string(key) + "\" is not " + std::string(wanted));
}

// A member that is there: absent and null both count as absent.
const json::Json* member(const json::Json& object, std::string_view key) {
  // The returned pointer leads into `object`, so it must not be used after that value is changed
  // or destroyed.
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The member's text form; `fallback` when absent.
std::string textForm(const json::Json& object, std::string_view key, std::string fallback = {}) {
  const json::Json* value = member(object, key);
  return value ? json::valueText(*value) : std::move(fallback);
}

// Unlike textForm, this keeps absence apart from an empty text. VpnPackage::placed() depends on
// that: a missing "location" counts as placed, an empty one does not.
std::optional<std::string> optionalTextForm(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  if (!value) return std::nullopt;
  return json::valueText(*value);
}

// A member that must be a JSON string when present.
Result<std::string> strictText(const json::Json& object, std::string_view model, std::string_view key) {
  const json::Json* value = member(object, key);
  // Absence is no error: it reads as an empty text, so callers cannot tell a missing key from "".
  // A number is refused here, where textForm would take its text form.
  if (!value) return std::string();
  if (!value->is_string()) return mistyped(model, key, "a text");
  return value->get<std::string>();
}

// Kept only when the member is a JSON string; anything else is absent.
std::optional<std::string> textIfString(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The type test has to come first, because get<bool>() throws on a value that is not a boolean.
// The number 1 and the text "true" therefore both count as false.
bool trueOnly(const json::Json& value) { return value.is_boolean() && value.get<bool>(); }

bool trueFlag(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  return value && trueOnly(*value);
}

// Pins a value outside the range of int to the nearer end: with a 32-bit int, 3000000000 becomes
// 2147483647 instead of wrapping to a negative number.
int clampedInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An integer read from the member's text form ("12", " 7 ", "0x10"); 3.0, words and null give
// the fallback.
int integerOf(const json::Json& object, std::string_view key, int fallback) {
  const std::optional<std::int64_t> parsed = text::integerText(textForm(object, key));
  return parsed ? clampedInt(*parsed) : fallback;
}

// T needs a static fromJson that returns Result<T>. An absent key is an empty list, but one
// element that does not read fails the whole list; a null element is handed to T::fromJson like
// any other and not skipped.
template <class T>
Result<std::vector<T>> listOf(const json::Json& object, std::string_view model, std::string_view key) {
  std::vector<T> out;
  const json::Json* value = member(object, key);
  if (!value) return out;
  if (!value->is_array()) return mistyped(model, key, "a list");
  out.reserve(value->size());
  for (const json::Json& element : *value) {
    Result<T> item = T::fromJson(element);
    // Each nesting level wraps once more, so an error in a price inside a country picks up
    // "pricing" and then "packages" on its way up.
    if (!item) return item.error().wrap(std::string(model) + " \"" + std::string(key) + "\"");
    out.push_back(std::move(*item));
  }
  return out;
}

// An object of flags; anything else, or absence, is the empty map.
std::map<std::string, bool> flagsOf(const json::Json& object, std::string_view key) {
  std::map<std::string, bool> out;
  const json::Json* value = member(object, key);
  if (!value || !value->is_object()) return out;
  // A key whose value is not the literal true stays in the map as false; it is not dropped, so
  // {"a": 1} gives one entry.
  for (const auto& entry : value->items()) out[entry.key()] = trueOnly(entry.value());
  return out;
}

// There are three outcomes: an error for another JSON type, a null pointer for absence, and
// otherwise the object. Callers must test the Result first and then the pointer inside it.
Result<const json::Json*> strictObject(const json::Json& object, std::string_view model, std::string_view key) {
  const json::Json* value = member(object, key);
  if (value && !value->is_object()) return mistyped(model, key, "an object");
  return value;
}

Error notAnObject(std::string_view model) {
  return Error::make(ErrorKind::invalidArgument, std::string(model) + " is not an object");
}

template <class T>
json::Json listJson(const std::vector<T>& items) {
  // Made an array up front, since a Json left at its default is null and an empty vector has to
  // come out as []. mapJson starts from an object for the same reason.
  json::Json out = json::Json::array();
  for (const T& item : items) out.push_back(item.toJson());
  return out;
}

template <class V>
json::Json mapJson(const std::map<std::string, V>& map) {
  json::Json out = json::Json::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

// Within one whitespace-separated run of words, one space between them.
std::string singleSpaced(std::string_view text) {
  std::string out;
  for (std::string_view word : text::splitAtUnicodeSpace(text)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Serves only to order ids: one that is not a number counts as 0 and so sorts ahead of positive
// ids.
std::int64_t numericId(const std::string& id) { return text::integerText(id).value_or(0); }

// The default-package rule over some packages of a country.
std::optional<VpnPackage> pickDefaultPackage(const std::vector<VpnPackage>& packages,
                                             const std::optional<std::string>& defaultPackageId) {
  // Pointers into `packages` avoid copying whole packages while sorting; only the chosen one is
  // copied, on return.
  std::vector<const VpnPackage*> candidates;
  for (const VpnPackage& p : packages) {
    if (p.priced() && p.placed()) candidates.push_back(&p);
  }
  if (candidates.empty()) return std::nullopt;
  // The preferred id is looked up among the candidates only. When it names a package without a
  // price or a placement, or one that is not in this list, the capacity rule below decides.
  if (defaultPackageId) {
    for (const VpnPackage* p : candidates) {
      if (p->id == *defaultPackageId) return *p;
    }
  }
  // With ready 5 and queue 2, package "12" has 3 free; package "9" with ready 3 and queue 0 also
  // has 3 and wins, because 9 < 12 as numbers although "12" sorts first as text. The sort is
  // stable, so equal numeric ids keep their catalogue order.
  std::stable_sort(candidates.begin(), candidates.end(), [](const VpnPackage* a, const VpnPackage* b) {
    if (a->freeCapacity() != b->freeCapacity()) return a->freeCapacity() > b->freeCapacity();
    return numericId(a->id) < numericId(b->id);
  });
  return *candidates.front();
}

bool isCitySeparator(char32_t c) { return c == U'_' || c == U'-' || text::isUnicodeSpace(c); }

}  // namespace

// ---- names ----

Result<VpnNameModel> VpnNameModel::fromJson(const json::Json& value) {
  if (!value.is_object()) return notAnObject("name");
  Result<std::string> lang = strictText(value, "name", "lang");
  if (!lang) return lang.error();
  Result<std::string> name = strictText(value, "name", "name");
  if (!name) return name.error();
  return VpnNameModel{std::move(*lang), std::move(*name)};
}

json::Json VpnNameModel::toJson() const {
  json::Json out = json::Json::object();
  out["lang"] = lang;
  out["name"] = name;
  return out;
}

std::vector<LanguageName> languageNames(const std::vector<VpnNameModel>& names) {
  std::vector<LanguageName> out;
  out.reserve(names.size());
  for (const VpnNameModel& n : names) out.emplace_back(n.lang, n.name);
  return out;
}

std::string cleanCityName(std::string_view name) {
  const std::string_view t = text::trimUnicodeSpace(name);
  // Stepping back byte by byte works on UTF-8, because the bytes of a multi-byte character never
  // fall in '0'..'9'. Only ASCII digits count as a variant number.
  std::size_t digitsStart = t.size();
  while (digitsStart > 0 && t[digitsStart - 1] >= '0' && t[digitsStart - 1] <= '9') --digitsStart;
  if (digitsStart == t.size()) return std::string(t);
  // Walk the code points before the digits and note where the last run of separators
  // that reaches them begins.
  std::size_t runStart = std::string_view::npos;
  // This goes forward by decoded code points, as a separator may be a Unicode space several bytes
  // long; `step.length` keeps `at` on character boundaries.
  for (std::size_t at = 0; at < digitsStart;) {
    const text::Utf8Step step = text::decodeUtf8(t, at);
    if (isCitySeparator(step.codePoint)) {
      if (runStart == std::string_view::npos) runStart = at;
    } else {
      // Any other character ends the run, so only separators that touch the digits count: in
      // "Sankt-Peter 3" the hyphen is forgotten at "P" and the space before 3 starts the run that
      // is cut.
      runStart = std::string_view::npos;
    }
    at += step.length;
  }
  // For "Frankfurt 2" the digits start at 10 and the run at 9, which leaves "Frankfurt". "Berlin2"
  // has no separator before its digits and "12" has nothing before them, so both are returned
  // whole.
  if (runStart == std::string_view::npos) return std::string(t);
  return std::string(text::trimUnicodeSpace(t.substr(0, runStart)));
}

// ---- shared seat quote ----

Result<SharedVpnQuote> SharedVpnQuote::fromJson(const json::Json& value) {
  constexpr std::string_view kModel = "shared seat quote";
  if (!value.is_object()) return notAnObject(kModel);
  SharedVpnQuote q;
  q.price = textForm(value, "price");
  q.currency = textForm(value, "currency");
  q.available = trueFlag(value, "available");
  q.autoRenewAvailable = trueFlag(value, "auto_renew_available");
  q.maxClients = integerOf(value, "max_clients", 10);
  // A mistyped map fails the quote here, while an absent one gives a null pointer and leaves the
  // field empty.
  Result<const json::Json*> products = strictObject(value, kModel, "store_product_ids");
  if (!products) return products.error();
  if (*products) {
    for (const auto& entry : (*products)->items()) q.storeProductIds[entry.key()] = json::valueText(entry.value());
  }
  Result<const json::Json*> available = strictObject(value, kModel, "store_available_by_platform");
  if (!available) return available.error();
  if (*available) {
    for (const auto& entry : (*available)->items()) q.storeAvailableByPlatform[entry.key()] = trueOnly(entry.value());
  }
  q.trialAvailable = trueFlag(value, "trial_available");
  // The clamp applies after the fallback: 0 becomes 1, 50 becomes 20, and an absent or unreadable
  // value is 1.
  q.maxQuantity = std::clamp(integerOf(value, "max_quantity", 1), 1, 20);
  // These two maps are read leniently: a value that is not an object gives an empty map, where the
  // two store maps above would fail the read.
  q.storeSubscriptionAvailableByPlatform = flagsOf(value, "store_subscription_available_by_platform");
  q.storeQuantityAvailableByPlatform = flagsOf(value, "store_quantity_available_by_platform");
  return q;
}

json::Json SharedVpnQuote::toJson() const {
  json::Json out = json::Json::object();
  out["price"] = price;
  out["currency"] = currency;
  out["available"] = available;
  out["auto_renew_available"] = autoRenewAvailable;
  out["max_clients"] = maxClients;
  out["store_product_ids"] = mapJson(storeProductIds);
  out["store_available_by_platform"] = mapJson(storeAvailableByPlatform);
  out["trial_available"] = trialAvailable;
  out["max_quantity"] = maxQuantity;
  out["store_subscription_available_by_platform"] = mapJson(storeSubscriptionAvailableByPlatform);
  out["store_quantity_available_by_platform"] = mapJson(storeQuantityAvailableByPlatform);
  return out;
}

// ---- pricing ----

Pricing Pricing::forSharedVpn() const {
  // Works on a copy, so this pricing keeps its own amounts. The copy still carries the quote, and
  // a second call on it changes nothing more.
  Pricing out = *this;
  if (sharedVpn) {
    out.price = sharedVpn->price;
    out.currency = sharedVpn->currency;
  }
  return out;
}

Result<Pricing> Pricing::fromJson(const json::Json& value) {
  constexpr std::string_view kModel = "pricing";
  if (!value.is_object()) return notAnObject(kModel);
  Pricing p;
  // A "shared_vpn" of another JSON type is treated as no quote at all, but an object that fails to
  // read fails the whole pricing.
  if (const json::Json* quote = member(value, "shared_vpn"); quote && quote->is_object()) {
    Result<SharedVpnQuote> read = SharedVpnQuote::fromJson(*quote);
    if (!read) return read.error().wrap("pricing \"shared_vpn\"");
    p.sharedVpn = std::move(*read);
  }
  // Pairs each key with the field it fills, so the string check is written once. The pointers
  // refer to the local `p` and are used only before it is returned.
  const std::pair<std::string_view, std::string*> texts[] = {
      {"id", &p.id},     {"price", &p.price},   {"currency", &p.currency},
      {"term", &p.term}, {"period", &p.period}, {"pricing_id", &p.pricingId},
  };
  for (const auto& [key, field] : texts) {
    Result<std::string> text = strictText(value, kModel, key);
    if (!text) return text.error();
    *field = std::move(*text);
  }
  return p;
}

json::Json Pricing::toJson() const {
  json::Json out = json::Json::object();
  if (sharedVpn) out["shared_vpn"] = sharedVpn->toJson();
  out["id"] = id;
  out["price"] = price;
  out["currency"] = currency;
  out["term"] = term;
  out["period"] = period;
  out["pricing_id"] = pricingId;
  return out;
}

// ---- package ----

std::string VpnPackage::cityId() const {
  // A sent id is taken verbatim, neither cleaned nor lower-cased, so "Berlin" and "berlin" form
  // two cities.
  if (rawCityId && !rawCityId->empty()) return *rawCityId;
  std::string source;
  const auto english = std::find_if(names.begin(), names.end(), [](const VpnNameModel& n) {
    // The prefix test accepts "en", "EN" and "en-US" alike; the first match in list order wins.
    return text::asciiLower(n.lang).starts_with("en");
  });
  if (english != names.end()) {
    source = english->name;
  } else if (!names.empty()) {
    source = names.front().name;
  } else if (location) {
    source = *location;
  } else {
    source = id;
  }
  // The number goes first, then space runs, then case: "New  York 2" becomes "New  York", "New
  // York", "new york". Packages named "Frankfurt 1" and "Frankfurt 2" thus share one id.
  return lowerCasedName(singleSpaced(cleanCityName(source)));
}

std::vector<VpnNameModel> VpnPackage::displayCityNames() const {
  if (!cityNames.empty()) return cityNames;
  std::vector<VpnNameModel> out;
  out.reserve(names.size());
  for (const VpnNameModel& n : names) out.push_back({n.lang, cleanCityName(n.name)});
  return out;
}

// An absent value compares unequal to "ok", so a package with no "ru_reach" answers false.
bool VpnPackage::worksFromRussia() const { return ruReach == "ok"; }

Result<VpnPackage> VpnPackage::fromJson(const json::Json& value) {
  constexpr std::string_view kModel = "package";
  if (!value.is_object()) return notAnObject(kModel);
  VpnPackage p;
  p.id = textForm(value, "id");
  p.location = optionalTextForm(value, "location");
  p.rawCityId = optionalTextForm(value, "city_id");
  Result<std::vector<VpnNameModel>> cityNames = listOf<VpnNameModel>(value, kModel, "city_names");
  if (!cityNames) return cityNames.error();
  p.cityNames = std::move(*cityNames);
  p.ready = integerOf(value, "ready", 0);
  p.queue = integerOf(value, "queue", 0);
  p.ruWarning = trueFlag(value, "ru_warning");
  // A "ru_reach" of another JSON type reads as absent and does not fail the package, unlike the
  // lists around it.
  p.ruReach = textIfString(value, "ru_reach");
  p.probeUrl = optionalTextForm(value, "probe_url");
  Result<std::vector<VpnNameModel>> names = listOf<VpnNameModel>(value, kModel, "names");
  if (!names) return names.error();
  p.names = std::move(*names);
  Result<std::vector<Pricing>> pricing = listOf<Pricing>(value, kModel, "pricing");
  if (!pricing) return pricing.error();
  p.pricing = std::move(*pricing);
  return p;
}

json::Json VpnPackage::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["names"] = listJson(names);
  out["pricing"] = listJson(pricing);
  if (location) out["location"] = *location;
  // Reading this JSON back stores the derived id in rawCityId, so the copy falls into the same
  // city but need not compare equal to the original.
  out["city_id"] = cityId();
  out["city_names"] = listJson(displayCityNames());
  out["ready"] = ready;
  out["queue"] = queue;
  if (ruWarning) out["ru_warning"] = true;
  if (ruReach) out["ru_reach"] = *ruReach;
  if (probeUrl) out["probe_url"] = *probeUrl;
  return out;
}

// ---- city ----

std::string VpnCity::displayName(std::string_view language) const {
  return localizedCatalogName(languageNames(names), language).value_or(id);
}

// The preferred id is the country's and may belong to another city; then nothing matches here and
// the package with the most free capacity is picked.
std::optional<VpnPackage> VpnCity::defaultPackage() const { return pickDefaultPackage(packages, defaultPackageId); }

// ---- country ----

std::vector<VpnCity> VpnCountry::cities() const {
  std::vector<VpnCity> out;
  for (const VpnPackage& p : packages) {
    if (!p.priced() || !p.placed()) continue;
    const std::string cityId = p.cityId();
    // A linear search over the groups made so far keeps them in order of first appearance, which a
    // map keyed by id would lose.
    const auto group = std::find_if(out.begin(), out.end(), [&](const VpnCity& c) { return c.id == cityId; });
    if (group != out.end()) {
      group->packages.push_back(p);
    } else {
      // The names come from the package that opens the group; later packages with the same id add
      // themselves but do not alter the names.
      out.push_back({cityId, p.displayCityNames(), {p}, defaultPackageId});
    }
  }
  return out;
}

std::optional<VpnPackage> VpnCountry::defaultPackage() const { return pickDefaultPackage(packages, defaultPackageId); }

std::optional<VpnCity> VpnCountry::defaultCity() const {
  const std::optional<VpnPackage> pick = defaultPackage();
  if (!pick) return std::nullopt;
  // cities() returns a fresh list that lives until the loop ends, so moving a city out of it
  // touches no data of this country.
  for (VpnCity& city : cities()) {
    const bool holds = std::any_of(city.packages.begin(), city.packages.end(),
                                   [&](const VpnPackage& p) { return p.id == pick->id; });
    if (holds) return std::move(city);
  }
  return std::nullopt;
}

std::string VpnCountry::displayName(std::string_view language) const {
  if (std::optional<std::string> name = localizedCatalogName(languageNames(names), language, flag)) return *name;
  return appText("no_name");
}

bool VpnCountry::isRussia() const { return text::unicodeTrimmedAsciiLower(flag) == "ru"; }

bool VpnCountry::worksFromRussia() const {
  // Tested first, so Russia itself answers false even when its "ru_reach" is "ok".
  if (isRussia()) return false;
  return ruReach == "ok" || ruReach == "partial";
}

bool VpnCountry::cityWorksFromRussia(const VpnPackage* package) const {
  // The null test must precede the access to ruWarning. A package with "partial" does not pass
  // below, although that word is enough for a country.
  if (isRussia() || package == nullptr || package->ruWarning) return false;
  return package->worksFromRussia();
}

Result<VpnCountry> VpnCountry::fromJson(const json::Json& value) {
  constexpr std::string_view kModel = "country";
  if (!value.is_object()) return notAnObject(kModel);
  VpnCountry c;
  c.id = textForm(value, "id");
  Result<std::string> flagCode = strictText(value, kModel, "flag");
  if (!flagCode) return flagCode.error();
  c.flag = std::move(*flagCode);
  Result<std::string> group = strictText(value, kModel, "mobile_price_group");
  if (!group) return group.error();
  c.mobilePriceGroup = std::move(*group);
  // Read in text form just as package ids are, so that pickDefaultPackage can match the two
  // whether they were sent as numbers or as texts.
  c.defaultPackageId = optionalTextForm(value, "default_package_id");
  c.recommended = trueFlag(value, "recommended");
  c.ruWarning = trueFlag(value, "ru_warning");
  c.ruReach = textIfString(value, "ru_reach");
  c.clientCountry = trueFlag(value, "client_country");
  Result<std::vector<VpnNameModel>> names = listOf<VpnNameModel>(value, kModel, "names");
  if (!names) return names.error();
  c.names = std::move(*names);
  Result<std::vector<VpnPackage>> packages = listOf<VpnPackage>(value, kModel, "packages");
  if (!packages) return packages.error();
  c.packages = std::move(*packages);
  return c;
}

json::Json VpnCountry::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["flag"] = flag;
  out["mobile_price_group"] = mobilePriceGroup;
  if (defaultPackageId) out["default_package_id"] = *defaultPackageId;
  // Flags are written only when true; a missing key reads back as false through trueFlag, so
  // nothing is lost.
  if (recommended) out["recommended"] = true;
  if (ruWarning) out["ru_warning"] = true;
  if (ruReach) out["ru_reach"] = *ruReach;
  if (clientCountry) out["client_country"] = true;
  out["names"] = listJson(names);
  out["packages"] = listJson(packages);
  return out;
}

// All or nothing: countries already read are discarded when a later one fails, and an empty list
// is a valid, empty catalogue.
Result<std::vector<VpnCountry>> vpnCountriesFromJson(const json::Json& list) {
  if (!list.is_array()) return Error::make(ErrorKind::invalidArgument, "the catalogue is not a list");
  std::vector<VpnCountry> out;
  out.reserve(list.size());
  for (const json::Json& element : list) {
    Result<VpnCountry> country = VpnCountry::fromJson(element);
    if (!country) return country.error();
    out.push_back(std::move(*country));
  }
  return out;
}

// ---- home country ----

std::optional<DirectCountry> DirectCountry::fromResponse(const json::Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const json::Json* data = member(reply, "data");
  if (!data || !data->is_object()) return std::nullopt;
  const std::string code = lowerCasedName(text::trimUnicodeSpace(textForm(*data, "home_country")));
  // The length is counted in code points after trimming: " DE " becomes "de" and passes, while
  // "DEU" or a missing key, which reads as an empty text, gives none.
  if (text::codePointCount(code) != 2) return std::nullopt;
  std::string name(text::trimUnicodeSpace(textForm(*data, "home_country_name")));
  // Runs after trimming, so a name made only of spaces is replaced too: the code "de" then gives
  // the name "DE".
  if (name.empty()) name = text::asciiUpper(code);
  return DirectCountry{code, std::move(name)};
}

}  // namespace korvel::app
