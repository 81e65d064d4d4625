#include "lib/json/value_text.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::json {
namespace {

TEST(ValueText, EachKindOfValueAsText) {
  struct Case {
    const char* document;
    const char* text;
  };
  const Case cases[] = {
      {R"("v1")", "v1"},
      {R"(" spaced ")", " spaced "},
      {"7", "7"},
      {"-3", "-3"},
      {"1.0", "1.0"},
      {"7.25", "7.25"},
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {"18446744073709551616", "18446744073709551616"},
      {R"({"a":[1,"b"]})", R"({"a":[1,"b"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(valueText(parse(c.document).value()), c.text) << c.document;
}

}  // namespace
}  // namespace korvel::json
