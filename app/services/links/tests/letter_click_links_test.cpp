// Which links are an e-mail's click-tracking (counter) links: https on the default port,
// without user information, on one of the maker's own mail-link or site hosts, with the
// counter path and a token of 32 lower-case hexadecimal digits; and the labels they carry.

#include "app/services/links/letter_click_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::app {
namespace {

// Exactly 32 characters, all lower-case hexadecimal, so a case built on it can fail only because
// of the rest of its link.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// The two flags are separate because a link may have the counter shape without a usable token. The
// reverse doesn't occur in the table: wherever token is true, counter is true too.
struct LinkCase {
  const char* name;
  std::optional<std::string> link;
  bool token;    // tokenOf gives kToken
  bool counter;  // consider takes it (token or counter-shaped)
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class LetterLinkShapeTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LetterLinkShapeTest, TellsCounterLinksFromOthers) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(LetterClickLinks::tokenOf(c.link), c.token ? std::optional<std::string>(kToken) : std::nullopt);
  // The shape is asked directly instead of through consider, which would start resolving a link it
  // takes.
  EXPECT_EQ(LetterClickLinks::_isCounterShaped(c.link), c.counter);
}

// The near misses mark the borders. A token of 32 characters with capitals or a final "g" keeps
// the counter shape but yields no token, while one of 31 characters loses both. A host that merely
// begins with an own domain counts as foreign, whereas capitals in the host and an explicit port
// 443 change nothing. The names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Links, LetterLinkShapeTest,
    ::testing::Values(
        LinkCase{"alternate_domain", "https://korvel-alt.test/__api/m/t/c/" + kToken, true, true},
        LinkCase{"www_alternate", "https://www.korvel-alt.test/__api/m/t/c/" + kToken + "?t=Renew", true, true},
        LinkCase{"ww_alternate", "https://ww.korvel-alt.test/__api/m/t/c/" + kToken, true, true},
        LinkCase{"site_mirror", "https://korvel-mirror.test/__api/m/t/c/" + kToken, true, true},
        LinkCase{"host_in_capitals_and_port_443", "https://KORVEL-ALT.test:443/__api/m/t/c/" + kToken, true, true},
        LinkCase{"foreign_host", "https://evil.test/__api/m/t/c/" + kToken, false, false},
        LinkCase{"own_domain_as_a_prefix", "https://korvel-alt.test.evil.test/__api/m/t/c/" + kToken, false, false},
        LinkCase{"plain_http", "http://korvel-alt.test/__api/m/t/c/" + kToken, false, false},
        LinkCase{"port_8443", "https://korvel-alt.test:8443/__api/m/t/c/" + kToken, false, false},
        LinkCase{"user_information", "https://me@korvel-alt.test/__api/m/t/c/" + kToken, false, false},
        LinkCase{"upper_case_token", "https://korvel-alt.test/__api/m/t/c/0123456789ABCDEF0123456789abcdef", false, true},
        LinkCase{"token_of_other_letters", "https://korvel-alt.test/__api/m/t/c/0123456789abcdef0123456789abcdeg", false,
                 true},
        LinkCase{"short_token", "https://korvel-alt.test/__api/m/t/c/0123456789abcdef0123456789abcde", false, false},
        LinkCase{"more_path", "https://korvel-alt.test/__api/m/t/c/" + kToken + "/x", false, false},
        LinkCase{"other_path", "https://korvel-alt.test/__api/m/t/o/" + kToken, false, false},
        LinkCase{"not_a_link", "korvel-alt.test/__api/m/t/c/" + kToken, false, false},
        LinkCase{"spaces", "https://korvel-alt.test/__api/m/t/c/ " + kToken, false, false},
        LinkCase{"none", std::nullopt, false, false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// ShareLinks::_handleUri relies on this: a false answer sends the link on to the next feature, so
// the callback must not have been called as well. One flag serves all three calls, since a single
// callback is enough to fail the test.
TEST(LetterLinkTest, AnyOtherLinkIsLeftToTheCaller) {
  bool ordered = false;
  EXPECT_FALSE(LetterClickLinks::consider("https://evil.test/__api/m/t/c/" + kToken,
                                          [&](std::string) { ordered = true; }));
  EXPECT_FALSE(LetterClickLinks::consider("korvelvpn://link?code=ABCD2345", [&](std::string) { ordered = true; }));
  EXPECT_FALSE(LetterClickLinks::consider(std::nullopt, [&](std::string) { ordered = true; }));
  EXPECT_FALSE(ordered);
}

TEST(LetterLinkTest, LabelsAreShortLowerCaseWords) {
  struct Case {
    const char* link;
    const char* label;
  };
  // The last two long labels fix the limit: 26 letters and 7 digits make 33 characters and fall
  // back to "link", while 26 and 6 make 32 and are kept. The fallback also covers an empty label,
  // a missing one, a text that is no link, and "two%20words", whose escaped space is not a label
  // character. "Renew_Now" shows that capitals are lowered, not refused.
  const Case cases[] = {
      {"https://korvel-alt.test/x?t=Renew_Now", "renew_now"},
      {"https://korvel-alt.test/x?a=1&t=cta-2", "cta-2"},
      {"https://korvel-alt.test/x?t=two%20words", "link"},
      {"https://korvel-alt.test/x?t=", "link"},
      {"https://korvel-alt.test/x", "link"},
      {"https://korvel-alt.test/x?t=abcdefghijklmnopqrstuvwxyz0123456", "link"},
      {"https://korvel-alt.test/x?t=abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345"},
      {"not a link", "link"},
  };
  // The link is added to the message because all cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(LetterClickLinks::_label(c.link), c.label) << c.link;
}

}  // namespace
}  // namespace korvel::app
