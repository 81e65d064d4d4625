// The QR sign-in against the API client itself, with the backend scripted at the HTTP level.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/widgets/tv_qr/qr_sign_in_session.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

const std::string kBase = "https://api.korvelvpn.test/api";

class QrSignInApiTest : public testing::AppLoopTest {
 protected:
  QrSignInApiTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
  }
  ~QrSignInApiTest() override {
    session.reset();
    MyAPI::reset();
  }

  std::size_t polls() const { return fake->requestCount("POST", kBase + "/device-link/poll"); }
  // The JSON body of the last request to `path`.
  json::Json lastBody(const std::string& path) const {
    for (auto it = fake->requests().rbegin(); it != fake->requests().rend(); ++it) {
      if (it->url != kBase + path) continue;
      if (const auto* body = std::get_if<json::Json>(&it->options->data)) return *body;
      return json::Json::parse(it->body);
    }
    ADD_FAILURE() << "no request to " << path;
    return {};
  }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<QrSignInSession> session =
      QrSignInSession::create({.deviceName = "Living room TV", .countdown = false, .onChanged = {}, .onSignedIn = {}});
};

TEST_F(QrSignInApiTest, AStartWithoutTimingsLastsFiveMinutesAndPollsEveryTwoSeconds) {
  fake->on("POST", kBase + "/device-link/start",
           http::FakeReply::json(200, json::Json{{"status", "success"},
                                                 {"data", {{"link_id", "L1"},
                                                           {"user_code", "K7Q-4MZ"},
                                                           {"verify_url", "https://korvel.test/l/K7Q-4MZ"}}}}));
  fake->on("POST", kBase + "/device-link/poll",
           http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", {{"status", "pending"}}}}));
  session->startCode();
  executor.advanceUntil([&] { return session->stage() != QrSignInStage::loading; }, 10s);
  ASSERT_EQ(session->stage(), QrSignInStage::showing);
  EXPECT_EQ(session->link()->verifyUrl, "https://korvel.test/l/K7Q-4MZ");
  EXPECT_EQ(session->secondsLeft(), 300);

  const json::Json body = lastBody("/device-link/start");
  EXPECT_EQ(body.at("device_name"), "Living room TV");
  EXPECT_EQ(body.at("device_secret").get<std::string>().size(), 43u);
  EXPECT_EQ(body.at("device_secret"), session->deviceSecret());

  executor.advance(2s);
  EXPECT_EQ(polls(), 1u);
  executor.advance(4s);
  EXPECT_EQ(polls(), 3u);
  const json::Json poll = lastBody("/device-link/poll");
  EXPECT_EQ(poll.at("link_id"), "L1");
  EXPECT_EQ(poll.at("device_secret"), session->deviceSecret());
}

TEST_F(QrSignInApiTest, AMalformedStartShowsFailedAndADenialStopsThePolls) {
  fake->once("POST", kBase + "/device-link/start",
             http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", {{"link_id", "L1"}}}}));
  session->startCode();
  executor.advance(1s);
  EXPECT_EQ(session->stage(), QrSignInStage::failed);

  fake->on("POST", kBase + "/device-link/start",
           http::FakeReply::json(200, json::Json{{"status", "success"},
                                                 {"data", {{"link_id", "L2"},
                                                           {"user_code", "Z9"},
                                                           {"verify_url", "https://korvel.test/l/Z9"},
                                                           {"interval", 5}}}}));
  fake->on("POST", kBase + "/device-link/poll",
           http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", {{"status", "denied"}}}}));
  session->startCode();
  executor.advance(5s);
  EXPECT_EQ(polls(), 1u);
  EXPECT_EQ(session->stage(), QrSignInStage::denied);
  executor.advance(1min);
  EXPECT_EQ(polls(), 1u);
}

}  // namespace
}  // namespace korvel::app
