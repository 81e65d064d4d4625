// The change-IP target of a web link: only the maker's website's account page of active
// services, over http or https without user information, with a well-formed "change_ip".

#include <gtest/gtest.h>

#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/site/tests/site_fixture.h"

namespace korvel::app {
namespace {

class ChangeIpLinkTargetTest : public testing::SiteTest {};

TEST_F(ChangeIpLinkTargetTest, WhatEachLinkGives) {
  struct Case {
    const char* link;
    std::optional<std::string> target;
  };
  // The host is matched whole and without regard to case, so capitals pass and a longer name that
  // merely begins with the site's does not. The value keeps its case: "auto" is a target, "Auto"
  // is none. "%204242%20" is decoded and trimmed to "4242". Nineteen digits still make an id,
  // twenty do not, and neither "0" nor "042" does.
  const Case cases[] = {
      {"https://www.korvelvpn.test/en/account-page/active-services?change_ip=auto", "auto"},
      {"http://korvelvpn.test/account-page/active-services?change_ip=4242", "4242"},
      {"https://www.korvelvpn.test/de/account-page/active-services/?x=1&change_ip=%204242%20", "4242"},
      {"https://WWW.KORVELVPN.TEST/account-page/active-services?change_ip=9223372036854775807", "9223372036854775807"},
      {"https://www.korvelvpn.test/account-page/active-services?change_ip=12345678901234567890", std::nullopt},
      {"https://www.korvelvpn.test/account-page/active-services?change_ip=0", std::nullopt},
      {"https://www.korvelvpn.test/account-page/active-services?change_ip=042", std::nullopt},
      {"https://www.korvelvpn.test/account-page/active-services?change_ip=Auto", std::nullopt},
      {"https://www.korvelvpn.test/account-page/active-services?change_ip=", std::nullopt},
      {"https://www.korvelvpn.test/account-page/active-services", std::nullopt},
      {"https://www.korvelvpn.test/account-page/services?change_ip=auto", std::nullopt},
      {"https://www.korvelvpn.test/active-services?change_ip=auto", std::nullopt},
      {"https://me@www.korvelvpn.test/account-page/active-services?change_ip=auto", std::nullopt},
      {"https://korvelvpn.test.evil.test/account-page/active-services?change_ip=auto", std::nullopt},
      {"ftp://www.korvelvpn.test/account-page/active-services?change_ip=auto", std::nullopt},
      {"korvelvpn://account-page/active-services?change_ip=auto", std::nullopt},
      {"", std::nullopt},
  };
  // An empty optional equals std::nullopt but not an empty text, so a link with nothing after
  // "change_ip=" has to give none, not "".
  for (const Case& c : cases) EXPECT_EQ(change_ip_target::changeIpLinkTarget(c.link), c.target) << c.link;

  // A link past the bound is not read, whatever it holds.
  const std::string head = "https://www.korvelvpn.test/account-page/active-services?change_ip=42&pad=";
  // The padding brings the link to exactly kMaxChangeIpLinkLength characters. The id stands before
  // it, so the one "x" added below changes nothing but the length, and the answer goes from "42"
  // to none. The sizes are unsigned, so the bound must not be smaller than the head.
  const std::string fits = head + std::string(change_ip_target::kMaxChangeIpLinkLength - head.size(), 'x');
  EXPECT_EQ(change_ip_target::changeIpLinkTarget(fits), "42");
  EXPECT_EQ(change_ip_target::changeIpLinkTarget(fits + "x"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
