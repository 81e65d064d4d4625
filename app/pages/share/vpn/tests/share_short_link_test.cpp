// The short display form of an invitation link.

#include "app/pages/share/vpn/share_short_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::app {
namespace {

TEST(ShareShortLinkTest, ShortensPastThirtyFourCharactersAfterTheWebScheme) {
  const std::string rest34 = "korvel.test/s/abcdefghijklmnopqrst";  // 34 characters
  const std::string rest35 = rest34 + "u";
  ASSERT_EQ(rest34.size(), 34u);
  struct Case {
    std::string link;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"https://" + rest34, rest34},
      {"http://" + rest34, rest34},
      {"https://" + rest35, rest35.substr(0, 22) + "\u2026" + rest35.substr(35 - 6)},
      // Another scheme, or the scheme in capitals, stays: it counts towards the length.
      {"HTTPS://korvel.test/s/a", "HTTPS://korvel.test/s/a"},
      {"korvelvpn://s/abc", "korvelvpn://s/abc"},
      {"", ""},
      // Characters, not bytes: 40 Cyrillic letters keep 22 and 6 of them.
      {"https://" + std::string(80, '\0').replace(0, 80, [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\u0436";
         return s;
       }()),
       [] {
         std::string s;
         for (int i = 0; i < 22; ++i) s += "\u0436";
         s += "\u2026";
         for (int i = 0; i < 6; ++i) s += "\u0436";
         return s;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(shareShortLink(c.link), c.shown) << c.link;
}

}  // namespace
}  // namespace korvel::app
