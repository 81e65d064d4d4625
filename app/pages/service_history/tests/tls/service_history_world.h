#pragma once

// What the service history page's tests over real TLS share: the page pushed onto a
// navigator in the program's look (fonts, theme, shipped texts) as its openers push it, and a
// loop that runs the page's frames and the network together. The backend's history holds the
// account's present services (active) and its past ones: svc-0901 cancelled long ago,
// svc-0902 suspended, 9031 pending with an unpaid order of its own, 9032 cancelled and
// restorable, with events.
//
//   class MyTest : public history_testing::ServiceHistoryTlsTest {};
//   TEST_F(MyTest, ...) {
//     world().open({});
//     ASSERT_TRUE(world().settle([&] { return world().shows("service-history-9031"); }));
//     world().tap("service-history-restore-9032");
//     world().screenshot("service_history");   // test_output/screens/..._narrow_en_1x.png
//   }

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/service_history/service_history_page.h"
#include "app/pages/service_history/state/service_history_state.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/local_stores/service_history_cache.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "testing/backend/service_api/billing/service_cancel_routes.h"
#include "testing/backend/service_api/history_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::history_testing {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

class ServiceHistoryWorld {
 public:
  explicit ServiceHistoryWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : _size(size), _screen(std::make_unique<screen_testing::AppScreen>(look, size)) {
    _screen->showBare(root());
  }
  // The app switches its language: the same navigator (and pages) under the texts of `language`.
  void switchLanguage(const std::string& language) {
    tester().pumpWidget(ui::Localizations::create(
        {.localizations = screen_testing::shippedTexts(language), .child = withAppTheme(root())}));
  }
  // Work still waiting on the network resumes on this tester's loop: the pages go first and
  // the loop runs until they are gone.
  ~ServiceHistoryWorld() {
    _screen->showBare(ui::SizedBox::create({}));
    tester().idle();
    settle([&] {
      return std::all_of(_opened.begin(), _opened.end(), [](const std::weak_ptr<ui::StateBase>& p) { return p.expired(); });
    });
  }
  ServiceHistoryWorld(const ServiceHistoryWorld&) = delete;
  ServiceHistoryWorld& operator=(const ServiceHistoryWorld&) = delete;

  // Pushes the page as its openers do and draws its first frame.
  void open(ServiceHistoryPageProps props) {
    _slidIn = false;
    closed = navigator().push(MyNavigator::rightRoute(ServiceHistoryPage::kRouteName,
                                                      ServiceHistoryPage::create(std::move(props))));
    tester().pump();
    if (isOpen()) _opened.push_back(page().weak_from_this());
  }
  void close() {
    navigator().pop();
    advance(std::chrono::milliseconds(400));
  }

  ui::WidgetTester& tester() { return _screen->tester(); }
  screen_testing::AppScreen& screen() { return *_screen; }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  bool isOpen() { return find::byType<ServiceHistoryPage>().count() > 0; }
  ServiceHistoryState& page() { return tester().state<ServiceHistoryState>(find::byType<ServiceHistoryPage>()); }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return _screen->texts()->tr(k, args); }
  double top(const std::string& k) { return tester().getRect(find::byKey(key(k))).top; }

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
  // Moves the virtual clock by `by` and draws the frames.
  void advance(std::chrono::milliseconds by) {
    constexpr std::chrono::milliseconds kStep{100};
    for (std::chrono::milliseconds done{0}; done < by; done += kStep) tester().pump(std::min(kStep, by - done));
    tester().idle();
  }
  // Brings the control into view, taps it and draws a frame; the first tap after open lets
  // the slide-in end first (a route still coming in takes no taps).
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
    if (rect.top >= view.top + 90 && rect.bottom <= view.bottom) return;
    const double wanted = position.pixels() + (rect.top - view.top) - 120;
    position.jumpTo(std::clamp(wanted, 0.0, position.maxScrollExtent()));
    tester().pump();
  }
  // Writes the frame as <name>_<narrow|wide>_<look>.png under test_output/screens.
  std::filesystem::path screenshot(const std::string& name) {
    advance(std::chrono::seconds(1));
    _screen->waitForImages();
    return _screen->screenshot(name + (_size.width > kNarrow.width ? "_wide" : "_narrow"));
  }

  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::any> closed;
  // Every "ui_action" and every shown notice while the world lives.
  widget_testing::Reports reports;

 private:
  // The app's root gives its pages a snack bar messenger above the navigator.
  ui::WidgetPtr root() {
    return ui::SnackBarMessenger::create({.child = ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})});
  }

  ui::Size _size;
  std::unique_ptr<screen_testing::AppScreen> _screen;
  std::vector<std::weak_ptr<ui::StateBase>> _opened;
  bool _slidIn = true;
};

// The signed-in backend, a fresh tunnel controller and a world (English, phone-sized) made
// in SetUp, with no cached history; the world goes before the controller and the backend.
class ServiceHistoryTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    ServiceHistoryCache::instance().clear();
    connection.emplace();
    _world = std::make_unique<ServiceHistoryWorld>();
  }
  void TearDown() override {
    if (active) {
      _world.reset();
      connection.reset();
      ServiceHistoryCache::instance().clear();
    }
    SignedInTlsTest::TearDown();
  }

  ServiceHistoryWorld& world() { return *_world; }
  // The tunnel's controller the pages opened from the history read (fresh for each test).
  std::optional<app::testing::ScopedConnectionState> connection;
  ServiceHistoryWorld& useWorld(const screen_testing::ScreenLook& look, ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<ServiceHistoryWorld>(look, size);
    return *_world;
  }
  korvel::testing::backend::HistoryRoutes& history() {
    return server->serviceApi().module<korvel::testing::backend::HistoryRoutes>();
  }
  korvel::testing::backend::ServiceCancelRoutes& serviceRoutes() {
    return server->serviceApi().module<korvel::testing::backend::ServiceCancelRoutes>();
  }
  std::size_t historyRequests() { return server->requestCount("GET", "/services/history"); }

 private:
  std::unique_ptr<ServiceHistoryWorld> _world;
};

}  // namespace korvel::app::history_testing
