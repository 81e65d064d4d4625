#pragma once

// The world of the home page's tunnel rules: the page mounted over the real controller on
// the fake runner (home_page_harness.h), a WireGuard service listed and selected, the API
// endpoint on a scripted HTTP fake (its health probe is the traffic probe), and helpers to
// bring the WireGuard tunnel up and hold it in any state the runner's service can be in.
//
//   class MyTest : public HomeWaitWorld {};
//   TEST_F(MyTest, ...) {
//     raiseTunnel();                    // connected, the page shows connect
//     tunnelIs(FakeServiceState::startPending);
//     auto wait = state()._waitForConnection({});
//     advance(31s);
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

class HomeWaitWorld : public HomePageHarness {
 protected:
  using ServiceState = korvel::testing::fakes::FakeServiceState;

  HomeWaitWorld() {
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), http));
    VpnDesiredState::reset();
  }
  void TearDown() override {
    for (const std::string& error : unhandled) ADD_FAILURE() << "unhandled: " << error;
  }
  ~HomeWaitWorld() override {
    ApiEndpoint::setContext({});
    VpnDesiredState::reset();
  }

  // Signs in, mounts the page and lists `id` as the selected WireGuard service.
  void openPage(const std::string& id = "svc-1") {
    signIn("owner-1");
    mount();
    listed = serviceWithId(id);
    state()._services = {listed};
    state()._selectedService = listed;
    state()._protocol = VPNProtocolType::wireguard;
    MyVPN::_selectedProtocol = VPNProtocolType::wireguard;
  }
  static ActiveServicePtr serviceWithId(const std::string& id) {
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" +
                   base64Of(kWireGuardProfile) + "\"}");
  }

  // Unmounts the page and starts a fresh controller and runner, for the next case of a table.
  void resetWorld() {
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.executor().runUntilIdle();
    MyVPN::reset();
    VpnDesiredState::reset();
    runner.vpn.setWireguardService(ServiceState::absent);
    runner.bridge.reset();
    runner.vpn.clearCalls();
    logs.clear();
  }

  // A controller connect of the listed service; the page shows what the tunnel shows.
  void raiseTunnel(ConnectState shown = ConnectState::connect) {
    ASSERT_TRUE(settle(MyVPN::connectService(listed, VPNProtocolType::wireguard)));
    state().connectState(shown);
  }
  // The runner's WireGuard service is in this state; absent: the tunnel died outside.
  void tunnelIs(ServiceState s) {
    if (s == ServiceState::absent) {
      runner.vpn.dropTunnel();
    } else {
      runner.vpn.setWireguardService(s);
    }
  }
  // The API health probe answers (traffic flows) or not.
  void trafficFlows(bool flowing) {
    http->on("GET", ApiEndpoint::current() + "/health",
             flowing ? toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}})
                     : toolkit::http::FakeReply::json(503, json::Json{{"status", "error"}}));
  }

  // Moves virtual time in small steps, drawing frames on the way.
  void advance(time::Duration d) {
    const time::MonoTime end = tester.clock().now() + d;
    while (tester.clock().now() < end) {
      tester.pump(std::min<time::Duration>(std::chrono::milliseconds(250), end - tester.clock().now()));
    }
  }
  // Runs until the future completes (at most `limit` of virtual time) and answers its value.
  template <class T>
  T settle(toolkit::async::Future<T> f, time::Duration limit = std::chrono::minutes(10)) {
    const time::MonoTime end = tester.clock().now() + limit;
    tester.executor().runUntilIdle();
    while (!f.isReady() && tester.clock().now() < end) tester.pump(std::chrono::milliseconds(250));
    EXPECT_TRUE(f.isReady()) << "still running after the limit";
    if constexpr (std::is_void_v<T>) {
      if (f.isReady()) f.value();
    } else {
      return f.isReady() ? f.value() : T{};
    }
  }

  template <class T>
  T settle(toolkit::async::Task<T> t, time::Duration limit = std::chrono::minutes(10)) {
    return settle(t.future(), limit);
  }

  // Debug lines of one tag, without the tag.
  std::vector<std::string> logLines(const std::string& tag) const {
    std::vector<std::string> out;
    const std::string prefix = "[" + tag + "] ";
    for (const std::string& line : logs.formatted()) {
      if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }
  int tracedCount(const std::string& fragment) const {
    int n = 0;
    for (const std::string& line : traces()) n += line.find(fragment) != std::string::npos;
    return n;
  }
  std::shared_ptr<Preferences> prefs() { return settle(Preferences::getInstance()); }

  std::shared_ptr<toolkit::http::FakeHttpAdapter> http = toolkit::http::FakeHttpAdapter::create(tester.executor());
  ActiveServicePtr listed;
};

}  // namespace korvel::app::testing
