/*
 * Feeds small JSON objects to AccountInfo::fromJson and checks the accessors, then what toJson
 * writes back. Reading is tolerant: a value of the wrong type falls back to a default or to text,
 * and none of the cases expects an exception. Writing is sparse: four text fields appear even when
 * empty, while other fields at their default are left out. Some fields are read but not written,
 * so the JSON that comes out can be smaller than the JSON that went in.
 */
#include "app/models/account_info.h"

#include <gtest/gtest.h>

#include <limits>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parse(const char* text) { return json::parse(text).value(); }

TEST(AccountInfoTest, AnEmptyObjectGivesTheDefaults) {
  AccountInfo info = AccountInfo::fromJson(json::Json::object());
  EXPECT_EQ(info.clientId(), "");
  EXPECT_FALSE(info.createdAt());
  EXPECT_TRUE(info.trialAtCheckout());
  EXPECT_TRUE(info.trialOfferWindow());
  EXPECT_TRUE(info.updateBannerEnabled());
  EXPECT_TRUE(info.rireConnectEnabled());
  EXPECT_FALSE(info.speedTestButtonEnabled());
  EXPECT_FALSE(info.inAppCheckout());
  EXPECT_EQ(info.usdRubRate(), 0);
  // Switches that default to on are missing here although their accessors return true, because
  // toJson leaves defaults out. The four text keys stay even when empty.
  EXPECT_EQ(info.toJson(), parse(R"({"client_id": "", "email": "", "currency": "", "total_credits": ""})"));
}

TEST(AccountInfoTest, SwitchesAreOnUnlessExplicitlyOff) {
  // Off takes false, a zero number, or the texts "false" and "0". Anything else in the table stays
  // on, including null and the text "no", so an unclear value does not disable a feature.
  const std::pair<const char*, bool> values[] = {{"false", false}, {"0", false},       {"0.0", false},
                                                 {R"("false")", false}, {R"("0")", false}, {"true", true},
                                                 {"1", true},           {R"("no")", true}, {"null", true}};
  for (const auto& [raw, on] : values) {
    json::Json data = json::Json::object();
    data["trial_at_checkout"] = parse(raw);
    AccountInfo info = AccountInfo::fromJson(data);
    EXPECT_EQ(info.trialAtCheckout(), on) << raw;
    // On is the default and is not written; the key appears just for the off state.
    EXPECT_EQ(info.toJson().contains("trial_at_checkout"), !on) << raw;
  }
  AccountInfo off = AccountInfo::fromJson(parse(R"({"trial_at_checkout": "0"})"));
  // The text "0" comes back as JSON false: the parsed state is written, not the value that was
  // sent.
  EXPECT_EQ(off.toJson()["trial_at_checkout"], false);
}

TEST(AccountInfoTest, RatesCountOnlyFinitePositiveNumbers) {
  // The pairs hold Json values rather than texts because JSON has no literal for infinity. A rate
  // sent as text gives 0 even when it spells a valid number: "95.5" is refused while 95.5 and the
  // integer 12 are taken.
  const std::pair<json::Json, double> values[] = {{95.5, 95.5}, {"95.5", 0}, {-3.0, 0}, {0, 0}, {12, 12},
                                                  {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& [raw, rate] : values) {
    json::Json data{{"usd_rub_rate", raw}, {"usd_local_rate", raw}};
    AccountInfo info = AccountInfo::fromJson(data);
    EXPECT_EQ(info.usdRubRate(), rate) << raw.dump();
    EXPECT_EQ(info.usdLocalRate(), rate) << raw.dump();
    // A rate of 0 means there is none, so the key is left out instead of being written as 0.
    EXPECT_EQ(info.toJson().contains("usd_rub_rate"), rate > 0);
  }
}

TEST(AccountInfoTest, CurrencyAndMethodListsAreCleaned) {
  AccountInfo info = AccountInfo::fromJson(parse(
      R"({"local_currency": "  try ", "unavailable_methods": ["   ", 5, "  card  "],
          "unavailable_subscription_methods": "card", "total_credits": 12.5, "client_id": 77})"));
  // Trimmed and upper-cased: "  try " becomes "TRY".
  EXPECT_EQ(info.localCurrency(), "TRY");
  // Of the three elements, the blank text and the number 5 are dropped and "  card  " is trimmed.
  // Numbers are not turned into text here, unlike in total_credits and client_id below.
  EXPECT_EQ(info.unavailableMethods(), (std::vector<std::string>{"card"}));
  // A bare "card" is not treated as a list of one; a value that is no list gives an empty list.
  EXPECT_TRUE(info.unavailableSubscriptionMethods().empty());
  EXPECT_EQ(info.totalCredits(), "12.5");
  EXPECT_EQ(info.clientId(), "77");
  // The list is read but not written, so it does not survive a trip through toJson.
  EXPECT_FALSE(info.toJson().contains("unavailable_methods"));
}

TEST(AccountInfoTest, SpeedTestButtonNeedsTrueOneOrTheTextTrue) {
  // This switch defaults to off and has its own rule for on. The number 1 counts but the text "1"
  // does not, and 2 is not taken as true.
  const std::pair<const char*, bool> values[] = {{"true", true}, {"1", true},        {R"("true")", true},
                                                 {R"("1")", false}, {"2", false},    {"false", false}};
  for (const auto& [raw, on] : values) {
    json::Json data = json::Json::object();
    data["speed_test_button_enabled"] = parse(raw);
    EXPECT_EQ(AccountInfo::fromJson(data).speedTestButtonEnabled(), on) << raw;
  }
}

struct GatewayCase {
  const char* data;
  bool allows;
};

TEST(AccountInfoTest, GatewayCheckoutNeedsInAppCheckoutAndAReason) {
  // Two conditions must hold together. in_app_checkout must be JSON true, as the last row with the
  // text "true" shows. Then either the country is RU or IR, with " ir " trimmed and its case
  // ignored, or the reason is one of the two listed words. DE without a reason therefore fails.
  const GatewayCase cases[] = {
      {R"({"in_app_checkout": false, "checkout_country": "RU"})", false},
      {R"({"in_app_checkout": true, "checkout_country": " ir "})", true},
      {R"({"in_app_checkout": true, "checkout_country": "RU"})", true},
      {R"({"in_app_checkout": true, "checkout_country": "DE"})", false},
      {R"({"in_app_checkout": true, "checkout_reason": "store_catalog_failed"})", true},
      {R"({"in_app_checkout": true, "checkout_reason": "current_storefront"})", true},
      {R"({"in_app_checkout": "true", "checkout_reason": "current_storefront"})", false},
  };
  for (const GatewayCase& c : cases) EXPECT_EQ(AccountInfo::fromJson(parse(c.data)).allowsGatewayCheckout(), c.allows) << c.data;
  // storeCatalogFailed looks at the reason alone and holds even though in_app_checkout is missing.
  EXPECT_TRUE(AccountInfo::fromJson(parse(R"({"checkout_reason": "store_catalog_failed"})")).storeCatalogFailed());
}

TEST(AccountInfoTest, ToJsonWritesKeptFieldsInOrderAndReadsBackTheSame) {
  // ru_sbp_v1_default stands first here and last in the expected keys, which shows that toJson
  // follows its own order and not that of the input.
  json::Json data = parse(R"({
    "ru_sbp_v1_default": 0, "client_id": "c1", "email": "a@b.c", "currency": "USD", "total_credits": "3",
    "created_at": "2026-03-04T05:06:07+02:00", "preferred_language": "de", "registration_provider": "email",
    "store_billing_blocked": true, "home_country": "DE", "checkout_country": "RU", "network_country": "FI",
    "in_app_checkout": true, "checkout_reason": "x", "checkout_open_mode": "external", "checkout_ab": "b",
    "trial_ab": "t", "trial_offer_window": false, "review_prompt_eligible": true, "usd_rub_rate": 90,
    "local_currency": "eur", "usd_local_rate": 0.9, "vpn_status_design": " compact ",
    "update_banner_enabled": false, "rire_connect_enabled": "false", "rire_multi_route_x2_enabled": false,
    "unavailable_methods": ["sbp"]})");
  AccountInfo info = AccountInfo::fromJson(data);
  EXPECT_EQ(info.vpnStatusDesign(), "compact");
  EXPECT_FALSE(info.updateBannerEnabled());
  json::Json out = info.toJson();
  std::vector<std::string> keys;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  // vpn_status_design, update_banner_enabled and unavailable_methods were in the input but are
  // missing here: they are read and not written. A new written field has to be added to this list
  // at its exact position.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "client_id", "email", "currency", "total_credits", "created_at", "preferred_language",
                      "registration_provider", "store_billing_blocked", "home_country", "checkout_country",
                      "network_country", "in_app_checkout", "checkout_reason", "checkout_open_mode", "checkout_ab",
                      "trial_ab", "trial_offer_window", "review_prompt_eligible", "usd_rub_rate", "local_currency",
                      "usd_local_rate", "rire_connect_enabled", "rire_multi_route_x2_enabled", "ru_sbp_v1_default"}));
  // The offset is folded into UTC: 05:06:07 at +02:00 is 03:06:07Z. Milliseconds are written even
  // when zero.
  EXPECT_EQ(out["created_at"], "2026-03-04T03:06:07.000Z");
  // The comparison is with out, not data, since data still holds the dropped keys and values
  // before cleaning. Reading what was written and writing it again must change nothing.
  EXPECT_EQ(AccountInfo::fromJson(out).toJson(), out);
}

TEST(AccountInfoTest, AnUnreadableCreationTimeIsNone) {
  EXPECT_FALSE(AccountInfo::fromJson(parse(R"({"created_at": "soon"})")).createdAt());
  // A bare number is not accepted as a time either; it gives none instead of an error.
  EXPECT_FALSE(AccountInfo::fromJson(parse(R"({"created_at": 1700000000})")).createdAt());
}

}  // namespace
}  // namespace korvel::app
