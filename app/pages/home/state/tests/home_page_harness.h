#pragma once

// The home page mounted in the widget tester on virtual time, over the real VPN controller
// and its drivers on the fake runner's channels (scripted runner replies), with a fresh API
// client over a scripted backend, and preferences. The page's state is reachable for the
// rules that work on it.
//
//   class MyTest : public HomePageHarness {};
//   TEST_F(MyTest, ...) {
//     signIn("owner-1");
//     mount();
//     state().connectState(ConnectState::connecting);
//     runner.vpn.script("wireguardStatus", {Reply::value("connected")});
//     tester.pump(std::chrono::seconds(1));
//   }

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/test_sign_in.h"
#include "app/utils/testing/trace_lines.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::testing {

class HomePageHarness : public ::testing::Test {
 protected:
  using Reply = korvel::testing::fakes::Reply;

  HomePageHarness() {
    Preferences::setStorage(nullptr);
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &tester.executor()});
    // The page's calls go to a scripted backend on the tester's clock (a world of its own may
    // put another in its place): every list is empty.
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), api));
    api->setHandler([](const toolkit::http::FakeRequest&) {
      return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", json::Json::array()}});
    });
    // The connection check's outside probes stay in the test: a device with a link whose
    // name lookups answer at once, and no public trace hosts or names.
    ConnectionCheckSettings checkSettings;
    checkSettings.publicDnsHosts = {};
    checkSettings.traceHosts = {};
    ConnectionCheck::configure({
        .lookup = [](std::string) { return toolkit::async::makeReadyFuture(std::vector<std::string>{"192.0.2.1"}); },
        .interfaceNames = [] { return std::vector<std::string>{"eth0"}; },
        .settings = checkSettings,
    });
  }
  ~HomePageHarness() override {
    // Unmount first, so the page's tear-down runs while the world it talks to still stands.
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.executor().runUntilIdle();
    HomeTrayActions::clearHandler();
    ReconnectHold::configure({});
    ConnectionCheck::configure({});
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  // Shows the home page as the app's first route. Without `animated` the page's own
  // animations (the ring's halo and turns) are muted, so that long stretches of virtual time
  // draw no frames; routes and dialogs above the page still animate.
  void mount(bool animated = true) {
    tester.pumpWidget(toolkit::ui::Navigator::create(
        {.key = navKey, .routes = {{"/", [this, animated](toolkit::ui::BuildContext&) {
                                      return toolkit::ui::TickerMode::create(
                                          {.enabled = animated, .child = HomePage::create({.key = pageKey})});
                                    }}}}));
  }
  HomePageState& state() {
    auto* s = pageKey->currentState<HomePageState>();
    if (s == nullptr) throw std::logic_error("the home page is not mounted");
    return *s;
  }

  void signIn(const std::string& owner) { signInForTest(owner); }
  void signOut() { signOutForTest(); }

  // A service as the services list gives it.
  static ActiveServicePtr service(const std::string& json) {
    return ActiveService::fromJson(json::parse(json).value());
  }

  // The controller's trace lines (without their tag).
  std::vector<std::string> traces() const { return traceLines(logs); }
  bool traced(const std::string& fragment) const { return traceContains(logs, fragment); }

  // Declared so that the recorders outlive the tester and the runner goes before the tester; a
  // connection state outlives the work the tester's loop drops at its end (the test's own
  // controller is the one of `drivers`).
  ScopedConnectionState loopController{ScopedConnectionState::Companions::keep};
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  log::ScopedLogCapture logs;
  toolkit::ui::WidgetTester tester{toolkit::ui::WidgetTesterOptions{.fonts = toolkit::ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  korvel::testing::fakes::FakeRunner runner{tester.executor()};
  RealDrivers drivers{runner, tester.clock()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(tester.executor());
  toolkit::ui::GlobalKeyRef navKey = toolkit::ui::GlobalKey::make("root navigator");
  toolkit::ui::GlobalKeyRef pageKey = toolkit::ui::GlobalKey::make("home page");
};

}  // namespace korvel::app::testing
