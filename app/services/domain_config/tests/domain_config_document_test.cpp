#include <gtest/gtest.h>

#include <string>

#include "app/services/domain_config/domain_config_document.h"
#include "app/services/domain_config/tests/signed_envelope.h"

namespace korvel::app {
namespace {

using testing::entry;
using testing::payloadOf;

struct HostCase {
  std::string host;
  bool valid;
};

TEST(DomainConfigDocumentTest, ValidHostFollowsTheLabelRules) {
  const std::string label63(63, 'a');
  const std::string longHost = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');  // 253
  const HostCase cases[] = {
      {"korvel.test", true},          {"*.korvel.test", true},      {"a-b.c1.test", true},
      {label63 + ".test", true},      {longHost, true},             {longHost + "b", false},
      {std::string(64, 'a') + ".test", false},
      {"korvel", false},              {"*.test", false},            {"", false},
      {"*.", false},                  {"Korvel.test", false},       {"-korvel.test", false},
      {"korvel-.test", false},        {"korvel..test", false},      {"korvel.test.", false},
      {"kor_vel.test", false},        {"a.*.test", false},          {"korvel.test:443", false},
  };
  for (const HostCase& c : cases) EXPECT_EQ(DomainConfigDocument::validHost(c.host), c.valid) << c.host;
}

TEST(DomainConfigDocumentTest, ReadsEntriesInOrderWithTheirFields) {
  json::Json mirror = entry(" korvel-mirror.test\t", "site_mirror", "blocked_ru", 7);
  mirror["api_path"] = "/x/api";
  const auto document = DomainConfigDocument::tryParse(payloadOf(
      42, {mirror, entry("*.korvel.test", "mail_links", "standby"), entry("door.korvel.test", "door")}));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->version, 42);
  ASSERT_EQ(document->entries.size(), 3u);
  EXPECT_EQ(document->entries[0], (DomainEntry{"korvel-mirror.test", DomainEntry::Role::siteMirror,
                                               DomainEntry::Status::blocked, 7, "/x/api"}));
  EXPECT_EQ(document->entries[1], (DomainEntry{"*.korvel.test", DomainEntry::Role::mailLinks,
                                               DomainEntry::Status::standby, 1000, std::nullopt}));
  EXPECT_EQ(document->entries[2].role, DomainEntry::Role::door);
}

TEST(DomainConfigDocumentTest, SkipsBrokenEntriesAndKeepsTheRest) {
  json::Json badPath = entry("path.korvel.test", "api");
  badPath["api_path"] = "api";
  json::Json realPriority = entry("real.korvel.test", "api");
  realPriority["priority"] = 5.0;
  json::Json textPriority = entry("text.korvel.test", "api");
  textPriority["priority"] = "5";
  const json::Json domains = {
      entry("Upper.korvel.test", "api"), entry("role.korvel.test", "web"), entry("status.korvel.test", "api", "gone"),
      json::Json{{"role", "api"}, {"status", "active"}}, json::Json{{"host", 5}, {"role", "api"}, {"status", "active"}},
      "not an object", 7, entry("korvel", "api"),
      badPath, realPriority, textPriority};
  const auto document = DomainConfigDocument::tryParse(payloadOf(1, domains));
  ASSERT_TRUE(document);
  ASSERT_EQ(document->entries.size(), 3u);
  EXPECT_EQ(document->entries[0].host, "path.korvel.test");
  EXPECT_EQ(document->entries[0].apiPath, std::nullopt);
  EXPECT_EQ(document->entries[1].priority, 1000);
  EXPECT_EQ(document->entries[2].priority, 1000);
}

TEST(DomainConfigDocumentTest, RefusesTheWrongSchemaKindOrShape) {
  auto without = [](const char* key) {
    json::Json p = payloadOf(1);
    p.erase(key);
    return p;
  };
  auto with = [](const char* key, json::Json value) {
    json::Json p = payloadOf(1);
    p[key] = std::move(value);
    return p;
  };
  const json::Json refused[] = {
      without("schema_version"), with("schema_version", 2), with("schema_version", "1"),
      without("version"),        with("version", 1.5),      with("version", "3"),
      without("kind"),           with("kind", "site_config"), without("domains"),
      with("domains", json::Json::object()), json::Json::array(), json::Json("text"),
  };
  for (const json::Json& payload : refused) EXPECT_FALSE(DomainConfigDocument::tryParse(payload)) << payload.dump();
  const auto empty = DomainConfigDocument::tryParse(payloadOf(3));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
}

}  // namespace
}  // namespace korvel::app
