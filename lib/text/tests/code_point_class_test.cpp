#include "lib/text/code_point_class.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

TEST(CodePointClass, ControlAndFormatCharactersAreFoundAndOthersAreNot) {
  struct Case {
    char32_t codePoint;
    bool hidden;
  };
  const Case cases[] = {
      {U'\t', true},    {U'\x7f', true},   {U'\x85', true},   // controls
      {U'\u200d', true}, {U'\u202e', true}, {U'\ufeff', true},  // joiner, bidi override, BOM
      {U'a', false},    {U' ', false},     {U'\u00e9', false}, {U'\u4e2d', false},
      {U'\U0001f600', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isControlOrFormat(c.codePoint), c.hidden) << std::hex << static_cast<unsigned>(c.codePoint);
  }
}

}  // namespace
}  // namespace korvel::text
