// The location-closed answer: which bodies are one, which alternatives it keeps, and how an
// alternative is named in a language.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/models/ru_closed_answer.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Texts passed here must be valid JSON within the bound of 4096, because the result is
// dereferenced without a check.
json::Json parsed(const char* text) { return *json::readBounded(text, 4096); }

TEST(RuClosedAnswerTest, OnlyA409WithTheCodeIsAnAnswerAndItKeepsAlternativesWithGroupAndPackageTexts) {
  // Of the five alternatives only the first has both group_id and package_id as text; a number
  // such as 5 or 9 does not count. Inside it, the name with a number as lang and the bare "y" are
  // dropped, which leaves one name, and city_names sent as text reads as an empty list.
  const char* body = R"({"error_code": "location_not_open_from_russia", "alternatives": [
      {"group_id": "de", "package_id": "301", "city_id": "fra", "flag": "DE",
       "names": [{"lang": "en", "name": "Germany"}, {"lang": 3, "name": "x"}, "y"], "city_names": "none"},
      {"group_id": "fi"}, {"group_id": 5, "package_id": "9"}, {"group_id": "se", "package_id": 9}, "nl"]})";
  // The same body under status 400 is no answer, so the status matters as well as the code.
  EXPECT_EQ(RuClosedAnswer::fromResponse(400, parsed(body)), std::nullopt);
  const std::optional<RuClosedAnswer> answer = RuClosedAnswer::fromResponse(409, parsed(body));
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->alternatives.size(), 1u);
  const RuClosedAlternative& de = answer->alternatives[0];
  EXPECT_EQ(de.packageId, "301");
  EXPECT_EQ(de.cityId, "fra");
  ASSERT_EQ(de.names.size(), 1u);
  EXPECT_TRUE(de.cityNames.empty());

  // An answer whose alternatives were all dropped is still an answer with an empty list, which
  // callers can tell from nullopt.
  const std::optional<RuClosedAnswer> none = RuClosedAnswer::fromResponse(
      409, parsed(R"({"error_code": "location_not_open_from_russia", "alternatives": [{"group_id": "fi"}]})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->alternatives.empty()) << "alternatives without a package are left out";
  // The code is looked up under error_code; the same word under "code" does not match.
  EXPECT_EQ(RuClosedAnswer::fromResponse(409, parsed(R"({"code": "location_not_open_from_russia"})")), std::nullopt);
  // When closed locations are not accepted, accept_closed is left out instead of being sent as
  // false.
  EXPECT_EQ(RuClosedAnswer::requestFlags(false), (json::Json{{"ru_open_check", true}}));
  EXPECT_EQ(RuClosedAnswer::requestFlags(true), (json::Json{{"ru_open_check", true}, {"accept_closed", true}}));
}

TEST(RuClosedAnswerTest, LabelShowsCountryAndADifferentCity) {
  struct Case {
    const char* alternative;
    const char* language;
    std::string label;
  };
  // The city follows the country after a middle dot only when the two names differ, so Singapore
  // appears once. Without names, the flag in upper case stands in, "qz" becoming "QZ".
  const Case cases[] = {
      {R"({"group_id": "de", "package_id": "1", "flag": "de", "names": [{"lang": "en", "name": "Germany"}],
           "city_names": [{"lang": "en", "name": "Frankfurt"}]})",
       "en", "Germany · Frankfurt"},
      {R"({"group_id": "sg", "package_id": "1", "flag": "sg", "names": [{"lang": "en", "name": "Singapore"}],
           "city_names": [{"lang": "en", "name": "Singapore"}]})",
       "en", "Singapore"},
      {R"({"group_id": "xx", "package_id": "1", "flag": "qz"})", "en", "QZ"},
      {R"({"group_id": "ru", "package_id": "1", "flag": "ru", "names": [{"lang": "en", "name": "Russia"},
           {"lang": "ru", "name": "Россия"}]})",
       "ru", "Россия"},
  };
  for (const Case& c : cases) {
    const std::optional<RuClosedAlternative> alternative = RuClosedAlternative::tryParse(parsed(c.alternative));
    ASSERT_TRUE(alternative) << c.alternative;
    EXPECT_EQ(alternative->label(c.language), c.label) << c.alternative;
  }
}

}  // namespace
}  // namespace korvel::app
