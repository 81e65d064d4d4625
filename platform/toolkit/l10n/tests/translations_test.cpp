/*
 * Checks the parser that turns JSON text into a flat set of texts under dotted keys. A member that
 * is no text is skipped and its key listed, while input that is no JSON object throws an exception
 * carrying a kind. find() gives a pointer, null for an absent key, so the tests dereference it
 * only where the key must exist.
 */
#include "platform/toolkit/l10n/translations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/l10n/translation_load_exception.h"

namespace korvel::toolkit::l10n {
namespace {

using Kind = TranslationLoadException::Kind;

TEST(TranslationsTest, FlattensNestedObjectsIntoDottedKeys) {
  // A dotted name and a nested object lead into the same key space, so tray.open and tray.quit end
  // up side by side. The repeated dup keeps its last value and counts once, which makes six texts.
  const Translations t = Translations::parse(R"({
    "greeting": "Hello {name}",
    "zel_duration": {"month": {"one": "{count} month", "other": "{count} months"}},
    "tray.open": "Open",
    "tray": {"quit": "Quit"},
    "dup": "first", "dup": "second"
  })");
  EXPECT_EQ(*t.find("greeting"), "Hello {name}");
  EXPECT_EQ(*t.find("zel_duration.month.one"), "{count} month");
  EXPECT_EQ(*t.find("zel_duration.month.other"), "{count} months");
  EXPECT_EQ(*t.find("tray.open"), "Open");
  EXPECT_EQ(*t.find("tray.quit"), "Quit");
  EXPECT_EQ(*t.find("dup"), "second");
  EXPECT_EQ(t.find("zel_duration"), nullptr);  // an object is not a text
  EXPECT_EQ(t.find("zel_duration.month"), nullptr);
  EXPECT_EQ(t.size(), 6u);
  EXPECT_TRUE(t.skippedKeys().empty());
}

TEST(TranslationsTest, SkipsMembersOfWrongTypesAndKeepsTheRest) {
  const Translations t = Translations::parse(R"({
    "ok": "fine", "number": 5, "list": ["a"], "nothing": null, "flag": true,
    "nested": {"good": "yes", "bad": 1.5}
  })");
  EXPECT_EQ(*t.find("ok"), "fine");
  EXPECT_EQ(*t.find("nested.good"), "yes");
  EXPECT_EQ(t.find("number"), nullptr);
  // Skipped keys are listed in the order of the text and in dotted form, as nested.bad shows.
  EXPECT_EQ(t.skippedKeys(), (std::vector<std::string>{"number", "list", "nothing", "flag", "nested.bad"}));
}

TEST(TranslationsTest, SkipsObjectsNestedBeyondTheDepthLimit) {
  // `levels` objects, the top one included, around one text.
  const auto nested = [](std::size_t levels) {
    // Two levels, for example, give {"k":{"k":"leaf"}}.
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += R"({"k":)";
    text += R"("leaf")";
    for (std::size_t i = 0; i < levels; ++i) text += "}";
    return text;
  };
  const Translations atLimit = Translations::parse(nested(Translations::kMaxDepth));
  EXPECT_EQ(atLimit.size(), 1u);
  EXPECT_TRUE(atLimit.skippedKeys().empty());

  const Translations beyond = Translations::parse(nested(Translations::kMaxDepth + 1));
  // With one level too many the text inside is lost and a single key is listed as skipped, but the
  // parse itself does not fail.
  EXPECT_TRUE(beyond.empty());
  EXPECT_EQ(beyond.skippedKeys().size(), 1u);
}

TEST(TranslationsTest, RefusesTextThatIsNotAJsonObject) {
  struct Case {
    std::string text;
    Kind kind;
  };
  // 1e400 follows the JSON grammar but is too large for a double, and is refused as notJson. The
  // rows marked notObject are valid JSON with something other than an object at the top.
  const std::vector<Case> cases = {
      {"", Kind::notJson},
      {"{\"a\": \"b\"", Kind::notJson},
      {"not json", Kind::notJson},
      {"{\"a\": \"\xff\"}", Kind::notJson},  // invalid UTF-8
      {"{\"a\": 1e400}", Kind::notJson},
      {"[\"a\"]", Kind::notObject},
      {"\"text\"", Kind::notObject},
      {"null", Kind::notObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Translations::parse(c.text);
      // Reached only if parse did not throw; without it an accepted row would pass unnoticed.
      ADD_FAILURE() << "parsed";
    } catch (const TranslationLoadException& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.typeName(), "TranslationLoadException");
    }
  }
}

TEST(TranslationsTest, DefaultIsEmptyAndCopiesShareTexts) {
  EXPECT_TRUE(Translations().empty());
  const Translations a = Translations::parse(R"({"k":"v"})");
  const Translations b = a;
  // Compares addresses, not characters: equal pointers show that the copy refers to the same
  // stored text.
  EXPECT_EQ(a.find("k"), b.find("k"));
}

}  // namespace
}  // namespace korvel::toolkit::l10n
