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

#include <QCoreApplication>
#include <QEventLoop>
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
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::recurring_testing {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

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

class RecurringPageWorld {
 public:
  explicit RecurringPageWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : _size(size), _screen(std::make_unique<screen_testing::AppScreen>(look, size)) {
    _screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  // Takes the pages down and runs the loop (and the network) until the pages it opened are
  // gone, before the loop goes.
  ~RecurringPageWorld() {
    _screen->showBare(ui::SizedBox::create({}));
    tester().idle();
    settle([&] {
      return std::all_of(_opened.begin(), _opened.end(), [](const std::weak_ptr<ui::StateBase>& p) { return p.expired(); });
    });
  }
  RecurringPageWorld(const RecurringPageWorld&) = delete;
  RecurringPageWorld& operator=(const RecurringPageWorld&) = delete;

  // Pushes the page as its openers do (pushToRight's route under its route name); `closed`
  // completes with what it closed with.
  void open(RecurringSubscriptionPageProps props) {
    _slidIn = false;
    closed = navigator().pushFor<bool>(
        MyNavigator::rightRoute(RecurringSubscriptionPage::kRouteName, RecurringSubscriptionPage::create(std::move(props))));
    tester().pump();
    if (isOpen()) _opened.push_back(page().weak_from_this());
  }
  // Takes the page off the navigator (the back button's way).
  void close() {
    navigator().maybePop();
    tester().pump();
    advance(std::chrono::milliseconds(400));
  }

  ui::WidgetTester& tester() { return _screen->tester(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  bool isOpen() { return find::byType<RecurringSubscriptionPage>().count() > 0; }
  RecurringSubscriptionPageState& page() {
    return tester().state<RecurringSubscriptionPageState>(find::byType<RecurringSubscriptionPage>());
  }
  std::weak_ptr<ui::StateBase> weakPage() { return page().weak_from_this(); }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  std::string textOf(const std::string& k) { return tester().widget<ui::Text>(find::byKey(key(k))).props.data; }
  std::string tr(const std::string& k) { return _screen->texts()->tr(k); }

  // Runs frames and the network together until done (a safety bound, not a timing).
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
  // Moves the virtual clock by `by` (timers fire on the way) and draws the frames.
  void advance(std::chrono::milliseconds by) {
    constexpr std::chrono::milliseconds kStep{100};
    for (std::chrono::milliseconds done{0}; done < by; done += kStep) tester().pump(std::min(kStep, by - done));
    tester().idle();
  }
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
    if (rect.top >= view.top + 100 && rect.bottom <= view.bottom) return;
    const double wanted = position.pixels() + (rect.top - view.top) - 120;
    position.jumpTo(std::clamp(wanted, 0.0, position.maxScrollExtent()));
    tester().pump();
  }
  std::filesystem::path screenshot(const std::string& name) {
    advance(std::chrono::seconds(1));
    _screen->waitForImages();
    return _screen->screenshot(name + (_size.width > kNarrow.width ? "_wide" : "_narrow"));
  }

  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::optional<bool>> closed;

 private:
  ui::Size _size;
  std::unique_ptr<screen_testing::AppScreen> _screen;
  std::vector<std::weak_ptr<ui::StateBase>> _opened;
  bool _slidIn = true;
};

// Signed in as kOwner against the local backend, the fake browser as the system's, a
// renewal page opener that records what it was asked to open, and an English phone-sized
// world.
class RecurringPageTlsTest : public app::testing::SignedInTlsTest {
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
    _world = std::make_unique<RecurringPageWorld>();
  }
  void TearDown() override {
    if (active) {
      _world.reset();
      KorvelOutboundLinks::setContext({});
      ServiceRenewalAction::setPageOpener(nullptr);
    }
    SignedInTlsTest::TearDown();
  }

  RecurringPageWorld& world() { return *_world; }
  RecurringPageWorld& useWorld(const screen_testing::ScreenLook& look, ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<RecurringPageWorld>(look, size);
    return *_world;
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

 private:
  std::unique_ptr<RecurringPageWorld> _world;
};

}  // namespace korvel::app::recurring_testing
