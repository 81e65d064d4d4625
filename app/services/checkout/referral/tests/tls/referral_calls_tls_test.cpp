// The referral calls over real TLS against the local backend, which keeps the programme's
// state: a payout asked for lowers the balance and is listed, a cancelled one gives it back;
// refusals read as their texts or results, and a 401 is refreshed and tried once more.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/checkout/referral/referral_attach.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::ReferralRoutes;
using korvel::testing::backend::refusal;
using korvel::testing::backend::RouteFault;

// Gives the tests a handle on the backend's referral state and on the requests it received. Each
// test drives the real calls with wait(), then checks both the result and what went over the wire.
class ReferralCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  // A reference to the live module, so what a test sets or queues through it affects the calls
  // that follow.
  ReferralRoutes& referral() { return server->serviceApi().module<ReferralRoutes>(); }
  // Returns a copy of the newest request, so it must be read right after the call it is about,
  // before another one is made. At least one request must have arrived, since back() on an empty
  // list is undefined.
  korvel::testing::backend::ReceivedRequest last() { return server->requests().back(); }
};

// Follows one payout through its life, with the balance as the witness: 25.0 at first, 12.5 after
// asking for 12.5, and 25.0 again once it is cancelled.
TEST_F(ReferralCallsTlsTest, APayoutLowersTheBalanceIsListedAndCancellingGivesItBack) {
  // Declared before the first call, so that the log checks at the end cover the whole exchange.
  log::ScopedLogCapture logs;
  DataOrFailure<ReferralSummary> before = wait(getReferralSummary());
  ASSERT_TRUE(before.isSuccess()) << before.message().value_or("");
  EXPECT_EQ(before.data()->code, ReferralRoutes::kOwnCode);
  EXPECT_EQ(before.data()->balance, 25.0);
  EXPECT_EQ(before.data()->minPayout, 10.0);

  DataOrFailure<ReferralPayout> payout = wait(requestReferralPayout("friend@pay.test", "paypal", 12.5));
  ASSERT_TRUE(payout.isSuccess()) << payout.message().value_or("");
  EXPECT_GT(payout.data()->id, 0);
  EXPECT_EQ(payout.data()->amount, 12.5);
  EXPECT_EQ(payout.data()->status, "requested");
  EXPECT_EQ(last().header("Authorization"), "Bearer " + *MyAPI::accessToken);
  // Compares the raw text and not parsed JSON, so a change in the order of the keys fails here.
  EXPECT_EQ(last().body, R"({"amount":12.5,"method":"paypal","destination":"friend@pay.test"})") << "keys in this order";

  // Read from the backend again, since the payout call does not return a new balance. 12.5 is
  // exact in binary, so plain equality works.
  EXPECT_EQ(wait(getReferralSummary()).data()->balance, 12.5);
  DataOrFailure<std::vector<ReferralPayout>> listed = wait(getReferralPayouts());
  ASSERT_TRUE(listed.isSuccess()) << listed.message().value_or("");
  ASSERT_EQ(listed.data()->size(), 1u);
  EXPECT_EQ(listed.data()->at(0).id, payout.data()->id);
  EXPECT_EQ(listed.data()->at(0).destination, "friend@pay.test");

  // Above the balance now: the backend's refusal has the app's own text.
  DataOrFailure<ReferralPayout> refused = wait(requestReferralPayout("friend@pay.test", "card", 20));
  EXPECT_EQ(refused.message(), std::optional<std::string>("referral_payout_no_balance"));

  // Uses the id the backend gave, which is why the payout call has to succeed before this step.
  DataOrFailure<> cancelled = wait(cancelReferralPayout(payout.data()->id));
  ASSERT_TRUE(cancelled.isSuccess()) << cancelled.message().value_or("");
  // Both checks on last() must come before the next summary call, which would replace the cancel
  // request.
  EXPECT_EQ(last().method, "DELETE");
  EXPECT_EQ(last().route, "/referral/payouts/" + std::to_string(payout.data()->id));
  EXPECT_EQ(wait(getReferralSummary()).data()->balance, 25.0);
  EXPECT_EQ(wait(cancelReferralPayout(payout.data()->id)).message(), std::optional<std::string>("No such payout"))
      << "a payout cancelled already is refused like an unknown one";
  // 17 was not handed out in this test, so this is the unknown payout that the repeated cancel is
  // compared with.
  EXPECT_EQ(wait(cancelReferralPayout(17)).message(), std::optional<std::string>("No such payout"));
  EXPECT_EQ(last().route, "/referral/payouts/17");
  // The destination was sent in an accepted request and in a refused one and came back in the
  // list, so this covers the success and the failure paths.
  EXPECT_FALSE(logs.containsFragment("friend@pay.test")) << "where a payout goes is never logged";
  EXPECT_TRUE(logs.containsFragment("📝 [API] referral payout request"));
  EXPECT_TRUE(logs.containsFragment("❌ [API] referral payout request"));
}

// A success status with an empty object as its body still counts as success, and the caller gets
// the shared placeholder payout instead of a missing value.
TEST_F(ReferralCallsTlsTest, APayoutAnswerWithoutAPayoutGivesTheEmptyPayout) {
  // The queued answer takes the place of the backend's own reply to the next request, so it must
  // be queued just before the call it is meant for.
  referral().queueAnswer({200, json::Json::object()});
  DataOrFailure<ReferralPayout> payout = wait(requestReferralPayout("x", "card", 10));
  ASSERT_TRUE(payout.isSuccess()) << payout.message().value_or("");
  EXPECT_EQ(*payout.data(), _emptyPayout());
}

// Goes through the three list calls in turn, each with its own date key: requested_at, created_at
// and joined_at.
TEST_F(ReferralCallsTlsTest, ListsLeaveOutUnreadableItemsAndAskForAHundred) {
  // The second payout differs from the first in having a date that cannot be read, so that alone
  // is what removes it.
  referral().setPayouts(json::Json::parse(R"([{"id": 1, "amount": 5, "requested_at": "2026-12-01T10:00:00Z"},
                                              {"id": 2, "amount": 5, "requested_at": "soon"}])"));
  DataOrFailure<std::vector<ReferralPayout>> payouts = wait(getReferralPayouts());
  ASSERT_TRUE(payouts.isSuccess());
  ASSERT_EQ(payouts.data()->size(), 1u);
  EXPECT_EQ(payouts.data()->at(0).id, 1);

  referral().setItems("rewards", json::Json::parse(R"([{"id": 9, "amount": "1.50", "kind": "first", "created_at": "2026-12-01T10:00:00Z"}])"));
  DataOrFailure<std::vector<ReferralReward>> rewards = wait(getReferralRewards());
  ASSERT_TRUE(rewards.isSuccess());
  ASSERT_EQ(rewards.data()->size(), 1u);
  EXPECT_EQ(rewards.data()->at(0).amount, 1.5);
  // Still the rewards request, as no other call has been made since. The query values are text,
  // hence "100" and "0".
  EXPECT_EQ(last().queryValue("limit"), "100");
  EXPECT_EQ(last().queryValue("offset"), "0");

  // The bare 5 is skipped while the person beside it is kept.
  referral().setItems("people", json::Json::parse(R"([{"email_masked": "a***@b.test", "purchases": 2, "joined_at": "2026-11-01T00:00:00Z"}, 5])"));
  DataOrFailure<std::vector<ReferralPerson>> people = wait(getReferralPeople());
  ASSERT_TRUE(people.isSuccess());
  ASSERT_EQ(people.data()->size(), 1u);
  EXPECT_EQ(people.data()->at(0).purchases, 2);
  EXPECT_EQ(last().queryValue("limit"), "100");

  // Here items is text in an otherwise successful answer. The call succeeds with an empty list, so
  // callers cannot tell this from an account that has no people.
  referral().queueAnswer({200, json::Json{{"status", "success"}, {"data", {{"items", "none"}}}}});
  DataOrFailure<std::vector<ReferralPerson>> noList = wait(getReferralPeople());
  ASSERT_TRUE(noList.isSuccess());
  EXPECT_TRUE(noList.data()->empty());
}

// Both setters answer with the full summary, so a caller can show the new state without reading it
// again.
TEST_F(ReferralCallsTlsTest, InviteSettingsAnswerTheSummaryAndPlanRefusalsHaveTheirTexts) {
  DataOrFailure<ReferralSummary> promo = wait(setReferralInviteePromo(true));
  ASSERT_TRUE(promo.isSuccess()) << promo.message().value_or("");
  ASSERT_TRUE(promo.data()->inviteePromo);
  EXPECT_TRUE(promo.data()->inviteePromo->enabled);
  EXPECT_EQ(last().method, "PUT");
  // The body holds the one setting that changes, which is why the backend can keep the others as
  // they were.
  EXPECT_EQ(last().body, R"({"invitee_promo":true})");

  DataOrFailure<ReferralSummary> plan = wait(setReferralInvitePlan("shared"));
  ASSERT_TRUE(plan.isSuccess()) << plan.message().value_or("");
  EXPECT_EQ(plan.data()->invitePlan, std::optional<std::string>("shared"));
  // Asserted before the next line reads through the optional, which would be undefined behaviour
  // on none.
  ASSERT_TRUE(plan.data()->inviteePromo);
  EXPECT_TRUE(plan.data()->inviteePromo->enabled) << "the backend kept the first setting";

  // A plan the backend does not know and a plan that is known but unavailable are told apart: each
  // has its own text key in the app.
  EXPECT_EQ(wait(setReferralInvitePlan("gold")).message(), std::optional<std::string>("invite_tariff_error"));
  referral().setUnavailablePlan("personal");
  EXPECT_EQ(wait(setReferralInvitePlan("personal")).message(), std::optional<std::string>("invite_tariff_unavailable_error"));
  // A refusal that is not about the plan keeps the backend's own message, so the mapping to the
  // app's texts must not swallow other errors.
  referral().queueAnswer(refusal(403, "forbidden", "Not for this account"));
  EXPECT_EQ(wait(setReferralInvitePlan("personal")).message(), std::optional<std::string>("Not for this account"));
  // An empty code makes ReferralSummary::fromJson return none, and the call then answers with the
  // default summary and still reports success.
  referral().queueAnswer({200, json::Json{{"status", "success"}, {"data", {{"code", ""}}}}});
  DataOrFailure<ReferralSummary> noCode = wait(setReferralInviteePromo(false));
  ASSERT_TRUE(noCode.isSuccess());
  EXPECT_EQ(*noCode.data(), ReferralSummary::empty());
}

// Covers what can come back in place of a summary: an account that is no longer current, refusals
// with and without a readable message, a body without a code, and an expired token.
TEST_F(ReferralCallsTlsTest, TheSummaryIsBoundToTheAccountAndReadsRefusals) {
  // isCurrent returns false from the start, so the result is refused as superseded, whatever the
  // backend would say. The marker appears both as message and as code.
  DataOrFailure<ReferralSummary> superseded = wait(getReferralSummary({.isCurrent = [] { return false; }}));
  EXPECT_EQ(superseded.message(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(superseded.code(), std::optional<std::string>("account_superseded"));

  referral().queueAnswer(refusal(503, "busy", "Come back later"));
  EXPECT_EQ(wait(getReferralSummary()).message(), std::optional<std::string>("Come back later"));
  // The body is a bare JSON string with no message member, so the text is made from the status
  // instead.
  referral().queueAnswer({500, json::Json("oops")});
  EXPECT_EQ(wait(getReferralSummary()).message(),
            std::optional<std::string>("500_internal_server_error_unexpected_server_error"));
  referral().queueAnswer({200, json::Json{{"status", "success"}, {"data", {{"balance", 3}}}}});
  // The balance of 3 is dropped together with the rest: without a code the default summary is
  // returned whole, not a partly filled one.
  EXPECT_EQ(*wait(getReferralSummary()).data(), ReferralSummary::empty()) << "a summary without a code";

  // The 401 is given once, so the repeated request after the refresh succeeds. The count below
  // shows that one refresh was enough.
  server->setFault("GET", "/referral", RouteFault{.status = 401, .times = 1});
  DataOrFailure<ReferralSummary> refreshed = wait(getReferralSummary());
  ASSERT_TRUE(refreshed.isSuccess()) << refreshed.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
}

// Refusals that tell something about the code arrive as data, with the call counted as a success;
// expired sessions and server trouble stay failures with a message.
TEST_F(ReferralCallsTlsTest, AttachingMapsStatusesToResults) {
  DataOrFailure<ReferralAttachResult> own = wait(attachReferralCode(ReferralRoutes::kOwnCode, std::string(""), "link"));
  EXPECT_EQ(own.data(), std::optional(ReferralAttachResult::ownCode));
  // Compared as parsed JSON, so the order of the keys does not matter here. An install_id sent as
  // an empty text would make the objects differ.
  EXPECT_EQ(json::Json::parse(last().body), json::Json::parse(R"({"code": "KORVEL-OWN", "source": "link"})"))
      << "an empty install id is not sent";
  // No install id is given at all here, which the call accepts just like an empty one.
  EXPECT_EQ(wait(attachReferralCode("NOPE", std::nullopt, "link")).data(), std::optional(ReferralAttachResult::unknownCode));

  referral().setTooLate(true);
  EXPECT_EQ(wait(attachReferralCode(ReferralRoutes::kInviteCode, std::nullopt, "link")).data(),
            std::optional(ReferralAttachResult::tooLate));
  // Must be switched off again, or the attach below would be refused as too late as well.
  referral().setTooLate(false);

  // The one attach here that goes through. The later calls rely on it, because the backend now
  // holds a code for the account.
  DataOrFailure<ReferralAttachResult> attached =
      wait(attachReferralCode(ReferralRoutes::kInviteCode, std::string("inst-7"), "deferred_match"));
  EXPECT_EQ(attached.data(), std::optional(ReferralAttachResult::attached));
  EXPECT_EQ(json::Json::parse(last().body)["install_id"], "inst-7");
  // Reads the backend's state directly, which proves that the code was stored there and not merely
  // reported as attached.
  EXPECT_EQ(referral().attachedCode(), std::optional<std::string>(ReferralRoutes::kInviteCode));

  // A 401, a refresh that works, then 409: already attached.
  server->setFault("POST", "/referral/attach", RouteFault{.status = 401, .times = 1});
  EXPECT_EQ(wait(attachReferralCode(ReferralRoutes::kInviteCode, std::nullopt, "link")).data(),
            std::optional(ReferralAttachResult::alreadyAttached));
  // The refresh belongs to the call just made; the later count adds to this one, so the order of
  // these steps matters.
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);

  // With two 401 answers the repeated request fails too, and the call gives up with a message
  // instead of refreshing again.
  server->setFault("POST", "/referral/attach", RouteFault{.status = 401, .times = 2});
  DataOrFailure<ReferralAttachResult> twice = wait(attachReferralCode(ReferralRoutes::kInviteCode, std::nullopt, "link"));
  EXPECT_EQ(twice.message(), std::optional<std::string>("unauthorized_please_try_again"));
  // The count runs over the whole test: one refresh from the step before and one from this call. A
  // third would mean that the second 401 had started another refresh.
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 2u);

  // For a 502 the app uses its own text, and the "Upstream" from the answer is not shown.
  referral().queueAnswer(refusal(502, "bad_gateway", "Upstream"));
  EXPECT_EQ(wait(attachReferralCode("X", std::nullopt, "link")).message(), std::optional<std::string>("server_temporarily_unavailable"));
}

// Matching an install works without an account, so the request must go out without an
// Authorization header even though the fixture has a token.
TEST_F(ReferralCallsTlsTest, DeferredMatchingWithoutAToken) {
  // Registers inst-42 with the backend; inst-1 further down is left unregistered and so finds no
  // match.
  referral().matchInstall("inst-42", json::Json{{"code", "AB12"}, {"promo_code", "HELLO"}, {"promo_percent", 20}});
  DataOrFailure<ReferralDeferredMatch> matched = wait(matchDeferredReferral("inst-42", "windows"));
  ASSERT_TRUE(matched.isSuccess()) << matched.message().value_or("");
  EXPECT_EQ(matched.data()->status, ReferralDeferredStatus::matched);
  EXPECT_EQ(matched.data()->code, "AB12");
  EXPECT_EQ(matched.data()->promoPercent, std::optional<std::int64_t>(20));
  EXPECT_EQ(last().header("Authorization"), "");
  EXPECT_EQ(json::Json::parse(last().body), json::Json::parse(R"({"platform": "windows", "install_id": "inst-42"})"));

  // No match is an ordinary result and not a failure: the call succeeds, and the reason comes from
  // the backend.
  const DataOrFailure<ReferralDeferredMatch> none = wait(matchDeferredReferral("inst-1", "windows"));
  EXPECT_EQ(none.data()->status, ReferralDeferredStatus::unmatched);
  EXPECT_EQ(none.data()->reason, std::optional<std::string>("no_match"));

  // status_ is none where the call is expected to fail; failure is none where it is expected to
  // succeed. Each row therefore sets exactly one of the two.
  struct Case {
    int status;
    std::optional<ReferralDeferredStatus> status_;
    std::optional<std::string> reason;
    std::optional<std::string> failure;
  } cases[] = {
      {400, ReferralDeferredStatus::unmatched, "http_400", std::nullopt},
      {404, ReferralDeferredStatus::unsupported, std::nullopt, std::nullopt},
      {405, ReferralDeferredStatus::unsupported, std::nullopt, std::nullopt},
      {429, std::nullopt, std::nullopt, "rate_limited"},
      {503, std::nullopt, std::nullopt, "server_temporarily_unavailable"},
  };
  // A 400 reads as unmatched with a reason built from the status, 404 and 405 read as unsupported,
  // and 429 and 503 are failures. The same refusal text is sent each time, so the status alone
  // decides.
  for (const Case& c : cases) {
    referral().queueAnswer(refusal(c.status, "x", "refused"));
    const DataOrFailure<ReferralDeferredMatch> got = wait(matchDeferredReferral("inst-42", "windows"));
    EXPECT_EQ(got.message(), c.failure) << c.status;
    // A failed call has no result to look at, so these rows end after the message check.
    if (!c.status_) continue;
    ASSERT_TRUE(got.isSuccess()) << c.status;
    EXPECT_EQ(got.data()->status, *c.status_) << c.status;
    EXPECT_EQ(got.data()->reason, c.reason) << c.status;
  }
}

}  // namespace
}  // namespace korvel::app
