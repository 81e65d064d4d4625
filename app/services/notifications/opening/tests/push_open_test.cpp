#include "app/services/notifications/push_open.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/base64.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

std::string target(const std::string& json) {
  return std::string(PushOpen::kTargetPrefix) +
         crypto::base64Encode(crypto::asBytes(json), crypto::Base64Alphabet::Url, crypto::Base64Padding::With);
}

TEST(PushOpenTest, ReadsAPushTargetOnlyWhenEveryPartIsThere) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"whole", target(R"({"data":{"payload":"renew:12"},"title":"T","body":"B"})"), true},
      {"empty data", target(R"({"data":{},"title":"","body":""})"), true},
      {"no title", target(R"({"data":{},"body":"B"})"), false},
      {"data not an object", target(R"({"data":[],"title":"T","body":"B"})"), false},
      {"title not a text", target(R"({"data":{},"title":1,"body":"B"})"), false},
      {"not JSON", target("not json"), false},
      {"not base64", std::string(PushOpen::kTargetPrefix) + "%%%", false},
      {"no prefix", "renew:12", false},
      {"too long", target(R"({"data":{"payload":")" + std::string(40000, 'x') + R"("},"title":"T","body":"B"})"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(PushOpen::parseTarget(c.text).has_value(), c.parses) << c.name;
  const std::optional<PushTarget> read = PushOpen::parseTarget(cases[0].text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->data.value("payload", ""), "renew:12");
  EXPECT_EQ(read->title, "T");
  EXPECT_EQ(read->body, "B");
}

TEST(PushOpenTest, TheOpenedKindFollowsThePayload) {
  struct Case {
    const char* payload;
    const char* kind;
  };
  const Case cases[] = {
      {"vpn:42", "vpn"},          {"change_ip:7", "change_ip"},     {"service_renewal:9", "renewal"},
      {"renew:9", "renewal"},     {"announcement:spring", "announcement"}, {"catalog", "catalog"},
      {" checkout ", "checkout"}, {"home", "home"},                 {"vpn:0", "other"},
      {"anything", "other"},      {"", "text"},
  };
  for (const Case& c : cases) EXPECT_EQ(PushOpen::openedKind({{"payload", c.payload}}), c.kind) << c.payload;
  EXPECT_EQ(PushOpen::openedKind(json::Json::object()), "text");
}

TEST(PushOpenTest, ALocalTargetReportsItsOpeningAsLocal) {
  log::ScopedLogCapture logs;
  PushOpen::openLocalTarget(target(R"({"data":{"payload":"change_ip:5"},"title":"T","body":"B"})"));
  EXPECT_TRUE(logs.containsFragment("push_opened kind=change_ip source=local")) << ::testing::PrintToString(logs.formatted());
  logs.clear();
  PushOpen::openLocalTarget(std::string(PushOpen::kTargetPrefix) + "broken");
  EXPECT_FALSE(logs.containsFragment("push_opened"));
}

TEST(PushOpenTest, AChangeOfIpTargetNamesItsService) {
  EXPECT_EQ(PushOpen::changeIpServiceIdOf(target(R"({"data":{"payload":" change_ip:5 "},"title":"T","body":"B"})")),
            std::optional<std::string>("5"));
  EXPECT_EQ(PushOpen::changeIpServiceIdOf(target(R"({"data":{"payload":"vpn:5"},"title":"T","body":"B"})")), std::nullopt);
  EXPECT_EQ(PushOpen::changeIpServiceIdOf(std::string(PushOpen::kTargetPrefix) + "broken"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
