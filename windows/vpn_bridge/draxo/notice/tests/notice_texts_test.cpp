// The texts the runner hands the tunnel core beside a start, byte for byte: the app-route
// table, the canonical notice configuration and the notice request.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/json/reader.h"
#include "windows/vpn_bridge/draxo/notice/notice_texts.h"

namespace korvel::runner {
namespace {

using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

EncodableMap withRoutes(EncodableValue routes) { return EncodableMap{{EncodableValue("app_routes"), std::move(routes)}}; }

TEST(AppRoutesJson, KeepsValidTextPairsInByteOrderOfTheirKeys) {
  const std::string key1024(1024, 'k');
  const std::string key1025(1025, 'k');
  const std::string value64(64, 'v');
  const std::string value65(65, 'v');
  struct Case {
    std::string name;
    EncodableMap arguments;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"no app_routes", EncodableMap{}, "{}"},
      {"app_routes not a map", withRoutes(EncodableValue("app=tunnel")), "{}"},
      {"empty table", withRoutes(EncodableMap{}), "{}"},
      {"sorted by key bytes, not by insertion",
       withRoutes(EncodableMap{{EncodableValue("zeta"), EncodableValue("direct")},
                               {EncodableValue("\xC3\xA9t\xC3\xA9"), EncodableValue("tunnel")},
                               {EncodableValue("Beta"), EncodableValue("tunnel")},
                               {EncodableValue("alpha"), EncodableValue("")}}),
       "{\"Beta\":\"tunnel\",\"alpha\":\"\",\"zeta\":\"direct\",\"\xC3\xA9t\xC3\xA9\":\"tunnel\"}"},
      {"non-text keys and values, empty keys and over-long texts are skipped",
       withRoutes(EncodableMap{{EncodableValue(7), EncodableValue("tunnel")},
                               {EncodableValue("count"), EncodableValue(7)},
                               {EncodableValue(""), EncodableValue("tunnel")},
                               {EncodableValue(key1025), EncodableValue("tunnel")},
                               {EncodableValue("long"), EncodableValue(value65)},
                               {EncodableValue("ok"), EncodableValue("direct")}}),
       R"({"ok":"direct"})"},
      {"keys of 1024 and values of 64 bytes are kept",
       withRoutes(EncodableMap{{EncodableValue(key1024), EncodableValue(value64)}}),
       "{\"" + key1024 + "\":\"" + value64 + "\"}"},
      {"quotes, backslashes and control bytes are escaped",
       withRoutes(EncodableMap{{EncodableValue("C:\\app \"x\"\t"), EncodableValue("a\nb")}}),
       R"({"C:\\app \"x\"\u0009":"a\u000ab"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildAppRoutesJson(c.arguments), c.json) << c.name;
  }
}

TEST(AppRoutesJson, WritesOnlyTheFirst512AcceptedPairsInKeyOrder) {
  EncodableMap table;
  // Inserted backwards, with a skipped pair between every two valid ones: skipped pairs do
  // not count towards the limit.
  for (int i = 599; i >= 0; --i) {
    char key[16];
    std::snprintf(key, sizeof key, "app.%03d", i);
    table.set(EncodableValue(key), EncodableValue("tunnel"));
    table.set(EncodableValue(std::string(key) + ".bad"), EncodableValue(std::string(65, 'x')));
  }
  std::string expected = "{";
  for (int i = 0; i < 512; ++i) {
    char member[40];
    std::snprintf(member, sizeof member, "%s\"app.%03d\":\"tunnel\"", i == 0 ? "" : ",", i);
    expected += member;
  }
  expected += "}";
  EXPECT_EQ(BuildAppRoutesJson(withRoutes(table)), expected);
}

TEST(AppRoutesJson, StopsBeforeTheTextOutgrowsWhatTheCoreReads) {
  EncodableMap table;
  for (int i = 99; i >= 0; --i) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d", i);
    table.set(EncodableValue(prefix + std::string(997, 'k')), EncodableValue("tunnel"));
  }
  const std::string text = BuildAppRoutesJson(withRoutes(table));
  // Each pair takes 1011 bytes and a comma: 64 pairs fit in 65536 bytes, 65 do not.
  EXPECT_EQ(text.size(), 1u + 64u * 1012u);
  auto value = json::parseStrict(text);
  ASSERT_TRUE(value.ok()) << value.error();
  ASSERT_EQ(value->size(), 64u);
  EXPECT_EQ(value->begin().key().substr(0, 3), "000");
  EXPECT_EQ((--value->end()).key().substr(0, 3), "063");
}

// A valid configuration, in an order of its own and with a key the canonical text leaves out.
EncodableMap configuration() {
  return EncodableMap{{EncodableValue("permission"), EncodableValue("authorized")},
                      {EncodableValue("title"), EncodableValue("Site blocked")},
                      {EncodableValue("extra"), EncodableValue("ignored")},
                      {EncodableValue("body"), EncodableValue("This site is blocked.")},
                      {EncodableValue("action_title"), EncodableValue("Open")},
                      {EncodableValue("service_id"), EncodableValue("42")},
                      {EncodableValue("command_nonce"), EncodableValue(std::string(32, 'd'))},
                      {EncodableValue("payload_sha256"), EncodableValue(std::string(64, 'c'))},
                      {EncodableValue("auth_binding"), EncodableValue(std::string(64, 'b'))},
                      {EncodableValue("owner_epoch"), EncodableValue(std::string(64, 'a'))},
                      {EncodableValue("enabled"), EncodableValue(true)},
                      {EncodableValue("schema_version"), EncodableValue(std::int32_t{1})}};
}

EncodableMap changed(EncodableMap map, const char* key, EncodableValue value) {
  map.set(EncodableValue(key), std::move(value));
  return map;
}

EncodableMap without(EncodableMap map, const char* key) {
  map.erase(EncodableValue(key));
  return map;
}

EncodableMap under(const char* key, EncodableMap map) { return EncodableMap{{EncodableValue(key), std::move(map)}}; }

// The canonical text of configuration() with `title` and `enabled` as given.
std::string canonical(const std::string& titleJson = R"("Site blocked")", const char* enabled = "true") {
  return std::string(R"({"schema_version":1,"enabled":)") + enabled + R"(,"owner_epoch":")" + std::string(64, 'a') +
         R"(","auth_binding":")" + std::string(64, 'b') + R"(","payload_sha256":")" + std::string(64, 'c') +
         R"(","command_nonce":")" + std::string(32, 'd') + R"(","service_id":"42","title":)" + titleJson +
         R"(,"body":"This site is blocked.","action_title":"Open","permission":"authorized"})";
}

TEST(BlockNoticeConfigurationJson, WritesTheElevenMembersInTheirFixedOrder) {
  const std::string title1024(1024, 't');
  struct Case {
    std::string name;
    EncodableMap arguments;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"under block_notice_configuration", under("block_notice_configuration", configuration()), canonical()},
      {"under configuration", under("configuration", configuration()), canonical()},
      {"schema_version as a 64-bit integer",
       under("configuration", changed(configuration(), "schema_version", EncodableValue(std::int64_t{1}))),
       canonical()},
      {"enabled false", under("configuration", changed(configuration(), "enabled", EncodableValue(false))),
       canonical(R"("Site blocked")", "false")},
      {"a title of 1024 bytes",
       under("configuration", changed(configuration(), "title", EncodableValue(title1024))),
       canonical("\"" + title1024 + "\"")},
      {"a tab in the title", under("configuration", changed(configuration(), "title", EncodableValue("a\tb"))),
       canonical(R"("a\u0009b")")},
  };
  for (const auto& c : cases) {
    const std::string text = BuildBlockNoticeConfigurationJson(c.arguments);
    EXPECT_EQ(text, c.json) << c.name;
    // And it is a JSON object a strict reader takes.
    EXPECT_TRUE(json::parseStrict(text).ok()) << c.name;
  }
}

TEST(BlockNoticeConfigurationJson, AnyFailedCheckGivesTheEmptyText) {
  struct Case {
    std::string name;
    EncodableMap arguments;
  };
  std::vector<Case> cases = {
      {"no configuration", EncodableMap{{EncodableValue("other"), EncodableValue(configuration())}}},
      {"configuration not a map",
       EncodableMap{{EncodableValue("configuration"), EncodableValue(R"({"schema_version":1})")}}},
      {"schema_version as text", under("configuration", changed(configuration(), "schema_version", EncodableValue("1")))},
      {"schema_version 2", under("configuration", changed(configuration(), "schema_version", EncodableValue(2)))},
      {"schema_version 1.0", under("configuration", changed(configuration(), "schema_version", EncodableValue(1.0)))},
      {"schema_version missing", under("configuration", without(configuration(), "schema_version"))},
      {"enabled as text", under("configuration", changed(configuration(), "enabled", EncodableValue("true")))},
      {"enabled as a number", under("configuration", changed(configuration(), "enabled", EncodableValue(1)))},
      {"enabled missing", under("configuration", without(configuration(), "enabled"))},
      {"a title of 1025 bytes",
       under("configuration", changed(configuration(), "title", EncodableValue(std::string(1025, 't'))))},
      // An invalid configuration under the first key is not replaced by a valid one under the
      // second.
      {"invalid block_notice_configuration beside a valid configuration",
       EncodableMap{{EncodableValue("block_notice_configuration"),
                     EncodableValue(changed(configuration(), "schema_version", EncodableValue(2)))},
                    {EncodableValue("configuration"), EncodableValue(configuration())}}},
  };
  for (const char* key : {"owner_epoch", "auth_binding", "payload_sha256", "command_nonce", "service_id", "title",
                          "body", "action_title", "permission"}) {
    cases.push_back({std::string(key) + " missing", under("configuration", without(configuration(), key))});
    cases.push_back({std::string(key) + " not text", under("configuration", changed(configuration(), key, EncodableValue(5)))});
    cases.push_back({std::string(key) + " over 1024 bytes",
                     under("configuration", changed(configuration(), key, EncodableValue(std::string(1025, 'x'))))});
  }
  for (const auto& c : cases) {
    EXPECT_EQ(BuildBlockNoticeConfigurationJson(c.arguments), "") << c.name;
  }
}

TEST(BlockNoticeRequestJson, WritesTheSelectorsInOrderAndTheConfigurationAsAnObject) {
  const EncodableMap arguments{{EncodableValue("auth_binding"), EncodableValue("b\"b")},
                               {EncodableValue("command_nonce"), EncodableValue(7)},
                               {EncodableValue("draxo_request"), EncodableValue("block_notice_snapshot")},
                               {EncodableValue("owner_epoch"), EncodableValue("a")}};
  EXPECT_EQ(BuildBlockNoticeRequestJson(arguments, ""),
            R"({"draxo_request":"block_notice_snapshot","owner_epoch":"a","command_nonce":"","auth_binding":"b\"b"})");
  EXPECT_EQ(BuildBlockNoticeRequestJson(EncodableMap{}, R"({"schema_version":1})"),
            R"({"draxo_request":"","owner_epoch":"","command_nonce":"","auth_binding":"","configuration":{"schema_version":1}})");
}

TEST(BlockNoticeUnsupportedReply, IsTheFixedCompactObject) {
  EXPECT_EQ(kBlockNoticeUnsupportedReply.size(), 81u);
  auto value = json::parseStrict(kBlockNoticeUnsupportedReply);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->dump(), kBlockNoticeUnsupportedReply);
}

}  // namespace
}  // namespace korvel::runner
