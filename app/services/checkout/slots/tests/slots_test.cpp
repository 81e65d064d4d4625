// The shared refusal table, the plural forms and labels of the checkout, and the one-time
// quantity rules.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/checkout/slots/one_time_quantity.h"
#include "app/services/checkout/slots/plural_label.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/slots/shared_vpn_failure.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

namespace l10n = toolkit::l10n;

TEST(SharedVpnFailureTest, EveryCodeOfTheTableHasItsText) {
  struct Case {
    const char* code;
    const char* key;
  };
  const Case cases[] = {
      {"shared_personal_unavailable", "shared_error_sold_out"},
      {"shared_store_unavailable", "shared_error_store"},
      {"shared_store_quote_unavailable", "shared_error_store"},
      {"shared_store_tariff_mismatch", "shared_error_store"},
      {"shared_location_mismatch", "shared_error_location"},
      {"shared_promo_unavailable", "shared_error_option"},
      {"shared_trial_unavailable", "shared_error_option"},
      {"shared_quantity_unavailable", "shared_error_option"},
      {"shared_quantity_locked", "shared_error_option"},
      {"shared_relay_unavailable", "shared_error_option"},
      {"shared_subscription_slot_unavailable", "shared_error_option"},
      {"shared_capacity_limited", "shared_error_capacity"},
      {"shared_capacity_preparing", "shared_error_capacity"},
      {"shared_guest_unavailable", "shared_error_guest"},
      {"shared_offer_expired", "shared_error_offer_expired"},
      {"shared_personal_operation_unsupported", "shared_error_operation"},
  };
  for (const Case& c : cases) {
    const std::optional<SharedVpnFailure> failure = sharedVpnFailure(json::Json{{"error_code", c.code}});
    ASSERT_TRUE(failure) << c.code;
    EXPECT_EQ(failure->code, c.code);
    EXPECT_EQ(failure->message, MyAPI::tr(c.key)) << c.code;
  }
}

TEST(SharedVpnFailureTest, OtherBodiesHoldNoSharedFailure) {
  EXPECT_FALSE(sharedVpnFailure(json::Json{{"error_code", "promo_expired"}}));
  EXPECT_FALSE(sharedVpnFailure(json::Json{{"code", "shared_offer_expired"}})) << "only error_code names it";
  EXPECT_FALSE(sharedVpnFailure(json::Json::array({"shared_offer_expired"})));
  EXPECT_FALSE(sharedVpnFailure(json::Json("shared_offer_expired")));
  EXPECT_FALSE(sharedVpnFailure(json::Json{{"error_code", 42}}));
}

// Texts whose every plural form names itself.
l10n::Localizations formTexts(const char* language) {
  return l10n::Localizations(
      l10n::Locale(language),
      l10n::Translations::parse(R"({"k.zero": "zero {count}", "k.one": "one {count}", "k.two": "two {count}",
          "k.few": "few {count}", "k.many": "many {count}", "k.other": "other {count}",
          "zel_duration.month.zero": "zero", "zel_duration.month.one": "one", "zel_duration.month.two": "two",
          "zel_duration.month.few": "few", "zel_duration.month.many": "many", "zel_duration.month.other": "other",
          "recurring_slots.one": "one", "recurring_slots.few": "few", "recurring_slots.many": "many",
          "recurring_slots.other": "other"})"),
      l10n::Locale("en"), l10n::Translations());
}

TEST(PluralLabelTest, FormsFollowTheLocaleWithOneForOneAndArabicZeroAndTwo) {
  struct Case {
    const char* language;
    std::int64_t count;
    const char* text;
  };
  const Case cases[] = {
      {"ru", 5, "many 5"}, {"ru", 21, "one 21"}, {"ru", 3, "few 3"},   {"en", 5, "other 5"}, {"en", 1, "one 1"},
      {"en", 0, "other 0"}, {"ar", 2, "two 2"}, {"ar", 0, "zero 0"},  {"ar", 3, "few 3"},   {"ar", 11, "many 11"},
      {"zh", 1, "one 1"},   {"zh", 2, "other 2"}, {"lv", 0, "other 0"}, {"iw", 2, "other 2"}, {"fr", 0, "one 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sharedCapacityPlural(formTexts(c.language), "k", c.count), c.text) << c.language << " " << c.count;
  }
}

// Texts holding exactly the CLDR forms of their language, as the shipped translation files do,
// with an English fallback that names itself.
l10n::Localizations cldrTexts(const char* language, const char* forms) {
  return l10n::Localizations(l10n::Locale(language), l10n::Translations::parse(forms), l10n::Locale("en"),
                             l10n::Translations::parse(R"({"k.one": "en one", "k.other": "en other"})"));
}

TEST(PluralLabelTest, LanguagesWithOnlyTheirCldrFormsStayInTheirLanguage) {
  struct Case {
    const char* language;
    const char* forms;
    std::int64_t count;
    const char* text;
  };
  const char* en = R"({"k.one": "one {count}", "k.other": "other {count}"})";
  const char* fr = R"({"k.one": "un {count}", "k.many": "beaucoup {count}", "k.other": "autre {count}"})";
  const char* ru = R"({"k.one": "odin {count}", "k.few": "neskolko {count}", "k.many": "mnogo {count}",
      "k.other": "drugoe {count}"})";
  const char* ar = R"({"k.zero": "sifr {count}", "k.one": "wahid {count}", "k.two": "ithnan {count}",
      "k.few": "qalil {count}", "k.many": "kathir {count}", "k.other": "akhar {count}"})";
  const char* zh = R"({"k.other": "ge {count}"})";
  const char* id = R"({"k.other": "buah {count}"})";
  const Case cases[] = {
      {"en", en, 0, "other 0"},   {"en", en, 1, "one 1"},         {"en", en, 7, "other 7"},
      {"fr", fr, 0, "un 0"},      {"fr", fr, 1, "un 1"},          {"fr", fr, 2, "autre 2"},
      {"ru", ru, 0, "mnogo 0"},   {"ru", ru, 1, "odin 1"},        {"ru", ru, 3, "neskolko 3"},
      {"ru", ru, 21, "odin 21"},  {"ar", ar, 0, "sifr 0"},        {"ar", ar, 1, "wahid 1"},
      {"ar", ar, 2, "ithnan 2"},  {"ar", ar, 11, "kathir 11"},    {"zh", zh, 0, "ge 0"},
      {"zh", zh, 1, "ge 1"},      {"zh", zh, 5, "ge 5"},          {"id", id, 0, "buah 0"},
      {"id", id, 1, "buah 1"},    {"id", id, 2, "buah 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pluralLabel(cldrTexts(c.language, c.forms), "k", c.count), c.text) << c.language << " " << c.count;
  }
}

TEST(CheckoutLabelsTest, TermsAndSlotCountsUseTheirPluralKeys) {
  EXPECT_EQ(planDurationLabel(formTexts("de"), 1), "one");
  EXPECT_EQ(planDurationLabel(formTexts("zh"), 1), "one");
  EXPECT_EQ(planDurationLabel(formTexts("ru"), 12), "many");
  EXPECT_EQ(planDurationLabel(formTexts("en"), 12), "other");
  EXPECT_EQ(planDurationLabel(formTexts("ar"), 2), "two");
  EXPECT_EQ(planDurationLabel(formTexts("ar"), 0), "zero");
  EXPECT_EQ(slotCountLabel(formTexts("ru"), 3), "few");
}

TEST(CheckoutLabelsTest, OnlyTheExactSharedNameIsShortened) {
  EXPECT_EQ(sharedTariffDisplayLabel("  SHARED VPN \t", true), "SHARED");
  EXPECT_EQ(sharedTariffDisplayLabel("SHARED VPN", false), "SHARED VPN");
  EXPECT_EQ(sharedTariffDisplayLabel(" Shared VPN ", true), " Shared VPN ") << "unchanged, not trimmed";
  EXPECT_EQ(sharedTariffDisplayLabel("SHARED VPN PLUS", true), "SHARED VPN PLUS");
}

using Places = std::vector<std::optional<std::string>>;

TEST(OneTimeQuantityTest, PlacesArePickedFirstThenExtrasThenGaps) {
  const std::vector<std::string> two = {"de", "nl"};
  const Places places = oneTimeSlotPlaces<std::string>(two, 4, {std::string("fi")}, std::nullopt);
  EXPECT_EQ(places, (Places{"de", "nl", "fi", std::nullopt}));
  EXPECT_EQ(oneTimeSlotsMissing(places), 1);
  EXPECT_TRUE(oneTimeOrderLocations<std::string>(two, 4, {std::string("fi")}, std::nullopt).empty());
  EXPECT_EQ(oneTimeOrderLocations<std::string>(two, 3, {std::string("fi")}, std::nullopt),
            (std::vector<std::string>{"de", "nl", "fi"}));

  EXPECT_EQ(oneTimeSlotPlaces<std::string>({}, 3, {std::string("fi")}, std::string("home")),
            (Places{"home", "fi", std::nullopt}));
  EXPECT_EQ(oneTimeSlotPlaces<std::string>({"a", "b", "c"}, 2, {std::string("x")}, std::nullopt), (Places{"a", "b"}));
  EXPECT_TRUE(oneTimeSlotPlaces<std::string>({"a", "b"}, 1, {}, std::nullopt).empty());
  EXPECT_TRUE(oneTimeSlotPlaces<std::string>({}, 3, {std::string("x")}, std::nullopt).empty()) << "no base";
}

TEST(OneTimeQuantityTest, ExtrasAreCutToTheNewQuantity) {
  const std::vector<int> three = {1, 2, 3};
  EXPECT_EQ(oneTimeExtrasFor(three, 0, 3), (std::vector<int>{1, 2})) << "no picked location counts as one";
  EXPECT_TRUE(oneTimeExtrasFor(three, 0, 1).empty());
  EXPECT_EQ(oneTimeExtrasFor(three, 1, 9), three) << "not padded";
}

TEST(OneTimeQuantityTest, TheLargestQuantityTheStoreSells) {
  EXPECT_EQ(storeOneTimeMaxQuantity(20, [](int q) { return q == 2 || q == 5 || q == 10; }), 10);
  EXPECT_EQ(storeOneTimeMaxQuantity(20, [](int) { return false; }), 1);
  EXPECT_EQ(storeOneTimeMaxQuantity(1, [](int) { return true; }), 1);
}

}  // namespace
}  // namespace korvel::app
