#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/json/nopay_text.h"
#include "lib/time/rfc3339.h"

namespace korvel::app {
namespace {

json::Json doc(const char* text) { return json::Json::parse(text); }

TEST(NopayJsonTest, IntegersTakeWholeAndCutNumbersButNoTexts) {
  struct Case {
    const char* member;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"7", 7},          {"-3", -3},       {"12.7", 12},       {"-12.7", -12},     {"\"12\"", std::nullopt},
      {"true", std::nullopt}, {"null", std::nullopt}, {"1e300", std::nullopt}, {"18446744073709551615", std::nullopt},
  };
  for (const Case& c : cases) {
    const json::Json object = doc((std::string(R"({"n": )") + c.member + "}").c_str());
    EXPECT_EQ(jInt(object, "n"), c.expected) << c.member;
  }
  EXPECT_EQ(jInt(doc("{}"), "n"), std::nullopt);
  EXPECT_EQ(jInt(doc("[1]"), "n"), std::nullopt);
}

TEST(NopayJsonTest, WrongKindsCountAsAbsent) {
  const json::Json object = doc(R"({"s": 5, "b": "true", "o": [1], "t": 3, "list": {"a": 1}})");
  EXPECT_EQ(jString(object, "s"), std::nullopt);
  EXPECT_EQ(jBool(object, "b"), std::nullopt);
  EXPECT_TRUE(jBoolOr(object, "b", true));
  EXPECT_EQ(jObject(object, "o"), nullptr);
  EXPECT_EQ(jTime(object, "t"), std::nullopt);
  EXPECT_TRUE(jObjects(object, "list").empty());
  EXPECT_TRUE(jStrings(object, "list").empty());
}

TEST(NopayJsonTest, ListsKeepOnlyItemsOfTheirKindInOrder) {
  const json::Json object = doc(R"({"items": [{"a": 1}, 2, "x", {"b": 2}, null], "words": ["a", 1, "b", null],
                                     "warn_at_s": [300, "60", 30.9, true, -5]})");
  const std::vector<const json::Json*> items = jObjects(object, "items");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->at("a"), 1);
  EXPECT_EQ(items[1]->at("b"), 2);
  EXPECT_EQ(jStrings(object, "words"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(jInts(object), (std::vector<std::int64_t>{300, 30, -5}));
}

TEST(NopayJsonTest, TimesAreReadInUtc) {
  const json::Json object = doc(R"({"a": "2026-03-05T07:09:02.045Z", "b": "2026-03-05T09:09:02+02:00",
                                     "c": "yesterday", "d": "2026-02-30T00:00:00Z"})");
  EXPECT_EQ(jTime(object, "a"), time::parseRfc3339("2026-03-05T07:09:02.045Z"));
  EXPECT_EQ(jTime(object, "b"), time::parseRfc3339("2026-03-05T07:09:02Z"));
  EXPECT_EQ(jTime(object, "c"), std::nullopt);
  EXPECT_EQ(jTime(object, "d"), std::nullopt);
}

TEST(NopayJsonTest, RequiredMembersNameTheKeyInTheirFormatError) {
  struct Case {
    const char* body;
    const char* expected;
  };
  const Case strings[] = {{R"({"k": ""})", "k: non-empty string expected"},
                          {R"({"k": 5})", "k: non-empty string expected"},
                          {R"({})", "k: non-empty string expected"}};
  for (const Case& c : strings) {
    try {
      jReqString(doc(c.body), "k");
      ADD_FAILURE() << c.body;
    } catch (const NopayFormatException& e) {
      EXPECT_EQ(e.text(), c.expected);
      EXPECT_EQ(std::string(e.what()), std::string("NopayFormatException: ") + c.expected);
    }
  }
  EXPECT_EQ(jReqString(doc(R"({"k": "v"})"), "k"), "v");
  EXPECT_EQ(jReqInt(doc(R"({"k": 9.9})"), "k"), 9);
  EXPECT_THROW(jReqInt(doc(R"({"k": "9"})"), "k"), NopayFormatException);
  try {
    nopayObject(json::Json::array(), "status");
    ADD_FAILURE();
  } catch (const NopayFormatException& e) {
    EXPECT_EQ(e.text(), "status: object expected");
  }
}

TEST(NopayTextTest, ClipBytesNeverSplitsACharacter) {
  std::string twoByte;
  for (int i = 0; i < 20; ++i) twoByte += "\xC3\xA9";  // é
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const Case cases[] = {
      {twoByte, 32, twoByte.substr(0, 32)},
      {twoByte, 33, twoByte.substr(0, 32)},
      {twoByte, 40, twoByte},
      {"windows", 16, "windows"},
      {"abcdef", 3, "abc"},
      {"a\xE2\x82\xAC", 3, "a"},  // € needs three bytes
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(nopayClipBytes(c.text, c.maxBytes), c.expected) << c.maxBytes;
}

TEST(NopayTextTest, TimeStringHasThreeFractionDigits) {
  EXPECT_EQ(nopayTimeString(*time::parseRfc3339("2026-03-05T07:09:02.045678Z")), "2026-03-05T07:09:02.045Z");
  EXPECT_EQ(nopayTimeString(*time::parseRfc3339("2026-03-05T07:09:02Z")), "2026-03-05T07:09:02.000Z");
  EXPECT_EQ(nopayTimeString(*time::parseRfc3339("2026-03-05T09:09:02+02:00")), "2026-03-05T07:09:02.000Z");
}

}  // namespace
}  // namespace korvel::app
