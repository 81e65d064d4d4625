#pragma once

// SettingsPageTlsTest: the fixture of a service's settings page against the local backend
// over TLS, with the controller on the fake runner channels. It keeps the page's screen (an
// AppScreen or a screen that wraps one), which goes before the fixture's loop, runs the
// page's frames and the network together, starts the service's running tunnel, and reads
// what the backend received on the page's route.
//
//   class MyPageTlsTest : public settings_testing::AppScreenTlsTest {
//    protected:
//     MyPageTlsTest() : SettingsPageTlsTest("/services/1003/my-route") {}
//     void open() {
//       newScreen({"en", 1}, {400, 1100}).show(MyPage::create({}));
//       ASSERT_TRUE(settle([&] { return shows("my-page-loaded"); }));
//     }
//   };

#include <gtest/gtest.h>


#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/backend/service_api/server_settings_routes.h"

namespace korvel::app::settings_testing {

inline toolkit::ui::KeyRef key(const std::string& name) { return toolkit::ui::ValueKey<std::string>::make(name); }

// `Screen` has a widget tester and the texts of its look, and is built from a look and a size.
template <class Screen>
class SettingsPageTlsTest : public app::testing::ControllerTlsTest {
 protected:
  // `route` is the page's own backend route, the one reads(), writes() and lastWrite() count.
  explicit SettingsPageTlsTest(std::string route = {}) : route_(std::move(route)) {}

  // The screen goes first: its executor scope stands over the fixture's loop.
  void TearDown() override {
    closeScreen();
    ControllerTlsTest::TearDown();
  }
  // The page leaves; answers already on their way reach the screen's loop before it goes.
  void closeScreen() {
    if (!screen) return;
    screen->tester().pumpWidget(toolkit::ui::SizedBox::create({}));
    pumpUntil([] { return false; }, std::chrono::milliseconds(200), [&] { screen->tester().idle(); });
    screen.reset();
  }

  // A new screen in place of the last one, with the calls' texts in its language as the
  // program gives them.
  Screen& newScreen(const screen_testing::ScreenLook& look, toolkit::ui::Size size) {
    closeScreen();
    screen = std::make_unique<Screen>(look, size);
    MyAPI::hooks().translate = [texts = screen->texts()](std::string_view k) { return texts->tr(std::string(k)); };
    return *screen;
  }

  // Runs the page's frames and the network together until done (a safety bound, not a
  // timing). Virtual time moves only by `step` per round: 0 keeps the page's pauses waiting.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds step = std::chrono::milliseconds(0),
              std::chrono::seconds limit = std::chrono::seconds(30)) {
    return screen_testing::settleWithNetwork(screen->tester(), done, {.limit = limit, .step = step});
  }
  // The same while the page polls: a second of virtual time per round, with room for a
  // minute of polls.
  bool poll(const std::function<bool()>& done) {
    return settle(done, std::chrono::seconds(1), std::chrono::seconds(120));
  }

  bool shows(const std::string& k) { return toolkit::ui::find::byKey(key(k)).count() > 0; }
  // Taps the one widget of the key and draws a frame.
  void tapKey(const std::string& k) {
    ASSERT_EQ(toolkit::ui::find::byKey(key(k)).count(), 1u) << k;
    screen->tester().tap(toolkit::ui::find::byKey(key(k)));
    screen->tester().pump();
  }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  // Writes the screen once its artwork is drawn (a screen that is an AppScreen).
  void shot(const std::string& name) {
    screen->waitForImages();
    screen->screenshot(name);
  }

  korvel::testing::backend::ServerSettingsRoutes& routes() {
    return server->serviceApi().module<korvel::testing::backend::ServerSettingsRoutes>();
  }
  // The body of the last change the backend received on the page's route.
  json::Json lastWrite() {
    json::Json body;
    for (const korvel::testing::backend::ReceivedRequest& r : server->requests()) {
      if (r.method != "PUT" || r.route != route_) continue;
      auto parsed = json::parse(r.body);
      body = parsed ? parsed.value() : json::Json();
    }
    return body;
  }
  std::size_t reads() { return server->requestCount("GET", route_); }
  std::size_t writes() { return server->requestCount("PUT", route_); }

  // The service's WireGuard tunnel runs; the runner's records start afresh.
  void running(const std::string& serviceId) {
    const ActiveServicePtr service = serviceOf(serviceId);
    ASSERT_TRUE(service);
    ASSERT_TRUE(wait(MyVPN::connectService(service, VPNProtocolType::wireguard, std::nullopt, true)));
    runner.vpn.clearCalls();
  }

  std::unique_ptr<Screen> screen;

 private:
  const std::string route_;
};

// The fixture of a page shown on its own AppScreen.
using AppScreenTlsTest = SettingsPageTlsTest<screen_testing::AppScreen>;

}  // namespace korvel::app::settings_testing
