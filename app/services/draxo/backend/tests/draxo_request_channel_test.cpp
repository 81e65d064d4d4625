// The enrollment request channel on virtual time over a scripted transport: its retries and
// their pauses, the 401 replay, the reply's acceptance and the checks between the steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/draxo/backend/draxo_enrolled_ports.h"
#include "app/services/draxo/backend/draxo_request_channel.h"
#include "app/services/draxo/backend/draxo_request_errors.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/crypto/base64.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using http::FakeReply;
using http::FailureCause;
using http::FailureKind;
using json::Json;

const std::string kService = "1001";

class DraxoRequestChannelTest : public testing::AccountTestWorld {
 protected:
  DraxoRequestChannelTest() {
    TokenRefresh::reset();
    TokenRefresh::setContext({.session = &store, .clock = &clock});
    TokenRefresh::install();
    SplitExitNotice::reset();
    DraxoEnrolledPorts::reset();
    DraxoRequestChannel::hooks() = {};
    signIn(liveToken("1001", "first"), "rt-1");
  }
  ~DraxoRequestChannelTest() override {
    TokenRefresh::reset();
    SplitExitNotice::reset();
    DraxoRequestChannel::hooks() = {};
  }

  std::string liveToken(const std::string& owner, const std::string& tag) {
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>((clock.wallNow() + 1h).time_since_epoch());
    return jwt(Json{{"client_id", owner}, {"exp", exp.count()}, {"t", tag}});
  }
  static std::string path(const std::string& action) { return url("/services/" + kService + "/draxo/" + action); }

  toolkit::async::Future<Json> request(const std::string& action, CurrencyTest ownership = {}) {
    return DraxoRequestChannel::draxoRequest(kService, action, Json{{"key_id", "k"}}, MyAPI::accountRevision().value(),
                                             std::move(ownership));
  }

  std::vector<time::MonoTime> sentTimes(const std::string& action) const {
    std::vector<time::MonoTime> out;
    for (const auto& r : fake->requests()) {
      if (r.url == path(action)) out.push_back(r.sentAt);
    }
    return out;
  }

  // The failure of a settled future, rethrown for EXPECT_THROW-style checks.
  static std::exception_ptr failureOf(const toolkit::async::Future<Json>& f) {
    return f.hasError() ? f.error() : nullptr;
  }
};

TEST_F(DraxoRequestChannelTest, ChallengeAnsweredWithAnHtmlPageIsTriedThreeTimesThenRefusedWithItsDescription) {
  const std::string page = "<html>" + std::string(300, 'x') + "</html>";
  fake->on("POST", path("challenge"), FakeReply::text(200, page, http::Headers{{"Content-Type", "text/html"}}));

  auto reply = settle(request("challenge"));

  ASSERT_TRUE(reply.hasError());
  try {
    std::rethrow_exception(reply.error());
  } catch (const DraxoFormatException& e) {
    EXPECT_EQ(e.message(), "DRAXO response");
    EXPECT_EQ(e.source(), "HTTP 200 text/html " + page.substr(0, 200));
  }
  const auto times = sentTimes("challenge");
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[1] - times[0], 250ms);
  EXPECT_EQ(times[2] - times[1], 500ms);
}

struct RetryCase {
  const char* name;
  const char* action;
  FakeReply failure;
  std::size_t expectedSends;
};

class DraxoRequestRetryTest : public DraxoRequestChannelTest, public ::testing::WithParamInterface<int> {};

std::vector<RetryCase> retryCases() {
  return {
      {"enroll receive time-out is not repeated", "enroll", FakeReply::failure(FailureKind::receiveTimeout), 1},
      {"enroll whose host did not resolve is repeated", "enroll",
       FakeReply::failure(FailureKind::connectionError, FailureCause::hostLookup, "Could not resolve host"), 3},
      {"enroll connect time-out is repeated", "enroll", FakeReply::failure(FailureKind::connectTimeout), 3},
      {"enroll refused connection may have been sent: not repeated", "enroll",
       FakeReply::failure(FailureKind::connectionError, FailureCause::socket, "Connection refused"), 1},
      {"enroll 503 is not repeated", "enroll", FakeReply::json(503, Json{{"status", "error"}}), 1},
      {"challenge 503 is retried", "challenge", FakeReply::json(503, Json{{"status", "error"}}), 3},
      {"challenge 400 passes at once", "challenge", FakeReply::json(400, Json{{"status", "error"}}), 1},
      {"challenge 409 passes at once", "challenge", FakeReply::json(409, Json{{"status", "error"}}), 1},
      {"challenge receive time-out is retried", "challenge", FakeReply::failure(FailureKind::receiveTimeout), 3},
  };
}

TEST_P(DraxoRequestRetryTest, SendsAsOftenAsTheRulesAllowAndPassesTheClientErrorOn) {
  const RetryCase c = retryCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  fake->on("POST", path(c.action), c.failure);

  auto reply = settle(request(c.action));

  ASSERT_TRUE(reply.hasError());
  EXPECT_NE(http::asHttpException(reply.error()), nullptr) << toolkit::async::describe(reply.error());
  EXPECT_EQ(sentTimes(c.action).size(), c.expectedSends);
}

INSTANTIATE_TEST_SUITE_P(Cases, DraxoRequestRetryTest, ::testing::Range(0, static_cast<int>(retryCases().size())));

TEST_F(DraxoRequestChannelTest, A401IsAnsweredByOneRefreshAndOneReplayWithoutTheRetryMark) {
  const std::string fresh = liveToken("1001", "second");
  fake->on("POST", url("/refresh-token"),
           FakeReply::json(200, Json{{"status", "success"}, {"data", {{"access_token", fresh}, {"refresh_token", "rt-2"}}}}));
  fake->once("POST", path("challenge"), FakeReply::json(401, Json{{"status", "error"}, {"message", "expired"}}));
  fake->once("POST", path("challenge"), success(Json{{"challenge", "c"}}));

  Json data = await(request("challenge"));

  EXPECT_EQ(data, (Json{{"challenge", "c"}}));
  ASSERT_EQ(sentTimes("challenge").size(), 2u);
  EXPECT_EQ(fake->requestCount("POST", url("/refresh-token")), 1u);
  std::vector<const http::FakeRequest*> sent;
  for (const auto& r : fake->requests()) {
    if (r.url == path("challenge")) sent.push_back(&r);
  }
  EXPECT_TRUE(sent[0]->extra.contains("korvel_auth_retryable"));
  EXPECT_FALSE(sent[1]->extra.contains("korvel_auth_retryable"));
  EXPECT_EQ(sent[1]->headers.value("Authorization"), "Bearer " + fresh);
}

// The refresh is the account request's: a 401 that arrives after another request's refresh
// rotated the token it carried replays at once with the new token, without an exchange of
// its own.
TEST_F(DraxoRequestChannelTest, A401ForATokenAlreadyRotatedReplaysWithoutASecondRefresh) {
  const std::string fresh = liveToken("1001", "second");
  fake->on("POST", url("/refresh-token"),
           FakeReply::json(200, Json{{"status", "success"}, {"data", {{"access_token", fresh}, {"refresh_token", "rt-2"}}}}));
  fake->once("POST", path("challenge"), FakeReply::json(401, Json{{"status", "error"}}));
  fake->on("POST", path("challenge"), success(Json{{"challenge", "c"}}));
  fake->once("POST", path("enroll"), FakeReply::json(401, Json{{"status", "error"}}).after(2s));
  fake->on("POST", path("enroll"), success(Json{{"device", "d"}}));

  auto challenge = request("challenge");
  auto enroll = request("enroll");

  EXPECT_EQ(await(challenge), (Json{{"challenge", "c"}}));
  EXPECT_EQ(await(enroll), (Json{{"device", "d"}}));
  EXPECT_EQ(fake->requestCount("POST", url("/refresh-token")), 1u);
  ASSERT_EQ(sentTimes("enroll").size(), 2u);
  EXPECT_EQ(fake->requests().back().headers.value("Authorization"), "Bearer " + fresh);
}

TEST_F(DraxoRequestChannelTest, ASecond401OnTheReplayIsPassedThrough) {
  const std::string fresh = liveToken("1001", "second");
  fake->on("POST", url("/refresh-token"),
           FakeReply::json(200, Json{{"status", "success"}, {"data", {{"access_token", fresh}, {"refresh_token", "rt-2"}}}}));
  fake->on("POST", path("enroll"), FakeReply::json(401, Json{{"status", "error"}}));

  auto reply = settle(request("enroll"));

  ASSERT_TRUE(reply.hasError());
  const http::HttpException* e = http::asHttpException(reply.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->statusCode(), 401);
  EXPECT_EQ(sentTimes("enroll").size(), 2u);
}

TEST_F(DraxoRequestChannelTest, ARefreshThatFindsNoServerIsTriedThreeTimesThenFailsUnreachable) {
  fake->on("POST", url("/refresh-token"), FakeReply::failure(FailureKind::connectionError, FailureCause::socket));
  fake->on("POST", path("challenge"), FakeReply::json(401, Json{{"status", "error"}}));

  auto reply = settle(request("challenge"));

  ASSERT_TRUE(reply.hasError());
  try {
    std::rethrow_exception(reply.error());
  } catch (const SessionRefreshFailed& e) {
    EXPECT_EQ(e.outcome(), RefreshOutcome::unreachable);
  } catch (...) {
    ADD_FAILURE() << toolkit::async::describe(reply.error());
  }
  EXPECT_EQ(sentTimes("challenge").size(), 1u);
}

TEST_F(DraxoRequestChannelTest, ATextBodyWithLeadingBlanksAroundAnEmptyDataObjectIsAnEmptyResult) {
  fake->on("POST", path("challenge"),
           FakeReply::text(200, " \n\xC2\xA0{\"status\":\"success\",\"data\":{}}", http::Headers{{"Content-Type", "text/plain"}}));

  Json data = await(request("challenge"));

  EXPECT_EQ(data, Json::object());
}

TEST_F(DraxoRequestChannelTest, TopLevelLeaseMembersJoinTheResultWithinTheirBoundUnlessDataHasThem) {
  const std::string fits(8192, 'a');
  const std::string tooLong(8193, 'b');
  fake->once("POST", path("enroll"),
             FakeReply::json(200, Json{{"status", "success"},
                                       {"data", {{"lease_ticket", "inner"}}},
                                       {"lease_ticket", fits},
                                       {"lease_valid_until", tooLong}}));
  fake->once("POST", path("enroll"),
             FakeReply::json(200, Json{{"status", "success"}, {"data", Json::object()}, {"lease_ticket", fits}}));

  Json first = await(request("enroll"));
  Json second = await(request("enroll"));

  EXPECT_EQ(first, (Json{{"lease_ticket", "inner"}}));
  EXPECT_EQ(second, (Json{{"lease_ticket", fits}}));
}

TEST_F(DraxoRequestChannelTest, AnEnrollmentHandsItsSideFactsToTheirKeepers) {
  const std::string payload = Json{{"endpoint", {{"host", "h"}, {"port", 2222}}}}.dump();
  const std::string encoded = crypto::base64Encode(crypto::asBytes(payload));
  Json recorded;
  DraxoRequestChannel::hooks().recordEntryCandidates = [&](const std::string& id, const Json& c) {
    recorded = Json{{"service", id}, {"candidates", c}};
  };
  fake->on("POST", path("enroll"),
           FakeReply::json(200,
                           Json{{"status", "success"},
                                {"data", {{"payload", encoded}}},
                                {"entry_candidates", Json::array({"e1"})}},
                           http::Headers{{"X-Korvel-Split-Unavailable", " 12, 0, 7,12,x"}}));

  await(request("enroll"));

  EXPECT_EQ(DraxoEnrolledPorts::port(kService), 2222);
  EXPECT_EQ(recorded, (Json{{"service", kService}, {"candidates", Json::array({"e1"})}}));
  // Cleaned and sorted as texts.
  EXPECT_EQ(SplitExitNotice::unavailable().at(kService), (std::vector<std::string>{"12", "7"}));
}

TEST_F(DraxoRequestChannelTest, SendsTheDraxoHeadersPathAndTimeOutsOfEachAction) {
  MyAPI::setDraxoPortOverride(kService, "443");
  fake->on("POST", path("challenge"), success(Json::object()));
  fake->on("POST", path("enroll"), success(Json::object()));

  await(request("challenge"));
  await(request("enroll"));

  std::vector<const http::FakeRequest*> sent;
  for (const auto& r : fake->requests()) {
    if (r.url == path("challenge") || r.url == path("enroll")) sent.push_back(&r);
  }
  ASSERT_EQ(sent.size(), 2u);
  const auto& challenge = *sent[0];
  const auto& enroll = *sent[1];
  EXPECT_EQ(challenge.headers.value("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_EQ(challenge.headers.value("X-Korvel-Draxo-Port"), "443");
  EXPECT_EQ(challenge.headers.value("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_TRUE(challenge.extra.contains("korvel_idempotent_retry"));
  EXPECT_FALSE(enroll.extra.contains("korvel_idempotent_retry"));
  EXPECT_EQ(challenge.options->receiveTimeout, 8s);
  EXPECT_EQ(challenge.options->sendTimeout, 5s);
  EXPECT_EQ(enroll.options->receiveTimeout, 115s);
  EXPECT_EQ(enroll.options->sendTimeout, 10s);
  EXPECT_EQ(challenge.body, R"({"key_id":"k"})");
  MyAPI::_forgetDraxoPorts();
}

TEST_F(DraxoRequestChannelTest, SigningOutDuringTheEnrollmentWaitFailsItAtTheNextCheck) {
  fake->on("POST", path("enroll"), success(Json{{"late", true}}).after(100s));

  auto reply = request("enroll");
  executor.advance(50s);
  MyAPI::_clearTokensForAccountChange();
  settle(reply);

  ASSERT_TRUE(reply.hasError());
  EXPECT_EQ(toolkit::async::messageOf(reply.error()), "Account request superseded");
}

TEST_F(DraxoRequestChannelTest, TheCallersOwnershipLapsingFailsTheRequestAsSuperseded) {
  bool mine = true;
  fake->on("POST", path("challenge"), success(Json::object()).after(1s));

  auto reply = request("challenge", [&] { return mine; });
  executor.advance(500ms);
  mine = false;
  settle(reply);

  ASSERT_TRUE(reply.hasError());
  EXPECT_EQ(toolkit::async::messageOf(reply.error()), "DRAXO request superseded");
}

TEST_F(DraxoRequestChannelTest, AnUnknownActionAndAnOutdatedRevisionAreRefusedBeforeAnyRequest) {
  auto action = DraxoRequestChannel::draxoRequest(kService, "features", Json::object(),
                                                  MyAPI::accountRevision().value(), {});
  auto revision = DraxoRequestChannel::draxoRequest(kService, "challenge", Json::object(),
                                                    MyAPI::accountRevision().value() - 1, {});
  settle(action);
  settle(revision);

  EXPECT_EQ(toolkit::async::describe(action.error()), "ArgumentError: DRAXO action");
  EXPECT_EQ(toolkit::async::messageOf(revision.error()), "DRAXO original account revision changed");
  EXPECT_TRUE(fake->requests().empty());
}

}  // namespace
}  // namespace korvel::app
