// The Draxo GET calls against a scripted transport on virtual time: what is sent, what each
// reply or failure becomes, the time bounds, the token refresh after a 401; the id forms and
// the block-notice binding.

#include "app/services/draxo/endpoints/draxo_endpoints.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/draxo/endpoints/draxo_block_notice_binding.h"
#include "app/services/draxo/endpoints/draxo_ids.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Future;

const std::string kPrimary = "https://api.korvelvpn.test/api";
const std::string kDevice(32, 'a');

std::string tokenOf(const std::string& owner, const std::string& salt = "s") {
  const std::string claims = json::Json{{"client_id", owner}}.dump();
  return "h." +
         crypto::base64Encode(crypto::asBytes(claims), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         "." + salt;
}

json::Json envelope(json::Json data) { return {{"status", "success"}, {"data", std::move(data)}}; }

class DraxoEndpointsTest : public testing::AppLoopTest {
 protected:
  DraxoEndpointsTest() {
    MyAPI::reset();
    DraxoPortPlans::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    MyAPI::_adoptTokens(tokenOf("1234"), std::string("rt"));
  }
  ~DraxoEndpointsTest() override {
    MyApiAccountClient::instance().refreshHook = nullptr;
    DraxoEndpoints::reportSplitUnavailable() = nullptr;
    DraxoPortPlans::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // Answers every Draxo request with `reply` (the base addresses' health checks succeed).
  void answer(http::FakeReply reply) {
    handle([reply](const http::FakeRequest&) { return reply; });
  }
  void handle(std::function<http::FakeReply(const http::FakeRequest&)> draxo) {
    fake->setHandler([draxo](const http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
      return draxo(r);
    });
  }
  std::vector<http::FakeRequest> sent() const {
    std::vector<http::FakeRequest> out;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url.find("/draxo/") != std::string::npos) out.push_back(r);
    }
    return out;
  }
  http::FakeRequest last() const { return sent().back(); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(DraxoEndpointsTest, FeaturesSendTheDeviceAndPortHeadersAndGiveTheGrantText) {
  DraxoPortPlans::setDraxoPortOverride("42", "8443");
  const json::Json grant = {{"schema_version", 1}, {"key_id", "k"}, {"payload", "cA=="}, {"signature", "cw=="}};
  answer(http::FakeReply::json(200, envelope(grant)));
  std::optional<std::string> text = await(DraxoEndpoints::draxoFeatures("42", kDevice));
  ASSERT_TRUE(text);
  EXPECT_EQ(json::parse(*text).value(), grant);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(last().method, "GET");
  EXPECT_EQ(last().url, kPrimary + "/services/42/draxo/features?device_id=" + kDevice);
  EXPECT_EQ(last().headers.value("Authorization"), "Bearer " + tokenOf("1234"));
  EXPECT_EQ(last().headers.value("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_EQ(last().headers.value("X-Korvel-Draxo-Port"), "8443");
}

TEST_F(DraxoEndpointsTest, FeaturesGiveNoneForEveryProblem) {
  struct Case {
    const char* what;
    std::string device;
    http::FakeReply reply;
  };
  const std::string big(DraxoEndpoints::kMaxGrantChars - std::string(R"({"x":""})").size() + 1, 'x');
  const std::vector<Case> cases = {
      {"an upper-case device id sends nothing", std::string(32, 'A'), http::FakeReply::json(200, envelope({}))},
      {"a grant text of 16385 characters", kDevice, http::FakeReply::json(200, envelope({{"x", big}}))},
      {"data not an object", kDevice, http::FakeReply::json(200, envelope("text"))},
      {"a refusal", kDevice, http::FakeReply::json(403, json::Json{{"status", "error"}})},
      {"a network failure", kDevice, http::FakeReply::failure(http::FailureKind::connectionError)},
      {"slower than 1.5 s", kDevice, http::FakeReply::json(200, envelope({{"a", 1}})).after(1600ms)},
  };
  for (const Case& c : cases) {
    fake->clearRequests();
    answer(c.reply);
    EXPECT_EQ(await(DraxoEndpoints::draxoFeatures("42", c.device)), std::nullopt) << c.what;
  }
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(DraxoEndpointsTest, FeaturesJustWithinTheBoundAreKept) {
  const std::string exact(DraxoEndpoints::kMaxGrantChars - std::string(R"({"x":""})").size(), 'x');
  answer(http::FakeReply::json(200, envelope({{"x", exact}})).after(1400ms));
  std::optional<std::string> text = await(DraxoEndpoints::draxoFeatures("42", kDevice));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), DraxoEndpoints::kMaxGrantChars);
}

TEST_F(DraxoEndpointsTest, FeaturesHaveNoTokenRefresh) {
  int refreshes = 0;
  MyApiAccountClient::instance().refreshHook = [&refreshes](CurrencyTest) {
    ++refreshes;
    return toolkit::async::makeReadyFuture(DataOrFailure<>());
  };
  answer(http::FakeReply::json(401, json::Json{{"status", "error"}}));
  EXPECT_EQ(await(DraxoEndpoints::draxoFeatures("42", kDevice)), std::nullopt);
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(DraxoEndpointsTest, RevisionRepliesAndFailuresBecomeDataAndStatus) {
  struct Case {
    const char* what;
    http::FakeReply reply;
    bool data;
    int status;
  };
  const json::Json revision = {{"profile_cache", true}, {"device_id", kDevice}, {"lease_active", true}};
  const std::vector<Case> cases = {
      {"an answer", http::FakeReply::json(200, envelope(revision)), true, 200},
      {"an answer without data object", http::FakeReply::json(200, json::Json{{"status", "success"}}), false, 200},
      {"a 404 from something in between", http::FakeReply::text(404, "Not Found"), false, 0},
      {"the backend's own 404", http::FakeReply::json(404, json::Json{{"status", "error"}}), false, 404},
      {"the backend's own 404 as JSON text", http::FakeReply::json(404, json::Json(R"({"status":"error"})")), false,
       404},
      {"a 409", http::FakeReply::json(409, json::Json{{"status", "error"}}), false, 409},
      {"no reply at all", http::FakeReply::failure(http::FailureKind::connectionError), false, 0},
      {"past the 10 s bound", http::FakeReply::json(200, envelope(revision)).after(11s), false, 0},
  };
  for (const Case& c : cases) {
    answer(c.reply);
    DraxoRevisionReply r = await(DraxoEndpoints::draxoRevision("42", kDevice));
    EXPECT_EQ(r.data.has_value(), c.data) << c.what;
    if (c.data) {
      EXPECT_EQ(*r.data, revision) << c.what;
    }
    EXPECT_EQ(r.status, c.status) << c.what;
  }
  // (A failure without reply moves the client on to the next base; the first went to the primary.)
  EXPECT_EQ(sent().front().url, kPrimary + "/services/42/draxo/revision?device_id=" + kDevice);
  EXPECT_EQ(sent().front().headers.value("X-Korvel-Capabilities"), "draxo_extra_port");
}

TEST_F(DraxoEndpointsTest, RevisionWithADeviceIdOfAnotherFormAnswers400AtOnce) {
  Future<DraxoRevisionReply> f = DraxoEndpoints::draxoRevision("42", std::string(31, 'a'));
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.value().status, 400);
  EXPECT_FALSE(f.value().data);
  EXPECT_TRUE(sent().empty());
}

TEST_F(DraxoEndpointsTest, ARevision401IsRepeatedOnceAfterARefresh) {
  int refreshes = 0;
  MyApiAccountClient::instance().refreshHook = [&refreshes](CurrencyTest) {
    ++refreshes;
    MyAPI::accessToken = tokenOf("1234", "fresh");
    return toolkit::async::makeReadyFuture(DataOrFailure<>());
  };
  // Refused whatever the token: the repeat is the last attempt.
  answer(http::FakeReply::json(401, json::Json{{"status", "error"}}));
  DraxoRevisionReply r = await(DraxoEndpoints::draxoRevision("42", kDevice));
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(refreshes, 1);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_TRUE(http::extraFlag(sent().at(0).extra, "korvel_auth_retryable"));
  EXPECT_FALSE(http::extraFlag(sent().at(1).extra, "korvel_auth_retryable")) << "repeated without the extra";
  EXPECT_EQ(sent().at(1).headers.value("Authorization"), "Bearer " + tokenOf("1234", "fresh"));

  // Answered once the token is fresh.
  fake->clearRequests();
  MyAPI::accessToken = tokenOf("1234");
  handle([](const http::FakeRequest& request) {
    return request.headers.value("Authorization") == "Bearer " + tokenOf("1234", "fresh")
               ? http::FakeReply::json(200, envelope({{"lease_active", false}}))
               : http::FakeReply::json(401, json::Json{{"status", "error"}});
  });
  r = await(DraxoEndpoints::draxoRevision("42", kDevice));
  EXPECT_EQ(r.status, 200);
  ASSERT_TRUE(r.data);
  EXPECT_EQ(r.data->value("lease_active", true), false);

  // No retry asked: a 401 is final.
  fake->clearRequests();
  MyAPI::accessToken = tokenOf("1234");
  answer(http::FakeReply::json(401, json::Json{{"status", "error"}}));
  EXPECT_EQ(await(DraxoEndpoints::draxoRevision("42", kDevice, {.retry = false})).status, 401);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(DraxoEndpointsTest, AFailedRefreshLeavesThe401) {
  MyApiAccountClient::instance().refreshHook = [](CurrencyTest) {
    return toolkit::async::makeReadyFuture(DataOrFailure<>::failure("refresh refused"));
  };
  answer(http::FakeReply::json(401, json::Json{{"status", "error"}}));
  EXPECT_EQ(await(DraxoEndpoints::draxoRevision("42", kDevice)).status, 401);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(DraxoEndpointsTest, RevisionReportsUnavailableSplitExitsOnlyWithARoutingHash) {
  std::vector<std::pair<std::string, json::Json>> reports;
  DraxoEndpoints::reportSplitUnavailable() = [&reports](const std::string& id, const json::Json& field) {
    reports.emplace_back(id, field);
  };
  answer(http::FakeReply::json(200, envelope({{"split_unavailable", {"7"}}})));
  await(DraxoEndpoints::draxoRevision("42", kDevice));
  EXPECT_TRUE(reports.empty()) << "no routing_sha256: nothing reported";

  answer(http::FakeReply::json(200, envelope({{"routing_sha256", "ab"}, {"split_unavailable", {"7", "x"}}})));
  await(DraxoEndpoints::draxoRevision("42", kDevice));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, "42");
  EXPECT_EQ(reports[0].second, (json::Json{"7", "x"})) << "the raw list; the receiver cleans it";
}

TEST_F(DraxoEndpointsTest, NodeRevision) {
  struct Case {
    const char* what;
    json::Json data;
    std::optional<std::string> host, node;
  };
  const std::vector<Case> cases = {
      {"a node", {{"scope", "node"}, {"node", "fra-2"}, {"host", "100.64.0.9"}}, "100.64.0.9", "fra-2"},
      {"another scope", {{"scope", "profile"}, {"node", "fra-2"}, {"host", "100.64.0.9"}}, std::nullopt, std::nullopt},
      {"empty texts", {{"scope", "node"}, {"node", ""}, {"host", 7}}, std::nullopt, std::nullopt},
  };
  DraxoPortPlans::setDraxoPortOverride("42", "8443");
  for (const Case& c : cases) {
    answer(http::FakeReply::json(200, envelope(c.data)));
    DraxoNodeRevision n = await(DraxoEndpoints::draxoNodeRevision("42"));
    EXPECT_EQ(n.host, c.host) << c.what;
    EXPECT_EQ(n.node, c.node) << c.what;
    EXPECT_EQ(n.status, 200) << c.what;
  }
  EXPECT_EQ(last().url, kPrimary + "/services/42/draxo/revision?scope=node");
  EXPECT_FALSE(last().headers.value("X-Korvel-Capabilities")) << "only the bearer token";
  EXPECT_FALSE(last().headers.value("X-Korvel-Draxo-Port"));
  await(DraxoEndpoints::draxoNodeRevision("jh_" + kDevice, {.fresh = true}));
  EXPECT_EQ(last().url, kPrimary + "/services/jh_" + kDevice + "/draxo/revision?scope=node&fresh=1");

  answer(http::FakeReply::text(404, "gateway"));
  EXPECT_EQ(await(DraxoEndpoints::draxoNodeRevision("42")).status, 0);
}

TEST_F(DraxoEndpointsTest, ServiceIdsArePercentEncoded) {
  answer(http::FakeReply::json(200, envelope({})));
  await(DraxoEndpoints::draxoNodeRevision("free:a/b"));
  EXPECT_EQ(last().url, kPrimary + "/services/free%3Aa%2Fb/draxo/revision?scope=node");
}

TEST(DraxoIdsTest, Forms) {
  struct Case {
    std::string id;
    bool canonical, service;
  };
  const Case cases[] = {
      {"1", true, true},
      {"9223372036854775807", true, true},
      {"9223372036854775808", false, false},
      {"0", false, false},
      {"0123", false, false},
      {"-5", false, false},
      {"12a", false, false},
      {"", false, false},
      {"jh_" + std::string(32, 'f'), false, true},
      {"jh_" + std::string(32, 'F'), false, false},
      {"jh_" + std::string(31, 'f'), false, false},
      {"free:berlin", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCanonicalPositive64(c.id), c.canonical) << c.id;
    EXPECT_EQ(isDraxoServiceID(c.id), c.service) << c.id;
  }
  EXPECT_TRUE(isDraxoDeviceID(std::string(32, '0')));
  EXPECT_FALSE(isDraxoDeviceID(std::string(32, 'g')));
}

TEST_F(DraxoEndpointsTest, TheBlockNoticeBindingNeedsTheSameTokenAndADecimalOwner) {
  const auto capture = [] { return captureAccountRequestScope(MyApiAccountClient::instance()); };
  AccountRequestScope scope = capture();
  EXPECT_EQ(captureBlockedNoticeAuthBinding(scope),
            crypto::sha256Hex(crypto::asBytes("Bearer " + tokenOf("1234"))));

  MyAPI::accessToken = tokenOf("1234", "rotated");
  EXPECT_EQ(captureBlockedNoticeAuthBinding(scope), std::nullopt) << "the captured token is not the current one";

  for (const std::string owner : {"0123", "abc", ""}) {
    MyAPI::accessToken = tokenOf(owner);
    EXPECT_EQ(captureBlockedNoticeAuthBinding(capture()), std::nullopt) << owner;
  }
  MyAPI::_clearTokensForAccountChange();
  EXPECT_EQ(captureBlockedNoticeAuthBinding(capture()), std::nullopt) << "signed out";
}

}  // namespace
}  // namespace korvel::app
