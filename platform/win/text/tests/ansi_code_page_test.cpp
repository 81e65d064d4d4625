#include "platform/win/text/ansi_code_page.h"

#include <gtest/gtest.h>

namespace korvel::platform::win {
namespace {

TEST(AnsiCodePage, RoundTripsWhatTheCodePageHolds) {
  struct Case {
    const char* ansi;
    const char* utf8;
  };
  const Case cases[] = {
      {"Ethernet", "Ethernet"},
      {"R\xE9seau", "R\xC3\xA9seau"},          // Latin-1 range
      {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},  // euro sign, Y with diaeresis
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8FromAnsi(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(ansiFromUtf8(c.utf8), c.ansi) << c.utf8;
  }
  EXPECT_EQ(ansiFromUtf8("\xE2\x98\x83 \xFF"), "? ?");  // not in the code page; ill-formed
}

}  // namespace
}  // namespace korvel::platform::win
