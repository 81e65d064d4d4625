#pragma once

// What the tests of the server settings page's operations over real TLS share: the page
// pushed onto a navigator in a widget tester (on virtual time) with the controller's fake
// runner channels under it, and loops that run the page's frames, its timers and the
// network together.
//
//   class MyTest : public server_settings_testing::ServerSettingsTlsTest {};
//   open(serviceOf("1001"));
//   confirmAndChangeIp(page()).ignore();
//   tapKey("change-ip-confirm");
//   ASSERT_TRUE(settle([&] { return page().changeIpCooldownSeconds.has_value(); }));
//
// Texts are shown as their keys, except the few with arguments, which show the argument.

#include <QCoreApplication>
#include <QEventLoop>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/api_requests_in_flight.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/server_ops/restart_waits.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::server_settings_testing {

namespace ui = toolkit::ui;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline std::shared_ptr<const toolkit::l10n::Localizations> pageTexts() {
  return widget_testing::texts({{"change_ip_cooldown_countdown", "wait {time}"},
                                {"restart_vpn_too_soon_countdown", "restart in {time}"}});
}

// The page's loop: a widget tester whose executor is the current one while it stands.
class ServerSettingsWorld {
 public:
  // The page's time is the backend's too: a restart ends on the clock that runs the polls.
  explicit ServerSettingsWorld(time::VirtualClock& clock)
      : tester(clock, ui::WidgetTesterOptions{.size = {400, 2600}}), _scope(tester.executor()) {
    tester.pumpWidget(widget_testing::app(ui::SizedBox::expand(), pageTexts(), navigatorKey));
  }
  // The pages' own work still waiting on the network resumes on this loop: it runs until the
  // pages are gone before the loop goes.
  ~ServerSettingsWorld() {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    settle([&] { return _opened.expired(); }, std::chrono::seconds(10));
  }
  ServerSettingsWorld(const ServerSettingsWorld&) = delete;
  ServerSettingsWorld& operator=(const ServerSettingsWorld&) = delete;

  void open(ServerSettingsPageProps props) {
    closed = ServerSettingsPage::open(navigator(), std::move(props));
    for (int i = 0; i < 4; ++i) tester.pump(std::chrono::milliseconds(100));
    if (isOpen()) _opened = page().weak_from_this();
  }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  bool isOpen() { return ui::find::byType<ServerSettingsPage>().count() > 0; }
  ServerSettingsState& page() { return tester.state<ServerSettingsState>(ui::find::byType<ServerSettingsPage>()); }
  bool shows(const std::string& k) { return ui::find::byKey(key(k)).count() > 0; }
  // The text of the widget with the key (a Text), or none when it is not shown.
  std::optional<std::string> textOf(const std::string& k) {
    ui::Finder found = ui::find::byKey(key(k));
    if (found.count() == 0) return std::nullopt;
    return ui::readElementText(tester.element(found));
  }
  // Whether the button with the key takes presses.
  template <class Button>
  bool enabled(const std::string& k) {
    return tester.widget<Button>(ui::find::byKey(key(k))).enabled();
  }
  void tapKey(const std::string& k) {
    for (int i = 0; i < 4; ++i) tester.pump(std::chrono::milliseconds(100));
    tester.tap(ui::find::byKey(key(k)));
    tester.pump();
  }

  // Runs frames and the network together until done (a safety bound, not a timing).
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      tester.pump();
      tester.idle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
  }
  // Moves virtual time on by `span` in steps, letting the network answer what each step
  // asked before the next one.
  void advance(std::chrono::milliseconds span, std::chrono::milliseconds step = std::chrono::milliseconds(500)) {
    for (std::chrono::milliseconds done{0}; done < span; done += step) {
      tester.pump(std::min(step, span - done));
      drain();
    }
  }
  // Lets the requests in flight answer and their continuations run, until no request is
  // left (no virtual time passes; the limit is a safety bound).
  void drain() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      tester.idle();
      if (inFlight() == 0) break;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    tester.pump();
    tester.idle();
  }
  // Requests of the app's API client that have not answered yet.
  static std::size_t inFlight() { return testing::apiRequestsInFlight(); }

  ui::WidgetTester tester;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::any> closed;

 private:
  toolkit::async::Executor::Scope _scope;
  std::weak_ptr<ui::StateBase> _opened;
};

class ServerSettingsTlsTest : public testing::ControllerTlsTest {
 protected:
  void configure(korvel::testing::backend::BackendSettings& settings) override { settings.clock = &clock; }
  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    world = std::make_unique<ServerSettingsWorld>(clock);
  }
  void TearDown() override {
    if (world) {
      // Requests still in flight (the pages' loads) answer on the page's loop before that
      // loop goes; loopback answers come within this bound.
      world->settle([] { return false; }, std::chrono::milliseconds(400));
      MyAPI::_http().close(true);
      world->drain();
      world.reset();
    }
    ControllerTlsTest::TearDown();
    // The backend's threads read the clock: they stop before it goes.
    server.reset();
  }

  korvel::testing::backend::ServiceApiState& backend() { return server->serviceApi().state(); }
  // Work started while the page's loop is the current one resumes on it: it is awaited by
  // running that loop (the fixture's wait() runs only the network's).
  template <class T>
  T await(toolkit::async::Future<T> f) {
    EXPECT_TRUE(world->settle([&] { return f.isReady(); }, std::chrono::seconds(60)));
    return f.value();
  }
  // The service of the id as the backend lists it now.
  ActiveServicePtr listed(const std::string& id) {
    const DataOrFailure<ActiveServiceList> list = await(getActiveServices({.includeFree = false}).future());
    for (const ActiveServicePtr& service : list.data().value_or(ActiveServiceList{})) {
      if (service->id() == id) return service;
    }
    ADD_FAILURE() << "the backend lists no " << id;
    return nullptr;
  }
  void open(ActiveServicePtr service, std::function<void(ServerSettingsPageProps&)> change = {}) {
    ASSERT_TRUE(service);
    ServerSettingsPageProps props = ServerSettingsPage::propsFor(std::move(service));
    if (change) change(props);
    world->open(std::move(props));
    ASSERT_TRUE(world->isOpen());
  }
  ServerSettingsState& page() { return world->page(); }
  // Leaves every page the world shows, for the next case of a table; their work goes on, on
  // the same loop.
  void leavePages() {
    for (int i = 0; i < 8 && world->navigator().canPop(); ++i) {
      world->navigator().pop();
      world->advance(std::chrono::milliseconds(400), std::chrono::milliseconds(100));
    }
  }
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return world->settle(done, limit);
  }
  std::size_t count(const std::string& method, const std::string& route) { return server->requestCount(method, route); }
  // The page was closed with `value` (true or a text).
  template <class V>
  std::optional<V> closedWith() {
    if (!world->closed.isReady()) return std::nullopt;
    const std::any& popped = world->closed.value();
    if (const V* v = std::any_cast<V>(&popped)) return *v;
    return std::nullopt;
  }

  time::VirtualClock clock;
  std::unique_ptr<ServerSettingsWorld> world;
};

// An account service as the backend would list it, with extra or changed members.
inline ActiveServicePtr serviceFrom(const std::string& id, json::Json extra = json::Json::object()) {
  json::Json value{{"id", id},
                   {"location", "Amsterdam, NL"},
                   {"ipv4", "203.0.113.10"},
                   {"renewal_date", "2027-01-31"},
                   {"configuration_version", "3"},
                   {"configuration_summary", true},
                   {"protocol_id", "wireguard"},
                   {"protocols", json::Json::array({json::Json{{"id", "wireguard"},
                                                               {"name", "wireguard"},
                                                               {"protocol", "wireguard"},
                                                               {"artefact_kinds", json::Json::array({"peer1_conf"})}}})}};
  for (const auto& [k, v] : extra.items()) value[k] = v;
  return ActiveService::fromJson(value);
}

}  // namespace korvel::app::server_settings_testing
