// The recurring subscription calls against the local HTTPS backend over real TLS: the list
// read leniently, each action's answer and refusal as the user reads it, and a request whose
// account changed while it ran giving the account-changed result even after a success.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/recurring/recurring_subscription_calls.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::RecurringRoutes;
using korvel::testing::backend::refusal;
using korvel::testing::backend::success;

// Exercises the five recurring subscription calls end to end, each run through wait() against the
// test backend. A test first puts the backend in a state, by seeding subscriptions or by queueing
// a ready-made answer for a named route, then makes the call. It checks the returned result and
// often also what the backend recorded: request counts, bodies and the stored subscription. A
// queued answer serves one request, and the next request without one reaches the route's own
// handling. This fixture object is the subscription the tests start from, so its id 7, "past_due"
// status and "needed" state are the baseline for later checks.
const json::Json kPastDue = json::Json::parse(R"({
  "id": 7, "status": "past_due", "managed_by": "gateway", "provider": "payssion", "service_id": "1101",
  "renewal_service_id": 0, "service_ids": [1101, "1102", "x"], "total_amount": "9.99", "currency": "EUR",
  "term_months": 3, "can_pay_renewal": true, "resubscribe_required": true, "resubscribe_state": "needed",
  "resubscribe_charge_now": false, "resubscribe_charge_at": "2027-01-05 10:00:00", "access_until": "2027-01-03T00:00:00Z"})");

class RecurringCallsTlsTest : public testing::SignedInTlsTest {
 protected:
  // The base set-up runs first because `active` is read right after it. When that is false the
  // seeding is skipped and routes() is never reached.
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    routes().setSubscriptions(json::Json::array({kPastDue}));
  }
  RecurringRoutes& routes() { return server->serviceApi().module<RecurringRoutes>(); }
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  // The default id 7 is the seeded subscription. The scope is captured anew on every call of
  // args(), and the account counts as current throughout, so these calls fail only through the
  // backend's answer.
  RecurringCallArgs args(std::int64_t id = 7) { return {.id = id, .accountScope = scope(), .isCurrent = [] { return true; }}; }
  // Current until the backend has seen a request on the route: the account changed while
  // the request was on its way.
  CurrencyTest untilSeen(std::string method, std::string route) {
    // With a count of 0 the account is still current, so the check before sending passes; once the
    // backend has counted the request, the check on the answer fails. The strings are captured by
    // copy, but `this` is a plain pointer, so the test object must outlive the call.
    return [this, method, route] { return server->requestCount(method, route) == 0; };
  }
};

TEST_F(RecurringCallsTlsTest, TheListReadsItsObjectsAndSkipsTheRest) {
  // Of four elements only the two objects survive: 5 and "text" are dropped without failing the
  // list. The last object has just an id, in text form, and a status, so its other fields show the
  // defaults.
  routes().setSubscriptions(json::Json::array({kPastDue, 5, "text", json::Json{{"id", "8"}, {"status", "active"}}}));
  const std::vector<RecurringSubscription> list = wait(getRecurringSubscriptions({.accountScope = scope(), .isCurrent = [] { return true; }}));
  ASSERT_EQ(list.size(), 2u);
  const RecurringSubscription& first = list[0];
  EXPECT_EQ(first.id, 7);
  EXPECT_EQ(first.serviceId, 1101) << "a number in text form is read";
  EXPECT_EQ(first.serviceIds, (std::vector<std::int64_t>{1101, 1102, 0})) << "an unreadable element reads as 0";
  EXPECT_DOUBLE_EQ(first.totalAmount, 9.99);
  EXPECT_EQ(first.currency, "EUR");
  EXPECT_TRUE(first.canPayRenewal);
  EXPECT_TRUE(first.needsPaymentConfirmation());
  // The two times are written differently, one with a space and no zone, the other with "T" and
  // "Z"; both forms have to parse.
  EXPECT_TRUE(first.resubscribeChargeAt.has_value());
  EXPECT_TRUE(first.accessUntil.has_value());
  EXPECT_EQ(list[1].id, 8);
  EXPECT_EQ(list[1].managedBy, "gateway") << "the default manager";
  EXPECT_EQ(list[1].currency, "USD");
  const std::vector<korvel::testing::backend::ReceivedRequest> seen = server->requests();
  // Stops here when nothing was recorded, since back() on an empty vector is undefined behaviour.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().queryValue("include"), "store");
}

TEST_F(RecurringCallsTlsTest, AListThatCannotBeReadIsEmpty) {
  // Three ways to be unreadable: an HTTP error, a success whose "subscriptions" is a text, and a
  // success whose "data" is an array where an object is expected. The caller gets an empty list
  // for each and cannot tell them from a user without subscriptions.
  for (BackendAnswer answer : {refusal(500, "server_error", "Down"), success(json::Json{{"subscriptions", "none"}}),
                               BackendAnswer{200, json::Json{{"status", "success"}, {"data", json::Json::array()}}}}) {
    routes().queueAnswer("list", answer);
    EXPECT_TRUE(wait(getRecurringSubscriptions({.accountScope = scope(), .isCurrent = [] { return true; }})).empty())
        << answer.body.dump();
  }
}

TEST_F(RecurringCallsTlsTest, AListWhoseAccountChangedMeanwhileIsEmptyThoughTheBackendAnswered) {
  const std::vector<RecurringSubscription> list = wait(getRecurringSubscriptions(
      {.accountScope = scope(), .isCurrent = untilSeen("GET", "/subscriptions/recurring")}));
  EXPECT_TRUE(list.empty());
  // The one counted request shows that the call was not stopped before sending. As the backend
  // holds a seeded subscription, the empty list comes from the account check on the answer.
  EXPECT_EQ(server->requestCount("GET", "/subscriptions/recurring"), 1u);
}

TEST_F(RecurringCallsTlsTest, ARebindGivesTheGatewaysLinkAndMarksTheRebindStarted) {
  const DataOrFailure<std::string> link = wait(resubscribeRecurringSubscription(args()));
  ASSERT_TRUE(link.isSuccess()) << link.message().value_or("");
  // rfind with position 0 can match only at the very start, so this tests the prefix.
  EXPECT_EQ(link.data()->rfind("https://", 0), 0u);
  EXPECT_NE(link.data()->find("/pay/"), std::string::npos);
  // The seeded state was "needed", so "started" shows that the request reached the route and
  // changed the stored subscription.
  EXPECT_EQ(routes().subscriptions()[0]["resubscribe_state"], "started");
  EXPECT_EQ(routes().bodies("resubscribe")[0], json::Json::object()) << "the rebind sends an empty object";
}

TEST_F(RecurringCallsTlsTest, ARebindRefusalOrEmptyLinkIsAFailureTheUserCanRead) {
  // A success without a usable link still has to be a failure, or the caller would try to open an
  // empty address.
  routes().queueAnswer("resubscribe", success(json::Json{{"redirect_url", ""}}));
  const DataOrFailure<std::string> empty = wait(resubscribeRecurringSubscription(args()));
  EXPECT_EQ(empty.message(), MyAPI::tr("unexpected_error"));

  routes().queueAnswer("resubscribe", refusal(409, "rebind_busy", "A rebind is already running"));
  const DataOrFailure<std::string> busy = wait(resubscribeRecurringSubscription(args()));
  EXPECT_EQ(busy.message(), std::optional<std::string>("A rebind is already running"));
  EXPECT_EQ(busy.code(), std::optional<std::string>("rebind_busy"));

  // The body is an array, so there is no message or code to take from it: the text falls back to
  // the translated one and the code stays empty.
  routes().queueAnswer("resubscribe", BackendAnswer{409, json::Json::array()});
  const DataOrFailure<std::string> bare = wait(resubscribeRecurringSubscription(args()));
  EXPECT_EQ(bare.message(), MyAPI::tr("unexpected_error"));
  EXPECT_FALSE(bare.code());
}

TEST_F(RecurringCallsTlsTest, ARebindForAStaleAccountSendsNothing) {
  // The account is stale from the outset, unlike with untilSeen(), so the call must end before
  // sending; the request count of 0 below proves it.
  const DataOrFailure<std::string> link =
      wait(resubscribeRecurringSubscription({.id = 7, .accountScope = scope(), .isCurrent = [] { return false; }}));
  EXPECT_EQ(link.message(), MyAPI::tr("promo_account_changed"));
  EXPECT_EQ(link.code(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(server->requestCount("POST", "/subscriptions/recurring/7/resubscribe"), 0u);
}

TEST_F(RecurringCallsTlsTest, ResumeAndQuantityReadTheirStatusWithTheirOwnDefaults) {
  const RecurringQuantityResult resumed = wait(resumeRecurringSubscription(args()));
  EXPECT_TRUE(resumed.isSuccess());
  EXPECT_EQ(resumed.status, "resumed");
  EXPECT_EQ(routes().subscriptions()[0]["status"], "active");
  // A null body stands for none sent, which differs from the empty object that the rebind sends.
  EXPECT_TRUE(routes().bodies("resume")[0].is_null()) << "resume sends no body";

  routes().queueAnswer("resume", success(json::Json::object()));
  EXPECT_EQ(wait(resumeRecurringSubscription(args())).status, "resumed") << "no status: resumed";
  routes().queueAnswer("quantity", success(json::Json::object()));
  EXPECT_EQ(wait(setRecurringQuantity({.id = 7, .quantity = 2, .accountScope = scope(), .isCurrent = [] { return true; }})).status, "")
      << "no status: empty";

  // An approval still to be given counts as a success, so a caller has to look at the status and
  // the approve link before treating the subscription as resumed.
  routes().queueAnswer("resume", success(json::Json{{"status", "pending_approval"}, {"approve_url", "https://pay.test/ok"}}));
  const RecurringQuantityResult approval = wait(resumeRecurringSubscription(args()));
  EXPECT_TRUE(approval.isSuccess());
  EXPECT_EQ(approval.status, "pending_approval");
  EXPECT_EQ(approval.approveUrl, std::optional<std::string>("https://pay.test/ok"));

  // The queued quantity answer was used up above, so this request reaches the route itself, which
  // stores the 3. The body is taken with back() because the earlier request with quantity 2 was
  // recorded too.
  const RecurringQuantityResult changed =
      wait(setRecurringQuantity({.id = 7, .quantity = 3, .accountScope = scope(), .isCurrent = [] { return true; }}));
  EXPECT_EQ(changed.status, "updated");
  EXPECT_EQ(routes().bodies("quantity").back(), (json::Json{{"quantity", 3}}));
  EXPECT_EQ(routes().subscriptions()[0]["quantity"], 3);
}

TEST_F(RecurringCallsTlsTest, AQuantityRefusalGivesTheBackendsMessageAndAnEmptyStatus) {
  // Nothing is queued: 40 lies above the limit of 20, and the refusal's text reaches the result
  // unchanged.
  const RecurringQuantityResult refused =
      wait(setRecurringQuantity({.id = 7, .quantity = 40, .accountScope = scope(), .isCurrent = [] { return true; }}));
  EXPECT_FALSE(refused.isSuccess());
  EXPECT_EQ(refused.error, std::optional<std::string>("The quantity must be a whole number from 1 to 20"));
  EXPECT_EQ(refused.status, "");

  // The body is the same kind of empty success that reads as "resumed" with HTTP 200, so the
  // status code 201 alone makes this a failure.
  routes().queueAnswer("resume", BackendAnswer{201, json::Json{{"status", "success"}, {"data", json::Json::object()}}});
  EXPECT_EQ(wait(resumeRecurringSubscription(args())).error, std::optional<std::string>("Unexpected response"))
      << "only HTTP 200 counts";
}

TEST_F(RecurringCallsTlsTest, ACancelSendsItsReasonAndAnswersTheSubscription) {
  const DataOrFailure<RecurringSubscription> cancelled = wait(cancelRecurringSubscription(
      {.id = 7, .accountScope = scope(), .isCurrent = [] { return true; }, .reason = "  price ", .comment = "  too dear  "}));
  ASSERT_TRUE(cancelled.isSuccess()) << cancelled.message().value_or("");
  EXPECT_EQ(cancelled.data()->status, "canceled");
  // Both texts arrive trimmed: "  price " is sent as "price" and "  too dear  " as "too dear".
  EXPECT_EQ(routes().bodies("cancel")[0], (json::Json{{"reason", "price"}, {"comment", "too dear"}}));

  // The first call has already cancelled this subscription; cancelling it again is still answered
  // as a success.
  ASSERT_TRUE(wait(cancelRecurringSubscription({.id = 7, .accountScope = scope(), .isCurrent = [] { return true; }})).isSuccess());
  EXPECT_TRUE(routes().bodies("cancel")[1].is_null()) << "no reason and no comment: no body";
}

TEST_F(RecurringCallsTlsTest, ATrialQuantityRefusalOfACancelShowsItsOwnTextOverTheBackendsMessage) {
  // The code picks the text: "trial_quantity_limit" has a translation that wins over "Backend
  // words", while the unrelated code "other" below lets the backend's message through.
  routes().queueAnswer("cancel", refusal(409, "trial_quantity_limit", "Backend words"));
  const DataOrFailure<RecurringSubscription> refused =
      wait(cancelRecurringSubscription({.id = 7, .accountScope = scope(), .isCurrent = [] { return true; }}));
  EXPECT_EQ(refused.message(), MyAPI::tr("trial_quantity_limit"));

  routes().queueAnswer("cancel", refusal(409, "other", "Backend words"));
  EXPECT_EQ(wait(cancelRecurringSubscription({.id = 7, .accountScope = scope(), .isCurrent = [] { return true; }})).message(),
            std::optional<std::string>("Backend words"));
}

TEST_F(RecurringCallsTlsTest, AReopenedCheckoutGivesItsPaymentLinkOrTheSharedRefusal) {
  const DataOrFailure<std::string> link = wait(reopenRecurringCheckout(args()));
  ASSERT_TRUE(link.isSuccess()) << link.message().value_or("");
  EXPECT_NE(link.data()->find("/pay/"), std::string::npos);

  routes().queueAnswer("checkout", refusal(409, "shared_capacity_limited", "Full"));
  const DataOrFailure<std::string> shared = wait(reopenRecurringCheckout(args()));
  EXPECT_FALSE(shared.isSuccess());
  // The message is replaced by a translated one, but the code stays the backend's, so callers can
  // still branch on it.
  EXPECT_EQ(shared.message(), MyAPI::tr("shared_error_capacity"));
  EXPECT_EQ(shared.code(), std::optional<std::string>("shared_capacity_limited"));

  routes().queueAnswer("checkout", success(json::Json{{"payment_url", ""}}));
  EXPECT_EQ(wait(reopenRecurringCheckout(args())).message(), std::optional<std::string>("Unexpected response"));
  // Id 99 was never seeded, so the route's own refusal supplies this message.
  EXPECT_EQ(wait(reopenRecurringCheckout(args(99))).message(), std::optional<std::string>("No such subscription"));
}

TEST_F(RecurringCallsTlsTest, AnAnswerAfterTheAccountChangedIsTheAccountChangedResult) {
  // Each call below uses a path of its own, so its request count starts at 0 and every untilSeen()
  // begins as current.
  const DataOrFailure<RecurringSubscription> cancelled = wait(cancelRecurringSubscription(
      {.id = 7, .accountScope = scope(), .isCurrent = untilSeen("POST", "/subscriptions/recurring/7/cancel")}));
  EXPECT_EQ(cancelled.message(), MyAPI::tr("promo_account_changed"));
  EXPECT_EQ(cancelled.code(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(server->requestCount("POST", "/subscriptions/recurring/7/cancel"), 1u) << "the backend did answer";

  const RecurringQuantityResult resumed = wait(resumeRecurringSubscription(
      {.id = 7, .accountScope = scope(), .isCurrent = untilSeen("POST", "/subscriptions/recurring/7/resume")}));
  EXPECT_EQ(resumed.error, MyAPI::tr("promo_account_changed"));
  // The status stays empty here; the "resumed" default applies to a successful answer without a
  // status, not to a superseded one.
  EXPECT_EQ(resumed.status, "");

  const DataOrFailure<std::string> link = wait(resubscribeRecurringSubscription(
      {.id = 7, .accountScope = scope(), .isCurrent = untilSeen("POST", "/subscriptions/recurring/7/resubscribe")}));
  EXPECT_EQ(link.code(), std::optional<std::string>("account_superseded"));
}

}  // namespace
}  // namespace korvel::app
