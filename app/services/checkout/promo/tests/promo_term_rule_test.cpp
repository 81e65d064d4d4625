// Which promo offers a term shows, the automatic annual code, and the offer buttons' texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/promo_term_rule.h"

namespace korvel::app {
namespace {

// Codes are returned as they stand in the offers, with their spaces and case, so the tests can see
// that filtering does not rewrite an offer.
std::vector<std::string> codes(const std::vector<json::Json>& offers) {
  std::vector<std::string> out;
  for (const json::Json& offer : offers) out.push_back(offer.value("code", json::Json("")).get<std::string>());
  return out;
}

// Codes are compared trimmed and without regard to case, so "  start-now " is hidden for 12 months
// too. For one month all three offers stay, in their order.
TEST(PromoTermRuleTest, IntroductoryCodesAreHiddenOnlyForTheAnnualTerm) {
  const std::vector<json::Json> offers = {json::Json{{"code", "START20"}},
                                          json::Json{{"code", "  start-now "}},
                                          json::Json{{"code", "SPRING20"}}};
  EXPECT_EQ(codes(visiblePromoOffers(offers, 12, "")), (std::vector<std::string>{"SPRING20"}));
  EXPECT_EQ(codes(visiblePromoOffers(offers, 1, "")), (std::vector<std::string>{"START20", "  start-now ", "SPRING20"}));
  EXPECT_TRUE(promoHiddenForTerm(" start20 ", 12));
  EXPECT_FALSE(promoHiddenForTerm("START20", 1));
  EXPECT_FALSE(promoHiddenForTerm("SPRING20", 12));
}

TEST(PromoTermRuleTest, TheAutomaticCodeIsAppendedOnce) {
  struct Case {
    const char* name;
    std::vector<json::Json> offers;
    int term;
    const char* automatic;
    std::vector<json::Json> shown;
  };
  const json::Json spring{{"code", "SPRING20"}};
  // The appended code is upper-cased, and its percent comes from at most the last two trailing
  // digits: SAVE5 gives 5, BONUS100 gives 0 from "00", and WELCOME gets no percent key. An offer
  // that already has the code blocks the append, even with other case or spaces.
  const Case cases[] = {
      {"annual-only code for a month", {spring}, 1, "year25", {spring}},
      {"annual-only code for a year", {spring}, 12, "year25", {spring, json::Json{{"code", "YEAR25"}, {"percent", 25}}}},
      {"already offered", {json::Json{{"code", " year25"}}}, 12, "YEAR25", {json::Json{{"code", " year25"}}}},
      {"no trailing digits", {}, 1, "WELCOME", {json::Json{{"code", "WELCOME"}}}},
      {"three trailing digits keep two", {}, 1, "BONUS100", {json::Json{{"code", "BONUS100"}, {"percent", 0}}}},
      {"one trailing digit", {}, 1, "SAVE5", {json::Json{{"code", "SAVE5"}, {"percent", 5}}}},
      {"empty", {spring}, 12, "  ", {spring}},
  };
  for (const Case& c : cases) EXPECT_EQ(visiblePromoOffers(c.offers, c.term, c.automatic), c.shown) << c.name;
}

// The word "none", an empty code or a false flag all give an empty code, which visiblePromoOffers
// takes as nothing to append.
TEST(PromoTermRuleTest, AnnualAutomaticCode) {
  EXPECT_EQ(annualAutoPromoCode(" none ", true), "");
  EXPECT_EQ(annualAutoPromoCode("year25", true), "YEAR25");
  EXPECT_EQ(annualAutoPromoCode("year25", false), "");
  EXPECT_EQ(annualAutoPromoCode("", true), "");
  EXPECT_TRUE(isAnnualOnlyAutoPromoCode(" renew25"));
  EXPECT_FALSE(isAnnualOnlyAutoPromoCode("YEAR20"));
}

// Each test sets its own translate hook; clearing it here keeps it from reaching the next test.
class PromoOfferLabelTest : public ::testing::Test {
 protected:
  void TearDown() override { MyAPI::hooks().translate = nullptr; }
};

TEST_F(PromoOfferLabelTest, Labels) {
  MyAPI::hooks().translate = [](std::string_view key) {
    return key == "promo_campaign_welcome" ? std::string("Welcome offer") : std::string(key);
  };
  struct Case {
    json::Json offer;
    std::string label;
  };
  // A name that equals the code apart from case is dropped, so the code is not shown twice. A real
  // name takes the place of the percent, while the welcome text of START20 keeps it. A percent
  // that is zero or text is left out.
  const Case cases[] = {
      {json::Json{{"code", "START20"}, {"percent", 20}}, "Welcome offer · START20 · −20%"},
      {json::Json{{"code", " start20 "}}, "Welcome offer · start20"},
      {json::Json{{"code", "SPRING20"}, {"name", "spring20"}}, "SPRING20"},
      {json::Json{{"code", "SPRING20"}, {"name", " Spring sale "}, {"percent", 20}}, "Spring sale · SPRING20"},
      {json::Json{{"code", "SPRING20"}, {"percent", 20}}, "SPRING20 · −20%"},
      {json::Json{{"code", "SPRING20"}, {"percent", 0}}, "SPRING20"},
      {json::Json{{"code", "SPRING20"}, {"percent", "20"}}, "SPRING20"},
      {json::Json{{"code", 2026}}, "2026"},
      {json::Json::object(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(promoOfferLabel(c.offer), c.label) << c.offer.dump();
}

// The hook returns the key itself, which means there is no translation; the label then drops that
// part so that no raw key is shown to the user.
TEST_F(PromoOfferLabelTest, AnUntranslatedWelcomeTextLeavesTheCodeAndPercent) {
  MyAPI::hooks().translate = [](std::string_view key) { return std::string(key); };
  EXPECT_EQ(promoOfferLabel(json::Json{{"code", "START20"}, {"percent", 20}}), "START20 · −20%");
}

}  // namespace
}  // namespace korvel::app
