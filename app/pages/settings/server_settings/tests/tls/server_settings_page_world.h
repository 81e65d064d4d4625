#pragma once

// What the server settings page's tests over real TLS share: services of every kind, given to
// the test backend as its services list, a fixture that clears the process-wide reads of a
// service's pages around each test, a navigator world that the pages of a service are pushed
// onto in a widget tester the way their openers push them, and a loop that runs the pages'
// frames and the network together.
//
//   class MyTlsTest : public server_settings_page_testing::ServicePagesTlsTest {};
//   ServerSettingsPageWorld world;
//   world.open(ownService());
//   ASSERT_TRUE(world.settle([&] { return world.shows("ip-family-section"); }));

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/root/app_route_table.h"
#include "app/models/active_service.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/backend_server.h"

namespace korvel::app::server_settings_page_testing {

namespace ui = toolkit::ui;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// A service the account owns, ready (one configured protocol), in Oslo, with both addresses.
inline json::Json ownService(const std::string& id = "501") {
  return json::Json{{"id", id},
                    {"vpn_tier", "personal"},
                    {"location", "Oslo, NO"},
                    {"flag", "NO"},
                    {"country_names", json::Json::array({json::Json{{"lang", "en"}, {"name", "Norway"}}})},
                    {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", "Oslo"}}})},
                    {"ipv4", "198.51.100.7"},
                    {"ipv6", "2001:db8::7"},
                    {"ipv6_enabled", true},
                    {"date_renews", "2031-05-01"},
                    {"configuration_summary", true},
                    {"protocols", json::Json::array({json::Json{{"id", "korvel"}, {"artefact_kinds", {"peer0_conf"}}}})}};
}

inline json::Json with(json::Json service, const json::Json& changes) {
  for (const auto& [name, value] : changes.items()) service[name] = value;
  return service;
}

// The kinds of the page's table, each from the own service.
inline json::Json sharedSeat() { return with(ownService("502"), {{"vpn_tier", "shared"}, {"ipv6", nullptr}}); }
inline json::Json guestSeat() { return with(ownService("503"), {{"access", "guest"}, {"shared_by", "anna@example.com"}, {"share_id", 77}}); }
inline json::Json guestOfShared() {
  return with(ownService("504"), {{"access", "guest"}, {"vpn_tier", "shared"}, {"shared_by", "anna@example.com"}});
}
inline json::Json companyService() {
  return with(ownService("505"), {{"access", "corporate"}, {"corporate_organization_id", "org-1"}});
}
inline json::Json outsideServer() {
  return json::Json{{"id", "ext-9"}, {"access", "external"}, {"location", "Home box"}, {"ipv4", "192.0.2.55"}};
}
inline json::Json freeService() {
  return json::Json{{"id", "free:saved"}, {"vpn_tier", "free"}, {"location", "Free, NL"}};
}
inline json::Json testDrive() { return with(ownService("nopay:1"), {{"billing_mode", "nopay"}}); }

inline ActiveServicePtr serviceOf(const json::Json& record) { return ActiveService::fromJson(record); }

// The backend's own services list; its routes (IP family, ports, entry city, share load)
// answer for these.
inline void giveBackend(korvel::testing::backend::BackendServer& server, const std::vector<json::Json>& services) {
  auto& state = server.serviceApi().state();
  auto lock = korvel::testing::backend::lockState(state);
  for (const json::Json& s : services) state.services(lock).push_back(s);
}

// Runs the tester's frames and the network together until done (a safety bound, not a
// timing); then a few frames so that a route settles. Virtual time moves with real time, at
// most a frame per turn: the backend's replies come in real time, and virtual time running
// ahead of them would fire the app's own deadlines (the 90 s of a services read) before a
// reply that a loaded machine is slow to deliver.
inline bool settleTester(ui::WidgetTester& tester, const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  auto moved = std::chrono::steady_clock::now();
  while (true) {
    const auto step = std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(16),
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved));
    moved += step;
    tester.pump(step);
    tester.idle();
    if (done()) {
      for (int i = 0; i < 6; ++i) tester.pump(std::chrono::milliseconds(50));
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
}

// Signed in over real TLS, with the pair entry line and the incoming speed limits (both
// process-wide, both read by a service's pages) cleared before and after each test.
class ServicePagesTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    PairEntryWatch::instance().reset();
    IncomingSpeedLimits::reset();
  }
  void TearDown() override {
    if (active) {
      PairEntryWatch::instance().reset();
      IncomingSpeedLimits::reset();
    }
    SignedInTlsTest::TearDown();
  }

  // The backend's record of a service, as its services list holds it now.
  json::Json backendService(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    return *state.service(lock, id);
  }
};

// A navigator under a snack bar messenger and the texts, in a widget tester whose executor is
// the current one while the world stands. The worlds of a service's pages build on it.
class NavigatorWorld {
 public:
  NavigatorWorld(ui::Size size, std::shared_ptr<const toolkit::l10n::Localizations> texts)
      : tester(ui::WidgetTesterOptions{.size = size}), _scope(tester.executor()) {
    // The pages open one another through the app's destinations, as the app fills them.
    defineAppRoutes();
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = std::move(texts),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create(
                  {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
  }
  ~NavigatorWorld() { end(); }
  NavigatorWorld(const NavigatorWorld&) = delete;
  NavigatorWorld& operator=(const NavigatorWorld&) = delete;

  // The pages' requests still in flight would complete onto this tester's loop after it went:
  // the network ends them (the API client takes no new requests after that, so a world is
  // the last thing of its test), they are handed over here, and the pages go. A world whose
  // own parts must outlive the pages ends itself before they go; later calls do nothing.
  void end() {
    if (_ended) return;
    _ended = true;
    tester.pumpWidget(ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    settle([] { return false; }, std::chrono::milliseconds(300));
    tester.idle();
  }

  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  bool shows(const std::string& k) { return ui::find::byKey(key(k)).count() > 0; }
  bool showsText(const std::string& text) { return ui::find::text(text).count() > 0; }
  ui::SnackBarMessengerState& snackBars() {
    return tester.state<ui::SnackBarMessengerState>(ui::find::byType<ui::SnackBarMessenger>());
  }

  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return settleTester(tester, done, limit);
  }

  ui::WidgetTester tester;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");

 private:
  toolkit::async::Executor::Scope _scope;
  bool _ended = false;
};

class ServerSettingsPageWorld : public NavigatorWorld {
 public:
  explicit ServerSettingsPageWorld(std::shared_ptr<const toolkit::l10n::Localizations> texts = widget_testing::texts({}))
      : NavigatorWorld({400, 1600}, std::move(texts)) {}
  // The pages go before the result they left with.
  ~ServerSettingsPageWorld() { end(); }
  ServerSettingsPageWorld(const ServerSettingsPageWorld&) = delete;
  ServerSettingsPageWorld& operator=(const ServerSettingsPageWorld&) = delete;

  // Closes the page on top without a result and waits until it is gone.
  bool closeTop() {
    navigator().pop();
    return settle([&] { return !isOpen(); });
  }
  // Pushes the page as its openers do and draws its first frame.
  void open(ServerSettingsPageProps props) {
    closed = ServerSettingsPage::open(navigator(), std::move(props));
    tester.pump();
    tester.pump(std::chrono::milliseconds(16));
  }
  void open(const json::Json& service) { open(ServerSettingsPage::propsFor(serviceOf(service))); }

  bool isOpen() { return ui::find::byType<ServerSettingsPage>().count() > 0; }
  bool isFullPage() { return isOpen() && ui::find::byKey(key("server-settings-back")).count() > 0; }
  ServerSettingsState& page() { return tester.state<ServerSettingsState>(ui::find::byType<ServerSettingsPage>()); }

  toolkit::async::Future<std::any> closed;
};

}  // namespace korvel::app::server_settings_page_testing
