// The gateway checkout verdict: the account's own answer, the remembered country while the
// tunnel is up, the time bounds of its reads, and the app's own steps on this platform.

#include "app/services/checkout/window/gateway_checkout_access.h"

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "app/services/checkout/checkout_gateway_sticky_session.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// Goes through fromJson, so the tests state an account by its JSON fields. value() expects the
// text to parse.
AccountInfo accountOf(const char* data) { return AccountInfo::fromJson(json::parse(data).value()); }

class GatewayCheckoutAccessTest : public ::testing::Test {
 protected:
  // The sticky session is one object for the whole process, so it is emptied before and after each
  // test to keep confirmations from leaking into the next.
  GatewayCheckoutAccessTest() { sticky.reset(); }
  ~GatewayCheckoutAccessTest() override { sticky.reset(); }

  // Gives a future that is not completed. The completer is kept in hanging, so the answering side
  // stays alive while the code under test runs into its time-out.
  template <class T>
  async::Future<T> never() {
    async::Completer<T> answer;
    hanging.emplace_back(answer);
    return answer.future();
  }

  // The lambdas read the fixture's fields when they are called, not when steps() is, so a field
  // changed in between still counts.
  GatewayCheckoutSteps steps() {
    return {.daemonInStep = [this] { return async::makeReadyFuture(daemon); },
            .readAccount =
                [this] {
                  ++accountReads;
                  // Hanging wins over a set account; with neither, the read answers at once with a
                  // failure.
                  if (accountHangs) return never<DataOrFailure<AccountInfo>>();
                  if (!account) return async::makeReadyFuture(DataOrFailure<AccountInfo>::expected("offline"));
                  return async::makeReadyFuture(DataOrFailure<AccountInfo>::data(*account));
                },
            .accountRevision = [this] { return revision; },
            .tunnelConnected =
                [this] {
                  ++tunnelAsks;
                  // Runs between the two confirmation checks of contextWith, which lets a test
                  // change the sticky session during the wait.
                  if (onTunnelAsk) onTunnelAsk();
                  if (tunnelHangs) return never<bool>();
                  return async::makeReadyFuture(tunnelUp);
                }};
  }

  GatewayCheckoutVerdict verdict() {
    async::Future<GatewayCheckoutVerdict> f = GatewayCheckoutAccess::contextWith(steps()).future();
    // Sixty virtual seconds are well beyond the 6 s and 500 ms bounds together, so a future still
    // not ready here is stuck, not slow.
    executor.advanceUntil([&] { return f.isReady(); }, 60s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  std::vector<std::any> hanging;
  CheckoutGatewayStickySession& sticky = CheckoutGatewayStickySession::instance();

  bool daemon = false;
  std::optional<AccountInfo> account;
  bool accountHangs = false;
  // Matches the revision most confirmations below are recorded for.
  int revision = 7;
  bool tunnelUp = false;
  bool tunnelHangs = false;
  std::function<void()> onTunnelAsk;
  int accountReads = 0;
  int tunnelAsks = 0;
};

TEST_F(GatewayCheckoutAccessTest, TheAccountsOwnAnswer) {
  account = accountOf(R"({"client_id": "c1", "in_app_checkout": true, "checkout_country": " ru "})");
  EXPECT_EQ(verdict(), (GatewayCheckoutVerdict{.allowed = true, .checkoutCountry = "RU"}));
  EXPECT_EQ(tunnelAsks, 0) << "an account that allows gateway checkout needs no tunnel status";

  // This confirmation fits the revision and the client and the tunnel is up, so only the account's
  // own permission keeps KZ out.
  sticky.recordServerConfirmation(7, "KZ", "c1");
  tunnelUp = true;
  EXPECT_EQ(verdict().checkoutCountry, "RU") << "the account's own country wins over a confirmed one";

  account = accountOf(R"({"client_id": "c1", "in_app_checkout": false, "checkout_country": "de",
                          "checkout_reason": "store_catalog_failed"})");
  // Without this the KZ confirmation would still apply, as the tunnel is up, and the verdict would
  // be allowed.
  sticky.reset();
  EXPECT_EQ(verdict(), (GatewayCheckoutVerdict{.allowed = false, .checkoutCountry = "DE", .storeCatalogFailed = true}));
}

TEST_F(GatewayCheckoutAccessTest, TheConfirmedCountryHoldsWhileTheTunnelIsUp) {
  account = accountOf(R"({"client_id": "c1", "in_app_checkout": false, "checkout_country": "DE"})");
  // Recorded in lower case; the verdict is expected in upper case.
  sticky.recordServerConfirmation(7, "kz", "c1");

  tunnelUp = true;
  EXPECT_EQ(verdict(), (GatewayCheckoutVerdict{.allowed = true, .checkoutCountry = "KZ"}));

  tunnelUp = false;
  EXPECT_EQ(verdict(), (GatewayCheckoutVerdict{.allowed = false, .checkoutCountry = "DE"}));

  // The tunnel is up again, so the changed revision is the only thing left that can end the
  // stickiness.
  tunnelUp = true;
  revision = 8;
  EXPECT_EQ(verdict(), (GatewayCheckoutVerdict{.allowed = false, .checkoutCountry = "DE"}))
      << "a confirmation counts for its own revision only";
  // Back to the matching revision, so that now only the client id differs, c2 against the
  // confirmed c1.
  revision = 7;
  account = accountOf(R"({"client_id": "c2", "in_app_checkout": false, "checkout_country": "DE"})");
  EXPECT_FALSE(verdict().allowed) << "nor for another client";
}

TEST_F(GatewayCheckoutAccessTest, AConfirmationForAnotherRevisionDuringTheStatusWaitEndsTheStickiness) {
  account = accountOf(R"({"client_id": "c1", "in_app_checkout": false, "checkout_country": "DE"})");
  sticky.recordServerConfirmation(7, "KZ", "c1");
  tunnelUp = true;
  // The first check, for revision 7, has passed when this replaces the confirmation with one for
  // revision 8. The tunnel then answers true, but the second check fails and the account's DE
  // stands.
  onTunnelAsk = [this] { sticky.recordServerConfirmation(8, "TR", "c1"); };
  EXPECT_EQ(verdict(), (GatewayCheckoutVerdict{.allowed = false, .checkoutCountry = "DE"}));
}

TEST_F(GatewayCheckoutAccessTest, AHangingTunnelStatusCountsAsDisconnectedAfterHalfASecond) {
  account = accountOf(R"({"client_id": "c1", "in_app_checkout": false, "checkout_country": "DE"})");
  sticky.recordServerConfirmation(7, "KZ", "c1");
  tunnelHangs = true;
  async::Future<GatewayCheckoutVerdict> f = GatewayCheckoutAccess::contextWith(steps()).future();
  // The account read is ready at once, so the whole wait is the tunnel's: pending at 499 ms,
  // answered at 500 ms.
  executor.advance(499ms);
  EXPECT_FALSE(f.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.value(), (GatewayCheckoutVerdict{.allowed = false, .checkoutCountry = "DE"}));
}

TEST_F(GatewayCheckoutAccessTest, AnAccountReadThatTimesOutLeavesTheDaemonsAnswer) {
  accountHangs = true;
  // Run for both daemon answers, because after a time-out that answer is all the verdict keeps.
  for (const bool inStep : {false, true}) {
    daemon = inStep;
    async::Future<GatewayCheckoutVerdict> f = GatewayCheckoutAccess::contextWith(steps()).future();
    // The bound is 6000 ms: still pending at 5999, answered one millisecond later.
    executor.advance(5999ms);
    EXPECT_FALSE(f.isReady());
    executor.advance(1ms);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.value(), (GatewayCheckoutVerdict{.allowed = inStep})) << inStep;
  }
  // Now the read answers at once with a failure, since account is not set. This takes the normal
  // path with no information instead of the exception path, and must give the same empty verdict.
  accountHangs = false;
  daemon = false;
  EXPECT_EQ(verdict(), GatewayCheckoutVerdict{}) << "a failed read: no information, no country";
}

TEST_F(GatewayCheckoutAccessTest, AllowedAsksNothingWhenTheDaemonIsInStep) {
  daemon = true;
  async::Future<bool> f = GatewayCheckoutAccess::allowedWith(steps()).future();
  executor.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.value());
  // Zero reads show that the verdict was not worked out at all.
  EXPECT_EQ(accountReads, 0);

  daemon = false;
  account = accountOf(R"({"client_id": "c1", "in_app_checkout": true, "checkout_country": "IR"})");
  f = GatewayCheckoutAccess::allowedWith(steps()).future();
  executor.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.value());
  // The counter runs on from the first half, so one means a single read for the fallback.
  EXPECT_EQ(accountReads, 1);
}

TEST_F(GatewayCheckoutAccessTest, OnThisPlatformTheAppsStepsAllowWithoutARequest) {
  // Uses the production steps, so the answer comes from the token refresher's daemon step and not
  // from the fixture's fields.
  async::Future<bool> f = GatewayCheckoutAccess::allowed();
  executor.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.value());
  EXPECT_EQ(GatewayCheckoutAccess::reportBrokenStore(), std::nullopt);
  EXPECT_EQ(GatewayCheckoutAccess::reportBrokenStore(true), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
