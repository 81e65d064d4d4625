// The catalogue price as the purchase screens print it: cents rounded half away from zero,
// no decimals when whole, anything that is not a number passed through as it came.

#include <gtest/gtest.h>

#include <string>

#include "app/models/catalog_price.h"

namespace korvel::app {
namespace {

struct PriceCase {
  const char* text;
  const char* shown;
};

TEST(FormatCatalogPriceTest, RoundsToTheCentAndDropsZeroDecimals) {
  const PriceCase cases[] = {
      {"7", "7"},          {"7.499", "7.50"},   {"12.5", "12.50"}, {"12.0", "12"},     {"12.00", "12"},
      {"4.994", "4.99"},   {"4.995", "5"},      {"1.005", "1.01"}, {"0.125", "0.13"},  {" 9.9 ", "9.90"},
      {"-2.345", "-2.35"}, {"-0.001", "0"},     {"1e2", "100"},    {"0.999", "1"},     {"1234567.891", "1234567.89"},
  };
  for (const PriceCase& c : cases) EXPECT_EQ(formatCatalogPrice(c.text), c.shown) << c.text;
}

TEST(FormatCatalogPriceTest, GivesBackWhatIsNotANumberUnchanged) {
  for (const char* text : {"", " ", "n/a", "4,50", "$5", "5 USD", "inf", "nan", "1.2.3"}) {
    EXPECT_EQ(formatCatalogPrice(text), text) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace korvel::app
