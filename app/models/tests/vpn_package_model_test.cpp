/*
 * Checks the catalogue of countries and packages, from reading the JSON through the choices
 * derived from it to writing it back. Reading is strict for some keys, where one wrong type fails
 * the whole country, and lenient for others. A country then groups its priced, placed packages
 * into cities and picks a default package, and the city offered by default is the one holding that
 * package. Later tests cover reachability, display names, the order of written keys and the home
 * country in a reply. The display name tests replace a global translation hook and reset it around
 * each test.
 */
#include "app/models/vpn_package_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

Json parse(const std::string& text) { return json::parse(text).value(); }

// These three helpers unwrap a read that the test expects to succeed. Cases that expect a failure
// call fromJson directly and test its result.
VpnCountry country(const std::string& text) { return VpnCountry::fromJson(parse(text)).value(); }
VpnPackage package(const std::string& text) { return VpnPackage::fromJson(parse(text)).value(); }
SharedVpnQuote quote(const std::string& text) { return SharedVpnQuote::fromJson(parse(text)).value(); }

// The ids keep the order of the list, so comparing them checks the order as well as the members.
std::vector<std::string> idsOf(const std::vector<VpnPackage>& packages) {
  std::vector<std::string> ids;
  for (const VpnPackage& p : packages) ids.push_back(p.id);
  return ids;
}

std::vector<std::string> idsOf(const std::vector<VpnCity>& cities) {
  std::vector<std::string> ids;
  for (const VpnCity& c : cities) ids.push_back(c.id);
  return ids;
}

// A priced package: the price list is what makes a package orderable.
constexpr const char* kPrice = R"("pricing":[{"id":"m","price":"4.99","currency":"EUR"}])";

// The members must not be empty, because a comma and the price list are put straight after them.
std::string priced(const std::string& members) { return "{" + members + "," + kPrice + "}"; }

TEST(VpnCatalogueReading, AKeyOfTheWrongTypeFailsTheWholeCountry) {
  const std::string p = kPrice;
  // The offending value sits at different depths, from the country itself down to the store maps
  // of a quote, and a failure at the bottom still reaches the top. A pricing's own price must be a
  // text, so 4.99 as a number fails here, while a quote accepts a number for its price.
  const struct {
    const char* name;
    std::string json;
  } cases[] = {
      {"a country that is a list", "[]"},
      {"a flag sent as a number", R"({"flag":5})"},
      {"a price group sent as true", R"({"mobile_price_group":true})"},
      {"names sent as an object", R"({"names":{"en":"Germany"}})"},
      {"packages sent as a text", R"({"packages":"none"})"},
      {"a package that is a number", R"({"packages":[7]})"},
      {"a name whose language is a number", R"({"names":[{"lang":1,"name":"Germany"}]})"},
      {"a name that is a text", R"({"names":["Germany"]})"},
      {"city names sent as a text", R"({"packages":[{"city_names":"Berlin"}]})"},
      {"a package name whose name is a list", R"({"packages":[{"names":[{"lang":"en","name":["B"]}]}]})"},
      {"a pricing element that is a text", R"({"packages":[{"pricing":["4.99"]}]})"},
      {"a price sent as a number", R"({"packages":[{"pricing":[{"price":4.99}]}]})"},
      {"a pricing id sent as a number", R"({"packages":[{"pricing":[{"pricing_id":3}]}]})"},
      {"a term sent as a number", R"({"packages":[{"pricing":[{"term":12}]}]})"},
      {"store product ids sent as a list",
       R"({"packages":[{"pricing":[{"shared_vpn":{"store_product_ids":["a"]}}]}]})"},
      {"store availability sent as a list",
       R"({"packages":[{"pricing":[{"shared_vpn":{"store_available_by_platform":[true]}}]}]})"},
  };
  for (const auto& c : cases) {
    const runtime::Result<VpnCountry> read = VpnCountry::fromJson(parse(c.json));
    EXPECT_FALSE(read) << c.name;
  }
  // The same failures reach a whole catalogue list.
  EXPECT_FALSE(vpnCountriesFromJson(parse(R"([{"id":"de"},{"flag":5}])")));
  EXPECT_FALSE(vpnCountriesFromJson(parse(R"({"id":"de"})")));
  EXPECT_EQ(vpnCountriesFromJson(parse(R"([{"id":"de"},{"id":"fr"}])")).value().size(), 2u);
}

TEST(VpnCatalogueReading, LooseKeysNeverFail) {
  // Flags, integers, "ru_reach", "shared_vpn" and the _flags maps of the wrong type are
  // simply absent; null counts as absent everywhere.
  const VpnCountry c = country(R"({"id":49,"flag":null,"default_package_id":12,"recommended":"true",
      "ru_warning":1,"ru_reach":5,"client_country":true,"names":null,
      "packages":[{"id":12,"location":7,"city_id":3,"ready":"5","queue":3.0,"ru_warning":"true","ru_reach":true,
                   "probe_url":"https://p.test/x","pricing":[{"shared_vpn":"yes","price":"1"},{"shared_vpn":{}}]}]})");
  EXPECT_EQ(c.id, "49");
  EXPECT_EQ(c.flag, "");
  EXPECT_EQ(c.defaultPackageId, "12");
  EXPECT_FALSE(c.recommended);
  EXPECT_FALSE(c.ruWarning);
  EXPECT_EQ(c.ruReach, std::nullopt);
  EXPECT_TRUE(c.clientCountry);
  EXPECT_TRUE(c.names.empty());
  ASSERT_EQ(c.packages.size(), 1u);
  const VpnPackage& p = c.packages[0];
  EXPECT_EQ(p.id, "12");
  EXPECT_EQ(p.location, "7");
  EXPECT_EQ(p.rawCityId, "3");
  EXPECT_EQ(p.ready, 5);
  EXPECT_EQ(p.queue, 0) << "3.0 is not an integer";
  EXPECT_FALSE(p.ruWarning);
  EXPECT_EQ(p.ruReach, std::nullopt);
  EXPECT_EQ(p.probeUrl, "https://p.test/x");
  ASSERT_EQ(p.pricing.size(), 2u);
  // A shared_vpn that is no object leaves the quote absent, while an empty object gives a quote
  // filled with defaults. The two must stay distinct, since the presence of the quote is itself a
  // piece of information.
  EXPECT_EQ(p.pricing[0].sharedVpn, std::nullopt);
  EXPECT_EQ(p.pricing[1].sharedVpn, SharedVpnQuote{});
}

TEST(VpnCatalogueReading, IntegersComeFromTheTextFormOfTheValue) {
  // The value is turned into text, trimmed and parsed as a whole number. That is why "5" and 5
  // agree while 3.0 gives 0: its text has a decimal point. A number too large for an int is held
  // at the int maximum instead of wrapping.
  const struct {
    const char* value;
    int ready;
  } cases[] = {{"5", 5}, {"\"5\"", 5}, {"\" 7 \"", 7}, {"-2", -2}, {"3.0", 0}, {"\"many\"", 0},
               {"null", 0}, {"true", 0}, {"[1]", 0}, {"99999999999", 2147483647}};
  for (const auto& c : cases) {
    EXPECT_EQ(package(std::string(R"({"ready":)") + c.value + "}").ready, c.ready) << c.value;
  }
}

TEST(SharedVpnQuoteReading, ClampsSeatsAndReadsStoreMaps) {
  const struct {
    const char* members;
    int maxQuantity;
    int maxClients;
  } cases[] = {
      {R"("max_quantity":50)", 20, 10}, {R"("max_quantity":0)", 1, 10},     {R"("max_quantity":"word")", 1, 10},
      {R"("max_quantity":"7")", 7, 10}, {R"("max_quantity":-3)", 1, 10},    {R"("max_clients":3.0)", 1, 10},
      {R"("max_clients":"3")", 1, 3},   {R"("max_clients":null)", 1, 10},
  };
  for (const auto& c : cases) {
    const SharedVpnQuote q = quote(std::string("{") + c.members + "}");
    EXPECT_EQ(q.maxQuantity, c.maxQuantity) << c.members;
    EXPECT_EQ(q.maxClients, c.maxClients) << c.members;
  }

  const SharedVpnQuote q = quote(R"({"price":2.5,"currency":"EUR","available":true,"auto_renew_available":"true",
      "store_product_ids":{"ios":"seat.monthly","android":7},
      "store_available_by_platform":{"ios":true,"android":1},
      "trial_available":true,
      "store_subscription_available_by_platform":["ios"],
      "store_quantity_available_by_platform":{"ios":true,"android":"true"}})");
  EXPECT_EQ(q.price, "2.5");
  EXPECT_TRUE(q.available);
  EXPECT_FALSE(q.autoRenewAvailable);
  // A number among the product ids becomes its text, so 7 gives "7".
  EXPECT_EQ(q.storeProductIds, (std::map<std::string, std::string>{{"android", "7"}, {"ios", "seat.monthly"}}));
  // A platform whose value is not the JSON true keeps its key with false. Looking up the key alone
  // therefore does not tell whether the store is available.
  EXPECT_EQ(q.storeAvailableByPlatform, (std::map<std::string, bool>{{"android", false}, {"ios", true}}));
  EXPECT_TRUE(q.trialAvailable);
  EXPECT_TRUE(q.storeSubscriptionAvailableByPlatform.empty()) << "a list here is no failure";
  EXPECT_EQ(q.storeQuantityAvailableByPlatform, (std::map<std::string, bool>{{"android", false}, {"ios", true}}));
}

TEST(PricingForSharedVpn, TakesTheSeatPriceAndKeepsTheRest) {
  // The seat price and the package price differ in both amount and currency, so a result that took
  // only one of the two would be caught.
  const Pricing p = Pricing::fromJson(parse(R"({"id":"m","price":"9.99","currency":"USD","term":"1","period":"month",
      "pricing_id":"p-1","shared_vpn":{"price":"3","currency":"EUR","max_quantity":5}})"))
                        .value();
  const Pricing shared = p.forSharedVpn();
  EXPECT_EQ(shared.price, "3");
  EXPECT_EQ(shared.currency, "EUR");
  EXPECT_EQ(shared.id, "m");
  EXPECT_EQ(shared.term, "1");
  EXPECT_EQ(shared.period, "month");
  EXPECT_EQ(shared.pricingId, "p-1");
  // The quote stays attached to the copy, so its limits, such as the maximum of 5 seats, can still
  // be read from it.
  EXPECT_EQ(shared.sharedVpn, p.sharedVpn);
}

TEST(CleanCityName, RemovesOneNumberedVariantAtTheEnd) {
  // A number is removed only when at least one separator stands before it and nothing but blanks
  // follows. "Berlin2" has no separator and "Paris 2a" ends in a letter, so both stay. One pass
  // removes a single number: "A_1_2" becomes "A_1". Non-breaking spaces count as separators too.
  // The result can be empty, as for "-7".
  const std::pair<const char*, const char*> cases[] = {
      {"Frankfurt 2", "Frankfurt"}, {"Frankfurt-2", "Frankfurt"},   {"Frankfurt_02", "Frankfurt"},
      {"Berlin2", "Berlin2"},       {"2 Berlin", "2 Berlin"},       {" Oslo _-_ 3 ", "Oslo"},
      {"A_1_2", "A_1"},             {"Köln\u00a0-\u00a01", "Köln"}, {"Paris 2a", "Paris 2a"},
      {"-7", ""},                   {"", ""},                       {"Франкфурт 2", "Франкфурт"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanCityName(in), out) << "'" << in << "'";
}

TEST(VpnPackageCity, IdAndNamesDerivedFromWhatWasSent) {
  // A non-empty city id is used untouched, blanks and capitals included. Otherwise the source is
  // the English name, then the first name, then the location, then the package id. That source
  // loses its number, is lower-cased and has its white space collapsed: "Frankfurt 2" becomes
  // "Frankfurt" and then "frankfurt". "EN-gb" counts as English, so the language is matched
  // without its region or case.
  const struct {
    const char* name;
    const char* json;
    const char* cityId;
  } cases[] = {
      {"a sent city id stays exactly", R"({"city_id":"FRA-1","names":[{"lang":"en","name":"Frankfurt 2"}]})", "FRA-1"},
      {"a sent id keeps its blanks", R"({"city_id":" x "})", " x "},
      {"an empty city id is derived", R"({"city_id":"","names":[{"lang":"en","name":"Frankfurt 2"}]})", "frankfurt"},
      {"the English name comes first", R"({"names":[{"lang":"ru","name":"Москва"},{"lang":"EN-gb","name":"Moscow-3"}]})",
       "moscow"},
      {"else the first name, lower-cased in full Unicode", R"({"names":[{"lang":"ru","name":"МОСКВА 1"}]})", "москва"},
      {"white space runs become one space", R"({"names":[{"lang":"en","name":"New \t York 2"}]})", "new york"},
      {"else the location", R"({"location":"Zurich_2","id":"9"})", "zurich"},
      {"else the package id", R"({"id":"Node 4"})", "node"},
  };
  for (const auto& c : cases) EXPECT_EQ(package(c.json).cityId(), c.cityId) << c.name;

  // Without sent city names, the package's own names are used with the number removed, one for
  // each language.
  const VpnPackage named = package(R"({"names":[{"lang":"en","name":"Frankfurt 2"},{"lang":"de","name":"Frankfurt-2"}]})");
  EXPECT_EQ(named.displayCityNames(),
            (std::vector<VpnNameModel>{{"en", "Frankfurt"}, {"de", "Frankfurt"}}));
  // City names that were sent win over the package's names and are not cleaned, so "Main 2" keeps
  // its number.
  const VpnPackage withCity = package(R"({"city_names":[{"lang":"en","name":"Main 2"}],"names":[{"lang":"en","name":"X"}]})");
  EXPECT_EQ(withCity.displayCityNames(), (std::vector<VpnNameModel>{{"en", "Main 2"}})) << "sent city names as they are";
}

TEST(VpnCountryCities, GroupPricedPlacedPackagesByCity) {
  // Package x has no price list and y has an empty location, so neither reaches a city. The other
  // packages send no location at all, which does not count as unplaced: only an empty one does.
  // Packages 1, 3 and 4 have names that clean to the same "frankfurt" and share one city.
  const VpnCountry de = country(R"({"id":"de","default_package_id":"3","packages":[)" +
                                priced(R"("id":"1","names":[{"lang":"en","name":"Frankfurt 2"}])") + "," +
                                priced(R"("id":"2","names":[{"lang":"en","name":"Berlin"}])") + "," +
                                R"({"id":"x","names":[{"lang":"en","name":"Munich"}]},)" +
                                priced(R"("id":"y","location":"","names":[{"lang":"en","name":"Hamburg"}])") + "," +
                                priced(R"("id":"3","names":[{"lang":"en","name":"Frankfurt"}])") + "," +
                                priced(R"("id":"4","names":[{"lang":"en","name":"Frankfurt-3"}])") + "]}");
  const std::vector<VpnCity> cities = de.cities();
  // Cities appear in the order of their first package, and the packages inside a city keep the
  // order in which they were sent.
  EXPECT_EQ(idsOf(cities), (std::vector<std::string>{"frankfurt", "berlin"})) << "unpriced and unplaced skipped";
  ASSERT_EQ(cities.size(), 2u);
  EXPECT_EQ(idsOf(cities[0].packages), (std::vector<std::string>{"1", "3", "4"}));
  // Three packages bring the same cleaned English name, and the city lists it once.
  EXPECT_EQ(cities[0].names, (std::vector<VpnNameModel>{{"en", "Frankfurt"}}));
  EXPECT_EQ(cities[0].defaultPackageId, "3");
  EXPECT_TRUE(de.hasCityChoice());
  EXPECT_EQ(de.defaultPackage()->id, "3");
  // The default city follows from the default package: package 3 is in Frankfurt.
  EXPECT_EQ(de.defaultCity()->id, "frankfurt");
  EXPECT_EQ(cities[1].defaultPackage()->id, "2") << "the country's default is elsewhere: capacity decides";
  // No German name was sent, so the English one is shown.
  EXPECT_EQ(cities[0].displayName("de"), "Frankfurt");
  EXPECT_EQ((VpnCity{"lyon", {}, {}, std::nullopt}).displayName("fr"), "lyon") << "the id as last resort";
}

TEST(VpnCountryDefaultPackage, FollowsTheDefaultIdThenCapacityThenNumericId) {
  // Free capacity is ready minus queue. In the tie, 5 - 1 and 4 - 0 are both 4, so the smaller id
  // 8 beats 9 although it comes second. An id of letters counts as 0, so "abc" beats 7. With more
  // capacity, 9 - 1 = 8 beats 2. A default id comes before all of this: package 12 wins with no
  // capacity against 9, but only if it has a price and a place.
  const struct {
    const char* name;
    std::string json;
    std::optional<std::string> defaultId;
    std::optional<std::string> cityId;
  } cases[] = {
      {"only an unplaced package", R"({"packages":[)" + priced(R"("id":"1","location":"")") + "]}", std::nullopt,
       std::nullopt},
      {"the same package with no location", R"({"packages":[)" + priced(R"("id":"1","names":[{"lang":"en","name":"A"}])") + "]}",
       "1", "a"},
      {"no prices at all", R"({"packages":[{"id":"1"}]})", std::nullopt, std::nullopt},
      {"a tie on capacity goes to the smaller id",
       R"({"packages":[)" + priced(R"("id":"9","ready":5,"queue":1,"location":"x")") + "," +
           priced(R"("id":"8","ready":4,"queue":0,"location":"y")") + "]}",
       "8", "y"},
      {"an id of letters counts as 0",
       R"({"packages":[)" + priced(R"("id":"7","ready":2,"location":"x")") + "," +
           priced(R"("id":"abc","ready":2,"location":"y")") + "]}",
       "abc", "y"},
      {"more free capacity wins",
       R"({"packages":[)" + priced(R"("id":"1","ready":2,"location":"x")") + "," +
           priced(R"("id":"2","ready":9,"queue":1,"location":"y")") + "]}",
       "2", "y"},
      {"the default id sent as a number matches a text id",
       R"({"default_package_id":12,"packages":[)" + priced(R"("id":"1","ready":9,"location":"x")") + "," +
           priced(R"("id":"12","location":"y")") + "]}",
       "12", "y"},
      {"a default id naming an unpriced package is ignored",
       R"({"default_package_id":"2","packages":[)" + priced(R"("id":"1","location":"x")") +
           R"(,{"id":"2","location":"y"}]})",
       "1", "x"},
      {"a default id naming an unplaced package is ignored",
       R"({"default_package_id":"2","packages":[)" + priced(R"("id":"1","location":"x")") + "," +
           priced(R"("id":"2","location":"")") + "]}",
       "1", "x"},
  };
  for (const auto& c : cases) {
    const VpnCountry read = country(c.json);
    const std::optional<VpnPackage> pick = read.defaultPackage();
    // An absent pick is mapped to an absent id, so the cases without a default compare directly
    // and nothing empty is dereferenced.
    EXPECT_EQ(pick ? std::optional<std::string>(pick->id) : std::nullopt, c.defaultId) << c.name;
    const std::optional<VpnCity> city = read.defaultCity();
    EXPECT_EQ(city ? std::optional<std::string>(city->id) : std::nullopt, c.cityId) << c.name;
    // Having no default city goes together with having no cities at all.
    EXPECT_EQ(read.cities().empty(), !c.cityId.has_value()) << c.name;
  }
  // A country with no packages must answer with empty results, because callers may ask before
  // anything was loaded into it.
  const VpnCountry empty;
  EXPECT_TRUE(empty.cities().empty());
  EXPECT_FALSE(empty.hasCityChoice());
  EXPECT_EQ(empty.defaultPackage(), std::nullopt);
}

TEST(VpnCountryRussia, ReachOfTheCountryAndOfACity) {
  // The flag is trimmed and compared without case before the country is recognised.
  EXPECT_TRUE(country(R"({"flag":" RU "})").isRussia());
  EXPECT_FALSE(country(R"({"flag":" RU ","ru_reach":"ok"})").worksFromRussia()) << "never for Russia itself";
  EXPECT_TRUE(country(R"({"flag":"de","ru_reach":"ok"})").worksFromRussia());
  // For a whole country partial reach is enough; a missing reach is not.
  EXPECT_TRUE(country(R"({"flag":"de","ru_reach":"partial"})").worksFromRussia());
  EXPECT_FALSE(country(R"({"flag":"de","ru_reach":"blocked"})").worksFromRussia());
  EXPECT_FALSE(country(R"({"flag":"de"})").worksFromRussia());

  const VpnCountry de = country(R"({"flag":"de"})");
  // The package looks at its reach alone and still says yes. The warning only counts when the
  // country judges the city, so the two calls can disagree for the same package.
  const VpnPackage warned = package(R"({"ru_warning":true,"ru_reach":"ok"})");
  EXPECT_TRUE(warned.worksFromRussia());
  EXPECT_FALSE(de.cityWorksFromRussia(warned)) << "a warned package never works for the city";
  EXPECT_TRUE(de.cityWorksFromRussia(package(R"({"ru_reach":"ok"})")));
  // A city is held to a stricter rule than a country: only "ok" passes, not "partial".
  EXPECT_FALSE(de.cityWorksFromRussia(package(R"({"ru_reach":"partial"})")));
  // An empty optional is accepted and means no, so the result of a default package lookup can be
  // passed on unchecked.
  EXPECT_FALSE(de.cityWorksFromRussia(std::optional<VpnPackage>()));
  EXPECT_FALSE(country(R"({"flag":"ru"})").cityWorksFromRussia(package(R"({"ru_reach":"ok"})")));
}

// The translation hook is global state shared by the process. It is reset before and after, so a
// test neither inherits a hook from an earlier one nor leaves its own behind.
class VpnCountryNames : public ::testing::Test {
 protected:
  VpnCountryNames() {
    MyAPI::reset();
    // The brackets mark text that came through the translator, so "<no_name>" shows that the key
    // was really looked up and not just returned.
    MyAPI::hooks().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  }
  ~VpnCountryNames() override { MyAPI::reset(); }
};

TEST_F(VpnCountryNames, InTheUserLanguageWithTheBuiltInNamesAndAFallback) {
  // The region in "ru-RU" is ignored when names are matched, and the blanks around the sent name
  // are trimmed.
  const VpnCountry de = country(R"({"flag":"DE","names":[{"lang":"en","name":"Germany"},{"lang":"ru","name":" Германия "}]})");
  EXPECT_EQ(de.displayName("ru-RU"), "Германия");
  EXPECT_EQ(de.displayName("en"), "Germany");
  EXPECT_EQ(de.displayName("de"), "Deutschland") << "the built-in names by the flag";
  // With no names sent, the flag alone does not yield an English name and the translated fallback
  // is shown. A sent name that is blank counts as missing and leads to the same fallback.
  EXPECT_EQ(country(R"({"flag":"DE"})").displayName("en"), "<no_name>");
  EXPECT_EQ(country(R"({"names":[{"lang":"en","name":"  "}]})").displayName("en"), "<no_name>");
}

TEST(VpnCatalogueWriting, WritesKeysInOrderAndReadsBackTheSame) {
  // The input has its keys out of order, a numeric id and a ready count sent as text. The output
  // below has a fixed key order, the id as text and the count as a number.
  const VpnCountry read = country(R"({"packages":[{"id":7,"names":[{"lang":"en","name":"Frankfurt 2"}],
      "pricing":[{"price":"1","shared_vpn":{"price":"0.5"}}],"ready":"3","ru_warning":true}],
      "names":[{"name":"Germany","lang":"en"}],"client_country":true,"id":"de","flag":"DE"})");
  const Json written = read.toJson();
  // Comparing the dumped text checks the key order too. The country leaves out flags that are
  // false and a default id that was not sent, whereas a quote writes all its flags and even its
  // empty maps.
  EXPECT_EQ(written.dump(),
            R"({"id":"de","flag":"DE","mobile_price_group":"","client_country":true,)"
            R"("names":[{"lang":"en","name":"Germany"}],"packages":[{"id":"7","names":[{"lang":"en","name":"Frankfurt 2"}],)"
            R"("pricing":[{"shared_vpn":{"price":"0.5","currency":"","available":false,"auto_renew_available":false,)"
            R"("max_clients":10,"store_product_ids":{},"store_available_by_platform":{},"trial_available":false,)"
            R"("max_quantity":1,"store_subscription_available_by_platform":{},"store_quantity_available_by_platform":{}},)"
            R"("id":"","price":"1","currency":"","term":"","period":"","pricing_id":""}],)"
            R"("city_id":"frankfurt","city_names":[{"lang":"en","name":"Frankfurt"}],"ready":3,"queue":0,"ru_warning":true}]})");

  // Everything optional set, so every key is written; reading it back gives the same value.
  const VpnCountry full = country(R"({"id":"fr","flag":"FR","mobile_price_group":"eu","default_package_id":"5",
      "recommended":true,"ru_warning":true,"ru_reach":"partial","client_country":true,
      "names":[{"lang":"fr","name":"France"}],
      "packages":[{"id":"5","location":"par-1","city_id":"PAR","city_names":[{"lang":"fr","name":"Paris"}],
        "ready":4,"queue":1,"ru_warning":true,"ru_reach":"ok","probe_url":"https://probe.test/p",
        "names":[{"lang":"fr","name":"Paris 1"}],
        "pricing":[{"id":"y","price":"40","currency":"EUR","term":"12","period":"month","pricing_id":"p9",
          "shared_vpn":{"price":"2","currency":"EUR","available":true,"auto_renew_available":true,"max_clients":4,
            "store_product_ids":{"ios":"s"},"store_available_by_platform":{"ios":true},"trial_available":true,
            "max_quantity":6,"store_subscription_available_by_platform":{"ios":true},
            "store_quantity_available_by_platform":{"android":false}}}]}]})");
  const VpnCountry back = VpnCountry::fromJson(full.toJson()).value();
  // Equality holds here because the package already has its own city id and city names; otherwise
  // writing would fill them in and the two would differ.
  EXPECT_EQ(back, full);
  EXPECT_EQ(back.toJson(), full.toJson());
  std::vector<std::string> keys;
  // The object needs a name of its own because items() only refers to it and must not outlive it.
  // The same holds for the package below.
  const Json fullJson = full.toJson();
  for (const auto& entry : fullJson.items()) keys.push_back(entry.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "flag", "mobile_price_group", "default_package_id", "recommended",
                                            "ru_warning", "ru_reach", "client_country", "names", "packages"}));
  keys.clear();
  const Json packageJson = full.packages[0].toJson();
  for (const auto& entry : packageJson.items()) keys.push_back(entry.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "names", "pricing", "location", "city_id", "city_names", "ready",
                                            "queue", "ru_warning", "ru_reach", "probe_url"}));

  // A package without a city id or city names gains the derived ones when written.
  const VpnPackage derived = VpnPackage::fromJson(read.packages[0].toJson()).value();
  // The field was empty in the first reading, so writing does change it. What must not change is
  // the id the package answers with, compared in the last line.
  EXPECT_EQ(derived.rawCityId, "frankfurt");
  EXPECT_EQ(derived.cityNames, (std::vector<VpnNameModel>{{"en", "Frankfurt"}}));
  EXPECT_EQ(derived.cityId(), read.packages[0].cityId());
}

TEST(DirectCountryFromResponse, ATwoLetterHomeCountry) {
  // The code is turned into text and trimmed, must then be two characters long, and is stored in
  // lower case. Only the length decides: the number 12 passes as "12", while "deu" does not. The
  // name is trimmed, and when it is blank or missing the upper-cased code stands in, so "fr" is
  // shown as "FR". The fields are looked for only inside a "data" object, so a list there or a
  // code at the top level gives nothing.
  const struct {
    const char* reply;
    std::optional<DirectCountry> home;
  } cases[] = {
      {R"({"data":{"home_country":" DE "}})", DirectCountry{"de", "DE"}},
      {R"({"data":{"home_country":"de","home_country_name":" Germany "}})", DirectCountry{"de", "Germany"}},
      {R"({"data":{"home_country":"fr","home_country_name":"  "}})", DirectCountry{"fr", "FR"}},
      {R"({"data":{"home_country":"deu"}})", std::nullopt},
      {R"({"data":{"home_country":""}})", std::nullopt},
      {R"({"data":{}})", std::nullopt},
      {R"({"data":[{"home_country":"de"}]})", std::nullopt},
      {R"({"home_country":"de"})", std::nullopt},
      {R"([])", std::nullopt},
      {R"({"data":{"home_country":12,"home_country_name":5}})", DirectCountry{"12", "5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectCountry::fromResponse(parse(c.reply)), c.home) << c.reply;
}

}  // namespace
}  // namespace korvel::app
