// The trouble-shooter card on the home page, on virtual time over the real controller on the
// fake runner: which services get it and for which reason (local failures, the backend's
// verdict, a dead tunnel only in the session of the service's own live tunnel, never for
// guests, companies or signed out), its place among the home cards, its dismissal, its one
// "autofix_card_shown" per service and account, the compact layout, and the openings of the
// trouble-shooter from the card, the tunnel-health message and the connection check.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/card/autofix_card.h"
#include "app/features/autofix/page/autofix_page.h"
#include "app/pages/connection_check/connection_check_page.h"
#include "app/pages/home/connection/tests/home_health_world.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/widgets/home/suspended/suspended_views.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_strip.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
namespace find = toolkit::ui::find;
namespace ui = toolkit::ui;

ui::KeyRef key(const std::string& text) { return ui::ValueKey<std::string>::make(text); }

ConnectResult failed() { return ConnectResult{ConnectResultReason::timeout, std::string("no answer")}; }

class HomeAutofixCardTest : public HomeHealthWorld {
 protected:
  HomeAutofixCardTest() { AutofixEvents::resetForTesting(); }
  ~HomeAutofixCardTest() override { AutofixEvents::resetForTesting(); }

  // A WireGuard service with more fields ("access", "connection_health", ...).
  static ActiveServicePtr wireGuardWith(const std::string& id, const std::string& extra) {
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" + base64Of(kWireGuardProfile) +
                   "\"," + extra + "}");
  }
  // The backend's verdict that the service needs a fix for `reason`, with its last failure
  // long ago (before anything the case does) or else after everything the case does.
  static std::string health(const std::string& reason, bool failedLongAgo = true) {
    return R"("connection_health":{"needs_fix":true,"reason":")" + reason + R"(","failures":3,"last_failure_at":")" +
           (failedLongAgo ? "2020-01-01T00:00:00.000Z" : "2099-01-01T00:00:00.000Z") + "\"}";
  }

  // Redraws the page (a case may have set its fields directly) and looks for the card.
  bool cardShown(const std::string& serviceId = "svc-1") {
    state().update({});
    tester.pump();
    return find::byKey(key("autofix-card-" + serviceId)).exists();
  }
  // The events of that name in the signed-in account's queue.
  std::vector<json::Json> written(const std::string& name) {
    tester.executor().runUntilIdle();
    settle(TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object()));
    return recorded.named("account_owner-1", name);
  }
  // The selected service's tunnel up on the page, traffic flowing; then the watchdog's verdict
  // that it carries none.
  void deadTunnel() {
    connectedTunnel();
    AutofixTrigger::recordGaveUp("wireguard", "svc-1");
  }

  RecordedEvents recorded;
};

TEST_F(HomeAutofixCardTest, WhichServiceGetsTheCardAndForWhichReason) {
  using Reason = AutofixTriggerReason;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::optional<Reason> reason;
    // The title the card shows; null: no card.
    const char* title;
  };
  const Case cases[] = {
      {"a local connect failure",
       [this] {
         openHealthPage();
         AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
       },
       Reason::connectFailed, "autofix_card_title_connect"},
      {"the backend says connecting fails",
       [this] { openHealthPage("en", wireGuardWith("svc-1", health("connect_failed"))); },
       Reason::server, "autofix_card_title_connect"},
      {"the backend says the tunnel is dead, but nothing is up",
       [this] { openHealthPage("en", wireGuardWith("svc-1", health("tunnel_dead"))); },
       std::nullopt, nullptr},
      {"the backend says the tunnel is dead, and this session's tunnel carries none",
       [this] {
         connectedTunnel();
         const ActiveServicePtr verdict = wireGuardWith("svc-1", health("tunnel_dead", /*failedLongAgo=*/false));
         state()._selectedService = verdict;
         state()._servicesList._services = {verdict};
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
       },
       Reason::server, "autofix_card_title_traffic"},
      {"a dead tunnel while the page shows it connected",
       [this] { deadTunnel(); }, Reason::tunnelDead, "autofix_card_title_traffic"},
      {"a dead tunnel while the page shows the VPN off",
       [this] {
         deadTunnel();
         state().connectState(ConnectState::disconnect);
       },
       std::nullopt, nullptr},
      {"a dead tunnel of the selection while another service's tunnel is up",
       [this] {
         deadTunnel();
         MyVPN::state().activeServiceId = "svc-9";
       },
       std::nullopt, nullptr},
      {"a dead tunnel under a split tunnel of no single service",
       [this] {
         deadTunnel();
         MyVPN::state().activeServiceId.reset();
         MyVPN::state().splitTunnelActive = true;
       },
       Reason::tunnelDead, "autofix_card_title_traffic"},
      {"a guest's service",
       [this] {
         openHealthPage("en", wireGuardWith("svc-1", R"("access":"guest")"));
         AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
       },
       std::nullopt, nullptr},
      {"a company's service",
       [this] {
         openHealthPage("en", wireGuardWith("svc-1", R"("access":"corporate")"));
         AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
       },
       std::nullopt, nullptr},
      {"signed out",
       [this] {
         openHealthPage();
         AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
         signOutNow();
       },
       std::nullopt, nullptr},
      {"the home error about the system extension",
       [this] {
         openHealthPage();
         AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
         state()._setHomeError(state()._text("macos_system_extension_failed"));
       },
       std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetWorld();
    AutofixTrigger::resetRecords();
    MyVPN::state().splitTunnelActive = false;
    c.setUp();
    tester.pump();
    EXPECT_EQ(state()._homeAutofixReason(), c.reason);
    EXPECT_EQ(cardShown(), c.title != nullptr);
    if (c.title) {
      EXPECT_TRUE(find::text(c.title).exists());
    }
    MyVPN::state().splitTunnelActive = false;
  }
}

TEST_F(HomeAutofixCardTest, TheCardComesBeforeTheCardsBelowItAndTheDownExitsStripStillFollows) {
  openHealthPage();
  const ActiveServicePtr downExit =
      service(R"({"id":"svc-2","location":"Paris","split_exit":{"state":"down","entry":"svc-1"}})");
  state()._servicesList._services = {listed, downExit};
  state().update({});
  tester.pump();
  ASSERT_TRUE(find::byType<SplitExitDownCard>().exists()) << "without a reason the down exit has the card";
  EXPECT_FALSE(find::byType<SplitExitStrip>().exists());

  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  EXPECT_TRUE(cardShown());
  EXPECT_FALSE(find::byType<SplitExitDownCard>().exists());
  ASSERT_TRUE(find::byType<SplitExitStrip>().exists());
  EXPECT_LT(tester.getRect(find::byKey(key(AutofixCard::kKey))).bottom, tester.getRect(find::byType<SplitExitStrip>()).top);
}

TEST_F(HomeAutofixCardTest, DismissingDropsTheCardUntilANewFailure) {
  openHealthPage("en", wireGuardWith("svc-1", health("connect_failed")));
  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  ASSERT_TRUE(cardShown());
  state()._showTunnelHealthNotice("a tunnel-health message");
  tester.pump(1s);
  ASSERT_TRUE(shows("a tunnel-health message"));

  tester.tap(find::byKey(key(AutofixCard::kDismissKey)));
  tester.pump(1s);
  EXPECT_FALSE(cardShown()) << "neither the local failure nor the older backend verdict stays";
  EXPECT_TRUE(AutofixTrigger::_find("svc-1")->dismissedAt().has_value());
  EXPECT_FALSE(shows("a tunnel-health message"));

  // A new failure counts again, 20 s after the last counted one.
  advance(21s);
  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  EXPECT_TRUE(cardShown());
}

TEST_F(HomeAutofixCardTest, ATriggerChangeThatTakesTheReasonAwayTakesTheTunnelHealthMessageAlong) {
  openHealthPage();
  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  ASSERT_TRUE(cardShown());
  state()._showTunnelHealthNotice("a tunnel-health message");
  tester.pump(1s);
  // Another change that keeps the reason keeps the message.
  AutofixTrigger::recordStuck("wireguard", "svc-2");
  tester.pump(1s);
  EXPECT_TRUE(shows("a tunnel-health message"));

  AutofixTrigger::resolved("svc-1");
  tester.pump(1s);
  EXPECT_FALSE(cardShown());
  EXPECT_FALSE(shows("a tunnel-health message"));
}

// The card's own impression (reported only with animations on, which these pages run
// without) is the card's test; here the page's shown action, run each time a card is seen.
TEST_F(HomeAutofixCardTest, TheCardSeenAgainForTheSameServiceAndAccountIsRecordedOnce) {
  openHealthPage("en", wireGuardWith("svc-1", health("connect_failed")));
  const ActiveServicePtr own = state()._selectedService;
  ASSERT_TRUE(cardShown());
  tester.widget<AutofixCard>(find::byType<AutofixCard>()).props.shown();
  // Seen again after a redraw, and as a new card after the selection went elsewhere and back.
  ASSERT_TRUE(cardShown());
  tester.widget<AutofixCard>(find::byType<AutofixCard>()).props.shown();
  const ActiveServicePtr other = wireGuardWith("svc-2", health("connect_failed"));
  state()._servicesList._services = {own, other};
  state()._selectedService = other;
  ASSERT_TRUE(cardShown("svc-2"));
  tester.widget<AutofixCard>(find::byType<AutofixCard>()).props.shown();
  state()._selectedService = own;
  ASSERT_TRUE(cardShown());
  tester.widget<AutofixCard>(find::byType<AutofixCard>()).props.shown();

  const std::vector<json::Json> shown = written("autofix_card_shown");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["props"]["service_id"], "svc-1");
  EXPECT_EQ(shown[0]["props"]["reason"], "server");
  EXPECT_EQ(shown[1]["props"]["service_id"], "svc-2");

  // A local reason reports as such, once the account changed.
  signInAs("owner-1");
  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  ASSERT_TRUE(cardShown());
  tester.widget<AutofixCard>(find::byType<AutofixCard>()).props.shown();
  const std::vector<json::Json> again = written("autofix_card_shown");
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2]["props"]["reason"], "local");
}

TEST_F(HomeAutofixCardTest, TheCompactLayoutShowsNoSubtitle) {
  openHealthPage();
  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  ASSERT_TRUE(cardShown());
  EXPECT_TRUE(find::text("autofix_card_subtitle").exists());
  state()._ringFit._compactLayout = true;
  state().update({});
  ASSERT_TRUE(cardShown());
  EXPECT_FALSE(find::text("autofix_card_subtitle").exists());
  EXPECT_TRUE(tester.widget<AutofixCard>(find::byType<AutofixCard>()).props.compact);
}

TEST_F(HomeAutofixCardTest, EachEntryRecordsItsOpeningAndTheMessageGoesFirst) {
  // Back out of the page an opening pushed: one trouble-shooter page opens at a time.
  const auto closeAutofixPage = [&] {
    ASSERT_TRUE(find::byType<AutofixPage>().exists());
    tester.tap(find::byKey(ui::ValueKey<std::string>::make(AutofixPage::kBackKey)));
    tester.pump(1s);
  };
  openHealthPage();
  AutofixTrigger::recordConnect("wireguard", failed(), "svc-1");
  ASSERT_TRUE(cardShown());
  state()._showTunnelHealthNotice("a tunnel-health message");
  tester.pump(1s);
  tester.tap(find::byKey(key(AutofixCard::kFixKey)));
  tester.pump(1s);
  EXPECT_FALSE(shows("a tunnel-health message"));
  closeAutofixPage();

  // The message of a tunnel given up on offers the trouble-shooter (the card waits for the
  // page to show the tunnel connected).
  AutofixTrigger::resetRecords();
  AutofixTrigger::recordGaveUp("wireguard", "svc-1");
  state()._showTunnelDeadGaveUpNotice();
  tester.pump(1s);
  ASSERT_FALSE(cardShown());
  ASSERT_EQ(find::text("autofix_card_button").count(), 1u);
  tester.tap(find::text("autofix_card_button"));
  tester.pump(1s);
  closeAutofixPage();

  // The connection check, for a service the trouble-shooter opens for.
  state()._openConnectionCheck().ignore();
  advance(20s);
  ASSERT_TRUE(find::byType<ConnectionCheckPage>().exists());
  const auto& props = tester.widget<ConnectionCheckPage>(find::byType<ConnectionCheckPage>()).props;
  ASSERT_TRUE(props.onAutofix);
  props.onAutofix();
  tester.pump(1s);

  const std::vector<json::Json> opened = written("autofix_opened");
  ASSERT_EQ(opened.size(), 3u);
  const char* entries[] = {"card", "snackbar", "connection_check"};
  for (std::size_t i = 0; i < opened.size(); ++i) {
    EXPECT_EQ(opened[i]["props"]["entry"], entries[i]);
    EXPECT_EQ(opened[i]["props"]["service_id"], "svc-1");
  }
}

TEST_F(HomeAutofixCardTest, AGuestsServiceOpensNothingAndItsCheckOffersNoTroubleShooter) {
  openHealthPage("en", wireGuardWith("svc-1", R"("access":"guest")"));
  settle(state()._openAutofix("card"));
  EXPECT_TRUE(written("autofix_opened").empty());
  tester.tap(find::byKey(key("home-connection-check")));
  advance(20s);
  ASSERT_TRUE(find::byType<ConnectionCheckPage>().exists());
  EXPECT_FALSE(tester.widget<ConnectionCheckPage>(find::byType<ConnectionCheckPage>()).props.onAutofix);
}

}  // namespace
}  // namespace korvel::app::testing
