/*
 * Pins down the test cart's JSON form, its signature and its account rules. The tests start either
 * from pairCart, which sets all the optional members, or from short JSON texts that leave members
 * out. Tables of cases then vary one condition after another, with the case name traced so that a
 * failure shows which row it was.
 */
#include "app/features/nopay/checkout/cart/nopay_test_cart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// For well-formed text: the result is unwrapped without a check, so a typing error in a case does
// not pass as a refused cart.
json::Json parsed(const std::string& text) { return json::parse(text).value(); }

// A guest's pair cart with the optional members filled in, so a member lost by toJson or fromJson
// breaks the round trip.
NopayTestCart pairCart() {
  return {.account = "",
          .accountBeforeTest = false,
          .tab = "shared",
          .trialId = 41,
          .savedAtMs = 1'700'000'000'000,
          .exit = {.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"},
          .entry = NopayPlace{.country = "RU", .countryName = "Russia", .cityName = "Moscow"},
          .pair = true,
          .direct = CarryoverDirect{.country = "RU", .on = true},
          .carryover = Carryover{.mode = "pair", .quantity = 2}};
}

TEST(NopayTestCartTest, ReadsOnlyWithATrialAndANamedExit) {
  struct Case {
    const char* name;
    const char* json;
    bool reads;
  };
  // The refused rows each spoil one part of the minimal cart: the trial id, the exit's country,
  // the exit itself or the outer object.
  const std::vector<Case> cases = {
      {"minimal", R"({"trial_id": 1, "exit": {"country": "DE"}})", true},
      {"trial id cut to an integer", R"({"trial_id": 12.7, "exit": {"country": "DE"}})", true},
      {"trial id as a text", R"({"trial_id": "1", "exit": {"country": "DE"}})", false},
      {"no trial id", R"({"exit": {"country": "DE"}})", false},
      {"exit country empty", R"({"trial_id": 1, "exit": {"country": ""}})", false},
      {"exit country not a text", R"({"trial_id": 1, "exit": {"country": 49}})", false},
      {"exit not an object", R"({"trial_id": 1, "exit": "DE"})", false},
      {"not an object", R"([{"trial_id": 1, "exit": {"country": "DE"}}])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NopayTestCart::fromJson(parsed(c.json)).has_value(), c.reads);
  }
  // A fractional id is cut, not refused: 12.7 becomes 12.
  EXPECT_EQ(NopayTestCart::fromJson(parsed(R"({"trial_id": 12.7, "exit": {"country": "DE"}})"))->trialId, 12);
}

TEST(NopayTestCartTest, LenientMembersTakeTheirDefaults) {
  struct Case {
    const char* name;
    const char* extra;
    std::string tab;
    std::string account;
    std::optional<bool> before;
    bool pair;
  };
  // A wrong kind is no error: the number 5 leaves the account empty, the text "false" leaves the
  // device history unknown, and 1 does not count as true. The tab must match in exact case.
  const std::vector<Case> cases = {
      {"defaults", "", "personal", "", std::nullopt, false},
      {"shared exactly", R"(, "tab": "shared")", "shared", "", std::nullopt, false},
      {"Shared is personal", R"(, "tab": "Shared")", "personal", "", std::nullopt, false},
      {"wrong kinds", R"(, "account": 5, "account_before_test": "false", "pair": 1)", "personal", "", std::nullopt,
       false},
      {"right kinds", R"(, "account": "acc-1", "account_before_test": false, "pair": true)", "personal", "acc-1", false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra members are pasted in before the closing brace, so a non-empty extra has to begin
    // with a comma.
    const std::optional<NopayTestCart> cart =
        NopayTestCart::fromJson(parsed(std::string(R"({"trial_id": 1, "exit": {"country": "DE"})") + c.extra + "}"));
    ASSERT_TRUE(cart);
    EXPECT_EQ(cart->tab, c.tab);
    EXPECT_EQ(cart->account, c.account);
    EXPECT_EQ(cart->accountBeforeTest, c.before);
    EXPECT_EQ(cart->pair, c.pair);
    // No row gives a time or an entry, so both must take their defaults throughout.
    EXPECT_EQ(cart->savedAtMs, 0);
    EXPECT_FALSE(cart->entry);
  }
}

TEST(NopayTestCartTest, WrittenInOrderAndReadBack) {
  const NopayTestCart cart = pairCart();
  std::vector<std::string> keys;
  // Held in a variable because items() refers to the object it walks; a temporary made in the loop
  // header could be gone before the first key is read.
  const json::Json written = cart.toJson();
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"trial_id", "saved_at_ms", "exit", "entry", "pair", "direct", "carryover",
                                            "tab", "account", "account_before_test"}));
  EXPECT_EQ(NopayTestCart::fromJson(cart.toJson()), cart);

  NopayTestCart single = cart;
  // Unset members must leave their keys out altogether, not write null, while the empty account is
  // still written.
  single.entry.reset();
  single.direct.reset();
  single.carryover.reset();
  single.accountBeforeTest.reset();
  EXPECT_EQ(single.toJson().dump(),
            R"({"trial_id":41,"saved_at_ms":1700000000000,"exit":{"country":"DE","country_name":"Germany",)"
            R"("city_name":"Frankfurt"},"pair":true,"tab":"shared","account":""})");
  EXPECT_EQ(NopayTestCart::fromJson(single.toJson()), single);
}

TEST(NopayTestCartTest, SignatureIgnoresOnlyTheTime) {
  NopayTestCart later = pairCart();
  // One minute later, with all else equal, so only the time could make the signatures differ.
  later.savedAtMs += 60'000;
  EXPECT_EQ(later.signature(), pairCart().signature());
  NopayTestCart other = pairCart();
  other.exit.cityName = "Berlin";
  EXPECT_NE(other.signature(), pairCart().signature());
  // The time must not show up anywhere in the text, since a zero is written in its place.
  EXPECT_EQ(pairCart().signature().find("1700000000000"), std::string::npos);
}

TEST(NopayTestCartTest, BelongsToAndBindsToAnAccount) {
  struct Case {
    const char* name;
    std::string account;
    std::optional<bool> before;
    std::string asked;
    bool belongs;
    std::string boundAccount;
  };
  // The first three carts have an account, so the device history plays no part in them. The other
  // four are guest carts, where the history decides as soon as an account asks.
  const std::vector<Case> cases = {
      {"own account", "acc-1", true, "acc-1", true, "acc-1"},
      {"another account", "acc-1", false, "acc-2", false, "acc-1"},
      {"bound cart while signed out", "acc-1", false, "", false, "acc-1"},
      {"guest cart, signed out", "", std::nullopt, "", true, ""},
      {"guest cart, unknown device history", "", std::nullopt, "acc-2", false, ""},
      {"guest cart, device had an account", "", true, "acc-2", false, ""},
      {"guest cart, fresh device", "", false, "acc-2", true, "acc-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NopayTestCart cart = pairCart();
    cart.account = c.account;
    cart.accountBeforeTest = c.before;
    EXPECT_EQ(cart.belongsTo(c.asked), c.belongs);
    const NopayTestCart bound = cart.boundTo(c.asked);
    EXPECT_EQ(bound.account, c.boundAccount);
    // Comparing whole carts catches a boundTo that touches some member besides the account.
    NopayTestCart expected = cart;
    expected.account = c.boundAccount;
    EXPECT_EQ(bound, expected) << "nothing else changes";
  }
}

}  // namespace
}  // namespace korvel::app
