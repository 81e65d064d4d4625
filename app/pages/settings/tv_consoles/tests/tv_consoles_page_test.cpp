#include "app/pages/settings/tv_consoles/tv_consoles_page.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "app/pages/settings/tv_consoles/address_row.h"
#include "app/pages/settings/tv_consoles/smart_dns.h"
#include "app/pages/settings/tv_consoles/tv_consoles_backend.h"
#include "app/services/lan_proxy/lan_proxy_hotspot_service.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace l10n = toolkit::l10n;
using toolkit::io::net::IpAddress;
using toolkit::io::net::NetworkInterface;

std::shared_ptr<const l10n::Localizations> englishTexts() {
  const auto texts = l10n::Translations::parse(R"({
    "tv_consoles_nav_title": "TV and consoles",
    "smartdns_section_title": "Smart DNS",
    "smartdns_section_description": "Set these DNS servers on your console.",
    "smartdns_bound_ip_label": "Bound address",
    "smartdns_bind_button": "Bind this network",
    "smartdns_bind_success": "This network is bound.",
    "smartdns_auto_wifi_title": "Bind automatically",
    "smartdns_auto_wifi_subtitle": "Bind again when the network changes.",
    "lan_proxy_section_title": "LAN proxy",
    "lan_proxy_section_description": "Share this computer's connection.",
    "lan_proxy_toggle_title": "LAN proxy",
    "lan_proxy_toggle_subtitle": "Devices on your network can use this computer as a proxy.",
    "lan_proxy_instructions": "Set this address as the proxy on your device.",
    "lan_proxy_no_address": "No local network address was found",
    "copy": "Copy",
    "copied_to_clipboard": "Copied",
    "unexpected_error": "Something went wrong"
  })");
  return std::make_shared<const l10n::Localizations>(l10n::Locale("en"), texts, l10n::Locale("en"), texts);
}

class TvConsolesPageTest : public ::testing::Test {
 protected:
  TvConsolesPageTest() {
    Preferences::setStorage(nullptr);
    LanProxyEnvironment environment;
    environment.executor = &tester.executor();
    environment.listenAddress = IpAddress::loopbackV4();
    environment.preferredPort = 0;
    environment.listInterfaces = [this] { return interfaces; };
    LanProxyHotspotService::reset(std::move(environment));
  }
  ~TvConsolesPageTest() override {
    LanProxyHotspotService::reset();
    Preferences::setStorage(nullptr);
  }

  void show() {
    tester.pumpWidget(Localizations::create(
        {.localizations = englishTexts(),
         .child = SnackBarMessenger::create({.child = TvConsolesPage::create({})})}));
    tester.pump();
  }
  bool shows(const std::string& text) { return find::text(text).count() == 1; }
  std::shared_ptr<Preferences> prefs() {
    auto f = Preferences::getInstance();
    tester.idle();
    return f.value();
  }
  // The copy button of the address row labelled `label`.
  Finder copyButtonOf(const std::string& label) {
    return find::descendant(
        find::byWidgetPredicate(
            [label](const Widget& w) {
              auto* row = dynamic_cast<const detail::AddressRow*>(&w);
              return row != nullptr && row->props.label == label;
            },
            "address row " + label),
        find::byType<IconButton>());
  }
  const detail::AddressRow& proxyRow() { return tester.widget<detail::AddressRow>(find::byKey(TvConsolesPage::proxyRowKey())); }

  static std::unique_ptr<WidgetTester> makeTester() {
    text_testing::ensureGuiApplication();
    return std::make_unique<WidgetTester>(
        WidgetTesterOptions{.size = Size(480, 1400), .fonts = text_testing::testFontRegistry()});
  }

  std::unique_ptr<WidgetTester> owned = makeTester();
  WidgetTester& tester = *owned;
  async::Executor::Scope scope{tester.executor()};
  std::vector<NetworkInterface> interfaces{{"lo", {IpAddress::loopbackV4()}},
                                           {"eth0", {*IpAddress::parse("192.168.1.20")}}};
  std::vector<std::pair<std::string, bool>> recorded;
  ScopedTvConsolesBackend backend{TvConsolesBackend{
      .bind = nullptr,
      .recordSetting = [this](const std::string& setting, bool value) { recorded.emplace_back(setting, value); }}};
};

TEST_F(TvConsolesPageTest, ShowsTheDnsServersAndTheProxyAddressInRows) {
  show();
  EXPECT_TRUE(shows("TV and consoles"));
  EXPECT_TRUE(shows("DNS 1"));
  EXPECT_TRUE(shows(std::string(SmartDnsServers::primary)));
  EXPECT_TRUE(shows("DNS 2"));
  EXPECT_TRUE(shows(std::string(SmartDnsServers::secondary)));
  EXPECT_TRUE(shows("HTTP / SOCKS5"));
  EXPECT_EQ(proxyRow().props.value, "192.168.1.20:8080");
  EXPECT_TRUE(proxyRow().props.onCopy != nullptr);
  EXPECT_FALSE(tester.widget<Switch>(find::byKey(TvConsolesPage::proxySwitchKey())).props.value);
  std::cout << "screenshot: " << tester.screenshot("tv_consoles_page") << "\n";
}

TEST_F(TvConsolesPageTest, WithoutALanAddressItSaysNoneWasFound) {
  interfaces = {{"lo", {IpAddress::loopbackV4()}}};
  show();
  EXPECT_TRUE(shows("No local network address was found"));
  EXPECT_EQ(find::text("192.168.1.100:8080").count(), 0u);
  EXPECT_TRUE(proxyRow().props.onCopy == nullptr) << "nothing to copy";
}

TEST_F(TvConsolesPageTest, CopyPutsTheValueOnTheClipboardAndSaysSo) {
  show();
  tester.tap(copyButtonOf("DNS 2"));
  tester.pump(300ms);
  EXPECT_EQ(clipboardOf(tester.binding()).text(), std::string(SmartDnsServers::secondary));
  EXPECT_TRUE(shows("Copied"));
}

TEST_F(TvConsolesPageTest, TheProxySwitchStartsAndStopsTheProxyAndShowsItsPort) {
  show();
  tester.tap(find::byKey(TvConsolesPage::proxySwitchKey()));
  tester.pump();
  tester.pump();
  ASSERT_TRUE(LanProxyHotspotService::isRunning());
  const std::string address = "192.168.1.20:" + std::to_string(LanProxyHotspotService::boundPort());
  EXPECT_EQ(proxyRow().props.value, address);
  EXPECT_TRUE(tester.widget<Switch>(find::byKey(TvConsolesPage::proxySwitchKey())).props.value);
  EXPECT_EQ(prefs()->getBool(LanProxyHotspotService::kEnabledKey), true);

  tester.tap(find::byKey(TvConsolesPage::proxySwitchKey()));
  tester.pump();
  tester.pump();
  EXPECT_FALSE(LanProxyHotspotService::isRunning());
  EXPECT_FALSE(tester.widget<Switch>(find::byKey(TvConsolesPage::proxySwitchKey())).props.value);
  EXPECT_EQ(prefs()->getBool(LanProxyHotspotService::kEnabledKey), false);
  EXPECT_EQ(recorded, (std::vector<std::pair<std::string, bool>>{{"lan_proxy_hotspot", true}, {"lan_proxy_hotspot", false}}));
}

TEST_F(TvConsolesPageTest, AProxyThatCannotStartLeavesTheSwitchOff) {
  LanProxyHotspotService::environment().listenAddress = *IpAddress::parse("192.0.2.77");
  show();
  tester.tap(find::byKey(TvConsolesPage::proxySwitchKey()));
  tester.pump();
  tester.pump();
  EXPECT_FALSE(tester.widget<Switch>(find::byKey(TvConsolesPage::proxySwitchKey())).props.value);
  EXPECT_EQ(recorded, (std::vector<std::pair<std::string, bool>>{{"lan_proxy_hotspot", false}}));
}

// A bind whose answer the test gives.
struct ScriptedBind {
  std::vector<async::Completer<DataOrFailure<json::Json>>> calls;
  TvConsolesBackend backend() {
    return {.bind = [this] {
      calls.emplace_back();
      return calls.back().future();
    }};
  }
};

TEST_F(TvConsolesPageTest, ASuccessfulBindShowsAndKeepsTheBoundAddress) {
  ScriptedBind bind;
  ScopedTvConsolesBackend scripted(bind.backend());
  show();
  tester.tap(find::byKey(TvConsolesPage::bindButtonKey()));
  tester.pump();
  ASSERT_EQ(bind.calls.size(), 1u);
  EXPECT_FALSE(tester.widget<FilledButton>(find::byKey(TvConsolesPage::bindButtonKey())).enabled());
  bind.calls[0].complete(DataOrFailure<json::Json>::data(json::Json{{"bound_ip", "203.0.113.9"}}));
  tester.pump();
  tester.pump();
  EXPECT_TRUE(shows("Bound address: 203.0.113.9"));
  EXPECT_TRUE(shows("This network is bound."));
  EXPECT_TRUE(tester.widget<FilledButton>(find::byKey(TvConsolesPage::bindButtonKey())).enabled());
  EXPECT_EQ(prefs()->getString(TvConsolesPage::kBoundIpKey), "203.0.113.9");
}

TEST_F(TvConsolesPageTest, AFailedBindShowsTheBackendsTextOrTheGeneralOne) {
  ScriptedBind bind;
  ScopedTvConsolesBackend scripted(bind.backend());
  prefs()->setString(TvConsolesPage::kBoundIpKey, "198.51.100.7").ignore();
  show();
  EXPECT_TRUE(shows("Bound address: 198.51.100.7"));
  tester.tap(find::byKey(TvConsolesPage::bindButtonKey()));
  tester.pump();
  bind.calls[0].complete(DataOrFailure<json::Json>::expected("No subscription for smart DNS", "smartdns_no_subscription"));
  tester.pump();
  tester.pump();
  EXPECT_TRUE(shows("No subscription for smart DNS"));
  EXPECT_TRUE(shows("Bound address: 198.51.100.7")) << "the stored address stays";

  tester.tap(find::byKey(TvConsolesPage::bindButtonKey()));
  tester.pump();
  EXPECT_EQ(find::byKey(TvConsolesPage::messageKey()).count(), 0u) << "a bind by the button clears the message";
  bind.calls[1].complete(DataOrFailure<json::Json>::expected(""));
  tester.pump();
  tester.pump();
  EXPECT_TRUE(shows("Something went wrong"));
}

TEST_F(TvConsolesPageTest, AutomaticBindingBindsQuietlyWhenNothingIsBound) {
  ScriptedBind bind;
  ScopedTvConsolesBackend scripted(bind.backend());
  prefs()->setBool(TvConsolesPage::kAutoBindKey, true).ignore();
  show();
  ASSERT_EQ(bind.calls.size(), 1u);
  EXPECT_TRUE(tester.widget<Switch>(find::byKey(TvConsolesPage::autoBindSwitchKey())).props.value);
  bind.calls[0].complete(DataOrFailure<json::Json>::data(json::Json{{"ip", "203.0.113.10"}}));
  tester.pump();
  tester.pump();
  EXPECT_TRUE(shows("Bound address: 203.0.113.10"));
}

TEST_F(TvConsolesPageTest, TheAutomaticSwitchIsKeptRecordedAndBinds) {
  ScriptedBind bind;
  ScopedTvConsolesBackend scripted(bind.backend());
  prefs()->setString(TvConsolesPage::kBoundIpKey, "198.51.100.7").ignore();
  show();
  EXPECT_TRUE(bind.calls.empty());
  tester.tap(find::byKey(TvConsolesPage::autoBindSwitchKey()));
  tester.pump();
  EXPECT_TRUE(tester.widget<Switch>(find::byKey(TvConsolesPage::autoBindSwitchKey())).props.value);
  EXPECT_EQ(prefs()->getBool(TvConsolesPage::kAutoBindKey), true);
  EXPECT_EQ(recorded, (std::vector<std::pair<std::string, bool>>{{"smartdns_auto_wifi", true}}));
  EXPECT_EQ(bind.calls.size(), 1u);
  bind.calls[0].complete(DataOrFailure<json::Json>::data(json::Json::object()));
  tester.pump();
}

}  // namespace
}  // namespace korvel::app
