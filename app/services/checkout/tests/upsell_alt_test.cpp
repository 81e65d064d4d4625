// The paid alternative a link asks for with its "alt" query value, and the free-tier route
// it gives a shared purchase link.

#include "app/services/checkout/upsell_alt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/purchase_entry_uri.h"

namespace korvel::app {
namespace {

TEST(UpsellAltTest, TheAltValueTrimmedAndInLowerCase) {
  struct Case {
    std::optional<std::string> link;
    std::optional<UpsellAlt> alt;
  };
  const std::vector<Case> cases = {
      {"korvelvpn://buy?alt=%20Trial%20", UpsellAlt::trial},
      {"https://www.korvelvpn.test/news?x=1&alt=PERSONAL", UpsellAlt::personal},
      {"korvelvpn://buy?alt=personal&alt=trial", UpsellAlt::personal},
      {"korvelvpn://buy?alt=free", std::nullopt},
      {"korvelvpn://buy?alt=", std::nullopt},
      {"korvelvpn://buy?plan=shared", std::nullopt},
      {"korvelvpn://buy#alt=trial", std::nullopt},
      {"not a link", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.value_or("(no link)"));
    EXPECT_EQ(upsellAltOf(c.link ? text::Url::parse(*c.link) : std::nullopt), c.alt);
  }
}

TEST(UpsellAltTest, OnlyASharedOrderWithAnAlternativeTakesTheFreeRoute) {
  struct Case {
    const char* link;
    bool freeRoute;
  };
  const std::vector<Case> cases = {
      {"korvelvpn://buy?plan=shared&alt=%20Trial", true},
      {"korvelvpn://buy?plan=shared&alt=Personal", true},
      {"korvelvpn://buy?plan=shared&alt=free", false},
      {"korvelvpn://buy?plan=shared", false},
      {"korvelvpn://buy?alt=trial", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::optional<PurchaseEntry> entry = purchaseEntryFromUri(std::string_view(c.link));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->freeRoute, c.freeRoute);
  }
}

}  // namespace
}  // namespace korvel::app
