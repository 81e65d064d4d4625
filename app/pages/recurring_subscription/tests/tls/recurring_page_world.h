#pragma once

// What the recurring subscriptions page's tests over real TLS share: the page pushed onto a
// navigator in the program's look (fonts, theme, shipped texts) as its openers push it, the
// fake system browser (it loads what the page opens from the local backend, so opening the
// loopback payment page pays the order), and a loop that runs the page's frames and the
// network together. The page's timers run on the tester's virtual clock: `advance` moves it.
//
//   class MyTest : public recurring_testing::RecurringPageTlsTest {};
//   TEST_F(MyTest, ...) {
//     routes().setSubscriptions(json::Json::array({gatewaySubscription(7, "pending")}));
//     world().open({});
//     ASSERT_TRUE(world().settle([&] { return world().shows("recurring-card-gateway-7"); }));
//     world().tap("recurring-pay-again-7");
//     world().screenshot("recurring_pending");   // test_output/screens/..._narrow_en_1x.png
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/recurring_subscription/recurring_subscription_page.h"
#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/page_world_driver.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::recurring_testing {

using namespace screen_testing::page_world_names;

// A gateway subscription of the test account as the backend lists it.
inline json::Json gatewaySubscription(int id, const std::string& status, json::Json changes = json::Json::object()) {
  json::Json s{{"id", id},
               {"provider", "stripe"},
               {"payment_method", "stripe_card"},
               {"status", status},
               {"term_months", 1},
               {"quantity", 2},
               {"unit_amount", 4.5},
               {"total_amount", 9.0},
               {"currency", "USD"},
               {"current_period_end", "2027-03-01T10:00:00Z"},
               {"service_id", 600 + id},
               {"service_ids", json::Json::array({600 + id})},
               {"used_slots", 1},
               {"free_slots", 0},
               {"managed_by", "gateway"},
               {"can_cancel", true}};
  s.update(changes);
  return s;
}

// A control counts as in view below the page's pinned header.
inline screen_testing::PageWorldOptions recurringPageOptions() {
  return {.visibleBelowTop = 100, .scrollToBelowTop = 120};
}

class RecurringPageWorld
    : public screen_testing::PageWorldDriver<RecurringSubscriptionPage, RecurringSubscriptionPageState, bool> {
 public:
  explicit RecurringPageWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : PageWorldDriver(look, size, recurringPageOptions()) {}

  // Pushes the page as its openers do (pushToRight's route under its route name); `closed`
  // completes with what it closed with.
  void open(RecurringSubscriptionPageProps props) { openWidget(RecurringSubscriptionPage::create(std::move(props))); }
  // Takes the page off the navigator (the back button's way).
  void close() {
    navigator().maybePop();
    tester().pump();
    advance(std::chrono::milliseconds(400));
  }

  std::weak_ptr<ui::StateBase> weakPage() { return page().weak_from_this(); }
};

// Signed in as kOwner against the local backend, the fake browser as the system's, a
// renewal page opener that records what it was asked to open, and an English phone-sized
// world.
class RecurringPageTlsTest : public app::testing::SignedInTlsTest,
                             protected screen_testing::PageWorldSlot<RecurringPageWorld> {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &browser});
    ServiceRenewalAction::setPageOpener(
        [this](ui::BuildContext&, std::string serviceId, AccountRequestScope, ServiceRenewalPageOptions options) {
          renewalsOpened.push_back(serviceId);
          renewalForcePay.push_back(options.forcePay);
          return toolkit::async::makeReadyFuture();
        });
    makeWorld();
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      KorvelOutboundLinks::setContext({});
      ServiceRenewalAction::setPageOpener(nullptr);
    }
    SignedInTlsTest::TearDown();
  }

  korvel::testing::backend::RecurringRoutes& routes() {
    return server->serviceApi().module<korvel::testing::backend::RecurringRoutes>();
  }
  std::size_t listReads() { return server->requestCount("GET", "/subscriptions/recurring"); }
  // The subscription `id` as the backend holds it now.
  json::Json backendSubscription(int id) {
    for (const json::Json& s : routes().subscriptions()) {
      if (s.value("id", 0) == id) return s;
    }
    return json::Json();
  }

  app::testing::FakeBrowser browser;
  std::vector<std::string> renewalsOpened;
  std::vector<bool> renewalForcePay;
};

}  // namespace korvel::app::recurring_testing
