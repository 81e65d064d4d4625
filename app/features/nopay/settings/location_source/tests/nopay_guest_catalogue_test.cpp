// The test drive's options as a guest catalogue: grouping by country code in first-seen order,
// the package and city fields, and that the catalogue's own grouping, default choice and
// lookups (cities, defaultPackage, locate, exitOf) work on it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/settings/location_source/nopay_guest_catalogue.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"

namespace korvel::app {
namespace {

// Only an option with a region gets a probe URL, which lets a single helper build both measurable
// and entry-only options.
NopayLocationOption opt(std::string id, std::string country, std::string countryName, std::string city,
                        std::string region, bool recommended = false, bool ruOpen = false) {
  NopayLocationOption o;
  o.id = std::move(id);
  o.country = std::move(country);
  o.countryName = std::move(countryName);
  o.cityName = std::move(city);
  o.region = std::move(region);
  o.recommended = recommended;
  o.ruOpen = ruOpen;
  if (!o.region.empty()) o.probeUrl = "https://127.0.0.1:9/" + o.id;
  return o;
}

// Berlin (first, recommended), Warsaw (open from Russia), Frankfurt, an entry-only Dutch option
// without a city or region, and a second Polish option given in lower case.
std::vector<NopayLocationOption> mixed() {
  // The codes mix upper and lower case and the countries are interleaved, so grouping by raw text
  // or only by neighbouring options would fail. The spaces around Frankfurt am Main test the
  // trimming of the city id.
  return {opt("c-ber", "DE", "Germany", "Berlin", "ber-1", true),
          opt("c-waw", "PL", "Poland", "Warsaw", "waw-1", false, true),
          opt("c-fra", "de", "Germany", " Frankfurt am Main ", "fra-1"),
          opt("x-nl", "NL", "Netherlands", "", ""),
          opt("c-krk", "pl", "Poland", "Krakow", "krk-1")};
}

TEST(NopayGuestCatalogueTest, GroupsOptionsByCodeInFirstSeenOrder) {
  // Five options fold into three countries: "de" joins DE and "pl" joins PL.
  const std::vector<VpnCountry> countries = nopayGuestCatalogue(mixed());
  ASSERT_EQ(countries.size(), 3u);
  struct Row {
    std::string id, flag, defaultPackage, name;
    std::vector<std::string> packages;
    bool recommended;
    std::optional<std::string> ruReach;
  };
  // The order follows the first option of each code: DE at index 0, PL at 1, NL at 3. c-krk comes
  // last in the list but still lands in Poland, behind c-waw. Poland's "ok" comes from c-waw
  // alone, since c-krk is not open.
  const std::vector<Row> expected = {
      {"np-DE", "de", "c-ber", "Germany", {"c-ber", "c-fra"}, true, std::nullopt},
      {"np-PL", "pl", "c-waw", "Poland", {"c-waw", "c-krk"}, false, "ok"},
      {"np-NL", "nl", "x-nl", "Netherlands", {"x-nl"}, false, std::nullopt},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const VpnCountry& c = countries[i];
    const Row& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(c.id, want.id);
    EXPECT_EQ(c.flag, want.flag);
    // The default is the option that created the country, which is the earliest one in the
    // engine's order.
    EXPECT_EQ(c.defaultPackageId, want.defaultPackage);
    ASSERT_EQ(c.names.size(), 1u);
    EXPECT_EQ(c.names[0].lang, "en");
    EXPECT_EQ(c.names[0].name, want.name);
    std::vector<std::string> ids;
    for (const VpnPackage& p : c.packages) ids.push_back(p.id);
    EXPECT_EQ(ids, want.packages);
    EXPECT_EQ(c.recommended, want.recommended);
    EXPECT_EQ(c.ruReach, want.ruReach);
    // The catalogue leaves these fields alone, so they must keep the model's own defaults.
    EXPECT_TRUE(c.mobilePriceGroup.empty());
    EXPECT_FALSE(c.ruWarning);
    EXPECT_FALSE(c.clientCountry);
  }
}

TEST(NopayGuestCatalogueTest, EachOptionIsAFreePackageAndItsOwnCity) {
  const std::vector<VpnCountry> countries = nopayGuestCatalogue(mixed());
  // The two numbers are positions in the grouped result, not in the option list: Krakow is country
  // 1, package 1, although it is the fifth option.
  struct Row {
    std::size_t country, package;
    std::string name, cityId;
    std::optional<std::string> location;
    int ready;
    std::optional<std::string> ruReach;
  };
  // "ready" falls with the position among all five options, not within the country.
  const std::vector<Row> expected = {
      {0, 0, "Berlin", "np-DE-berlin", "ber-1", 5, std::nullopt},
      {0, 1, " Frankfurt am Main ", "np-DE-frankfurt am main", "fra-1", 3, std::nullopt},
      {1, 0, "Warsaw", "np-PL-warsaw", "waw-1", 4, "ok"},
      {1, 1, "Krakow", "np-PL-krakow", "krk-1", 1, std::nullopt},
      {2, 0, "Netherlands", "np-NL-netherlands", std::nullopt, 2, std::nullopt},
  };
  // The expected "ready" is five minus the option's index in the full list: Warsaw at index 1 gets
  // 4, Frankfurt at index 2 gets 3, and Krakow at index 4 gets 1.
  for (const Row& want : expected) {
    const VpnPackage& p = countries[want.country].packages[want.package];
    SCOPED_TRACE(p.id);
    ASSERT_EQ(p.names.size(), 1u);
    // The shown name keeps its outer spaces; only the city id is built from the trimmed,
    // lower-cased form.
    EXPECT_EQ(p.names[0].name, want.name);
    EXPECT_EQ(p.cityNames, p.names);
    EXPECT_EQ(p.cityId(), want.cityId);
    // An empty region must arrive as no location at all, not as an empty string.
    EXPECT_EQ(p.location, want.location);
    EXPECT_EQ(p.ready, want.ready);
    EXPECT_EQ(p.queue, 0);
    // Set for each option on its own: Krakow has none even though its country is marked "ok".
    EXPECT_EQ(p.ruReach, want.ruReach);
    ASSERT_EQ(p.pricing.size(), 1u);
    EXPECT_EQ(p.pricing[0], (Pricing{.id = "nopay", .price = "0", .pricingId = "nopay"}));
  }
  EXPECT_FALSE(countries[2].packages[0].probeUrl) << "no probe without a region";
  EXPECT_EQ(countries[0].packages[0].probeUrl, "https://127.0.0.1:9/c-ber");
}

// Checks the model's and the source's own lookups on the result, because the change-location page
// works through these and not through the raw package list.
TEST(NopayGuestCatalogueTest, TheCataloguesOwnGroupingAndLookupsWorkOnIt) {
  const std::vector<VpnCountry> countries = nopayGuestCatalogue(mixed());
  // Every package forms a city, also the one without a location.
  const std::vector<VpnCity> german = countries[0].cities();
  // Two packages with different city ids must stay two cities and not merge under their country.
  ASSERT_EQ(german.size(), 2u);
  EXPECT_EQ(german[0].id, "np-DE-berlin");
  EXPECT_EQ(german[1].id, "np-DE-frankfurt am main");
  ASSERT_EQ(countries[2].cities().size(), 1u);
  EXPECT_EQ(countries[2].cities()[0].id, "np-NL-netherlands");
  // c-ber is both the country's default package id and the German package with the higher "ready",
  // 5 against 3, so both marks point to the same choice.
  EXPECT_EQ(countries[0].defaultPackage()->id, "c-ber");

  // Frankfurt is the second city of its country, so locate has to go past a city that does not
  // match and still return the right country with it.
  const std::optional<LocationPair> frankfurt = NopayLocationSource::locate(countries, "c-fra");
  ASSERT_TRUE(frankfurt);
  EXPECT_EQ(frankfurt->country.id, "np-DE");
  EXPECT_EQ(frankfurt->city.id, "np-DE-frankfurt am main");
  // An unknown id and a missing id both end in no place, so callers need only one check.
  EXPECT_FALSE(NopayLocationSource::locate(countries, "c-none"));
  EXPECT_FALSE(NopayLocationSource::locate(countries, std::nullopt));
}

TEST(NopayGuestCatalogueTest, NoOptionsNoCountries) {
  EXPECT_TRUE(nopayGuestCatalogue({}).empty());
  // The id helper upper-cases the code itself, so callers may pass it in either case.
  EXPECT_EQ(nopayGuestCountryId("de"), "np-DE");
}

}  // namespace
}  // namespace korvel::app
