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

#include <QCoreApplication>
#include <QEventLoop>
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
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "testing/backend/service_api/billing/payment_page.h"
#include "testing/backend/service_api/billing/renewal_routes.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::renewal_testing {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The phone-sized and the desktop-sized window the page is drawn in.
inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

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
class ServiceRenewalWorld {
 public:
  explicit ServiceRenewalWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : _size(size), _screen(std::make_unique<screen_testing::AppScreen>(look, size)) {
    _screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  // Work of the page still waiting on the network resumes on this tester's loop: the world
  // takes the pages down and runs that loop (and the network) until the pages it opened are
  // gone, before the loop goes.
  ~ServiceRenewalWorld() {
    _screen->showBare(ui::SizedBox::create({}));
    tester().idle();
    settle([&] {
      return std::all_of(_opened.begin(), _opened.end(),
                         [](const std::weak_ptr<ui::StateBase>& p) { return p.expired(); });
    });
  }
  ServiceRenewalWorld(const ServiceRenewalWorld&) = delete;
  ServiceRenewalWorld& operator=(const ServiceRenewalWorld&) = delete;

  // Pushes the page as its openers do (MyNavigator's route under its route name) and draws its
  // first frame; `closed` completes when it is closed.
  void open(ServiceRenewalPageProps props) {
    _slidIn = false;
    closed = navigator().pushFor<bool>(
        MyNavigator::rightRoute(ServiceRenewalPage::kRouteName, ServiceRenewalPage::create(std::move(props))));
    tester().pump();
    if (isOpen()) _opened.push_back(page().weak_from_this());
  }
  // Pops the top route (the page's back button does the same) and draws the frames.
  void closeTop() {
    navigator().pop();
    advance(std::chrono::milliseconds(400));
  }

  ui::WidgetTester& tester() { return _screen->tester(); }
  screen_testing::AppScreen& screen() { return *_screen; }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }

  bool isOpen() { return find::byType<ServiceRenewalPage>().count() > 0; }
  // The newest renewal page (the one on top when several are open).
  ServiceRenewalState& page() {
    const ui::Finder pages = find::byType<ServiceRenewalPage>();
    return tester().state<ServiceRenewalState>(pages.at(static_cast<int>(pages.count()) - 1));
  }
  // A strong handle of that page's state, for the flows that take one.
  std::shared_ptr<ServiceRenewalState> pageHandle() { return page().self(); }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // The shipped text of `k` in the world's language.
  std::string tr(const std::string& k) { return _screen->texts()->tr(k); }

  // Runs frames and the network together until done (a safety bound, not a timing); then a
  // few frames so that what changed settles. Virtual time does not move.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      tester().pump();
      tester().idle();
      if (done()) {
        for (int i = 0; i < 4; ++i) tester().pump();
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }
  // Moves the virtual clock by `by` (the page's timers fire on the way) and draws the frames.
  void advance(std::chrono::milliseconds by) {
    constexpr std::chrono::milliseconds kStep{100};
    for (std::chrono::milliseconds done{0}; done < by; done += kStep) tester().pump(std::min(kStep, by - done));
    tester().idle();
  }

  // Brings the control into view inside the scrolling body around it, taps it, draws a frame.
  // The first tap after open lets the page's slide-in end first: a route still coming in
  // takes no taps.
  void tap(const std::string& k) {
    if (!_slidIn) {
      advance(std::chrono::milliseconds(350));
      _slidIn = true;
    }
    ensureVisible(k);
    tester().tap(find::byKey(key(k)));
    tester().pump();
  }
  void ensureVisible(const std::string& k) {
    const ui::Finder target = find::byKey(key(k));
    if (target.count() == 0) return;
    const ui::Finder scrollables = find::byType<ui::Scrollable>();
    std::optional<ui::Finder> around;
    for (int i = 0; i < static_cast<int>(scrollables.count()); ++i) {
      if (find::descendant(scrollables.at(i), target).count() > 0) around = scrollables.at(i);
    }
    if (!around) return;
    ui::ScrollPosition& position = tester().state<ui::ScrollableState>(*around).position();
    const ui::Rect view = tester().getRect(*around);
    const ui::Rect rect = tester().getRect(target);
    if (rect.top >= view.top && rect.bottom <= view.bottom) return;
    const double wanted = position.pixels() + (rect.top - view.top) - 24;
    position.jumpTo(std::clamp(wanted, 0.0, position.maxScrollExtent()));
    tester().pump();
  }

  // Writes the frame as <name>_<narrow|wide>_<look>.png under the build folder's
  // test_output/screens and answers its path; moves the virtual clock by a second first.
  std::filesystem::path screenshot(const std::string& name) {
    advance(std::chrono::seconds(1));
    _screen->waitForImages();
    return _screen->screenshot(name + (_size.width > kNarrow.width ? "_wide" : "_narrow"));
  }

  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::optional<bool>> closed;
  // Every "ui_action" and every shown notice while the world lives.
  widget_testing::Reports reports;

 private:
  ui::Size _size;
  std::unique_ptr<screen_testing::AppScreen> _screen;
  std::vector<std::weak_ptr<ui::StateBase>> _opened;
  bool _slidIn = true;
};

// The signed-in backend with the service kServiceId (paid until kPaidUntil), the fake browser
// as the system's, and a world (English, phone-sized) made in SetUp; the world goes before the
// backend.
class ServiceRenewalTlsTest : public app::testing::SignedInTlsTest {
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
    _world = std::make_unique<ServiceRenewalWorld>();
  }
  void TearDown() override {
    if (active) {
      _world.reset();
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }

  ServiceRenewalWorld& world() { return *_world; }
  // A new world in another look or size (the old one goes first).
  ServiceRenewalWorld& useWorld(const screen_testing::ScreenLook& look, ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<ServiceRenewalWorld>(look, size);
    return *_world;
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

 private:
  std::unique_ptr<ServiceRenewalWorld> _world;
};

}  // namespace korvel::app::renewal_testing
