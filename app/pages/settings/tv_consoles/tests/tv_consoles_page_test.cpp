#include "app/main/theme/app_theme.h"
#include "app/pages/settings/tv_consoles/tv_consoles_page.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QFontDatabase>

#include "app/pages/settings/tv_consoles/address_row.h"
#include "app/pages/settings/tv_consoles/smart_dns.h"
#include "app/pages/settings/tv_consoles/tv_consoles_backend.h"
#include "app/services/lan_proxy/lan_proxy_hotspot_service.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/tv/tv_focus.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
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
  explicit TvConsolesPageTest(double devicePixelRatio = 1) : owned(makeTester(devicePixelRatio)) {
    Preferences::setStorage(nullptr);
    LanProxyEnvironment environment;
    environment.executor = &tester.executor();
    environment.listenAddress = IpAddress::loopbackV4();
    environment.preferredPort = 0;
    environment.listInterfaces = [this] { return interfaces; };
    LanProxyHotspotService::reset(std::move(environment));
  }
  ~TvConsolesPageTest() override {
    TvDeviceTesting::reset();
    LanProxyHotspotService::reset();
    Preferences::setStorage(nullptr);
  }

  // The page as the app shows it, under the app's theme; in TV mode inside the TV frame.
  void show() {
    WidgetPtr page = SnackBarMessenger::create({.child = TvConsolesPage::create({})});
    if (TvDevice::isOn()) page = TvShell::create({.child = std::move(page)});
    tester.pumpWidget(Theme::create({.data = appThemeData(),
                                     .child = Localizations::create({.localizations = englishTexts(),
                                                                     .child = std::move(page)})}));
    tester.pump();
  }
  bool shows(const std::string& text) { return find::text(text).count() == 1; }
  std::shared_ptr<Preferences> prefs() {
    auto f = Preferences::getInstance();
    tester.idle();
    return f.value();
  }
  // The address row labelled `label`, and its copy button.
  static Finder rowOf(const std::string& label) {
    return find::byWidgetPredicate(
        [label](const Widget& w) {
          auto* row = dynamic_cast<const detail::AddressRow*>(&w);
          return row != nullptr && row->props.label == label;
        },
        "address row " + label);
  }
  Finder copyButtonOf(const std::string& label) { return find::descendant(rowOf(label), find::byType<IconButton>()); }
  const detail::AddressRow& proxyRow() { return tester.widget<detail::AddressRow>(find::byKey(TvConsolesPage::proxyRowKey())); }

  static std::unique_ptr<WidgetTester> makeTester(double devicePixelRatio) {
    text_testing::ensureGuiApplication();
    return std::make_unique<WidgetTester>(WidgetTesterOptions{
        .size = Size(480, 1400), .devicePixelRatio = devicePixelRatio, .fonts = text_testing::testFontRegistry()});
  }

  std::unique_ptr<WidgetTester> owned;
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

// The page's controls as the remote reaches them, each with the TV focus ring.
class TvConsolesPageRemoteTest : public TvConsolesPageTest, public ::testing::WithParamInterface<double> {
 protected:
  TvConsolesPageRemoteTest() : TvConsolesPageTest(GetParam()) {}

  // What each ring on the page holds, in the page's order.
  std::vector<std::string> ringNames() {
    const std::vector<std::pair<std::string, KeyRef>> switches{
        {"bind", TvConsolesPage::bindButtonKey()},
        {"automatic binding", TvConsolesPage::autoBindSwitchKey()},
        {"proxy", TvConsolesPage::proxySwitchKey()},
    };
    const std::vector<std::pair<std::string, std::string>> rows{
        {"DNS 1 copy", "DNS 1"}, {"DNS 2 copy", "DNS 2"}, {"proxy copy", "HTTP / SOCKS5"}};
    std::vector<std::string> names;
    const std::vector<Element*> rings = find::byType<TvFocusRing>().evaluate();
    for (std::size_t i = 0; i < rings.size(); ++i) {
      std::string name = "?";
      for (const auto& [control, key] : switches) {
        if (find::descendant(find::byType<TvFocusRing>().at(int(i)), find::byKey(key)).exists()) name = control;
      }
      for (const auto& [control, label] : rows) {
        for (Element* ring : find::descendant(rowOf(label), find::byType<TvFocusRing>()).evaluate()) {
          if (ring == rings[i]) name = control;
        }
      }
      names.push_back(name);
    }
    return names;
  }
  // The rings whose border is drawn (on their left edge, half way down).
  std::vector<int> ringsShown() {
    std::vector<int> shown;
    const double ratio = GetParam();
    const int rings = int(find::byType<TvFocusRing>().count());
    for (int i = 0; i < rings; ++i) {
      const Rect box = tester.getRect(find::byType<TvFocusRing>().at(i));
      const Color edge(tester.view().frame().pixel(int((box.left + 1) * ratio), int(box.center().dy * ratio)));
      if (edge == TvFocus::kColor) shown.push_back(i);
    }
    return shown;
  }
  bool anAddressHasTheFocus() {
    for (Element* field : find::byType<EditableText>().evaluate()) {
      if (dynamic_cast<EditableTextState&>(*field->stateBase()).focusNode().hasFocus()) return true;
    }
    return false;
  }
};

// Down from the top reaches every control in turn, each showing the ring while it holds the
// focus and no other ring showing; the addresses are passed over.
TEST_P(TvConsolesPageRemoteTest, EveryControlShowsTheRingWhileTheRemoteIsOnIt) {
  KORVEL_REQUIRE_RALEWAY();
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"}));
  show();
  tester.pumpAndSettle();
  const std::vector<std::string> names = ringNames();
  EXPECT_EQ(names, (std::vector<std::string>{"DNS 1 copy", "DNS 2 copy", "bind", "automatic binding", "proxy",
                                             "proxy copy"}));
  EXPECT_TRUE(ringsShown().empty());
  // The page keeps the TV frame's extra bottom margin below its cards.
  EXPECT_DOUBLE_EQ(tester.widget<SingleChildScrollView>(find::byType<SingleChildScrollView>()).props.padding->bottom,
                   24 + 1400 * TvShell::kInsetFraction);
  const std::string suffix = "_" + std::to_string(int(GetParam())) + "x";
  std::vector<std::string> visited;
  for (std::size_t step = 0; step < names.size(); ++step) {
    tester.sendKeyEvent(LogicalKey::arrowDown);
    tester.pump();
    const std::vector<int> shown = ringsShown();
    ASSERT_EQ(shown.size(), 1u) << "after " << step + 1 << " presses";
    visited.push_back(names[shown.front()]);
    EXPECT_FALSE(anAddressHasTheFocus());
    if (visited.back() == "DNS 1 copy") tester.screenshot("tv_consoles_focus_copy" + suffix);
    if (visited.back() == "bind") tester.screenshot("tv_consoles_focus_bind" + suffix);
    if (visited.back() == "proxy") tester.screenshot("tv_consoles_focus_proxy_switch" + suffix);
  }
  EXPECT_EQ(visited, names);
}

INSTANTIATE_TEST_SUITE_P(Ratios, TvConsolesPageRemoteTest, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "x" + std::to_string(int(info.param));
                         });

// An address can be selected and copied like any text, but not changed; it is drawn in a
// face whose characters all have one width.
TEST_F(TvConsolesPageTest, AnAddressIsSelectableMonospaceText) {
  show();
  const Finder dns1 = find::descendant(rowOf("DNS 1"), find::byType<EditableText>());
  const std::string family = *tester.widget<EditableText>(dns1).props.style->fontFamily;
  EXPECT_TRUE(text_testing::testFontRegistry()->hasFamily(family)) << family;
  EXPECT_TRUE(QFontDatabase::isFixedPitch(QString::fromStdString(family))) << family;

  tester.tap(dns1);
  tester.pump();
  tester.sendKeyEvent(LogicalKey::character(U'a'), kControlModifier);
  tester.sendKeyEvent(LogicalKey::character(U'c'), kControlModifier);
  tester.sendKeyEvent(LogicalKey::character(U'x'));
  tester.sendKeyEvent(LogicalKey::backspace);
  tester.pump();
  EXPECT_EQ(clipboardOf(tester.binding()).text(), std::string(SmartDnsServers::primary));
  EXPECT_TRUE(shows(std::string(SmartDnsServers::primary))) << "typing changed the address";
}

// A value that changes (the proxy's port after a start) shows in its row.
TEST_F(TvConsolesPageTest, AnAddressRowFollowsItsValue) {
  show();
  EXPECT_TRUE(shows("192.168.1.20:8080"));
  tester.tap(find::byKey(TvConsolesPage::proxySwitchKey()));
  tester.pump();
  tester.pump();
  ASSERT_TRUE(LanProxyHotspotService::isRunning());
  const std::string address = "192.168.1.20:" + std::to_string(LanProxyHotspotService::boundPort());
  ASSERT_NE(address, "192.168.1.20:8080");
  EXPECT_TRUE(shows(address));
  EXPECT_FALSE(shows("192.168.1.20:8080"));
  tester.tap(find::byKey(TvConsolesPage::proxySwitchKey()));
  tester.pump();
  tester.pump();
}

}  // namespace
}  // namespace korvel::app
