/*
 * Pins down what the lenient readers accept and what they answer with none. The conversions are
 * checked through tables of named values, one row per kind of input, and the last test goes
 * through the overloads that look a member up in an object, where absence and null come into play.
 */
#include "lib/json/lenient_members.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::json {
namespace {

TEST(LenientMembersTest, IntegersFromNumbersTextsAndRealsAsTheCallerTakesThem) {
  struct Case {
    const char* name;
    Json value;
    // The expected answer under each RealNumbers choice, in the order the loop checks them.
    // Integers and texts of integers give the same answer in all three columns; only reals and
    // their texts tell the choices apart, as 3.7 does with none, none and 3.
    std::optional<std::int64_t> refused, whole, truncated;
  };
  // UINT64_MAX has to give none rather than wrap to -1. 1e16 is whole and would fit 64 bits, but
  // lies past the 9e15 limit, so even truncation refuses it.
  const Case cases[] = {
      {"an integer", Json(42), 42, 42, 42},
      {"a negative integer", Json(-7), -7, -7, -7},
      {"an unsigned past the signed range", Json(UINT64_MAX), std::nullopt, std::nullopt, std::nullopt},
      {"a text of digits with blanks", Json(" 12 "), 12, 12, 12},
      {"a signed text", Json("-5"), -5, -5, -5},
      {"a whole real", Json(3.0), std::nullopt, 3, 3},
      {"a real with a fraction", Json(3.7), std::nullopt, std::nullopt, 3},
      {"a negative real with a fraction", Json(-3.7), std::nullopt, std::nullopt, -3},
      {"a text of a whole real", Json("4.0"), std::nullopt, 4, 4},
      {"a text of a real with a fraction", Json("4.5"), std::nullopt, std::nullopt, 4},
      {"a real past the exact range", Json(1e16), std::nullopt, std::nullopt, std::nullopt},
      {"a text that is no number", Json("12abc"), std::nullopt, std::nullopt, std::nullopt},
      {"an empty text", Json(""), std::nullopt, std::nullopt, std::nullopt},
      {"a truth value", Json(true), std::nullopt, std::nullopt, std::nullopt},
      {"null", Json(), std::nullopt, std::nullopt, std::nullopt},
      {"an array", Json::array({1}), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The row's name is streamed into the failure message, since the three checks are shared by
    // all rows and a line alone would not tell which input failed.
    EXPECT_EQ(lenientInteger(c.value, RealNumbers::refused), c.refused) << c.name;
    EXPECT_EQ(lenientInteger(c.value, RealNumbers::whole), c.whole) << c.name;
    EXPECT_EQ(lenientInteger(c.value, RealNumbers::truncated), c.truncated) << c.name;
  }
}

TEST(LenientMembersTest, RealsFromNumbersAndTheirTexts) {
  struct Case {
    const char* name;
    Json value;
    std::optional<double> read;
  };
  // Texts must be read whole: "2,50" is none, not 2. The trailing line break in " 2.50\n" shows
  // that trimming covers more than spaces.
  const Case cases[] = {
      {"a real", Json(4.99), 4.99},
      {"an integer", Json(5), 5.0},
      {"a text with blanks", Json(" 2.50\n"), 2.5},
      {"a text with an exponent", Json("1e3"), 1000.0},
      {"a text of infinity", Json("inf"), std::nullopt},
      {"a text that is no number", Json("2,50"), std::nullopt},
      {"an empty text", Json(""), std::nullopt},
      {"a truth value", Json(false), std::nullopt},
      {"an object", Json::object(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lenientReal(c.value), c.read) << c.name;
}

TEST(LenientMembersTest, FlagsFromTruthValuesIntegersAndTheirTexts) {
  struct Case {
    const char* name;
    Json value;
    std::optional<bool> read;
  };
  // Zero appears as an integer, a text and a real, and only the real gives none. The text "yes"
  // gives none as well, which leaves the choice of a default to the caller.
  const Case cases[] = {
      {"true", Json(true), true},         {"false", Json(false), false},    {"one", Json(1), true},
      {"two", Json(2), true},             {"zero", Json(0), false},         {"text true", Json(" true "), true},
      {"text 1", Json("1"), true},        {"text false", Json("false"), false}, {"text 0", Json("0"), false},
      {"another text", Json("yes"), std::nullopt}, {"a real", Json(0.0), std::nullopt}, {"null", Json(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lenientFlag(c.value), c.read) << c.name;
}

TEST(LenientMembersTest, MemberTextsAbsentNullAndOfOtherTypes) {
  // One member per kind of value, shared by the checks below; "absent" is deliberately not among
  // the keys.
  const Json object{{"text", " a b "}, {"number", 7},      {"real", 5.0},          {"truth", true},
                    {"none", nullptr},   {"list", Json::array({1})}, {"map", Json{{"k", 1}}}};
  EXPECT_EQ(memberTextForm(object, "text"), " a b ");
  EXPECT_EQ(memberTextForm(object, "number"), "7");
  // The real keeps its fraction in text form, so 5.0 stays distinct from the integer 5.
  EXPECT_EQ(memberTextForm(object, "real"), "5.0");
  EXPECT_EQ(memberTextForm(object, "truth"), "true");
  EXPECT_EQ(memberTextForm(object, "list"), "[1]");
  EXPECT_EQ(memberTextForm(object, "none"), std::nullopt);
  EXPECT_EQ(memberTextForm(object, "absent"), std::nullopt);
  EXPECT_EQ(memberTextForm(Json::array({1}), "text"), std::nullopt) << "not an object";

  // Only the outer blanks go; the one between the letters stays.
  EXPECT_EQ(trimmedScalarText(object, "text"), "a b");
  EXPECT_EQ(trimmedScalarText(object, "number"), "7");
  // A truth value has a text form for memberTextForm but is no text or number, so here it reads as
  // empty.
  EXPECT_EQ(trimmedScalarText(object, "truth"), "");
  EXPECT_EQ(trimmedScalarText(object, "map"), "");
  EXPECT_EQ(trimmedScalarText(object, "none"), "");

  EXPECT_EQ(lenientInteger(object, "number", RealNumbers::refused), 7);
  // Null is dropped at the member lookup, so the most permissive choice for reals makes no
  // difference.
  EXPECT_EQ(lenientInteger(object, "none", RealNumbers::truncated), std::nullopt);
  EXPECT_EQ(lenientReal(object, "absent"), std::nullopt);
  EXPECT_EQ(lenientFlag(object, "truth"), true);
}

}  // namespace
}  // namespace korvel::json
