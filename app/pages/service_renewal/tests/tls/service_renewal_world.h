#pragma once

// What the renewal page's tests over real TLS share: a service of the test account with a
// known paid-until date in the local backend, the page pushed onto a navigator in the
// program's look (its fonts, theme and shipped texts) as its openers push it, the fake system
// browser (which loads the backend's payment page, so opening a payment URL pays the order
// unless told to leave it for later), and a loop that runs the page's frames and the network together.
// Timers of the page (the payment watch) run on the tester's virtual clock: `advance` moves it.
//
//   class MyRenewalTest : public renewal_testing::ServiceRenewalTlsTest {};
//   TEST_F(MyRenewalTest, ...) {
//     world().open({.serviceId = kServiceId, .fullPage = true});
//     ASSERT_TRUE(world().settle([&] { return world().page()._info.has_value(); }));
//     world().tap("renewal-pay");
//     world().screenshot("renewal_page");   // test_output/screens/renewal_page_narrow_en_1x.png
//   }
//
// The fixture signs in as kOwner ("1001"); a test that wants another language or size calls
// useWorld({"ar", 1}, kWide) before it opens the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/service_renewal/service_renewal_page.h"
#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/page_world_driver.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/service_api/billing/payment_page.h"
#include "testing/backend/service_api/billing/renewal_routes.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::renewal_testing {

using namespace screen_testing::page_world_names;

// The service the tests renew, and its paid-until date before any payment.
inline const std::string kServiceId = "4242";
inline const std::string kPaidUntil = "2027-01-31T00:00:00Z";

// The system browser of the renewal tests. By default it loads what it is handed from the
// backend, so a payment URL pays its order on the payment page (FakeBrowser); with `payLater`
// it only takes the page (the gateway settles later: `payOpened` loads it then).
class RenewalBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(url);
    if (payLater) return toolkit::async::makeReadyFuture(true);
    return loader.launch(std::move(url));
  }
  // Loads the newest page handed over (the user pays in the browser now).
  toolkit::async::Future<bool> payOpened() { return loader.launch(opened.back()); }

  bool payLater = false;
  std::vector<std::string> opened;
  // What loads the pages; its `outcome` is added to the page's query ("failed": refused).
  app::testing::FakeBrowser loader;
};

// The page pushed onto a navigator in one look and window size, with the loop that runs it.
class ServiceRenewalWorld : public screen_testing::PageWorldDriver<ServiceRenewalPage, ServiceRenewalState, bool> {
 public:
  using PageWorldDriver::PageWorldDriver;
  // The reports stand until the pages are gone.
  ~ServiceRenewalWorld() { takeDown(); }

  // Pushes the page as its openers do (MyNavigator's route under its route name) and draws its
  // first frame; `closed` completes when it is closed.
  void open(ServiceRenewalPageProps props) { openWidget(ServiceRenewalPage::create(std::move(props))); }

  // The newest renewal page (the one on top when several are open).
  ServiceRenewalState& page() { return newestPage(); }
  // A strong handle of that page's state, for the flows that take one.
  std::shared_ptr<ServiceRenewalState> pageHandle() { return page().self(); }

  // Every "ui_action" and every shown notice while the world lives.
  widget_testing::Reports reports;
};

// The signed-in backend with the service kServiceId (paid until kPaidUntil), the fake browser
// as the system's, and a world (English, phone-sized) made in SetUp; the world goes before the
// backend.
class ServiceRenewalTlsTest : public app::testing::SignedInTlsTest,
                              protected screen_testing::PageWorldSlot<ServiceRenewalWorld> {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    {
      auto& state = server->serviceApi().state();
      auto lock = korvel::testing::backend::lockState(state);
      state.services(lock).push_back(json::Json{{"id", kServiceId},
                                                {"location", "Amsterdam, NL"},
                                                {"ipv4", "203.0.113.42"},
                                                {"label", "Home VPN"},
                                                {"status", "active"},
                                                {"paid_until", kPaidUntil}});
    }
    KorvelOutboundLinks::setContext({.launcher = &browser});
    makeWorld();
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }


  korvel::testing::backend::RenewalRoutes& renewalRoutes() {
    return server->serviceApi().module<korvel::testing::backend::RenewalRoutes>();
  }
  korvel::testing::backend::PaymentPage& paymentPage() {
    return server->serviceApi().module<korvel::testing::backend::PaymentPage>();
  }
  // The service's record in the backend now (a copy), null when the account lacks it.
  json::Json serviceRecord(const std::string& id = kServiceId) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    const json::Json* service = state.service(lock, id);
    return service != nullptr ? *service : json::Json();
  }
  // The paid-until text the backend gives the service now.
  std::string backendPaidUntil(const std::string& id = kServiceId) {
    return korvel::testing::backend::OrderBook::paidUntilOf(serviceRecord(id));
  }
  // How many times the backend was asked for the service's renewal offer.
  std::size_t renewalInfoReads(const std::string& id = kServiceId) {
    return server->requestCount("GET", "/services/" + id + "/renewal-info");
  }

  // The system browser: loads what it is handed from the backend (the payment page pays).
  RenewalBrowser browser;
};

}  // namespace korvel::app::renewal_testing
