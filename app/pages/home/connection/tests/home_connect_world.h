#pragma once

// The world of the home screen's connect and power-button tests: the page mounted over the
// real controller on the fake runner (HomePageHarness), signed in, with one service listed and
// selected, the backend behind a scripted fake that answers after a delay the test sets, and
// readers of what the page wrote (traces, app action events, trouble-shooter records).
//
//   class MyTest : public HomeConnectWorld {};
//   TEST_F(MyTest, ...) {
//     show(wireGuard("wg-1"), VPNProtocolType::wireguard);
//     auto pressed = press();
//     tester.pump(std::chrono::seconds(2));
//     EXPECT_EQ(state().connectState(), ConnectState::connect);
//   }

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/tests/controller_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

class HomeConnectWorld : public HomePageHarness {
 public:
  // For the set-up steps of case tables.
  void signInAs(const std::string& owner) { signIn(owner); }
  void signOutNow() { signOut(); }
  korvel::testing::fakes::FakeRunner& fakeRunner() { return runner; }

 protected:
  HomeConnectWorld() {
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), backend));
    backend->setHandler([this](const toolkit::http::FakeRequest&) {
      return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", json::Json::array()}})
          .after(backendDelay);
    });
  }
  ~HomeConnectWorld() override {
    tester.executor().runUntilIdle();
    ApiEndpoint::setContext({});
    EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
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

  // Signed in, mounted, the services loaded and `selected` chosen with `protocol`.
  void show(const ActiveServicePtr& selected, VPNProtocolType protocol, ActiveServiceList others = {}) {
    // A fresh page: the one shown before (if any) goes first.
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.idle();
    signIn("owner-1");
    mount();
    HomePageState& page = state();
    page._servicesLoading = false;
    page._services = {selected};
    for (const ActiveServicePtr& other : others) page._services.push_back(other);
    page._selectedService = selected;
    page._protocol = protocol;
    tester.pump();
  }

  toolkit::async::Future<void> press() { return state()._pressConnectButton().future(); }
  toolkit::async::Future<void> connect(HomeConnectArgs args = {.userInitiated = true}) {
    return state()._connect(std::move(args)).future();
  }

  void setKillSwitch(bool on) {
    auto stored = KillSwitchSettings::setEnabled(on);
    tester.executor().runUntilIdle();
    ASSERT_TRUE(stored.isReady() && stored.value());
  }

  // The log lines of a tag, without it.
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

  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
  time::Duration backendDelay{};
};

}  // namespace korvel::app::testing
