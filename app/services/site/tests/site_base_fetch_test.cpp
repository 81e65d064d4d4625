#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/site/site_base_fetch.h"
#include "app/services/site/tests/fake_account.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Future;

const std::string kUrl = "https://api.korvelvpn.test/api/site-base";

class SiteBaseFetchTest : public testing::AppLoopTest {
 protected:
  SiteBaseFetchTest() { client.setAdapter(fake); }
  Future<std::optional<std::string>> fetch() { return fetchSiteBaseWith(client, kUrl, account); }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  http::HttpClient client;
  testing::FakeAccount account;
};

TEST_F(SiteBaseFetchTest, AnswersTheRecommendedOriginWithTheBearerToken) {
  account.token = "token-a";
  fake->on("GET", kUrl,
           http::FakeReply::json(200, {{"status", "success"}, {"data", {{"site_base_url", "https://ru1.korvel-mirror.test"}}}})
               .after(100ms));
  EXPECT_EQ(await(fetch()), "https://ru1.korvel-mirror.test");
  ASSERT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(fake->requests()[0].headers.value("Authorization"), "Bearer token-a");

  account.token.reset();
  await(fetch());
  EXPECT_FALSE(fake->requests()[1].headers.contains("Authorization"));
}

TEST_F(SiteBaseFetchTest, RepliesWithoutAValueGiveNone) {
  const json::Json bodies[] = {
      json::Json{{"data", {{"site_base_url", ""}}}},
      json::Json{{"data", {{"site_base", "https://www.korvelvpn.test"}}}},
      json::Json{{"data", "https://www.korvelvpn.test"}},
      json::Json{{"data", {{"site_base_url", 5}}}},
      json::Json::array(),
  };
  for (const json::Json& body : bodies) {
    fake->once("GET", kUrl, http::FakeReply::json(200, body));
    EXPECT_FALSE(await(fetch())) << body.dump();
  }
  EXPECT_TRUE(logs.formatted().empty());
}

TEST_F(SiteBaseFetchTest, AnAnswerThatArrivesForAnotherAccountIsDropped) {
  account.token = "token-a";
  account.owner = "client-a";
  fake->on("GET", kUrl, http::FakeReply::json(200, {{"data", {{"site_base_url", "https://ww.korvel-alt.test"}}}}).after(1s));
  Future<std::optional<std::string>> answer = fetch();
  executor.advance(500ms);
  account.revision = 1;
  EXPECT_FALSE(await(answer));
}

TEST_F(SiteBaseFetchTest, ErrorsAreLoggedAndGiveNone) {
  fake->on("GET", kUrl, http::FakeReply::text(502, "bad gateway"));
  EXPECT_FALSE(await(fetch()));
  const auto lines = logs.formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[SITE] site-base: ")) << lines[0];
  EXPECT_EQ(logs.count("SITE"), 1u);
}

}  // namespace
}  // namespace korvel::app
