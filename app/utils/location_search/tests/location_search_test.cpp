#include "app/utils/location_search/location_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

TEST(NormalizeLocationSearch, FoldsCaseAccentsAndSeparators) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zürich", "zurich"},
      {"ZÜRICH", "zurich"},
      {"São Paulo", "sao paulo"},
      {"Kraków", "krakow"},
      {"ŁÓDŹ", "lodz"},
      {"České Budějovice", "ceske budejovice"},
      {"Straße", "strasse"},
      {"Ñuñoa", "nunoa"},
      {"Ålesund", "alesund"},
      {"İstanbul", "istanbul"},  // a capital dotted I lower-cases to i and a combining dot
      {"Isparta ıĞdır", "isparta igdir"},
      {"Eskişehir Muğla", "eskisehir mugla"},   // letters the table lacks fold all the same
      {"Йошкар-Ола", "иошкар ола"},
      {"Королёв", "королев"},
      {"КОРОЛЁВ", "королев"},
      {"Cafe\u0301", "cafe"},  // a combining accent
      {"  new-york_city \u2014 north\u2013east\t", "new york city north east"},
      {" -_\u2013\u2014 ", ""},
      {"القاهرة", "القاهرة"},
      {"北京", "北京"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeLocationSearch(in), out) << "'" << in << "'";
}

std::vector<VpnCountry> catalogue() {
  constexpr const char* kText = R"([
    {"id":"ch","flag":"CH","names":[{"lang":"en","name":"Switzerland"}],"packages":[
      {"id":"1","names":[{"lang":"en","name":"Zürich 1"}],"pricing":[{"price":"5"}]},
      {"id":"2","names":[{"lang":"en","name":"Geneva"}],"pricing":[{"price":"5"}]}]},
    {"id":"us","flag":"US","names":[{"lang":"en","name":"United States"},{"lang":"ru","name":"США"}],"packages":[
      {"id":"3","city_names":[{"lang":"en","name":"New York"},{"lang":"ru","name":"Нью-Йорк"}],"pricing":[{"price":"5"}]},
      {"id":"4","names":[{"lang":"en","name":"Yorktown"}],"location":"","pricing":[{"price":"5"}]}]},
    {"id":"br","flag":"BR","names":[{"lang":"en","name":"Brazil"}],"packages":[
      {"id":"5","names":[{"lang":"en","name":"São Paulo"}],"pricing":[{"price":"5"}]}]},
    {"id":"ru","flag":"RU","names":[{"lang":"en","name":"Russia"},{"lang":"ru","name":"Россия"}],"packages":[
      {"id":"6","city_names":[{"lang":"ru","name":"Королев"},{"lang":"en","name":"Korolyov"}],"pricing":[{"price":"5"}]}]},
    {"id":"tr","flag":"TR","names":[{"lang":"en","name":"Turkey"}],"packages":[
      {"id":"7","names":[{"lang":"en","name":"İstanbul"}],"pricing":[{"price":"5"}]}]},
    {"id":"eg","flag":"EG","names":[{"lang":"en","name":"Egypt"},{"lang":"ar","name":"مصر"}],"packages":[
      {"id":"8","city_names":[{"lang":"en","name":"Cairo"},{"lang":"ar","name":"القاهرة"}],"pricing":[{"price":"5"}]}]},
    {"id":"de","flag":"DE","names":[{"lang":"en","name":"Germany"}],"packages":[
      {"id":"9","names":[{"lang":"en","name":"Straße Town"}],"pricing":[{"price":"5"}]},
      {"id":"10","names":[{"lang":"en","name":"Berlin"}],"pricing":[{"price":"5"}]}]},
    {"id":"xx","flag":"FR","names":[{"lang":"en","name":"Unsold France"}],"packages":[
      {"id":"11","names":[{"lang":"en","name":"Paris"}]}]}
  ])";
  return vpnCountriesFromJson(json::parse(kText).value()).value();
}

std::vector<std::string> found(std::string_view query, std::string_view language = "en") {
  std::vector<std::string> out;
  for (const LocationPair& hit : searchLocations(catalogue(), query, language)) {
    out.push_back(hit.country.id + "/" + hit.city.displayName("en"));
  }
  return out;
}

using Hits = std::vector<std::string>;

TEST(SearchLocations, MatchesEveryWordAnywhereInTheNames) {
  const struct {
    const char* query;
    const char* language;
    Hits hits;
  } cases[] = {
      {"Zürich", "en", {"ch/Zürich"}},
      {"zurich", "en", {"ch/Zürich"}},
      {"ZURICH", "en", {"ch/Zürich"}},
      {"sao paulo", "en", {"br/São Paulo"}},
      {"new york", "en", {"us/New York"}},
      {"york new", "en", {"us/New York"}},
      {"new-york", "en", {"us/New York"}},
      {"new_york", "en", {"us/New York"}},
      {"нью йорк", "en", {"us/New York"}},
      {"ork", "en", {"us/New York"}},  // inside a longer word; Yorktown is not placed
      {"королёв", "en", {"ru/Korolyov"}},
      {"korolyov", "ru", {"ru/Korolyov"}},
      {"ISTANBUL", "en", {"tr/İstanbul"}},
      {"القاهرة", "ar", {"eg/Cairo"}},
      {"strasse", "en", {"de/Straße Town"}},
      {"Switzerland", "en", {"ch/Zürich", "ch/Geneva"}},
      {"Schweiz", "de", {"ch/Zürich", "ch/Geneva"}},  // the country's name in the user's language
      {"сша", "en", {"us/New York"}},                 // the country in another language it carries
      {"isviçre", "tr", {"ch/Zürich", "ch/Geneva"}},  // the built-in Turkish name, its capital İ folded
      {"paris", "en", {}},                            // a country without priced packages
      {"zurich geneva", "en", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.query, c.language), c.hits) << c.query;
}

TEST(SearchLocations, AQueryWithoutWordsListsEveryOrderableCityInOrder) {
  const Hits all = {"ch/Zürich", "ch/Geneva", "us/New York", "br/São Paulo", "ru/Korolyov",
                    "tr/İstanbul", "eg/Cairo", "de/Straße Town", "de/Berlin"};
  for (const char* query : {"", "   ", "-_\u2013\u2014", " - "}) EXPECT_EQ(found(query), all) << "'" << query << "'";
}

TEST(SearchLocations, KeepsTheCountryOrderGivenAndPairsEachCityWithItsCountry) {
  std::vector<VpnCountry> countries = catalogue();
  std::swap(countries[0], countries[6]);
  const std::vector<LocationPair> hits = searchLocations(countries, "e", "en");
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().country.id, "de");
  for (const LocationPair& hit : hits) {
    const std::vector<VpnCity> cities = hit.country.cities();
    EXPECT_NE(std::find(cities.begin(), cities.end(), hit.city), cities.end()) << hit.city.id;
    EXPECT_TRUE(hit.city.defaultPackage().has_value()) << hit.city.id;
  }
}

}  // namespace
}  // namespace korvel::app
