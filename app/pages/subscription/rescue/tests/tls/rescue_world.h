#pragma once

// What the rescue tests over real TLS share: the subscription page opened on Amsterdam and
// settled (web route set, the checkout account answered), the "ui_action" lines it sent, the
// fake browser as the system browser, the backend's order book, and a driver that runs a
// rescue check's service polls (network) and its waits (virtual time) to the end.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "app/services/site/korvel_outbound_links.h"
#include "platform/toolkit/async/task.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::rescue_testing {

using namespace subscription_testing;

class RescueTlsTest : public SubscriptionPageTlsTest {
 protected:
  void SetUp() override {
    SubscriptionPageTlsTest::SetUp();
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  void TearDown() override {
    if (active) KorvelOutboundLinks::setContext({});
    SubscriptionPageTlsTest::TearDown();
  }

  // Opens the page on Amsterdam (or with `props`) and waits for its checkout account and its
  // loads, so that what a test sets afterwards stays set.
  SubscriptionPageState& openPage(SubscriptionPageProps props = {}) {
    if (props.package.id.empty()) {
      props.package = catalogPackage("501");
      props.countryCode = "nl";
      props.cityId = "ams";
    }
    world().open(std::move(props));
    EXPECT_TRUE(world().settle([&] {
      if (!world().isOpen()) return false;
      SubscriptionPageState& page = world().page();
      return page._webRoute.has_value() && page._trialAccount && page._trialAccount->isReady() &&
             page._checkoutAccountInfo.has_value() && page._recurringLoaded;
    }));
    return world().page();
  }

  // The "ui_action" lines with this action, as the diagnostics debug line writes them (the
  // world's screen captures the log lines).
  std::vector<std::string> actions(const std::string& action) {
    std::vector<std::string> out;
    for (const std::string& line : world().screen().logs().formatted()) {
      if (line.starts_with("[diagnostics] ui_action ") && line.find("action=" + action) != std::string::npos) {
        out.push_back(line);
      }
    }
    return out;
  }

  // The fingerprints of the account's services now.
  std::set<std::string> fingerprintNow() {
    toolkit::async::Task<std::optional<ActiveServiceList>> reading = BindingRescue::services({});
    EXPECT_TRUE(world().settle([&] { return reading.future().isReady(); }));
    const std::optional<ActiveServiceList> list = reading.future().value();
    EXPECT_TRUE(list.has_value()) << "the services read";
    return list ? serviceFingerprints(*list) : std::set<std::string>{};
  }

  // Runs `task` to its end: network between the waits, the page's rescue timers on virtual
  // time. False when it did not end within the polls a check makes.
  bool runRescue(const toolkit::async::Future<void>& task, const std::function<void()>& betweenPolls = {}) {
    for (int step = 0; step < 2 * BindingRescue::kTries + 2; ++step) {
      world().settle([&] { return task.isReady() || !world().isOpen() || !world().page()._rescueTimers.empty(); });
      if (task.isReady()) return true;
      if (betweenPolls) betweenPolls();
      world().advance(std::chrono::duration_cast<std::chrono::milliseconds>(BindingRescue::kPollEvery));
    }
    return task.isReady();
  }

  // A paid order in the backend's book: the account gains a service.
  void backendActivatesAService() {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    korvel::testing::backend::OrderBook book(state, lock);
    const json::Json order =
        book.create("", json::Json{{"pricing_id", "501-m1"}, {"payment_method", "stripe_card"}, {"group_id", "nl"}},
                    "order")
            .order;
    book.markPaid(order["invoice_id"].get<std::string>());
  }
  // A pending one-time order in the backend's book; its invoice id.
  std::string backendPendingOrder(const std::string& method) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    korvel::testing::backend::OrderBook book(state, lock);
    return book
        .create("", json::Json{{"pricing_id", "501-m1"}, {"payment_method", method}, {"group_id", "nl"}}, "order")
        .order["invoice_id"]
        .get<std::string>();
  }
  json::Json backendOrder(const std::string& invoice) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    korvel::testing::backend::OrderBook book(state, lock);
    const json::Json* found = book.find(invoice);
    return found ? *found : json::Json();
  }
  json::Json backendOrders() {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    korvel::testing::backend::OrderBook book(state, lock);
    return book.all();
  }

  app::testing::FakeBrowser browser;
};

}  // namespace korvel::app::rescue_testing
