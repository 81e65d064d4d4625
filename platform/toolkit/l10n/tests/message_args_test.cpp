#include "platform/toolkit/l10n/message_args.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::toolkit::l10n {
namespace {

TEST(FormatMessageTest, FillsNamedAndPositionalPlaceholders) {
  struct Case {
    const char* text;
    Args args;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Hello {name}", {{"name", "Ada"}}, "Hello Ada"},
      {"{a} and {b}, {a} again", {{"a", "1"}, {"b", "2"}}, "1 and 2, 1 again"},
      {"{rate} Mbit/s · {clients}", {{"rate", "50"}, {"clients", "3"}}, "50 Mbit/s · 3"},
      {"IP: {}", Args::positional({"10.0.0.1"}), "IP: 10.0.0.1"},
      {"{} of {}", Args::positional({"2", "5"}), "2 of 5"},
      // Missing values leave the placeholder showing.
      {"Hello {name}", {}, "Hello {name}"},
      {"{} of {}", Args::positional({"2"}), "2 of {}"},
      // Not placeholders: stray and unmatched braces, names with other characters.
      {"{ name } {a-b} {", {{"name", "x"}}, "{ name } {a-b} {"},
      {"}{name}", {{"name", "x"}}, "}x"},
      {"{{name}}", {{"name", "x"}}, "{x}"},
      // One pass: a value holding a placeholder is not filled again.
      {"{a}{b}", {{"a", "{b}"}, {"b", "B"}}, "{b}B"},
      {"", {{"a", "1"}}, ""},
      {"no placeholders", {{"a", "1"}}, "no placeholders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatMessage(c.text, c.args), c.expected);
  }
}

}  // namespace
}  // namespace korvel::toolkit::l10n
