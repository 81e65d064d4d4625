#pragma once

// The connection world with the page mounted under a snack-bar host and localizations of a
// chosen UI language (texts answer their keys), and the device's network interfaces as a
// setting of the case. For the health checks, the connection check and the trouble-shooter.
//
//   class MyTest : public HomeHealthWorld {};
//   TEST_F(MyTest, ...) {
//     openHealthPage("ru");                   // svc-1 (WireGuard, Draxo offered) selected
//     raiseTunnel();
//     trafficFlows(false);
//     settle(state()._verifyTunnelHealth());
//   }

#include <chrono>
#include <string>
#include <vector>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/local_stores/russia_protocol_policy.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app::testing {

class HomeHealthWorld : public HomeConnectionWorld {
 protected:
  HomeHealthWorld() {
    AutofixTrigger::resetRecords();
    RussiaProtocolPolicy::instance().forgetNetworkCountry();
  }
  ~HomeHealthWorld() override {
    AutofixTrigger::resetRecords();
    RussiaProtocolPolicy::instance().forgetNetworkCountry();
  }

  // A WireGuard service that offers Draxo as well.
  static ActiveServicePtr wireGuardWithDraxo(const std::string& id) {
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" + base64Of(kWireGuardProfile) +
                   R"(","protocols":[{"id":"wireguard"},{"id":"korvel-draxo","artefacts":{"config_json":")" +
                   base64Of(R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})") + R"("}}]})");
  }

  // Like openPage, under a snack-bar host and the UI language `language`.
  void openHealthPage(const std::string& language = "en", ActiveServicePtr selected = nullptr) {
    listed = selected ? selected : wireGuardWithDraxo("svc-1");
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.idle();
    signIn("owner-1");
    served = {listed};
    const time::Duration caseDelay = backendDelay;
    backendDelay = {};
    auto texts = std::make_shared<const toolkit::l10n::Localizations>(
        toolkit::l10n::Locale(language), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
        toolkit::l10n::Translations());
    tester.pumpWidget(toolkit::ui::Localizations::create(
        {.localizations = texts,
         .child = toolkit::ui::SnackBarMessenger::create({.child = toolkit::ui::Navigator::create(
             {.key = navKey, .routes = {{"/", [this](toolkit::ui::BuildContext&) {
                                           return toolkit::ui::TickerMode::create(
                                               {.enabled = false, .child = HomePage::create({.key = pageKey})});
                                         }}}})})}));
    settleLaunch();
    backendDelay = caseDelay;
    HomePageState& page = state();
    page._servicesList._servicesLoading = false;
    page._servicesList._services = {listed};
    page._selectedService = listed;
    page._protocol = VPNProtocolType::wireguard;
    page._health._deviceInterfaces = [this] { return toolkit::async::makeReadyFuture(interfaces); };
    tester.pump();
  }

  // The health page open with its tunnel up and traffic flowing, the log and the runner's calls
  // cleared.
  void connectedTunnel(const std::string& language = "en") {
    openHealthPage(language);
    trafficFlows(true);
    raiseTunnel();
    // Any check the page started by itself ends first.
    advance(std::chrono::seconds(10));
    state()._stopTunnelPoll();
    logs.clear();
    runner.vpn.clearCalls();
  }

  // The device's interfaces: a physical network, or only loopback and the VPN's own adapter.
  void deviceOnline() { interfaces = {{"eth0", {*toolkit::io::net::IpAddress::parse("192.168.1.20")}}}; }
  void deviceWithoutAddress() {
    interfaces = {{"lo", {toolkit::io::net::IpAddress::loopbackV4()}},
                  {"Wintun Korvel", {*toolkit::io::net::IpAddress::parse("10.203.0.2")}}};
  }

  bool shows(const std::string& text) { return toolkit::ui::find::text(text).count() > 0; }
  std::size_t eventCount(const std::string& fragment) const {
    std::size_t n = 0;
    for (const std::string& line : logged("connection_events")) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  std::vector<DraxoNetworkFingerprint::Interface> interfaces = {
      {"eth0", {*toolkit::io::net::IpAddress::parse("192.168.1.20")}}};
};

}  // namespace korvel::app::testing
