// The catalogue rules of the order flows: which packages are on shared sale, the catalogue
// reduced to shared seats, the preselection from a purchase entry's hints, and the price a
// slot order names.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/change_location/orders/shared_locations.h"
#include "app/pages/settings/change_location/orders/slot_orders.h"

namespace korvel::app {
namespace {

json::Json price(const std::string& id, const std::string& term, const std::string& period,
                 std::optional<bool> sharedAvailable = std::nullopt) {
  json::Json p{{"id", id}, {"price", "5.00"}, {"currency", "USD"}, {"term", term}, {"period", period}, {"pricing_id", "p-" + id}};
  if (sharedAvailable) p["shared_vpn"] = json::Json{{"price", "2.00"}, {"currency", "USD"}, {"available", *sharedAvailable}};
  return p;
}

json::Json package(const std::string& id, const std::string& cityId, const std::string& city, json::Json prices) {
  return json::Json{{"id", id},
                    {"city_id", cityId},
                    {"ready", 5},
                    {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"pricing", std::move(prices)}};
}

VpnCountry country(const std::string& id, const std::string& flag, json::Json packages, bool recommended = false,
                   std::optional<std::string> defaultPackage = std::nullopt) {
  json::Json c{{"id", id}, {"flag", flag}, {"packages", std::move(packages)}};
  if (recommended) c["recommended"] = true;
  if (defaultPackage) c["default_package_id"] = *defaultPackage;
  return VpnCountry::fromJson(c).value();
}

VpnPackage pkg(json::Json prices) { return VpnPackage::fromJson(package("1", "x", "X", std::move(prices))).value(); }

// Germany: Frankfurt on shared sale, New York (sic) Berlin by default without it; France:
// Paris on shared sale; Spain: nothing shared.
std::vector<VpnCountry> catalogue() {
  return {country("es", "ES", json::Json::array({package("40", "mad", "Madrid", json::Json::array({price("m40", "1", "month")}))})),
          country("de", " de ",
                  json::Json::array({package("10", "ber", "Berlin", json::Json::array({price("m10", "1", "month", false)})),
                                     package("11", "fra", "Frank  Furt",
                                             json::Json::array({price("m11", "1", "month", true)}))}),
                  false, "10"),
          country("fr", "FR", json::Json::array({package("20", "par", "Paris", json::Json::array({price("m20", "1", "month", true)}))}),
                  true)};
}

TEST(SharedLocations, OnSaleOnlyWithAnAvailableQuote) {
  EXPECT_TRUE(sharedOnSale(pkg(json::Json::array({price("a", "1", "month"), price("b", "12", "month", true)}))));
  EXPECT_FALSE(sharedOnSale(pkg(json::Json::array({price("a", "1", "month", false)}))));
  EXPECT_FALSE(sharedOnSale(pkg(json::Json::array({price("a", "1", "month")}))));
}

TEST(SharedLocations, CatalogueKeepsOnlyPackagesOnSharedSale) {
  const std::vector<VpnCountry> shared = sharedSlotCountries(catalogue());
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0].id, "de");
  ASSERT_EQ(shared[0].packages.size(), 1u);
  EXPECT_EQ(shared[0].packages[0].id, "11");
  EXPECT_EQ(shared[0].defaultPackageId, "10") << "every other field stays";
  ASSERT_EQ(shared[0].cities().size(), 1u);
  EXPECT_EQ(shared[0].cities()[0].id, "fra");
  EXPECT_EQ(shared[1].id, "fr");
  EXPECT_TRUE(sharedSlotCountries({catalogue()[0]}).empty());
}

TEST(SharedLocations, HintsPickTheLocation) {
  struct Case {
    std::optional<std::string> city;
    std::optional<std::string> country;
    bool sharedOnly;
    const char* countryId;
    const char* cityId;
  };
  const Case cases[] = {
      // City names compare trimmed, in lower case and with white space runs as one blank.
      {" FRANK   furt ", "DE", false, "de", "fra"},
      {"fra", "de", false, "de", "fra"},
      // Without a matching city: the country's sold city (its default when it qualifies).
      {"nowhere", "DE", false, "de", "ber"},
      // Shared only: Berlin is not on shared sale, so Frankfurt is sold.
      {"Berlin", "DE", true, "de", "fra"},
      // No country hint: the city hint is ignored; the first recommended country.
      {"Frankfurt", std::nullopt, false, "fr", "par"},
      {std::nullopt, "", false, "fr", "par"},
      // A flag nobody has: recommended first, then the rest.
      {std::nullopt, "zz", false, "fr", "par"},
  };
  for (const Case& c : cases) {
    std::optional<LocationPair> picked = pickSharedLocation(catalogue(), c.city, c.country, c.sharedOnly);
    ASSERT_TRUE(picked) << c.city.value_or("-") << " / " << c.country.value_or("-");
    EXPECT_EQ(picked->country.id, c.countryId) << c.city.value_or("-") << " / " << c.country.value_or("-");
    EXPECT_EQ(picked->city.id, c.cityId) << c.city.value_or("-") << " / " << c.country.value_or("-");
  }
  EXPECT_FALSE(pickSharedLocation({catalogue()[0]}, std::nullopt, "es", true));
}

TEST(SlotOrderPrices, PersonalTakesTheMonthlyPriceElseTheFirst) {
  EXPECT_EQ(defaultPricingForSlotOrder(pkg(json::Json::array({price("y", "12", "month"), price("m", "1", "month")})))->id, "m");
  EXPECT_EQ(defaultPricingForSlotOrder(pkg(json::Json::array({price("y", "1", "year"), price("h", "6", "month")})))->id, "y");
  EXPECT_FALSE(defaultPricingForSlotOrder(pkg(json::Json::array())));
}

TEST(SlotOrderPrices, SharedIgnoresPricesWithoutAnAvailableQuote) {
  EXPECT_EQ(sharedPricingForSlotOrder(
                pkg(json::Json::array({price("m", "1", "month", false), price("y", "12", "month", true)})))->id,
            "y");
  EXPECT_EQ(sharedPricingForSlotOrder(
                pkg(json::Json::array({price("y", "12", "month", true), price("m", "1", "month", true)})))->id,
            "m");
  EXPECT_FALSE(sharedPricingForSlotOrder(pkg(json::Json::array({price("m", "1", "month")}))));
}

}  // namespace
}  // namespace korvel::app
