// The recurring subscriptions page over real TLS against the local backend: what a load lists
// and when the page hands back to the renewal page, the poll until a payment arrives (paid,
// unpaid to its bound, the page closed while it waits), and each action with its refusals.
// Timers run on the tester's virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/pages/recurring_subscription/load/recurring_load.h"
#include "app/pages/recurring_subscription/tests/tls/recurring_page_world.h"
#include "app/pages/service_history/service_history_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api/my_api.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "app/widgets/dialogs/cancel_reason_dialog.h"
#include "testing/backend/core/backend_answer.h"

namespace korvel::app::recurring_testing {
namespace {

using korvel::testing::backend::refusal;
using korvel::testing::backend::success;
using namespace std::chrono_literals;

// Runs the real page against the local backend and checks it from several sides: what is on
// screen, the page's own state, and what the backend holds, received or counted. A test normally
// sets the backend's subscriptions, calls `openLoaded`, taps a control and lets `settle` run
// frames and network until a condition holds. An answer queued for a route is used once, ahead of
// the stored data, which is how single failures and stale reads are staged. Poll timers move only
// through `advance`, so a test first waits until the poll is `waiting()` and only then moves the
// clock.
class RecurringPageTest : public RecurringPageTlsTest {
 protected:
  // Opens the page and waits until its first load (services included) has ended.
  void openLoaded(RecurringSubscriptionPageProps props = {}) {
    world().open(std::move(props));
    // A page opened from the renewal page may close itself during the load, so `isOpen` is asked
    // first and the state is read only while there is a page. An ASSERT in a helper leaves just
    // the helper: the test body goes on after a failure here.
    ASSERT_TRUE(world().settle([&] { return !world().isOpen() || !world().page()._servicesLoading; }));
  }
  // Checks presence before reading the text, so it can serve as a `settle` condition from before
  // the message appears.
  bool messageIs(const std::string& text) { return world().shows("recurring-message") && world().textOf("recurring-message") == text; }
  // A poll has read and now waits for its next read.
  bool waiting() { return !world().page()._pollWaits.empty(); }
  // Wraps one subscription the way the list route answers, for use in queued answers.
  json::Json listOf(json::Json subscription) { return json::Json{{"subscriptions", json::Json::array({std::move(subscription)})}}; }
};

TEST_F(RecurringPageTest, ListsTheAccountsSubscriptionsWithTheirLinesAndControls) {
  routes().setSubscriptions(json::Json::array(
      {gatewaySubscription(7, "active"),
       gatewaySubscription(8, "active", {{"managed_by", "google"}, {"provider", "google"}, {"manage_url", "https://play.example/manage"}})}));
  openLoaded();
  EXPECT_TRUE(world().shows("recurring-card-gateway-7"));
  EXPECT_TRUE(world().shows("recurring-card-google-8"));
  // The price for one location comes to 9 / 2 = 4.50. A whole amount is written without decimals,
  // which is why the next line reads "9 USD".
  EXPECT_EQ(world().textOf("recurring-plan-line-7"), "2 locations × 4.50 USD / 1 mo.");
  EXPECT_EQ(world().textOf("recurring-period-line-7"), "9 USD / 1 mo.");
  EXPECT_TRUE(world().shows("recurring-cancel-7"));
  // The helper gives subscription 7 the service 600 + 7 = 607.
  EXPECT_TRUE(world().shows("recurring-service-607"));
  EXPECT_TRUE(world().shows("recurring-store-manage-google")) << "a store subscription links to its store";
  // Both subscriptions carry `can_cancel` true from the helper, so it is the store in `managed_by`
  // that takes the control away.
  EXPECT_FALSE(world().shows("recurring-cancel-8")) << "the app cannot cancel what a store bills";
  EXPECT_TRUE(world().shows("recurring-add-vpn")) << "a paying personal subscription";
  EXPECT_TRUE(world().shows("recurring-all-services")) << "opened for the whole account, the services read";
  EXPECT_FALSE(world().shows("recurring-none"));
}

TEST_F(RecurringPageTest, AListThatCannotBeReadSaysSoInsteadOfSayingThereAreNoneAndReadsAgainOnRequest) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active")}));
  // Only the first list read gets this refusal. The stored subscription answers the next one, so
  // the retry succeeds with nothing changed in the backend.
  routes().queueAnswer("list", refusal(500, "server_error", "The subscriptions cannot be read now"));
  openLoaded();
  ASSERT_TRUE(world().shows("recurring-load-failed"));
  EXPECT_EQ(world().textOf("recurring-load-failed"), "The subscriptions cannot be read now");
  EXPECT_FALSE(world().shows("recurring-none")) << "a failed read is no empty list";

  world().tap("recurring-load-retry");
  ASSERT_TRUE(world().settle([&] { return world().shows("recurring-card-gateway-7"); }));
  EXPECT_FALSE(world().shows("recurring-load-failed"));
}

TEST_F(RecurringPageTest, ForOneServiceOnlyItsSubscriptionsAreListed) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active"), gatewaySubscription(8, "active")}));
  // Service 608 belongs to subscription 8 alone (600 + 8).
  openLoaded({.vpnId = "608"});
  EXPECT_FALSE(world().shows("recurring-card-gateway-7"));
  EXPECT_TRUE(world().shows("recurring-card-gateway-8"));
  EXPECT_FALSE(world().shows("recurring-all-services")) << "only for the whole account";
}

TEST_F(RecurringPageTest, FromTheRenewalPageItClosesWithTrueOnlyWhenNothingRunsResumesOrWaits) {
  struct Case {
    const char* name;
    json::Json subscriptions;
    bool closesWithTrue;
  };
  // The last row holds a cancelled subscription of service 608 while the page is opened for 607.
  // Its list is therefore empty, and an empty list does not close the page, unlike a cancelled
  // subscription of the service itself.
  const std::vector<Case> cases = {
      {"only a cancelled one that cannot resume", json::Json::array({gatewaySubscription(7, "canceled")}), true},
      {"a resumable one", json::Json::array({gatewaySubscription(7, "canceled", {{"can_resume", true}})}), false},
      {"an active one", json::Json::array({gatewaySubscription(7, "active")}), false},
      {"a pending one", json::Json::array({gatewaySubscription(7, "pending")}), false},
      {"none for the service", json::Json::array({gatewaySubscription(8, "canceled")}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a world of its own, since `closed` belongs to one opening of the page.
    useWorld({"en", 1});
    routes().setSubscriptions(c.subscriptions);
    world().open({.vpnId = "607", .returnToRenewal = true});
    // Waits for either outcome. `closed` comes first so that the page's state is not asked for
    // once the page has closed.
    ASSERT_TRUE(world().settle([&] { return world().closed.isReady() || !world().page()._servicesLoading; }));
    EXPECT_EQ(world().closed.isReady(), c.closesWithTrue);
    if (c.closesWithTrue) {
      EXPECT_EQ(world().closed.value(), std::optional<bool>(true));
      // The result is ready before the page has left the navigator; the virtual 400 ms let the
      // closing transition finish.
      world().advance(400ms);
      EXPECT_FALSE(world().isOpen());
    }
  }
}

TEST_F(RecurringPageTest, PayingAPendingOrderAgainPaysItOnThePaymentPageAndPollsUntilActive) {
  // Starts with no used place, as an order that was never paid.
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending", {{"used_slots", 0}})}));
  openLoaded();
  ASSERT_TRUE(world().shows("recurring-pay-again-7"));
  world().tap("recurring-pay-again-7");
  // This one wait covers the whole chain: the order is reopened, the fake browser loads the
  // payment page and thereby pays it, and the poll reads the list until the subscription is
  // active.
  ASSERT_TRUE(world().settle([&] { return messageIs(world().tr("recurring_paid_message")); }));
  ASSERT_EQ(browser.opened.size(), 1u);
  // `rfind` with position 0 matches only at the start, so this checks the prefix.
  EXPECT_EQ(browser.opened[0].rfind("https://", 0), 0u) << browser.opened[0];
  EXPECT_NE(browser.opened[0].find("/pay/"), std::string::npos);
  EXPECT_EQ(backendSubscription(7)["status"], "active");
  EXPECT_TRUE(world().shows("recurring-cancel-7")) << "the card shows the running subscription";
  EXPECT_FALSE(world().shows("recurring-pay-again-7"));
  // A finished poll must leave no token behind, or the page would still count it as running.
  EXPECT_TRUE(world().page()._pollTokens.empty());
}

TEST_F(RecurringPageTest, AnAuthorisedOrderIsWatchedOnlyAfterARefreshAndReadTwentyFourTimesAtMost) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending", {{"awaiting_confirmation", true}})}));
  openLoaded();
  EXPECT_TRUE(world().shows("recurring-authorized-7"));
  EXPECT_FALSE(world().shows("recurring-pay-again-7")) << "an authorised payment is not paid again";
  // Later counts are taken relative to this one, so the reads of the first load do not matter.
  const std::size_t afterOpen = listReads();
  // Long enough for six polls 5 s apart, so a watch started by the first load would show in the
  // count.
  world().advance(30s);
  EXPECT_EQ(listReads(), afterOpen) << "the first load starts no watch";

  recurring_page::_reload(world().page().self());
  // A watch reads at once and waits afterwards, hence two reads without moving the clock.
  // `waiting()` matters too: time advanced before the timer is set would not count towards it.
  ASSERT_TRUE(world().settle([&] { return listReads() == afterOpen + 2 && waiting(); }))
      << "the reload's read and the first poll read";
  EXPECT_EQ(world().page()._watchedIds.count(7), 1u);
  // Starts at 2 because the first poll read is already done. On entry the count is `afterOpen +
  // read`, the reload's read plus `read - 1` poll reads; for read 2 that is 2 before the 5 s are
  // up and 3 after.
  for (int read = 2; read <= recurring_page::kRecurringPollReads; ++read) {
    world().advance(4900ms);
    EXPECT_EQ(listReads(), afterOpen + read) << "not before 5 s";
    world().advance(100ms);
    ASSERT_TRUE(world().settle([&] {
      // After its last read the poll sets no further timer, so waiting for one there would never
      // end.
      return listReads() == afterOpen + 1 + read && (read == recurring_page::kRecurringPollReads || waiting());
    })) << "read " << read;
  }
  // Using up the reads also ends the watch on the id; otherwise the later reload could not start a
  // new one.
  ASSERT_TRUE(world().settle([&] { return world().page()._watchedIds.empty(); }));
  world().advance(60s);
  // One read by the reload and 24 by the poll: 25 in all since the page was opened.
  EXPECT_EQ(listReads(), afterOpen + 1 + recurring_page::kRecurringPollReads) << "no 25th read";
  EXPECT_TRUE(world().page()._pollWaits.empty());
  EXPECT_FALSE(world().shows("recurring-message"));

  // The next refresh watches again while it stays authorised.
  recurring_page::_reload(world().page().self());
  // The 25 reads so far, plus the second reload's own and the first of its new watch, make 27,
  // that is 3 + 24.
  ASSERT_TRUE(world().settle([&] { return listReads() == afterOpen + 3 + recurring_page::kRecurringPollReads; }));
}

TEST_F(RecurringPageTest, AWatchThatSeesTheOrderTurnActiveOnItsThirdReadSaysSo) {
  const json::Json pending = gatewaySubscription(7, "pending", {{"awaiting_confirmation", true}});
  routes().setSubscriptions(json::Json::array({pending}));
  openLoaded();
  // The reload's read and the first two poll reads still see it pending.
  for (int i = 0; i < 3; ++i) routes().queueAnswer("list", success(listOf(pending)));
  // The stored subscription is active from here on, but the three queued answers hide it. The
  // fourth read after this point is the first to see it.
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active")}));
  const std::size_t before = listReads();
  recurring_page::_reload(world().page().self());
  // The reload and the first poll read have used two of the queued answers.
  ASSERT_TRUE(world().settle([&] { return listReads() == before + 2 && waiting(); }));
  world().advance(5s);
  ASSERT_TRUE(world().settle([&] { return listReads() == before + 3 && waiting(); }));
  // Three reads have seen the order pending, so nothing may be announced yet.
  EXPECT_FALSE(world().shows("recurring-message"));
  world().advance(5s);
  ASSERT_TRUE(world().settle([&] { return messageIs(world().tr("recurring_paid_message")); }));
  // One reload and three poll reads; the poll stops at the read that found the order active.
  EXPECT_EQ(listReads(), before + 4);
  EXPECT_TRUE(world().shows("recurring-cancel-7"));
}

TEST_F(RecurringPageTest, ClosingThePageWhileAPollWaitsEndsThePollWithoutAnotherRead) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending", {{"awaiting_confirmation", true}})}));
  openLoaded();
  const std::size_t before = listReads();
  recurring_page::_reload(world().page().self());
  ASSERT_TRUE(world().settle([&] { return listReads() == before + 2 && !world().page()._pollWaits.empty(); }))
      << "the poll waits for its next read";
  // Taken before closing and weak on purpose: a shared pointer would itself keep the page alive
  // and the check below could never pass.
  const std::weak_ptr<ui::StateBase> page = world().weakPage();
  world().close();
  ASSERT_TRUE(world().settle([&] { return page.expired(); })) << "nothing holds the page: the poll has ended";
  // Longer than a whole poll could last: its first read is immediate, and the other 23 at 5 s
  // apart take 115 s.
  world().advance(2min);
  EXPECT_EQ(listReads(), before + 2);
}

TEST_F(RecurringPageTest, ResumeResumesAndAFailedResumeShowsTheBackendsText) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "canceled", {{"can_resume", true}, {"can_cancel", false}})}));
  openLoaded();
  // Refuses the first resume only; the second tap below reaches the backend's normal handling.
  routes().queueAnswer("resume", refusal(409, "resume_closed", "This subscription cannot be resumed now"));
  world().tap("recurring-resume-7");
  ASSERT_TRUE(world().settle([&] { return messageIs("This subscription cannot be resumed now"); }));
  EXPECT_TRUE(world().page()._messageIsError);
  EXPECT_TRUE(world().page()._messageNotice.has_value()) << "a failure is reported as a notice";
  EXPECT_EQ(backendSubscription(7)["status"], "canceled");

  // Works only if the failure released the busy state, because a busy card hides its resume
  // control.
  world().tap("recurring-resume-7");
  ASSERT_TRUE(world().settle([&] { return messageIs(world().tr("recurring_resumed_message")); }));
  EXPECT_FALSE(world().page()._messageIsError);
  EXPECT_EQ(backendSubscription(7)["status"], "active");
  // The message can appear before the reload has ended, so the list is awaited separately.
  ASSERT_TRUE(world().settle([&] {
    return world().page()._subscriptions.size() == 1 && world().page()._subscriptions[0].status == "active";
  })) << "reloaded after the resume";
}

TEST_F(RecurringPageTest, AnActionOnAnotherSubscriptionWhileOneRunsIsRefused) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "canceled", {{"can_resume", true}}),
                                               gatewaySubscription(8, "canceled", {{"can_resume", true}})}));
  openLoaded();
  world().tap("recurring-resume-7");
  // Checked straight after the tap: the page must mark itself busy before the answer arrives, or a
  // second tap could slip in between.
  EXPECT_EQ(world().page()._busyId, std::optional<std::int64_t>(7));
  EXPECT_FALSE(world().shows("recurring-resume-7")) << "the busy card shows its progress instead";
  // There is no `settle` between the two taps, so this one arrives while the first resume is still
  // running.
  world().tap("recurring-resume-8");
  ASSERT_TRUE(world().settle([&] { return messageIs(world().tr("recurring_resumed_message")); }));
  EXPECT_EQ(backendSubscription(7)["status"], "active");
  EXPECT_EQ(backendSubscription(8)["status"], "canceled");
  // The status alone could also stay cancelled after a refused request; the count shows that none
  // was sent.
  EXPECT_EQ(server->requestCount("POST", "/subscriptions/recurring/8/resume"), 0u);
}

TEST_F(RecurringPageTest, CancelAsksForAReasonAndSendsIt) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active")}));
  openLoaded();
  world().tap("recurring-cancel-7");
  ASSERT_TRUE(world().settle([&] { return world().shows(cancelReasonRowKey("too_expensive")); }));
  // Choosing a row only selects the reason. The request goes out after the confirm control is
  // tapped.
  world().tap(cancelReasonRowKey("too_expensive"));
  world().tap("recurring-cancel-confirm");
  ASSERT_TRUE(world().settle([&] { return messageIs(world().tr("recurring_canceled_message")); }));
  const json::Json bodies = routes().bodies("cancel");
  ASSERT_EQ(bodies.size(), 1u);
  // Compares the whole body, so an additional field would fail as well.
  EXPECT_EQ(bodies[0], (json::Json{{"reason", "too_expensive"}}));
  EXPECT_EQ(backendSubscription(7)["status"], "canceled");
}

TEST_F(RecurringPageTest, KeepingTheSubscriptionInTheDialogSendsNothing) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active")}));
  openLoaded();
  world().tap("recurring-cancel-7");
  ASSERT_TRUE(world().settle([&] { return world().shows(cancelReasonRowKey("slow")); }));
  world().tap(CancelReasonDialog::kKeepKey);
  // Gives the dialog's closing animation its time on the virtual clock.
  world().advance(500ms);
  ASSERT_TRUE(world().settle([&] { return !world().shows(cancelReasonRowKey("slow")); }));
  EXPECT_TRUE(routes().bodies("cancel").empty());
  EXPECT_EQ(backendSubscription(7)["status"], "active");
}

TEST_F(RecurringPageTest, AChosenQuantityChangesTheLinesAndIsAppliedOnlyWhenItDiffers) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending", {{"can_change_quantity", true}})}));
  openLoaded();
  ASSERT_TRUE(world().shows("recurring-quantity-7"));
  // The plus button's key belongs to the selector widget and not to a subscription, so the search
  // is narrowed to the selector of subscription 7.
  const auto plus = find::descendant(find::byKey(key("recurring-quantity-7")).first(), find::byKey(key(SubscriptionQuantitySelector::kPlusKey)));
  world().tester().tap(plus);
  // The tap goes through the tester directly, so the frame that shows the new quantity has to be
  // pumped here.
  world().tester().pump();
  EXPECT_EQ(world().textOf("recurring-plan-line-7"), "3 locations × 4.50 USD / 1 mo.");
  // Three at 4.50 make 13.50. Nothing has been sent yet: both lines follow the choice held by the
  // page.
  EXPECT_EQ(world().textOf("recurring-period-line-7"), "13.50 USD / 1 mo.");
  EXPECT_TRUE(world().shows("recurring-apply-quantity-7"));
  EXPECT_FALSE(world().shows("recurring-pay-again-7"));

  world().tap("recurring-apply-quantity-7");
  ASSERT_TRUE(world().settle([&] { return messageIs(world().tr("recurring_quantity_applied")); }));
  ASSERT_EQ(routes().bodies("quantity").size(), 1u);
  EXPECT_EQ(routes().bodies("quantity")[0], (json::Json{{"quantity", 3}}));
  // The list read after applying brings quantity 3, so nothing differs any more and pay-again
  // takes the place of apply.
  ASSERT_TRUE(world().settle([&] { return world().shows("recurring-pay-again-7"); })) << "back at the applied quantity";
  // The choice is dropped once applied; a leftover would cover the quantity that later reads
  // bring.
  EXPECT_TRUE(world().page()._quantityChoices.empty());
}

TEST_F(RecurringPageTest, AFailedReopenShowsItsTextAndOpensNoPaymentPage) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending")}));
  openLoaded();
  // Queued for the reopening request, which comes before any payment page is opened.
  routes().queueAnswer("checkout", refusal(409, "order_closed", "This order can no longer be paid"));
  world().tap("recurring-pay-again-7");
  ASSERT_TRUE(world().settle([&] { return messageIs("This order can no longer be paid"); }));
  EXPECT_TRUE(world().page()._messageIsError);
  EXPECT_TRUE(browser.opened.empty());
}

TEST_F(RecurringPageTest, ClosingAPendingOrderCancelsItWithoutABody) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending")}));
  openLoaded();
  world().tap("recurring-close-pending-7");
  // The backend changes before its answer reaches the page, so the wait also covers the end of the
  // busy state.
  ASSERT_TRUE(world().settle([&] { return backendSubscription(7)["status"] == "canceled" && !world().page()._busyId; }));
  ASSERT_EQ(routes().bodies("cancel").size(), 1u);
  // Null stands for a request without a body, unlike the dialog's cancel, which sends a reason.
  EXPECT_TRUE(routes().bodies("cancel")[0].is_null());
  ASSERT_TRUE(world().settle([&] { return !world().shows("recurring-close-pending-7"); }));
}

TEST_F(RecurringPageTest, ConfirmingTheAgreementOpensTheGatewayAndFinishesTheRebind) {
  // The subscription is active throughout; only the agreement with the gateway has to be confirmed
  // again, so the test follows `resubscribe_state` and not the status.
  routes().setSubscriptions(json::Json::array(
      {gatewaySubscription(7, "active", {{"provider", "payssion"}, {"resubscribe_required", true}, {"resubscribe_state", "needed"}})}));
  openLoaded();
  EXPECT_TRUE(world().shows("recurring-reconfirm-note-7"));
  world().tap("recurring-reconfirm-7");
  // The note goes only when the page has read the list again and found the rebind finished.
  ASSERT_TRUE(world().settle([&] { return !world().shows("recurring-reconfirm-note-7"); }));
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_NE(browser.opened[0].find("/pay/"), std::string::npos);
  EXPECT_EQ(backendSubscription(7)["resubscribe_state"], "done");
}

TEST_F(RecurringPageTest, PayingARenewalOpensTheRenewalPageOrHandsBackToIt) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "canceled")}));
  openLoaded();
  world().tap("recurring-pay-renewal-7");
  ASSERT_TRUE(world().settle([&] { return renewalsOpened.size() == 1; }));
  EXPECT_EQ(renewalsOpened[0], "607");
  // Forced payment is asked for here, whereas renewing a one-time plan opens the same page without
  // it.
  EXPECT_TRUE(renewalForcePay[0]);

  useWorld({"en", 1});
  // An active subscription keeps the page from closing itself when opened with `returnToRenewal`,
  // and `can_pay_renewal` still gives it the control to tap.
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active", {{"can_pay_renewal", true}})}));
  openLoaded({.vpnId = "607", .returnToRenewal = true});
  ASSERT_TRUE(world().isOpen());
  world().tap("recurring-pay-renewal-7");
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  EXPECT_EQ(world().closed.value(), std::optional<bool>(true));
  // The record belongs to the fixture and outlives the change of world, so the count of 1 is the
  // call from the first half.
  EXPECT_EQ(renewalsOpened.size(), 1u) << "the renewal page pays itself";
}

TEST_F(RecurringPageTest, OpeningAServiceTheAccountDoesNotHaveSaysItIsUnavailable) {
  // Replaces only `service_ids`; the account has no service 99999.
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active", {{"service_ids", json::Json::array({99999})}})}));
  openLoaded();
  world().tap("recurring-open-service-99999");
  ASSERT_TRUE(world().settle([&] { return world().shows("recurring-message"); }));
  EXPECT_EQ(world().textOf("recurring-message"), "VPN #99999 is not available right now.");
  // The notice is information for the user and does not count as a failed action.
  EXPECT_FALSE(world().page()._messageIsError);
}

TEST_F(RecurringPageTest, AServiceIdThatIsNoNumberGetsNoChipSoNothingActsOnAMadeUpId) {
  // The bad id stands between two good ones, so the chip for 1003 also shows that one unusable
  // entry does not cut off the rest of the list.
  routes().setSubscriptions(json::Json::array(
      {gatewaySubscription(7, "active", {{"service_ids", json::Json::array({"1002", 0, "1003"})}}),
       gatewaySubscription(8, "active", {{"service_ids", json::Json::array({"1004"})}})}));
  openLoaded();
  ASSERT_TRUE(world().shows("recurring-card-gateway-7"));
  EXPECT_TRUE(world().shows("recurring-service-1003")) << "a number in text form is a service id";
  EXPECT_FALSE(world().shows("recurring-service-0")) << "no chip, no cancel, for an id that does not read";
  EXPECT_FALSE(world().shows("recurring-cancel-service-0"));
  EXPECT_TRUE(world().shows("recurring-card-gateway-8")) << "the subscription itself still shows";
  EXPECT_TRUE(world().shows("recurring-plan-line-8"));
}

TEST_F(RecurringPageTest, AResultAfterTheAccountChangedIsDropped) {
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "canceled", {{"can_resume", true}})}));
  openLoaded();
  world().tap("recurring-resume-7");
  // Switches to another account while the resume started above is still open, so its answer
  // belongs to the previous one.
  MyAPI::_adoptTokens(app::testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  // The result of this wait is left unchecked on purpose: whether the busy state ends is not the
  // subject here, only that no message appears.
  world().settle([&] { return !world().page()._busyId; }, 3s);
  world().advance(1s);
  EXPECT_FALSE(world().shows("recurring-message"));
}

TEST_F(RecurringPageTest, AServicePaidByHandAndCoveredByNoSubscriptionIsAOneTimePlanThatRenews) {
  {
    auto& state = server->serviceApi().state();
    // The lock lasts until the end of this block, so it is released before any page is opened and
    // asks the backend for these services.
    auto lock = lockState(state);
    json::Json& services = state.services(lock);
    // Makes a service that qualifies as a one-time plan; every variation below takes away exactly
    // one condition.
    const auto manual = [](const std::string& id, json::Json changes) {
      json::Json s{{"id", id}, {"location", "Amsterdam, NL"}, {"flag", "nl"}, {"billing_mode", "manual"},
                   {"auto_renew", false}, {"paid_until", "2027-02-01"}};
      s.update(changes);
      return s;
    };
    services.push_back(manual("901", json::Json::object()));
    services.push_back(manual("902", {{"auto_renew", true}}));
    services.push_back(manual("903", {{"trial_until", "2027-01-09"}}));
    services.push_back(manual("904", {{"access", "guest"}}));
    // Identical to 901 except for its id, which is the service of subscription 7 (600 + 7). Being
    // covered is thus the only reason it is refused.
    services.push_back(manual("607", json::Json::object()));
  }
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active")}));
  for (const char* id : {"901", "902", "903", "904", "607"}) {
    SCOPED_TRACE(id);
    useWorld({"en", 1});
    openLoaded({.vpnId = id});
    // The expected value is itself a comparison: true for 901 and false for the four others.
    EXPECT_EQ(world().shows(std::string("recurring-one-time-") + id), std::string(id) == "901")
        << "only an owned, manual one without auto-renewal or trial that no subscription lists";
  }
  EXPECT_FALSE(world().shows("recurring-one-time-901")) << "only for the service the page is opened for";
  useWorld({"en", 1});
  openLoaded({.vpnId = "901"});
  EXPECT_FALSE(world().shows("recurring-none")) << "the one-time plan stands for the empty list";
  // Compares just the beginning, which leaves the form of the date open.
  EXPECT_EQ(world().textOf("recurring-one-time-until-901").rfind("Paid until ", 0), 0u);
  world().tap("recurring-one-time-renew-901");
  ASSERT_TRUE(world().settle([&] { return renewalsOpened.size() == 1; }));
  EXPECT_EQ(renewalsOpened[0], "901");
  EXPECT_FALSE(renewalForcePay[0]);
}

TEST_F(RecurringPageTest, TheAllServicesButtonOpensTheHistoryAndTheAddVpnCardThePicker) {
  // The location picker reads the tunnel's controller.
  app::testing::ScopedConnectionState connection;
  routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "active")}));
  openLoaded();
  world().tap("recurring-all-services");
  ASSERT_TRUE(world().settle([&] { return find::byType<ServiceHistoryPage>().count() > 0; }));
  // Counted while the history is open, so the reload after going back is the one additional read.
  const std::size_t reads = listReads();
  world().navigator().maybePop();
  world().advance(400ms);
  ASSERT_TRUE(world().settle([&] { return listReads() == reads + 1; })) << "back from the history, the page reloads";

  world().tap("recurring-add-vpn-button");
  ASSERT_TRUE(world().settle([&] { return find::byType<ChangeLocationPage>().count() > 0; }));
  // `connection` is a local and is destroyed when the test body ends, while the world would live
  // on until `TearDown`. Replacing the world here removes the picker first.
  useWorld({"en", 1});  // the picker goes while the controller it reads is still there
}

// The page as it looks: several kinds of subscription, in English and Arabic, narrow and wide.
TEST_F(RecurringPageTest, Screens) {
  // The amounts of subscription 7 are changed together: 13.5 / 3 keeps the price at 4.50, so the
  // card shows consistent lines.
  routes().setSubscriptions(json::Json::array(
      {gatewaySubscription(7, "active", {{"free_slots", 1}, {"quantity", 3}, {"total_amount", 13.5}}),
       gatewaySubscription(8, "pending", {{"can_change_quantity", true}, {"payment_method", "payssion_sbp_ru"}}),
       gatewaySubscription(9, "past_due", {{"provider", "payssion"}, {"resubscribe_required", true}, {"resubscribe_charge_at", "2027-02-10T09:00:00Z"}}),
       gatewaySubscription(10, "active", {{"on_trial", true}, {"trial_until", "2027-01-20T00:00:00Z"}, {"vpn_tier", "shared"}}),
       gatewaySubscription(11, "canceled", {{"managed_by", "apple"}, {"manage_url", "https://apps.example/manage"}})}));
  for (const char* language : {"en", "ar"}) {
    for (ui::Size size : {kNarrow, kWide}) {
      // Language and size are fixed when a world is made, so each of the four combinations gets a
      // new one.
      useWorld({language, 1}, size);
      openLoaded();
      // Lets animations run out, so that the picture does not catch the page in the middle of one.
      world().advance(1s);
      const std::filesystem::path png = world().screenshot("recurring_subscriptions");
      // Only the file's existence is checked; the picture itself is not compared with anything.
      EXPECT_TRUE(std::filesystem::exists(png)) << png;
      // Further down: the rebind note, the shared trial and the store subscription.
      world().ensureVisible("recurring-card-gateway-9");
      EXPECT_TRUE(std::filesystem::exists(world().screenshot("recurring_subscriptions_lower")));
    }
  }
}

}  // namespace
}  // namespace korvel::app::recurring_testing
