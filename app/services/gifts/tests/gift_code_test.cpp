// Gift codes as people type them and as links carry them: one grammar, with a size bound,
// for every incoming text; whatever does not fit it carries no code.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/gifts/gift_code.h"
#include "app/services/gifts/gift_links.h"
#include "app/services/site/site_host_settings.h"

namespace korvel::app {
namespace {

// The canonical form, sixteen upper-case letters and digits without separators, and the result of
// each accepted row in both tables below.
constexpr const char* kCode = "ABCD2345EFGH6789";

TEST(GiftCodeTest, NormalizeTakesTypedFormsAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<std::string> code;
  };
  // The first seven rows differ from the code only in letter case and in separators: spaces, tab,
  // newline, hyphen, dashes, underscore and dot. The others each break the form: 15 or 17
  // characters, a slash between groups, a sixteenth character that is an accented or Cyrillic
  // letter or a plus sign, or no text.
  const std::vector<Case> cases = {
      {"ABCD2345EFGH6789", kCode},
      {"abcd2345efgh6789", kCode},
      {"abcd 2345 efgh 6789", kCode},
      {"ABCD-2345-EFGH-6789", kCode},
      {"ABCD\u20132345\u2014EFGH_6789", kCode},
      {"ABCD.2345.EFGH.6789", kCode},
      {"\u00A0ABCD\u20032345\tEFGH\n6789 ", kCode},
      {"ABCD2345EFGH678", std::nullopt},
      {"ABCD2345EFGH67890", std::nullopt},
      {"ABCD/2345/EFGH/6789", std::nullopt},
      {"ABCD2345EFGH678\u00C9", std::nullopt},
      {"ABCD2345EFGH678\u0417", std::nullopt},
      {"ABCD2345EFGH678+", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GiftCode::normalize(std::string_view(c.text)), c.code) << c.text;
  EXPECT_EQ(GiftCode::normalize(std::nullopt), std::nullopt);
  // The 700 spaces would be dropped as separators and leave a valid code, so only a bound on the
  // raw length, here 716 characters, explains the refusal.
  EXPECT_EQ(GiftCode::normalize(std::string(700, ' ') + kCode), std::nullopt) << "past the size bound";
}

TEST(GiftCodeTest, FormatGroupsByFour) {
  EXPECT_EQ(GiftCode::format("abcd2345efgh6789"), "ABCD-2345-EFGH-6789");
  // Only six letters remain without the hyphen, so the text is no code. It is upper-cased with its
  // hyphen counted as a character: "ABC-" is the first group, then the separator, then "DEF".
  EXPECT_EQ(GiftCode::format("abc-def"), "ABC--DEF") << "a text that does not normalise is cut as it stands";
  EXPECT_EQ(GiftCode::format("abcdef"), "ABCD-EF");
  EXPECT_EQ(GiftCode::format(""), "");
}

TEST(GiftLinkGrammarTest, CodeFromTextReadsOneGrammar) {
  const std::string site = SiteHostSettings{}.primaryDomain;
  ASSERT_FALSE(site.empty());
  struct Case {
    std::string text;
    std::optional<std::string> code;
  };
  // A code in the gift path decides alone: with "bad" or "NOTACODE" there, a valid gift_code in
  // the query is not used. "/GIFT/" and "/deu/gift/" are no gift paths, so there the query counts.
  // Outer whitespace is ignored, but a link inside a sentence, a bare code or another host gives
  // none.
  const std::vector<Case> cases = {
      {"korvelvpn://gift/abcd-2345-efgh-6789", kCode},
      {"KORVELVPN://GIFT/" + std::string(kCode), kCode},
      {"korvelvpn://gift/NOTACODE?gift_code=" + std::string(kCode), std::nullopt},
      {"korvelvpn://gift/" + std::string(kCode) + "/more", std::nullopt},
      {"korvelvpn://open?gift_code=" + std::string(kCode), kCode},
      {"https://" + site + "/gift/" + kCode, kCode},
      {"https://www." + site + "/gift/" + kCode + "/", kCode},
      {"http://" + site + "/de/gift/" + kCode, kCode},
      {"https://" + site + "/GIFT/" + kCode, std::nullopt},
      {"https://" + site + "/GIFT/x?gift_code=" + kCode, kCode},
      {"https://" + site + "/deu/gift/x?gift_code=" + kCode, kCode},
      {"https://" + site + "/de/gift/bad?gift_code=" + std::string(kCode), std::nullopt},
      {"https://" + site + "/account?gift_code=abcd-2345-efgh-6789", kCode},
      {"https://" + site + "/account", std::nullopt},
      {"https://evil.test/gift/" + std::string(kCode), std::nullopt},
      {"https://" + site + ".evil.test/gift/" + kCode, std::nullopt},
      {"https://user@" + site + "/gift/" + kCode, std::nullopt},
      {"ftp://" + site + "/gift/" + kCode, std::nullopt},
      {"mailto:someone@" + site + "?gift_code=" + kCode, std::nullopt},
      {"javascript:alert(1)//gift_code=" + std::string(kCode), std::nullopt},
      {"gift_code=" + std::string(kCode), kCode},
      {"gift_code=" + std::string(kCode) + "&x=1", kCode},
      {"gift_code=short", std::nullopt},
      {kCode, std::nullopt},
      {"Here is your gift: https://" + site + "/gift/" + kCode, std::nullopt},
      {"   https://" + site + "/gift/" + std::string(kCode) + "\n", kCode},
      {"https://" + site + "/gift/" + std::string(kCode) + "?pad=" + std::string(600, 'a'), std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GiftLinks::codeFromText(c.text), c.code) << c.text;
  EXPECT_EQ(GiftLinks::codeFromText(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
