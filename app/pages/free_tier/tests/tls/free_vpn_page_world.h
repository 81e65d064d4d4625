#pragma once

// What the free VPN page's tests over real TLS share: the local backend's free tier (its
// capabilities, locations, saved configuration and sessions), the fake runner channels that
// carry the free Draxo tunnel, and the page pushed onto a navigator in the program's look as
// its openers push it, with a loop that runs the page's frames and the network together.
// Timers of the page run on the screen's virtual clock: `advance` moves it.
//
//   class MyTest : public free_page_testing::FreeVpnPageTlsTest {};
//   TEST_F(MyTest, ...) {
//     world().open({.placement = "free_page"});
//     ASSERT_TRUE(world().settle([&] { return !world().page().loading; }));
//     world().tap(kFreePrimaryKey);
//     world().screenshot("free_vpn_form");   // test_output/screens/..._narrow_en_1x.png
//   }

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

#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "app/pages/free_tier/view/free_vpn_view.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app::free_page_testing {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

// The backend's capabilities (its fixture) with `change` applied to the data.
inline json::Json capabilitiesWith(const std::function<void(json::Json&)>& change = {}) {
  json::Json data = json::parse(R"({
    "available": true, "allowed_protocols": ["korvel-draxo"], "blocked_reason": null,
    "limits": {"max_clients": 1, "rate_mbps": 10, "devices": 1, "period_days": 30, "free_days_left": 21},
    "domestic_profiles": [
      {"country_code": "DE", "rules_version": "de-2026.3", "domains": ["bund.de", "sparkasse.de", "elster.de"]},
      {"country_code": "RU", "rules_version": "ru-2026.3", "domains": ["gosuslugi.ru", "sberbank.ru"]}],
    "default_domestic_profile": {"rules_version": "zz-2026.3", "domains": []},
    "recommended_country_code": "DE", "recommended_entry_city_id": 11,
    "recommended_exit_city_id": 21, "recommended_single_city_id": 21, "has_free_config": true,
    "messages": {"free_period_expired": {"en": "Your free month is over.", "ru": "Бесплатный месяц закончился."}}
  })").value();
  if (change) change(data);
  return data;
}

// The page pushed onto a navigator (above a blank root page) in one look and window size.
class FreeVpnPageWorld {
 public:
  explicit FreeVpnPageWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : _size(size), _screen(std::make_unique<screen_testing::AppScreen>(look, size)) {
    _screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  // Work of the page still waiting on the network resumes on this tester's loop: the world
  // takes the pages down and runs that loop (and the network) until they are gone.
  ~FreeVpnPageWorld() {
    _screen->showBare(ui::SizedBox::create({}));
    tester().idle();
    settle([&] {
      return std::all_of(_opened.begin(), _opened.end(),
                         [](const std::weak_ptr<ui::StateBase>& p) { return p.expired(); });
    });
  }
  FreeVpnPageWorld(const FreeVpnPageWorld&) = delete;
  FreeVpnPageWorld& operator=(const FreeVpnPageWorld&) = delete;

  // Pushes the page as its openers do and draws its first frame.
  void open(FreeVpnPageProps props) {
    _slidIn = false;
    closed = navigator().push(MyNavigator::rightRoute(FreeVpnPage::kRouteName, FreeVpnPage::create(std::move(props))));
    tester().pump();
    if (isOpen()) _opened.push_back(page().weak_from_this());
  }
  // Opens the page and waits for its load to end.
  bool openLoaded(FreeVpnPageProps props = {.placement = "free_page"}) {
    open(std::move(props));
    return isOpen() && settle([&] { return !page().loading; });
  }

  ui::WidgetTester& tester() { return _screen->tester(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  bool isOpen() { return find::byType<FreeVpnPage>().count() > 0; }
  FreeVpnPageState& page() { return tester().state<FreeVpnPageState>(find::byType<FreeVpnPage>()); }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  std::string tr(const std::string& k) { return _screen->texts()->tr(k); }
  // Every line logged while the world stands (the free tier's analytics among them).
  log::ScopedLogCapture& logs() { return _screen->logs(); }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }

  // Runs frames and the network together until done (a safety bound, not a timing).
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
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
  // Brings the control into view, taps it and draws a frame; the first tap after open lets
  // the page's slide-in end first.
  void tap(const std::string& k) {
    if (!_slidIn) {
      advance(std::chrono::milliseconds(350));
      _slidIn = true;
    }
    ensureVisible(find::byKey(key(k)));
    tester().tap(find::byKey(key(k)));
    tester().pump();
  }
  void ensureVisible(const ui::Finder& target) {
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
  // test_output/screens and answers its path.
  std::filesystem::path screenshot(const std::string& name) {
    advance(std::chrono::seconds(1));
    _screen->waitForImages();
    return _screen->screenshot(name + (_size.width > kNarrow.width ? "_wide" : "_narrow"));
  }

  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::any> closed;

 private:
  ui::Size _size;
  std::unique_ptr<screen_testing::AppScreen> _screen;
  std::vector<std::weak_ptr<ui::StateBase>> _opened;
  bool _slidIn = true;
};

// The fixture account signed in against the local backend, the free tier's connection
// configured over memory, the runner's channels carrying the tunnel, and a world (English,
// phone-sized) made in SetUp; the world goes first in TearDown.
class FreeVpnPageTlsTest : public app::testing::ControllerTlsTest {
 protected:
  FreeVpnPageTlsTest() : ControllerTlsTest(Account::bareClient) {}

  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    FreeVpnConnection::reset();
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure({.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    _world = std::make_unique<FreeVpnPageWorld>();
  }
  void TearDown() override {
    _world.reset();
    ControllerTlsTest::TearDown();
  }
  void releaseOwn() override {
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
  }

  FreeVpnPageWorld& world() { return *_world; }
  FreeVpnPageWorld& useWorld(const screen_testing::ScreenLook& look, ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<FreeVpnPageWorld>(look, size);
    return *_world;
  }
  korvel::testing::backend::FreeVpnBackend& freeVpn() { return server->freeVpn(); }

 private:
  std::unique_ptr<FreeVpnPageWorld> _world;
};

}  // namespace korvel::app::free_page_testing
