#pragma once

// What the subscription page's tests over real TLS share: a catalogue with several terms and
// shared-seat quotes that they give the test backend, the page pushed onto a navigator in the
// program's look (its fonts, theme and shipped texts) as its openers push it, and a loop that
// runs the page's frames and the network together. Timers of the page run on the tester's
// virtual clock: `advance` moves it (and so do the first tap after open and a screenshot).
//
//   class MyPageTlsTest : public subscription_testing::SubscriptionPageTlsTest {};
//   TEST_F(MyPageTlsTest, ...) {
//     world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"});
//     ASSERT_TRUE(world().settle([&] { return world().page()._recurringLoaded; }));
//     world().tap("web-pay");
//     world().advance(std::chrono::seconds(15));
//     world().screenshot("subscription_checkout");   // test_output/screens/..._narrow_en_1x.png
//   }
//
// The fixture signs in as kOwner ("1001") against the local backend; a test that wants another
// language or size calls useWorld({"ar", 1}, kWide) before it opens the page.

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

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/locations/full_package_list.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::subscription_testing {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The phone-sized and the desktop-sized window the page is drawn in.
inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

// One price of a package: a term of `term` `period`s; with a shared-seat quote when
// `sharedPrice` is given.
inline json::Json plan(const std::string& id, const std::string& price, int term, const std::string& period = "month",
                       std::optional<std::string> sharedPrice = {}) {
  json::Json p{{"id", id},
               {"price", price},
               {"currency", "USD"},
               {"term", std::to_string(term)},
               {"period", period},
               {"pricing_id", id}};
  if (sharedPrice) {
    p["shared_vpn"] = json::Json{{"price", *sharedPrice},
                                 {"currency", "USD"},
                                 {"available", true},
                                 {"auto_renew_available", true},
                                 {"max_clients", 10},
                                 {"max_quantity", 5}};
  }
  return p;
}

inline json::Json placedPackage(const std::string& id, const std::string& cityId, const std::string& city,
                                json::Json pricing) {
  return json::Json{{"id", id},
                    {"city_id", cityId},
                    {"location", cityId + "-1"},
                    {"ready", 8},
                    {"queue", 0},
                    {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"pricing", std::move(pricing)}};
}

// The catalogue of the page's tests:
//   nl / 501 Amsterdam  1, 3 months and 1 year, each with a shared-seat quote
//   de / 502 Frankfurt  1 and 6 months, no shared seats
//   fr / 503 Paris      1 month only
inline json::Json catalogue() {
  auto country = [](const std::string& id, const std::string& flag, const std::string& name, json::Json packages) {
    return json::Json{{"id", id},
                      {"flag", flag},
                      {"names", json::Json::array({json::Json{{"lang", "en"}, {"name", name}}})},
                      {"packages", std::move(packages)}};
  };
  return json::Json::array(
      {country("nl", "NL", "Netherlands",
               json::Json::array({placedPackage("501", "ams", "Amsterdam",
                                                json::Json::array({plan("501-m1", "5.00", 1, "month", "2.00"),
                                                                   plan("501-m3", "13.50", 3, "month", "5.40"),
                                                                   plan("501-y1", "48.00", 1, "year", "19.20")}))})),
       country("de", "DE", "Germany",
               json::Json::array({placedPackage(
                   "502", "fra", "Frankfurt",
                   json::Json::array({plan("502-m1", "6.00", 1), plan("502-m6", "30.00", 6)}))})),
       country("fr", "FR", "France",
               json::Json::array({placedPackage("503", "par", "Paris", json::Json::array({plan("503-m1", "4.00", 1)}))}))});
}

// The page pushed onto a navigator in one look and window size, with the loop that runs it.
class SubscriptionPageWorld {
 public:
  explicit SubscriptionPageWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : _size(size), _screen(std::make_unique<screen_testing::AppScreen>(look, size)) {
    _screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  // Work of the page still waiting on the network resumes on this tester's loop: the world
  // takes the pages down and runs that loop (and the network) until the pages it opened are
  // gone, before the loop goes.
  ~SubscriptionPageWorld() {
    _screen->showBare(ui::SizedBox::create({}));
    tester().idle();
    settle([&] {
      return std::all_of(_opened.begin(), _opened.end(),
                         [](const std::weak_ptr<ui::StateBase>& p) { return p.expired(); });
    });
  }
  SubscriptionPageWorld(const SubscriptionPageWorld&) = delete;
  SubscriptionPageWorld& operator=(const SubscriptionPageWorld&) = delete;

  // Pushes the page as its openers do and draws its first frame; `closed` completes with what
  // the page closed with (none: closed without a result).
  void open(SubscriptionPageProps props) { openWidget(SubscriptionPage::create(std::move(props))); }
  void openWidget(ui::WidgetPtr page) {
    _slidIn = false;
    closed = navigator().pushFor<bool>(MyNavigator::rightRoute(SubscriptionPage::kRouteName, std::move(page)));
    tester().pump();
    if (isOpen()) _opened.push_back(this->page().weak_from_this());
  }

  ui::WidgetTester& tester() { return _screen->tester(); }
  screen_testing::AppScreen& screen() { return *_screen; }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }

  bool isOpen() { return find::byType<SubscriptionPage>().count() > 0; }
  SubscriptionPageState& page() { return tester().state<SubscriptionPageState>(find::byType<SubscriptionPage>()); }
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
  // The first tap after open lets the page's slide-in end first (300 ms of virtual time): a
  // route that is still coming in takes no taps.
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
    // The innermost scrollable that holds the control.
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
    // The page's slide-in has ended (virtual time), the artwork is decoded.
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

// The signed-in backend with the page's catalogue, a fresh tunnel controller, and a world
// (English, phone-sized) made in SetUp; the world goes before the controller and the backend.
class SubscriptionPageTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    catalogueRoutes().setCatalogue(catalogue());
    forgetCachedFullPackageListForTesting();
    connection.emplace();
    _world = std::make_unique<SubscriptionPageWorld>();
  }
  void TearDown() override {
    if (active) {
      _world.reset();
      connection.reset();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  SubscriptionPageWorld& world() { return *_world; }
  // The tunnel's controller the page's flows read (fresh for each test).
  std::optional<app::testing::ScopedConnectionState> connection;
  // A new world in another look or size (the old one goes first).
  SubscriptionPageWorld& useWorld(const screen_testing::ScreenLook& look, ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<SubscriptionPageWorld>(look, size);
    return *_world;
  }

  korvel::testing::backend::CatalogueRoutes& catalogueRoutes() {
    return server->serviceApi().module<korvel::testing::backend::CatalogueRoutes>();
  }
  // The package `id` as the app reads it from the backend's catalogue.
  VpnPackage catalogPackage(const std::string& id) {
    toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> fetching = getFullPackageList();
    EXPECT_TRUE(_world->settle([&] { return fetching.future().isReady(); }));
    if (!fetching.future().isReady() || !fetching.future().value().data()) {
      ADD_FAILURE() << "catalogue not loaded";
      return {};
    }
    for (const VpnCountry& country : *fetching.future().value().data()) {
      for (const VpnPackage& package : country.packages) {
        if (package.id == id) return package;
      }
    }
    ADD_FAILURE() << "no package " << id;
    return {};
  }

 private:
  std::unique_ptr<SubscriptionPageWorld> _world;
};

}  // namespace korvel::app::subscription_testing
