/*
 * Checks the texts that name a service's place: cleaning of location names, choice of a country
 * and city name for a language, the label built from them, and the tier mark. The label cases
 * depend on the lower steps, since a label takes catalog names in the user's language, cleans a
 * trailing number off and falls back to the flag's country or the raw location. The last test pins
 * the country-name lookups by themselves, which helps to tell a lookup failure from a labelling
 * one.
 */
#include "app/models/service_location_label.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/localization/catalog_names.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// The text must be a valid service record, as the tests dereference the pointer at once. The fixed
// time keeps the result independent of the clock.
ActiveServicePtr service(const std::string& text) {
  return ActiveService::fromJson(json::parse(text).value(), *time::parseIso8601("2026-05-01T12:00:00Z"));
}

TEST(CleanLocationName, RemovesANumberedVariantAtTheEnd) {
  // A trailing number goes only when a separator stands before it: a space, a hyphen, an
  // underscore, a no-break space or a run of them. "B2" and "12" have none and stay whole,
  // "Frankfurt-2a" does not end in a number, and "-7" leaves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"frankfurt-2", "frankfurt"},   {" Berlin 12 ", "Berlin"},  {"Oslo _-_ 3", "Oslo"}, {"de_1", "de"},
      {"B2", "B2"},                   {"Node42", "Node42"},       {"12", "12"},           {"-7", ""},
      {"New York", "New York"},       {"Paris - 2 ", "Paris"},    {"", ""},               {"Köln\u00a0-\u00a01", "Köln"},
      {"Frankfurt-2a", "Frankfurt-2a"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanLocationName(in), out) << "'" << in << "'";
}

struct LabelCase {
  const char* name;
  const char* json;
  const char* language;
  // Initialized in the order title, city, flag code, badge.
  ServiceLocationLabel label;
  // The text expected from detail(): city and badge joined by a middle dot, the one that is
  // present, or nothing when both are missing.
  std::optional<std::string> detail;
};

TEST(ServiceLocationLabels, ThePlaceOfEachServiceInTheUserLanguage) {
  // The shared tier shortens the label "SHARED VPN" to the badge "SHARED"; a service without that
  // tier keeps the label whole, only trimmed.
  const char* named = R"({"id":"a","location":"frankfurt-2","flag":"DE","label":"SHARED VPN","vpn_tier":"shared",
      "country_names":[{"lang":"en","name":"Germany"},{"lang":"ru","name":"Германия"}],
      "city_names":[{"lang":"en","name":"Frankfurt 2"},{"lang":"ru-RU","name":"Франкфурт"}]})";
  // Languages match by their primary part, so "ru_RU" finds both "ru" and "ru-RU". A city is
  // compared with its country after cleaning and without regard to case, so "SINGAPORE-1" is
  // dropped beside "Singapore", and the Cyrillic case needs folding beyond ASCII. Without names,
  // English shows the cleaned location while French shows the flag's country. A flag that is not
  // two letters gives no flag code. For an outside server the trimmed address replaces country,
  // flag and badge alike.
  const LabelCase cases[] = {
      {"English names", named, "en", {"Germany", "Frankfurt", "de", "SHARED"}, "Frankfurt \u00b7 SHARED"},
      {"Russian names, by the primary language", named, "ru_RU", {"Германия", "Франкфурт", "de", "SHARED"},
       "Франкфурт \u00b7 SHARED"},
      {"a language the record lacks: the country in it, the city in English", named, "de",
       {"Deutschland", "Frankfurt", "de", "SHARED"}, "Frankfurt \u00b7 SHARED"},
      {"Chinese asked as cn", R"({"id":"a","location":"x","country_names":[{"lang":"zh","name":"德国"},{"lang":"en","name":"Germany"}]})",
       "cn", {"德国", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {"a personal service keeps its whole label",
       R"({"id":"a","location":"oslo","label":" SHARED VPN ","country_names":[{"lang":"en","name":"Norway"}]})", "en",
       {"Norway", std::nullopt, std::nullopt, "SHARED VPN"}, "SHARED VPN"},
      {"a city named like its country", R"({"id":"a","location":"sg-1","flag":"sg",
          "country_names":[{"lang":"en","name":"Singapore"}],"city_names":[{"lang":"en","name":"SINGAPORE-1"}]})",
       "en", {"Singapore", std::nullopt, "sg", std::nullopt}, std::nullopt},
      {"a Cyrillic city named like its country, in another case", R"({"id":"a","location":"sg","flag":"sg",
          "country_names":[{"lang":"ru","name":"Сингапур"}],"city_names":[{"lang":"ru","name":"СИНГАПУР"}]})",
       "ru", {"Сингапур", std::nullopt, "sg", std::nullopt}, std::nullopt},
      {"no names, English: the cleaned location", R"({"id":"a","location":"amsterdam-3","flag":"NL"})", "en",
       {"amsterdam", std::nullopt, "nl", std::nullopt}, std::nullopt},
      {"no names, French: the country of the flag", R"({"id":"a","location":"amsterdam-3","flag":"NL"})", "fr",
       {"Pays-Bas", std::nullopt, "nl", std::nullopt}, std::nullopt},
      {"no names and no flag", R"({"id":"a","location":" warsaw_2 ","flag":"POL"})", "fr",
       {"warsaw", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {"a one-letter flag", R"({"id":"a","location":"x","flag":"p","country_names":[{"lang":"en","name":" "}]})", "en",
       {"x", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {"blank names count as none", R"({"id":"a","location":"rome","country_names":[{"lang":"en","name":"  "},
          {"lang":"it","name":"Italia"}]})", "en", {"Italia", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {"an outside server by its address", R"({"id":"a","access":"external","ipv4":" 203.0.113.9 ","flag":"de",
          "label":"MY","location":"x-1","country_names":[{"lang":"en","name":"Germany"}]})", "en",
       {"203.0.113.9", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {"an outside server without an address", R"({"id":"a","billing_mode":"external_justhost","location":"vps-2"})",
       "en", {"vps", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const LabelCase& c : cases) {
    // Puts the case name into the failure output, since the checks below do not print it.
    SCOPED_TRACE(c.name);
    const ServiceLocationLabel label = serviceLocationLabel(*service(c.json), c.language);
    EXPECT_EQ(label.title, c.label.title);
    EXPECT_EQ(label.city, c.label.city);
    EXPECT_EQ(label.flagCode, c.label.flagCode);
    EXPECT_EQ(label.badge, c.label.badge);
    EXPECT_EQ(label.detail(), c.detail);
  }
}

TEST(ServiceLocationLabels, OneLabelPerServiceInOrder) {
  // Services 1 and 3 share a location on purpose: equal labels are not merged, so a label's index
  // is its service's index.
  const ActiveServiceList list = {service(R"({"id":"1","location":"b-1"})"), service(R"({"id":"2","location":"a"})"),
                                  service(R"({"id":"3","location":"b-1"})")};
  const std::vector<ServiceLocationLabel> labels = serviceLocationLabels(list, "en");
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].title, "b");
  EXPECT_EQ(labels[1].title, "a");
  EXPECT_EQ(labels[2].title, "b");
}

TEST(ServiceTierMarks, OutsideSharedAndFreeServicesAreMarked) {
  struct Case {
    const char* json;
    std::optional<ServiceTierMark> mark;
  };
  // Being external is decided first and hides a shared tier; either the access word or the billing
  // mode can establish it. After that vpn_tier alone counts, matched with its case, so "Shared"
  // gives no mark and service_tier "free" does not override a shared vpn_tier.
  const Case cases[] = {
      {R"({"id":"a"})", std::nullopt},
      {R"({"id":"a","access":"external","vpn_tier":"shared"})", ServiceTierMark{ServiceTierMarkKind::personal, "EXTERNAL", true}},
      {R"({"id":"a","billing_mode":"external_justhost"})", ServiceTierMark{ServiceTierMarkKind::personal, "EXTERNAL", true}},
      {R"({"id":"a","vpn_tier":"shared","service_tier":"free"})", ServiceTierMark{ServiceTierMarkKind::shared, "SHARED", false}},
      {R"({"id":"a","vpn_tier":"free"})", ServiceTierMark{ServiceTierMarkKind::free, "FREE", false}},
      {R"({"id":"free:saved"})", std::nullopt},  // the tier word decides, as the backend sends it
      {R"({"id":"a","vpn_tier":"Shared"})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(serviceTierMark(*service(c.json)), c.mark) << c.json;
}

TEST(CountryNames, ByCodeByEnglishNameAndPicked) {
  // The country code may be in either case, and a region in the language, as in "en-GB", is
  // ignored.
  EXPECT_EQ(countryNameForCode("de", "ru"), "Германия");
  EXPECT_EQ(countryNameForCode("DE", "en-GB"), "Germany");
  EXPECT_EQ(countryNameForCode("de", "xx"), "Germany") << "a language without names falls back to English";
  EXPECT_EQ(countryNameForCode("zz", "en"), std::nullopt);
  EXPECT_EQ(countryNameForCode("deu", "en"), std::nullopt);
  // The reverse lookup trims and ignores case, and it knows "USA" besides full names.
  EXPECT_EQ(countryCodeForEnglishName(" germany "), "de");
  EXPECT_EQ(countryCodeForEnglishName("USA"), "us");
  EXPECT_EQ(countryCodeForEnglishName("United Arab Emirates"), "ae");
  EXPECT_EQ(countryCodeForEnglishName("Atlantis"), std::nullopt);
  EXPECT_EQ(countryCodeForEnglishName(""), std::nullopt);
  // The blank Russian name and the padded "EN_us" entry are there to show that blanks are skipped,
  // tags are normalized and the result is trimmed.
  const std::vector<LanguageName> pairs = {{"ru", " "}, {"fr", "Allemagne"}, {"EN_us", " Germany "}};
  EXPECT_EQ(localizedCatalogName(pairs, "en"), "Germany");
  EXPECT_EQ(localizedCatalogName(pairs, "ru"), "Germany") << "a blank name does not count";
  EXPECT_EQ(localizedCatalogName(pairs, "fr-CA"), "Allemagne");
  EXPECT_EQ(localizedCatalogName({{"fr", "Allemagne"}}, "tr"), "Allemagne") << "no English: the first";
  // With a country code given, the built-in Turkish name is preferred to the record's English one.
  // Russian is the exception: without a Russian name in the record, its English name is used, not
  // the built-in one.
  EXPECT_EQ(localizedCatalogName({{"en", "Germany"}}, "tr", "de"), "Almanya");
  EXPECT_EQ(localizedCatalogName({{"en", "Germany"}}, "ru", "de"), "Germany") << "Russian names come from the record";
  EXPECT_EQ(localizedCatalogName({}, "en"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
