#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/domain_config/domain_config_queries.h"
#include "app/services/domain_config/tests/signed_envelope.h"

namespace korvel::app {
namespace {

using testing::entry;
using Strings = std::vector<std::string>;

DomainConfigDocument documentOf(json::Json domains) {
  return DomainConfigDocument::tryParse(testing::payloadOf(1, std::move(domains))).value();
}

TEST(DomainConfigQueriesTest, BasesGoByPriorityWithBlockedOnesLast) {
  json::Json custom = entry("custom.korvel.test", "api", "active", 30);
  custom["api_path"] = "/v2";
  const DomainConfigDocument d = documentOf({
      entry("b20.korvel.test", "api", "active", 20),
      entry("blocked.korvel.test", "api", "blocked_ru", 1),
      entry("a10.korvel.test", "api", "active", 10),
      entry("korvel-mirror.test", "site_mirror", "active", 20),
      custom,
      entry("*.korvel.test", "api", "active", 0),
      entry("spare.korvel.test", "api", "standby", 0),
      entry("door1.korvel.test", "door"),
      entry("mail.korvel.test", "mail_links"),
  });
  EXPECT_EQ(domain_queries::apiBases(&d),
            (Strings{"https://a10.korvel.test/api", "https://b20.korvel.test/api", "https://korvel-mirror.test/__api/api",
                     "https://custom.korvel.test/v2", "https://blocked.korvel.test/api"}));
  EXPECT_EQ(domain_queries::siteMirrors(&d), (Strings{"https://korvel-mirror.test"}));
  EXPECT_EQ(domain_queries::doorHosts(&d), (Strings{"door1.korvel.test"}));
}

TEST(DomainConfigQueriesTest, NoDocumentAnswersNothingAndLeavesListsAlone) {
  const Strings urls = {"https://b.test/api", "https://a.test/api"};
  EXPECT_TRUE(domain_queries::apiBases(nullptr).empty());
  EXPECT_TRUE(domain_queries::ownSiteOrigins(nullptr).empty());
  EXPECT_EQ(domain_queries::demoteBlocked(nullptr, urls), urls);
  EXPECT_FALSE(domain_queries::isBlockedHost(nullptr, "a.test"));
  EXPECT_FALSE(domain_queries::isOwnSiteHost(nullptr, "a.test"));
  EXPECT_FALSE(domain_queries::isControlPlaneDomain(nullptr, "a.test"));
}

TEST(DomainConfigQueriesTest, BlockedHostsAndWildcardsGoBehindTheOthers) {
  const DomainConfigDocument d = documentOf({
      entry("ru.korvel-mirror.test", "site_mirror", "blocked_ru"),
      entry("*.blocked.test", "api", "blocked_ru"),
      entry("parked.test", "api", "standby"),
  });
  EXPECT_TRUE(domain_queries::isBlockedHost(&d, "RU.korvel-mirror.test"));
  EXPECT_TRUE(domain_queries::isBlockedHost(&d, "x.blocked.test"));
  EXPECT_FALSE(domain_queries::isBlockedHost(&d, "blocked.test"));
  EXPECT_FALSE(domain_queries::isBlockedHost(&d, "korvel-mirror.test"));
  EXPECT_EQ(domain_queries::demoteBlocked(&d, {"https://x.blocked.test/api", "https://a.test/api", "not a url",
                                               "https://ru.korvel-mirror.test/__api/api", "https://b.test:8443/api"}),
            (Strings{"https://a.test/api", "not a url", "https://b.test:8443/api", "https://x.blocked.test/api",
                     "https://ru.korvel-mirror.test/__api/api"}));
}

TEST(DomainConfigQueriesTest, OwnSiteOriginsCoverTheWwwForms) {
  const DomainConfigDocument d = documentOf({
      entry("www.korvel.test", "site_mirror", "active", 1),
      entry("korvel.test", "mail_links", "active", 2),
      entry("*.mail.test", "mail_links", "active", 3),
      entry("api.korvel.test", "api", "active", 0),
  });
  EXPECT_EQ(domain_queries::ownSiteOrigins(&d),
            (Strings{"https://www.korvel.test", "https://korvel.test", "https://ww.korvel.test", "https://mail.test",
                     "https://www.mail.test", "https://ww.mail.test"}));
}

struct HostAnswer {
  std::string host;
  bool answer;
};

TEST(DomainConfigQueriesTest, OwnSiteHostsMatchPlainWwwAndWildcardEntries) {
  const DomainConfigDocument d = documentOf({
      entry("korvel.test", "site_mirror"),
      entry("*.links.test", "mail_links"),
      entry("api.other.test", "api"),
      entry("parked.test", "site_mirror", "standby"),
  });
  const HostAnswer cases[] = {
      {"korvel.test", true},      {" WWW.Korvel.test ", true}, {"ww.korvel.test", true},
      {"shop.korvel.test", false}, {"links.test", true},       {"a.b.links.test", true},
      {"www.links.test", true},    {"api.other.test", false},  {"parked.test", false},
      {"", false},                 {"korvel", false},          {"korvel.test/x", false},
  };
  for (const HostAnswer& c : cases) EXPECT_EQ(domain_queries::isOwnSiteHost(&d, c.host), c.answer) << c.host;
}

TEST(DomainConfigQueriesTest, ControlPlaneCoversEveryRoleParentsAndSubdomains) {
  const DomainConfigDocument d = documentOf({
      entry("www.korvel.test", "site_mirror"),
      entry("door.access.example", "door"),
      entry("*.wild.example", "mail_links"),
      entry("parked.org", "api", "standby"),
  });
  const HostAnswer cases[] = {
      {"korvel.test", true},   {"www.korvel.test", true},  {"x.korvel.test", true},
      {"test", true},          {"example", true},          {"access.example", true},
      {"DOOR.access.example", true}, {"wild.example", true}, {"deep.wild.example", true},
      {"parked.org", false},   {"org", false},             {"other.example", false},
      {"", false},             {"   ", false},
  };
  for (const HostAnswer& c : cases) EXPECT_EQ(domain_queries::isControlPlaneDomain(&d, c.host), c.answer) << c.host;
}

}  // namespace
}  // namespace korvel::app
