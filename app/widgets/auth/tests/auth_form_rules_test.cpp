#include "app/widgets/auth/auth_form_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/widgets/auth/auth_events.h"

namespace korvel::app {
namespace {

TEST(AuthFormRules, TheEmailShape) {
  struct Case {
    std::string address;
    bool shaped;
  };
  const std::vector<Case> cases = {
      {"tester@korvel.test", true},
      {"a.b_c%d+e-f@sub.korvel-vpn.io", true},
      {"a@b.co", true},
      {"a@b.c", false},             // one letter after the last dot
      {"a@b.c1", false},            // the ending is letters only
      {"a@bco", false},             // no dot in the domain
      {"a@.co", false},             // nothing before the dot
      {"@b.co", false},             // no local part
      {"a@b@c.co", false},          // two "@"
      {"a b@c.co", false},          // a space
      {"ä@b.co", false},            // letters beyond ASCII
      {"a@b.co ", false},           // not trimmed here: the forms trim first
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isEmailShape(c.address), c.shaped) << "'" << c.address << "'";
}

TEST(AuthFormRules, PasswordsOfSixCharactersPass) {
  EXPECT_FALSE(isAcceptablePassword("12345"));
  EXPECT_TRUE(isAcceptablePassword("123456"));
  EXPECT_FALSE(isAcceptablePassword("äääää")) << "counted in characters, not bytes";
  EXPECT_TRUE(isAcceptablePassword("ääääää"));
}

TEST(AuthFormRules, TheResetFormsSimpleTest) {
  EXPECT_TRUE(hasAtAndDot("first.last@korvel")) << "a dot before the @ is enough";
  EXPECT_FALSE(hasAtAndDot("tester@korvel"));
  EXPECT_FALSE(hasAtAndDot("korvel.test"));
}

TEST(AuthEvents, ReasonsAreNeverEmptyAndAtMostEightyCharacters) {
  EXPECT_EQ(AuthEvents::reasonOf(""), "unknown");
  EXPECT_EQ(AuthEvents::reasonOf("http_401"), "http_401");
  EXPECT_EQ(AuthEvents::reasonOf(std::string(81, 'x')), std::string(80, 'x'));
  EXPECT_EQ(AuthEvents::reasonOf(std::string(40, 'x') + std::string(50, 'y')).size(), 80u);
}

}  // namespace
}  // namespace korvel::app
