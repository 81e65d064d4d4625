#pragma once

// What the configuration files page's tests over real TLS share: the page opened the way the
// program opens it (the server settings page's "open-protocol-config-files" tile) or pushed
// on its own, in a widget tester tall enough for every card, with the runner's export channel
// on the other end of the messenger the process's exporter is installed on, and a loop that
// runs the page's frames and the network together.
//
//   ProtocolConfigsWorld world;
//   ASSERT_TRUE(world.openFromServerSettings(service));
//   world.tester.tap(find::byKey(key("load-files-wireguard")));
//   ASSERT_TRUE(world.settle([&] { return world.shows("protocol-file-wireguard/korvel-peer1_conf.conf"); }));

#include <chrono>
#include <memory>
#include <string>

#include "app/models/active_service.h"
#include "app/pages/protocol_configs/protocol_configs_page.h"
#include "app/pages/protocol_configs/protocol_configs_page_state.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/tests/tls/server_settings_page_world.h"
#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/crypto/base64.h"
#include "lib/json/json.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::protocol_configs_testing {

namespace ui = toolkit::ui;
using server_settings_page_testing::key;
using server_settings_page_testing::settleTester;

inline std::string base64(const std::string& text) { return crypto::base64Encode(crypto::toBytes(text)); }

inline const std::string kWireGuardProfile =
    "[Interface]\nPrivateKey = R0FObP6UleUQS89FvPWirvU6r2BwHu/3O5XNvKm6mUI=\nAddress = 10.68.0.2/32\nDNS = 10.68.0.1\n\n"
    "[Peer]\nPublicKey = 0xqalJ3hM6atnT++vgUz9stxq5n5hFo/1Cxm4BudOJg=\nAllowedIPs = 0.0.0.0/0\n"
    "Endpoint = 203.0.113.60:51820\n";
inline const std::string kVlessLink = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.60:443?type=tcp#Lisbon";
// A profile that would have an outside client run a program of the server's choosing.
inline const std::string kUnsafeOpenVpnProfile =
    "client\ndev tun\nremote 203.0.113.60 1194\nscript-security 2\nup /tmp/run.sh\n";

// A service in full form: its files are in the record, nothing needs fetching. Its WireGuard
// and VLESS entries offer one file each, its OpenVPN entry only an unsafe profile, and its
// Hysteria entry lists a kind without contents.
inline json::Json fullService() {
  return json::Json{
      {"id", "2001"},
      {"vpn_tier", "personal"},
      {"location", "Lisbon, PT"},
      {"ipv4", "203.0.113.60"},
      {"ipv6", "2001:db8::60"},
      {"ipv6_enabled", true},
      {"date_renews", "2031-05-01"},
      {"configuration_summary", false},
      {"configuration_version", "1"},
      {"protocol_id", "wireguard"},
      {"protocols",
       json::Json::array(
           {json::Json{{"id", "wireguard"}, {"name", "wireguard"}, {"artefacts", {{"peer1_conf", base64(kWireGuardProfile)}}}},
            json::Json{{"id", "vless"}, {"name", "vless"}, {"artefacts", {{"client_url_txt", base64(kVlessLink)}}}},
            json::Json{{"id", "openvpn"},
                       {"name", "openvpn"},
                       {"artefacts", {{"client_ovpn", base64(kUnsafeOpenVpnProfile)},
                                      {"ca_crt", base64("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----")}}}},
            json::Json{{"id", "hysteria"}, {"name", "hysteria"}, {"artefact_kinds", json::Json::array({"client_yaml"})}}})}};
}

class ProtocolConfigsWorld : public server_settings_page_testing::NavigatorWorld {
 public:
  explicit ProtocolConfigsWorld(std::shared_ptr<const toolkit::l10n::Localizations> texts = widget_testing::texts({}))
      : NavigatorWorld({420, 3600}, std::move(texts)) {
    // As the app's entry does: the exporter and the Draxo client speak to the runner's
    // messenger (the catalogue read asks the runner whether its Draxo engine is there).
    ProtocolArtifactExporter::install(&runner.appMessenger());
    DraxoVPNProtocol::configure({.messenger = &runner.appMessenger(), .clock = &time::SystemClock::instance()});
  }
  // The pages go while the runner stands: no save may still wait on it.
  ~ProtocolConfigsWorld() {
    ProtocolArtifactExporter::install(nullptr);
    DraxoVPNProtocol::configure({});
    end();
  }
  ProtocolConfigsWorld(const ProtocolConfigsWorld&) = delete;
  ProtocolConfigsWorld& operator=(const ProtocolConfigsWorld&) = delete;

  // The server settings page of the service, as its openers push it, then its tile.
  bool openFromServerSettings(const json::Json& service) {
    ServerSettingsPage::open(navigator(), ServerSettingsPage::propsFor(ActiveService::fromJson(service))).ignore();
    if (!settle([&] { return shows("open-protocol-config-files"); })) return false;
    tester.tap(ui::find::byKey(key("open-protocol-config-files")));
    return settleOpen();
  }
  // The page pushed on its own, with the process's exporter and the backend's fetch.
  bool open(const json::Json& service) {
    navigator()
        .push(MyNavigator::rightRoute(ProtocolConfigsPage::kRouteName,
                                      ProtocolConfigsPage::create({.service = ActiveService::fromJson(service)})))
        .ignore();
    return settleOpen();
  }
  bool close() {
    navigator().pop();
    return settle([&] { return !isOpen(); });
  }
  // Back to the first route: this page and the server settings page under it go.
  bool closeAll() {
    navigator().popUntil([](const ui::Route& route) { return route.isFirst(); });
    return settle([&] { return navigator().history().size() == 1 && !isOpen(); });
  }

  bool isOpen() { return ui::find::byType<ProtocolConfigsPage>().count() > 0; }
  detail::ProtocolConfigsPageState& page() {
    return tester.state<detail::ProtocolConfigsPageState>(ui::find::byType<ProtocolConfigsPage>());
  }

  korvel::testing::fakes::FakeRunner runner{tester.executor()};

 private:
  // Open once the page is there and its route has come in.
  bool settleOpen() {
    if (!settle([&] { return isOpen(); })) return false;
    tester.pump(std::chrono::milliseconds(400));
    tester.pump(std::chrono::milliseconds(16));
    return true;
  }
};

}  // namespace korvel::app::protocol_configs_testing
