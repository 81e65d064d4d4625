#pragma once

// The world of the home screen's connection-control tests: the page mounted over the real
// controller on the fake runner (home_page_harness.h), signed in, with a service listed and
// selected; the API endpoint on a scripted HTTP fake whose services list answers the shown
// services (promptly while the page launches, then after a delay the test sets) and whose
// health probe is the traffic probe; helpers to bring the WireGuard tunnel up and hold it in
// any state the runner's service can be in, and readers of what the page wrote (traces, debug
// lines, app action events, trouble-shooter records).
//
//   class MyTest : public HomeConnectionWorld {};
//   TEST_F(MyTest, ...) {
//     openPage();                       // svc-1 (WireGuard) listed and selected
//     raiseTunnel(ConnectState::connecting);
//     tunnelIs(ServiceState::startPending);
//     auto wait = state()._waitForConnection({});
//     advance(31s);
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/features/autofix/autofix_network.h"
#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

class HomeConnectionWorld : public HomePageHarness {
 public:
  // For the set-up steps of case tables.
  void signInAs(const std::string& owner) { signIn(owner); }
  void signOutNow() { signOut(); }
  korvel::testing::fakes::FakeRunner& fakeRunner() { return runner; }

 protected:
  using ServiceState = korvel::testing::fakes::FakeServiceState;

  HomeConnectionWorld() {
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), backend));
    // The tunnel traffic test asks the API hosts only: no exit trace, no connectivity race.
    AutofixNetwork::configure({.probes =
                                   [](bool connected) {
                                     ConnectionProbes probes = ConnectionCheck::liveProbes(
                                         [connected] { return toolkit::async::makeReadyFuture(std::optional<bool>(connected)); });
                                     probes.trace = nullptr;
                                     return probes;
                                   },
                               .fallbackEndpoints = std::vector<FallbackEndpoint>{}});
    VpnDesiredState::reset();
    // The services list answers the services the case shows; everything else an empty list.
    backend->setHandler([this](const toolkit::http::FakeRequest& request) {
      json::Json data = json::Json::array();
      if (request.url.find("/services/active") != std::string::npos) {
        for (const ActiveServicePtr& listed : served) data.push_back(listed->toJson());
      }
      return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", data}}).after(backendDelay);
    });
  }
  void TearDown() override {
    tester.executor().runUntilIdle();
    for (const std::string& error : unhandled) ADD_FAILURE() << "unhandled: " << error;
  }
  ~HomeConnectionWorld() override {
    ApiEndpoint::setContext({});
    AutofixNetwork::configure({});
    VpnDesiredState::reset();
  }

  // A full WireGuard service; a Draxo service carrying only its configuration summary.
  static ActiveServicePtr wireGuard(const std::string& id) {
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" + base64Of(kWireGuardProfile) +
                   "\"}");
  }
  static ActiveServicePtr draxo(const std::string& id, const std::string& extra = "") {
    return service(R"({"id":")" + id + R"(","configuration_summary":true)" + extra +
                   R"(,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})");
  }

  // A fresh page (the one shown before, if any, goes first), signed in, the services loaded
  // and `selected` chosen with `protocol`.
  void show(const ActiveServicePtr& selected, VPNProtocolType protocol, ActiveServiceList others = {}) {
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.idle();
    signIn("owner-1");
    served = {selected};
    served.insert(served.end(), others.begin(), others.end());
    // The page's own launch loads the list from a prompt backend and reads the tunnel's state
    // first; the case sets the page up once that is done, and its backend delay holds from then.
    const time::Duration caseDelay = backendDelay;
    backendDelay = {};
    mount(/*animated=*/false);
    settleLaunch();
    backendDelay = caseDelay;
    HomePageState& page = state();
    page._servicesList._servicesLoading = false;
    page._servicesList._services = {selected};
    for (const ActiveServicePtr& other : others) page._servicesList._services.push_back(other);
    page._selectedService = selected;
    page._protocol = protocol;
    tester.pump();
  }
  // Runs the mounted page until its launch has loaded the services and no revalidation is left.
  void settleLaunch() {
    const time::MonoTime end = tester.clock().now() + std::chrono::seconds(30);
    tester.pump();
    while (!(state()._servicesList._servicesFetchedOnce && !state()._servicesList._revalidationFuture) &&
           tester.clock().now() < end) {
      tester.pump(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(state()._servicesList._servicesFetchedOnce) << "the launch loaded the services";
    tester.pump(std::chrono::milliseconds(100));
  }
  // The WireGuard service `id` shown and selected, also as the controller's protocol.
  void openPage(const std::string& id = "svc-1") {
    listed = wireGuard(id);
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    show(listed, VPNProtocolType::wireguard);
  }

  // Unmounts the page and starts a fresh controller, runner and preferences, for the next case
  // of a table (a wish or an active service a case left would be restored by the next launch).
  void resetWorld() {
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.executor().runUntilIdle();
    std::shared_ptr<Preferences> store = prefs();
    for (const std::string& key : store->getKeys()) settle(store->remove(key));
    drivers.controller.renew();
    VpnDesiredState::reset();
    runner.vpn.setWireguardService(ServiceState::absent);
    runner.vpn.clearScripts();
    runner.bridge.reset();
    runner.vpn.clearCalls();
    logs.clear();
  }

  toolkit::async::Future<void> press() { return state()._pressConnectButton().future(); }
  toolkit::async::Future<void> connect(HomeConnectArgs args = {.userInitiated = true}) {
    return state()._connect(std::move(args)).future();
  }

  // A controller connect of the listed service, with the page showing `shown`. The page
  // follows the new tunnel by itself; shown anything but on, it has not followed it yet and
  // watches no tunnel of its own.
  void raiseTunnel(ConnectState shown = ConnectState::connect) {
    ASSERT_TRUE(settle(MyVPN::connectService(listed, VPNProtocolType::wireguard)));
    state().connectState(shown);
    if (shown != ConnectState::connect) state()._stopTunnelPoll();
  }
  // The listed service's tunnel is up and the page shows it, with the log and the runner's
  // calls cleared; `wished`: the user's wish names it too.
  void tunnelUp(bool wished = false) {
    openPage();
    raiseTunnel();
    if (wished) settle(VpnDesiredState::remember("svc-1", VPNProtocolType::wireguard));
    logs.clear();
    runner.vpn.clearCalls();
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
    for (const std::string& base : ApiEndpoint::currentThenCandidates()) {
      backend->on("GET", base + "/health",
                  flowing ? toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}})
                          : toolkit::http::FakeReply::json(503, json::Json{{"status", "error"}}));
    }
  }
  void setKillSwitch(bool on) {
    auto stored = KillSwitchSettings::setEnabled(on);
    tester.executor().runUntilIdle();
    ASSERT_TRUE(stored.isReady() && stored.value());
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
  // Moves virtual time until the runner holds a call of `method` (at most `limit`).
  std::optional<korvel::testing::fakes::HeldCall> awaitHeld(const std::string& method,
                                                             time::Duration limit = std::chrono::minutes(2)) {
    const time::MonoTime end = tester.clock().now() + limit;
    std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld(method);
    while (!held && tester.clock().now() < end) {
      tester.pump(std::chrono::milliseconds(250));
      held = runner.vpn.nextHeld(method);
    }
    return held;
  }

  // The debug lines of a tag, without it.
  std::vector<std::string> logged(const std::string& tag) const {
    std::vector<std::string> out;
    const std::string prefix = "[" + tag + "] ";
    for (const std::string& line : logs.formatted()) {
      if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }
  bool loggedLine(const std::string& tag, const std::string& fragment) const {
    for (const std::string& line : logged(tag)) {
      if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  std::size_t tracedCount(const std::string& fragment) const {
    std::size_t n = 0;
    for (const std::string& line : traces()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }
  std::shared_ptr<Preferences> prefs() { return settle(Preferences::getInstance()); }

  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
  time::Duration backendDelay{};
  // What the backend's services list answers.
  ActiveServiceList served;
  ActiveServicePtr listed;
};

}  // namespace korvel::app::testing
