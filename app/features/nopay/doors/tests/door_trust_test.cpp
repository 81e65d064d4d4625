#include "app/features/nopay/doors/door/nopay_door_trust.h"

#include <gtest/gtest.h>

#include "app/features/nopay/doors/tests/door_world.h"
#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

TEST(NopayDoorTrustTest, TrustsOneLabelUnderAParentDomainWithTheDoorBase) {
  struct Case {
    const char* name;
    std::string host;
    std::string base;  // empty: the host's own door base
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"built-in label on the site's domain", "gate1.site.test", "", true},
      {"upper-case host and base", "GATE1.Site.Test", "HTTPS://gate1.SITE.test/__api/api", true},
      {"one trailing slash", "gate1.site.test", "https://gate1.site.test/__api/api/", true},
      {"explicit port 443", "gate1.site.test", "https://gate1.site.test:443/__api/api", true},
      {"any label on the second API domain", "x-9.api2.test", "", true},
      {"api on the second API domain", "api.api2.test", "", false},
      {"api on the site's domain", "api.site.test", "", true},
      {"two labels", "a.b.site.test", "", false},
      {"label of 63", std::string(63, 'a') + ".site.test", "", true},
      {"label of 64", std::string(64, 'a') + ".site.test", "", false},
      {"label starting with a hyphen", "-a.site.test", "", false},
      {"label with an underscore", "a_b.site.test", "", false},
      {"the parent domain itself", "site.test", "", false},
      {"another domain", "gate1.elsewhere.test", "", false},
      {"a lookalike suffix", "gate1.evilsite.test", "", false},
      {"port 8443", "gate1.site.test", "https://gate1.site.test:8443/__api/api", false},
      {"a query", "gate1.site.test", "https://gate1.site.test/__api/api?x=1", false},
      {"a fragment", "gate1.site.test", "https://gate1.site.test/__api/api#f", false},
      {"user info", "gate1.site.test", "https://u@gate1.site.test/__api/api", false},
      {"a path below the API path", "gate1.site.test", "https://gate1.site.test/__api/api/v2", false},
      {"the plain API path", "gate1.site.test", "https://gate1.site.test/api", false},
      {"two trailing slashes", "gate1.site.test", "https://gate1.site.test/__api/api//", false},
      {"plain http", "gate1.site.test", "http://gate1.site.test/__api/api", false},
      {"base on another host", "gate1.site.test", "https://gate2.site.test/__api/api", false},
  };
  NopayDoorTrust trust(testing::testDoorSettings(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door = Door::fromHost(c.host);
    if (!c.base.empty()) door.base = c.base;
    EXPECT_EQ(trust.isTrusted(door), c.trusted);
  }
}

TEST(NopayDoorTrustTest, TheDomainConfigurationAddsHostsOfAnyShape) {
  std::vector<std::string> configured = {" Door.Far.Example ", "a.b.site.test"};
  NopayDoorTrust trust(testing::testDoorSettings(), [&] { return configured; });
  EXPECT_TRUE(trust.isTrusted(Door::fromHost("door.far.example")));
  EXPECT_TRUE(trust.isTrusted(Door::fromHost("a.b.site.test")));
  configured.clear();  // read live
  EXPECT_FALSE(trust.isTrusted(Door::fromHost("door.far.example")));
}

TEST(DoorTest, ReadsLenientlyAndRequiresHostAndBase) {
  const Door d = Door::fromJson(json::parse(R"({"id": 7.9, "host": "gate1.site.test", "ip": 5, "port": "x",
      "base": "https://gate1.site.test/__api/api", "spki_sha256": "  abc=  "})").value());
  EXPECT_EQ(d.id, 7);
  EXPECT_EQ(d.ip, "");
  EXPECT_EQ(d.port, 443);
  EXPECT_EQ(d.spkiSha256, "abc=");
  EXPECT_EQ(d.text(), "Door(7 gate1.site.test pinned)");
  EXPECT_EQ(Door::fromJson(d.toJson()), d);
  EXPECT_EQ(d.toJson().dump(), R"({"id":7,"host":"gate1.site.test","ip":"","port":443,"base":"https://gate1.site.test/__api/api","spki_sha256":"abc="})");

  EXPECT_FALSE(Door::fromJson(json::parse(R"({"host": "h", "base": "b", "spki_sha256": "  "})").value()).pinned());
  for (const char* broken : {R"({"base": "b"})", R"({"host": "", "base": "b"})", R"({"host": "h", "base": 1})"}) {
    SCOPED_TRACE(broken);
    EXPECT_THROW(Door::fromJson(json::parse(broken).value()), NopayFormatException);
  }
}

}  // namespace
}  // namespace korvel::app
