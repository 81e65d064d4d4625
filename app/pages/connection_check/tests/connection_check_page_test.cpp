// The connection check page on virtual time with scripted probes: the steps filling in, each
// verdict with its advice and buttons, the trouble-shooter button, the actions closing the
// page first, copying and running again; and PNGs of every verdict in English and Arabic.

#include "app/pages/connection_check/connection_check_page.h"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/indicators.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using namespace std::chrono_literals;

// Makes a new key on each call; a finder matches it with the widget's key by the string, not by
// the object.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }


// What the scripted probes answer: one scenario per verdict.
struct Scenario {
  std::string name;
  // What the check is expected to conclude. It is never fed to the probes, so the tests compare it
  // with what the check works out from the other fields.
  ConnectionVerdict verdict;
  // The defaults from here on describe a working connection, so a scenario names only what
  // differs. No value stands for a probe that could not tell, which the "inconclusive" scenario
  // uses.
  std::optional<bool> up = true;
  // Answer for the hosts in ConnectionCheck::dnsHosts(); publicResolve answers for every other
  // host.
  bool ownResolve = true;
  bool publicResolve = true;
  bool traced = true;
  bool api = true;
  bool link = true;
  // Without a value by default; "traffic_bypasses_vpn" sets it to false while the tunnel itself is
  // up.
  std::optional<bool> routes;
  TunnelAdapterState adapter = TunnelAdapterState::unknown;
  bool split = false;
  bool vpnSelected = true;
  std::optional<ConnectResult> lastConnect;
};

// One entry for each verdict the tests cover. Neighbours can differ by little:
// "no_device_internet" and "network_restricted" both have no tunnel, trace or API, and it is the
// device link, together with a connect that timed out, that sets the second apart. The list is
// static, so references into it stay valid for the whole run.
const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      {.name = "working", .verdict = ConnectionVerdict::working},
      {.name = "no_device_internet", .verdict = ConnectionVerdict::noDeviceInternet, .up = false, .traced = false,
       .api = false, .link = false},
      {.name = "network_restricted", .verdict = ConnectionVerdict::networkRestricted, .up = false, .traced = false,
       .api = false, .lastConnect = ConnectResult{ConnectResultReason::timeout, "no answer"}},
      {.name = "tunnel_not_up", .verdict = ConnectionVerdict::tunnelNotUp, .up = false,
       .lastConnect = ConnectResult{ConnectResultReason::platformRejected, "VPN permission denied"}},
      {.name = "dns_blocked", .verdict = ConnectionVerdict::dnsBlocked, .publicResolve = false},
      {.name = "no_egress", .verdict = ConnectionVerdict::noEgress, .ownResolve = false, .traced = false},
      {.name = "traffic_bypasses_vpn", .verdict = ConnectionVerdict::trafficBypassesVpn, .routes = false},
      {.name = "split_others_direct", .verdict = ConnectionVerdict::splitSendsOthersDirect, .split = true},
      {.name = "inconclusive", .verdict = ConnectionVerdict::inconclusive, .up = std::nullopt},
      {.name = "adapter_not_ready", .verdict = ConnectionVerdict::tunnelAdapterNotReady,
       .adapter = TunnelAdapterState::noAddress},
      {.name = "no_vpn_selected", .verdict = ConnectionVerdict::noVpnSelected, .up = std::nullopt,
       .vpnSelected = false},
  };
  return all;
}

// One page on a test screen with all it depends on: scripted probes, recorded callbacks and a fake
// network. ApiEndpoint and ConnectionCheck are set up through static calls and put back by the
// destructor, so only one world may live at a time; tests that need several give each its own
// scope. Set hang, withAutofix and traceCountry before open(), which builds the probes and props
// from them.
class CheckPageWorld {
 public:
  explicit CheckPageWorld(const ScreenLook& look = {"en", 1}) : screen(look, {400, 1300}) {
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(screen.tester().executor(), fake));
    ConnectionCheckSettings settings;
    // A single public name, so the scenarios need only tell the service's own hosts from this one.
    settings.publicDnsHosts = {"public.test"};
    settings.traceHosts = {};
    ConnectionCheck::configure({.settings = settings});
    ConnectionCheck::_setDirectExitIp("");
  }
  ~CheckPageWorld() {
    // Unmounts the page and lets its pending work finish before the static settings it relies on
    // are reset below.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
    ConnectionCheck::configure({});
    ApiEndpoint::setContext({});
  }

  ConnectionProbes probes(const Scenario& s) {
    // Read after the constructor has configured the check, so it is the same list of own hosts
    // that the check will ask about.
    const std::vector<std::string> own = ConnectionCheck::dnsHosts();
    ConnectionProbes p;
    p.tunnelUp = [this, up = s.up]() -> async::Future<std::optional<bool>> {
      // Read when the probe is called, not when it is built. The completer is stored so that its
      // future stays open and the step keeps spinning.
      if (hang) {
        async::Completer<std::optional<bool>> answer;
        hanging.push_back(answer);
        return answer.future();
      }
      return async::makeReadyFuture(up);
    };
    p.resolves = [own, s](std::string host) {
      // Any host outside the own list counts as public, which here means "public.test".
      const bool isOwn = std::find(own.begin(), own.end(), host) != own.end();
      return async::makeReadyFuture(isOwn ? s.ownResolve : s.publicResolve);
    };
    p.apiReachable = [s] {
      return async::makeReadyFuture(s.api ? std::optional<std::string>("api.korvelvpn.test") : std::nullopt);
    };
    // traceCountry is copied at this point, so changing it after open() has no effect on the
    // running page.
    p.trace = [s, country = traceCountry] {
      return async::makeReadyFuture(s.traced ? std::optional(ConnectionTrace{.ip = "203.0.113.10", .country = country})
                                             : std::nullopt);
    };
    p.deviceLinkUp = [s] { return async::makeReadyFuture(s.link); };
    p.routesCaptured = [s] { return async::makeReadyFuture(s.routes); };
    p.tunnelAdapter = [s] { return async::makeReadyFuture(s.adapter); };
    p.splitOthersDirect = [s] { return async::makeReadyFuture(s.split); };
    return p;
  }

  // The exit address expected here is the one the scripted trace answers with, so a scenario that
  // is traced leaves through the service's own address. Without a selected VPN both the service id
  // and the location are empty.
  ConnectionCheckPageProps props(const Scenario& s) {
    return ConnectionCheckPageProps{
        .probes = probes(s),
        .draxoOffered = true,
        .usingDraxo = true,
        .vpnSelected = s.vpnSelected,
        .readConnectResult = [last = s.lastConnect] { return last; },
        .protocol = "korvelDraxo",
        .serviceId = s.vpnSelected ? "svc-1" : "",
        .location = s.vpnSelected ? "Amsterdam" : "",
        .expectedExitIps = {"203.0.113.10"},
        .onAdvice = [this](ConnectionCheckAdvice a) { advised.push_back({a, !closed.isReady()}); },
        .onAutofix = withAutofix ? std::function<void()>([this] {
                       autofixOpenedWhileShown = !closed.isReady();
                       ++autofixes;
                     })
                                 : nullptr,
        .onSendToSupport = [this](std::string report) { sent.push_back(report); },
    };
  }

  // Opens the page; with `settle`, until the check finished and nothing moves (spinners of
  // a check that never ends keep asking for frames: then a few frames only).
  async::Future<std::any> open(const Scenario& s, bool settle = true) {
    // The first screen supplies the element to push from and stays below the page, so closing the
    // page has somewhere to return to.
    screen.show(ui::ColoredBox::create({.key = key("first"), .child = ui::SizedBox::expand()}));
    closed = MyNavigator::pushToRight(tester().element(find::byKey(key("first"))), ConnectionCheckPage::kRouteName,
                                      ConnectionCheckPage::create(props(s)));
    if (settle) {
      tester().pumpAndSettle();
    } else {
      // Ten frames of 100 ms are one second of virtual time, after which the page is drawn with
      // its check still waiting.
      for (int i = 0; i < 10; ++i) tester().pump(100ms);
    }
    return closed;
  }

  ui::WidgetTester& tester() { return screen.tester(); }
  bool has(const std::string& k) { return find::byKey(key(k)).exists(); }
  // Translates the key into the screen's own language first, so the same check works for each
  // language a world is made with.
  bool shows(const std::string& textKey) { return find::text(tr(textKey)).exists(); }
  // Settles after the tap, so a tap on the repeat button returns only when the second check has
  // finished.
  void tap(const std::string& k) {
    tester().tap(find::byKey(key(k)));
    tester().pumpAndSettle();
  }
  std::string tr(const std::string& k) { return screen.texts()->tr(k); }
  // The report as the page shows it once the user asks to see it.
  std::string report() {
    // Unfolds the report if needed and leaves it unfolded. Further calls then only read it, while
    // a later tap on the toggle folds it away.
    if (!has(ConnectionCheckPage::kReportKey)) tap(ConnectionCheckPage::kReportToggleKey);
    return tester().state<ui::EditableTextState>(find::byKey(key(ConnectionCheckPage::kReportKey))).controller().text();
  }

  // Must stay the first member: the fake adapter's initializer below uses this screen's executor.
  AppScreen screen;
  // Answers that never come (a dropped completer fails its future).
  std::vector<async::Completer<std::optional<bool>>> hanging;
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
  async::Future<std::any> closed;
  bool hang = false;
  bool withAutofix = true;
  // The country code the exit trace answers with.
  std::string traceCountry = "NL";
  std::vector<std::pair<ConnectionCheckAdvice, bool>> advised;
  std::vector<std::string> sent;
  int autofixes = 0;
  // Starts as true, so the expectation of false can hold only if the callback ran, and ran after
  // the page had closed.
  bool autofixOpenedWhileShown = true;
};

// Throws for an unknown name, so a misspelt scenario fails its test at once and does not fall back
// to another one.
const Scenario& scenario(const std::string& name) {
  for (const Scenario& s : scenarios()) {
    if (s.name == name) return s;
  }
  throw std::invalid_argument(name);
}

TEST(ConnectionCheckPageTest, StepsSpinUntilTheirResultsArrive) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  CheckPageWorld world;
  // Set before open(), because the check starts with the page and asks the tunnel probe straight
  // away.
  world.hang = true;
  world.open(scenario("working"), /*settle=*/false);
  // No step has a result while the tunnel probe hangs, so each row must hold a spinner of its own,
  // searched for inside that row's subtree.
  for (ConnectionCheckStep step : kConnectionCheckSteps) {
    const std::string row = std::string(ConnectionCheckPage::kStepKeyPrefix) + std::string(toString(step));
    EXPECT_TRUE(find::descendant(find::byKey(key(row)), find::byType<PrimaryLoading>()).exists()) << row;
  }
  EXPECT_TRUE(world.shows("connection_check_running"));
  EXPECT_FALSE(world.has(ConnectionCheckPage::kSendToSupportKey)) << "no action while a check runs";
  EXPECT_FALSE(world.has(ConnectionCheckPage::kRepeatKey));
}

TEST(ConnectionCheckPageTest, EveryVerdictShowsItsTextAdviceAndButtons) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const Scenario& s : scenarios()) {
    // Built inside the loop, so each world's destructor has reset the static settings before the
    // next one configures them.
    CheckPageWorld world;
    world.open(s);
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(world.shows(ConnectionCheckPage::verdictKey(s.verdict)));
    EXPECT_FALSE(world.shows("connection_check_running"));
    // The advice the verdict ended with (the report names it): its text, and its button
    // exactly when it has an action.
    const std::string report = world.report();
    const std::size_t at = report.find("\nadvice: ");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 9 characters long with its newline, so the name starts at at + 9 and
    // ends before the next newline. With "\nadvice: none\n" at 0 that newline is at 13, and 13 - 0
    // - 9 gives the 4 letters of "none".
    const std::string adviceName = report.substr(at + 9, report.find('\n', at + 1) - at - 9);
    // Goes through all the advices and not just the chosen one, so a button for an advice that was
    // not given fails the test as well.
    for (ConnectionCheckAdvice a : {ConnectionCheckAdvice::none, ConnectionCheckAdvice::checkDeviceNetwork,
                                    ConnectionCheckAdvice::connect, ConnectionCheckAdvice::switchToDraxo,
                                    ConnectionCheckAdvice::changeLocation, ConnectionCheckAdvice::contactSupport,
                                    ConnectionCheckAdvice::reconnect, ConnectionCheckAdvice::fixSplitTunneling,
                                    ConnectionCheckAdvice::chooseVpn}) {
      const bool chosen = toString(a) == adviceName;
      const std::string buttonKey = std::string(ConnectionCheckPage::kAdviceKeyPrefix) + std::string(toString(a));
      EXPECT_EQ(world.has(buttonKey), chosen && *ConnectionCheckPage::adviceActionKey(a) != '\0') << buttonKey;
      if (chosen && *ConnectionCheckPage::adviceTextKey(a) != '\0') {
        EXPECT_TRUE(world.shows(ConnectionCheckPage::adviceTextKey(a))) << adviceName;
      }
    }
    EXPECT_TRUE(world.has(ConnectionCheckPage::kSendToSupportKey));
    EXPECT_TRUE(world.has(ConnectionCheckPage::kCopyKey));
    EXPECT_TRUE(world.has(ConnectionCheckPage::kRepeatKey));
    EXPECT_NE(world.report().find(std::string("verdict: ") + std::string(toString(s.verdict))), std::string::npos);
    // tunnelNotUp is left out because its scenario carries a refused permission, for which the
    // page shows a local recovery text and no trouble-shooter.
    const bool autofix = s.verdict == ConnectionVerdict::noEgress || s.verdict == ConnectionVerdict::dnsBlocked ||
                         s.verdict == ConnectionVerdict::trafficBypassesVpn ||
                         s.verdict == ConnectionVerdict::networkRestricted;
    EXPECT_EQ(world.has(ConnectionCheckPage::kAutofixKey), autofix);
  }
}

TEST(ConnectionCheckPageTest, WorkingShowsNoAdviceAndTheExitAddress) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  CheckPageWorld world;
  world.open(scenario("working"));
  for (const char* k : {"connection_check_advice_reconnect", "connection_check_advice_contact_support"}) {
    EXPECT_FALSE(world.shows(k)) << k;
  }
  // Searches by type name and not by key, so it catches the advice button and the trouble-shooter
  // button alike, whichever advice the first might carry.
  EXPECT_FALSE(find::byWidgetPredicate([](const ui::Widget& w) {
                 return w.typeName().find("PrimaryTextButton") != std::string::npos;
               }).exists())
      << "no action and no trouble-shooter button";
  EXPECT_TRUE(find::text(world.screen.texts()->tr("connection_check_exit_ip", {{"ip", "203.0.113.10"}}) + " (Netherlands)").exists());
  // With the tunnel up, the check skips the step without the VPN, which makes this row the one to
  // show the note.
  const std::string row = std::string(ConnectionCheckPage::kStepKeyPrefix) + "withoutVpn";
  EXPECT_TRUE(find::descendant(find::byKey(key(row)), find::text(world.tr("connection_check_not_checked"))).exists())
      << "a skipped step says so";
}

// The exit line names the country in the page's language; a code no country has (the
// trace's "XX" for unknown) is left out rather than shown raw.
TEST(ConnectionCheckPageTest, TheExitLineNamesItsCountryInThePagesLanguage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    std::string language;
    std::string code;
    std::string suffix;
  };
  // The trace's code is tried in upper and lower case and empty. An empty suffix means that the
  // exit line must end right after the address.
  for (const Case& c : std::vector<Case>{{"en", "DE", " (Germany)"},
                                         {"ar", "DE", " (ألمانيا)"},
                                         {"en", "XX", ""},
                                         {"ar", "xx", ""},
                                         {"en", "", ""}}) {
    SCOPED_TRACE(c.language + " " + c.code);
    CheckPageWorld world(ScreenLook{c.language, 1});
    world.traceCountry = c.code;
    world.open(scenario("working"));
    const std::string line = world.screen.texts()->tr("connection_check_exit_ip", {{"ip", "203.0.113.10"}}) + c.suffix;
    EXPECT_TRUE(find::text(line).exists()) << line;
    if (!c.code.empty()) {
      // Looks for the raw code anywhere in a text, so it would be found even in a line worded
      // otherwise than expected.
      EXPECT_FALSE(find::text("(" + c.code + ")", /*substring=*/true).exists());
    }
  }
}

// The support report is for support: after a run it stays folded away until asked for, and
// copying and sending hand it over whole either way.
TEST(ConnectionCheckPageTest, TheReportShowsOnlyWhenAskedFor) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  CheckPageWorld world;
  world.open(scenario("working"));
  EXPECT_FALSE(world.has(ConnectionCheckPage::kReportKey));
  EXPECT_TRUE(world.shows("connection_check_show_report"));
  world.tap(ConnectionCheckPage::kReportToggleKey);
  ASSERT_TRUE(world.has(ConnectionCheckPage::kReportKey));
  // The report is already unfolded, so report() only reads it here and the toggle still says
  // "hide" on the next line.
  EXPECT_NE(world.report().find("verdict: working"), std::string::npos);
  EXPECT_TRUE(world.shows("connection_check_hide_report"));
  world.tap(ConnectionCheckPage::kReportToggleKey);
  EXPECT_FALSE(world.has(ConnectionCheckPage::kReportKey));
}

TEST(ConnectionCheckPageTest, ALocalFixShowsItsTextAndNoTroubleShooter) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  CheckPageWorld world;
  world.open(scenario("tunnel_not_up"));
  EXPECT_TRUE(world.has(ConnectionCheckPage::kLocalRecoveryKey));
  // The scenario's last connect was rejected over the VPN permission, and this is the recovery
  // text the facts pick for it.
  EXPECT_TRUE(world.shows("autofix_body_device_permission"));
  EXPECT_TRUE(world.shows("connection_check_advice_contact_support"));
  EXPECT_FALSE(world.has(ConnectionCheckPage::kAutofixKey));
  // contactSupport has a text but no action key, so the advice is shown without a button.
  EXPECT_FALSE(world.has(std::string(ConnectionCheckPage::kAdviceKeyPrefix) + "contactSupport"));
}

TEST(ConnectionCheckPageTest, ATunnelThatDidNotComeUpIsNotCalledARecoveryThatFailed) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  CheckPageWorld world;
  world.open(scenario("tunnel_not_up"));
  EXPECT_TRUE(world.shows("connection_check_verdict_tunnel_failed"));
  EXPECT_FALSE(world.shows("connection_check_verdict_tunnel_not_up")) << "the home's words for a VPN not brought back";
}

TEST(ConnectionCheckPageTest, ActionsCloseThePageFirst) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  {
    CheckPageWorld world;
    world.open(scenario("dns_blocked"));
    // Only the own names resolve: reconnecting is the advice.
    world.tap(std::string(ConnectionCheckPage::kAdviceKeyPrefix) + "reconnect");
    ASSERT_EQ(world.advised.size(), 1u);
    EXPECT_EQ(world.advised[0].first, ConnectionCheckAdvice::reconnect);
    EXPECT_FALSE(world.advised[0].second) << "closed before the advice ran";
    EXPECT_TRUE(world.closed.isReady());
  }
  {
    CheckPageWorld world;
    world.open(scenario("no_egress"));
    world.tap(ConnectionCheckPage::kAutofixKey);
    EXPECT_EQ(world.autofixes, 1);
    EXPECT_FALSE(world.autofixOpenedWhileShown);
  }
  {
    CheckPageWorld world;
    // Has to come before open(), where the props take either the callback or an empty function.
    world.withAutofix = false;
    world.open(scenario("no_egress"));
    EXPECT_FALSE(world.has(ConnectionCheckPage::kAutofixKey)) << "a service the trouble-shooter may not touch";
    // Read before the tap: the button closes the page, and the report could not be looked up
    // afterwards.
    const std::string report = world.report();
    world.tap(ConnectionCheckPage::kSendToSupportKey);
    ASSERT_EQ(world.sent.size(), 1u);
    // The same text, character for character, that the page showed, so nothing is trimmed or added
    // on the way to support.
    EXPECT_EQ(world.sent[0], report);
    EXPECT_TRUE(world.closed.isReady());
  }
}

TEST(ConnectionCheckPageTest, CopyUntilTheNextRun) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  CheckPageWorld world;
  world.open(scenario("working"));
  ui::Clipboard& clipboard = ui::clipboardOf(world.tester().binding());
  EXPECT_TRUE(world.shows("connection_check_copy"));
  world.tap(ConnectionCheckPage::kCopyKey);
  // report() unfolds the report here, after the copy; the clipboard was filled while it was still
  // folded. Unfolding does not touch the copied label, which the next line checks.
  EXPECT_EQ(clipboard.text(), world.report());
  EXPECT_TRUE(world.shows("connection_check_copied"));
  // tap() settles, so the second check has run to its end and the verdict is back when the lines
  // below look.
  world.tap(ConnectionCheckPage::kRepeatKey);
  EXPECT_TRUE(world.shows("connection_check_copy")) << "a new run forgets the copy";
  EXPECT_TRUE(world.shows(ConnectionCheckPage::verdictKey(ConnectionVerdict::working)));
}

TEST(ConnectionCheckPageTest, Screenshots) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Every look is combined with every scenario, each in a new world, so no picture depends on the
  // one before it.
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    for (const Scenario& s : scenarios()) {
      CheckPageWorld world(look);
      world.open(s);
      // Images have to be in place before the picture is taken, or it could show the page without
      // them.
      world.screen.waitForImages();
      world.screen.screenshot("connection_check_" + s.name);
      world.screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
