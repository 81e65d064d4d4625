// The pure functions of the connection check: the verdict table, the local recovery keys, the
// failed step, the leak rule, the support report, the split test and the device link.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/quality/connection_check/connection_verdict.h"
#include "app/services/quality/connection_check/device_link.h"
#include "app/services/quality/connection_check/leak_check.h"
#include "app/services/quality/connection_check/split_others_direct.h"
#include "app/services/quality/connection_check/support_report.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using A = ConnectionCheckAdvice;
using S = StepResult;
using V = ConnectionVerdict;

// A healthy tunnel: the base every case changes.
ConnectionCheckFacts healthy() {
  // The other facts keep their defaults, and the cases count on them: adapter and leak unknown, a
  // VPN selected, a location change offered, Draxo not offered and no connect result.
  return ConnectionCheckFacts{.withoutVpn = S::skipped, .tunnel = S::passed, .dns = S::passed, .egress = S::passed};
}

// Without a detail a case tests what the reason achieves alone.
ConnectResult failedWith(ConnectResultReason reason, std::optional<std::string> detail = std::nullopt) {
  return ConnectResult{.reason = reason, .detail = std::move(detail)};
}

// One row of the verdict table. The outcome and the failed step are stated separately because the
// two functions order their rules differently, so neither can be worked out from the other.
struct VerdictCase {
  const char* name;
  ConnectionCheckFacts facts;
  ConnectionCheckOutcome outcome;
  std::optional<std::string> failedStep;
};

// Takes the facts by value and returns the changed copy, so a shared base such as down stays as it
// was for the next row.
ConnectionCheckFacts with(ConnectionCheckFacts f, const std::function<void(ConnectionCheckFacts&)>& change) {
  change(f);
  return f;
}

// Rows with a single trouble pin what a rule answers; rows with two at once pin which rule comes
// first. When a rule is moved in evaluate, it is the second kind that fails.
TEST(ConnectionVerdictTest, TheFirstRuleThatAppliesDecides) {
  // The base for the rows with a failed tunnel: the internet is reachable without the VPN, and the
  // steps that need the tunnel are skipped. It has no connect result and the hint is false, so
  // connectFailed() is false and the advice for this base alone is to connect.
  const ConnectionCheckFacts down = with(healthy(), [](auto& f) {
    f.withoutVpn = S::passed;
    f.tunnel = S::failed;
    f.dns = S::skipped;
    f.egress = S::skipped;
  });
  const std::vector<VerdictCase> cases = {
      {"working", healthy(), {V::working, A::none}, std::nullopt},
      {"a failed connect with a local fix, internet reachable",
       with(down, [](auto& f) { f.connectResult = failedWith(ConnectResultReason::platformRejected, "VPN permission denied"); }),
       {V::tunnelNotUp, A::contactSupport}, "tunnel"},
      {"a local fix but no internet and no link: the device's network first",
       with(down,
            [](auto& f) {
              // invalidConfig gives a local key even without a detail, but deviceLinkUp is still
              // false. The last condition of the first rule therefore fails and the next rule
              // answers with noDeviceInternet.
              f.withoutVpn = S::failed;
              f.connectResult = failedWith(ConnectResultReason::invalidConfig);
            }),
       {V::noDeviceInternet, A::checkDeviceNetwork}, "without_vpn"},
      {"a local fix, no internet but a link",
       with(down,
            [](auto& f) {
              // The link is the one difference from the row before, and it lets the local fix win
              // over the failed internet step. The failed step remains "without_vpn", since
              // connectionCheckFailedStep looks there before it looks at the tunnel.
              f.withoutVpn = S::failed;
              f.deviceLinkUp = true;
              f.connectResult = failedWith(ConnectResultReason::invalidConfig);
            }),
       {V::tunnelNotUp, A::contactSupport}, "without_vpn"},
      {"no internet, a link, no failed connect", with(down, [](auto& f) {
         // The link rules out noDeviceInternet, and with no failed connect there is no local key,
         // so the second withoutVpn rule decides.
         f.withoutVpn = S::failed;
         f.deviceLinkUp = true;
       }),
       {V::networkRestricted, A::connect}, "without_vpn"},
      {"no internet, a link, a failed connect, Draxo offered", with(down, [](auto& f) {
         f.withoutVpn = S::failed;
         f.deviceLinkUp = true;
         // With no connect result the hint makes connectFailed() true, yet it supplies no local
         // key. The row therefore gets past the first rule, and alternative() picks Draxo, which
         // is offered and not in use.
         f.draxoOffered = true;
         f.connectFailedHint = true;
       }),
       {V::networkRestricted, A::switchToDraxo}, "without_vpn"},
      {"no VPN selected, tunnel not up", with(down, [](auto& f) { f.vpnSelected = false; }),
       {V::noVpnSelected, A::chooseVpn}, "tunnel"},
      {"nothing known without a VPN", with(healthy(), [](auto& f) {
         // A skipped tunnel is enough for noVpnSelected, because the rule asks that the tunnel did
         // not pass, not that it failed. Nothing failed here, so no step is named.
         f.vpnSelected = false;
         f.tunnel = S::skipped;
         f.dns = S::skipped;
         f.egress = S::skipped;
       }),
       {V::noVpnSelected, A::chooseVpn}, std::nullopt},
      {"nothing known with a VPN", with(healthy(), [](auto& f) {
         // The same skipped steps with a VPN selected match no rule and reach the final return of
         // evaluate.
         f.tunnel = S::skipped;
         f.dns = S::skipped;
         f.egress = S::skipped;
       }),
       {V::inconclusive, A::contactSupport}, std::nullopt},
      {"tunnel down, no failed connect", down, {V::tunnelNotUp, A::connect}, "tunnel"},
      {"tunnel down after a timeout, Draxo offered and not in use",
       with(down,
            [](auto& f) {
              // A timeout without a detail has no local key, so the first rule does not apply; it
              // still counts as a failed connect, which leads to alternative().
              f.draxoOffered = true;
              f.connectResult = failedWith(ConnectResultReason::timeout);
            }),
       {V::tunnelNotUp, A::switchToDraxo}, "tunnel"},
      {"tunnel down after a timeout on Draxo: another location",
       with(down,
            [](auto& f) {
              f.draxoOffered = true;
              // Draxo is offered but already in use, so alternative() moves on to the location
              // change, which is offered by default.
              f.usingDraxo = true;
              f.connectResult = failedWith(ConnectResultReason::timeout);
            }),
       {V::tunnelNotUp, A::changeLocation}, "tunnel"},
      {"tunnel down after a timeout, no other location: support",
       with(down,
            [](auto& f) {
              // Draxo is not offered by default, so once the location change is withdrawn as well,
              // alternative() has support left.
              f.locationChangeOffered = false;
              f.connectResult = failedWith(ConnectResultReason::timeout);
            }),
       {V::tunnelNotUp, A::contactSupport}, "tunnel"},
      {"a superseded connect is no failure", with(down, [](auto& f) {
         // The hint and the result disagree on purpose. The result wins: superseded is no failure,
         // connectFailed() is false, and the advice is connect, where the hint alone would have
         // led to changeLocation.
         f.connectFailedHint = true;
         f.connectResult = failedWith(ConnectResultReason::superseded);
       }),
       {V::tunnelNotUp, A::connect}, "tunnel"},
      {"adapter without address", with(healthy(), [](auto& f) {
         f.adapter = TunnelAdapterState::noAddress;
         // The failed DNS step shows that the adapter comes first in both functions; without the
         // adapter's state these facts would give dnsBlocked and "dns".
         f.dns = S::failed;
       }),
       {V::tunnelAdapterNotReady, A::reconnect}, "adapter_ipv4"},
      {"adapter without DNS", with(healthy(), [](auto& f) {
         f.adapter = TunnelAdapterState::noDns;
         f.dns = S::failed;
       }),
       {V::tunnelAdapterNotReady, A::reconnect}, "adapter_dns"},
      {"split sends others directly, before a leak", with(healthy(), [](auto& f) {
         f.splitOthersDirect = true;
         // evaluate takes the split before the leak, while connectionCheckFailedStep does not read
         // splitOthersDirect at all and names "routes" for the leak. Hence a split verdict stands
         // beside a routes step.
         f.leak = LeakStatus::detected;
       }),
       {V::splitSendsOthersDirect, A::fixSplitTunneling}, "routes"},
      {"a leak", with(healthy(), [](auto& f) { f.leak = LeakStatus::detected; }), {V::trafficBypassesVpn, A::reconnect},
       "routes"},
      {"no way out", with(healthy(), [](auto& f) { f.egress = S::failed; }), {V::noEgress, A::changeLocation}, "egress"},
      {"no way out and DNS failed: the way out first", with(healthy(), [](auto& f) {
         // The check runs DNS before egress, but both functions read them the other way round.
         f.egress = S::failed;
         f.dns = S::failed;
       }),
       {V::noEgress, A::changeLocation}, "egress"},
      {"only the own names resolve", with(healthy(), [](auto& f) {
         f.dns = S::failed;
         // This flag alone turns the advice into reconnect; the next row has the same failed step
         // without it and gets changeLocation from alternative().
         f.dnsOwnOnly = true;
       }),
       {V::dnsBlocked, A::reconnect}, "dns"},
      {"DNS failed", with(healthy(), [](auto& f) { f.dns = S::failed; }), {V::dnsBlocked, A::changeLocation}, "dns"},
      {"DNS skipped with a working way out", with(healthy(), [](auto& f) { f.dns = S::skipped; }),
       {V::inconclusive, A::contactSupport}, std::nullopt},
  };
  for (const VerdictCase& c : cases) {
    // EXPECT does not stop the test, so one run reports all failing rows, told apart by their
    // names.
    EXPECT_EQ(evaluate(c.facts), c.outcome) << c.name;
    EXPECT_EQ(connectionCheckFailedStep(c.facts), c.failedStep) << c.name;
  }
}

// Reaches the file-local localKeyOf through localRecoveryKey, which calls it when the tunnel
// failed and a connect result that counts as a failure is present.
TEST(ConnectionVerdictTest, LocalRecoveryKeysOfAFailedConnect) {
  struct Case {
    ConnectResult result;
    std::optional<std::string> key;
  };
  // Neighbouring rows mark the edges of a match: "VPN_CONFIG_SAVE_FAILED: disk" has a key and
  // "VPN_CONFIG_SAVE_FAILEDX" has none, and blanks around a detail are trimmed away first. The
  // rows with the reason unknown show that the detail can decide alone, as the first row shows for
  // the reason invalidConfig.
  const std::vector<Case> cases = {
      {failedWith(ConnectResultReason::invalidConfig), "autofix_body_device_generic"},
      {failedWith(ConnectResultReason::platformRejected, "VPN_CONFIG_SAVE_FAILED"), "autofix_body_device_generic"},
      {failedWith(ConnectResultReason::platformRejected, "VPN_CONFIG_SAVE_FAILED: disk"), "autofix_body_device_generic"},
      {failedWith(ConnectResultReason::platformRejected, "VPN_CONFIG_SAVE_FAILEDX"), std::nullopt},
      {failedWith(ConnectResultReason::platformRejected, "  VPN permission denied "), "autofix_body_device_permission"},
      {failedWith(ConnectResultReason::unknown, "draxo: create wintun adapter: waiting for the Device Installation Mutex"),
       "windows_adapter_busy"},
      {failedWith(ConnectResultReason::unknown, "draxo: profile rejected: not yet valid, check the system clock"),
       "draxo_clock_skew"},
      {failedWith(ConnectResultReason::unknown, "draxo: profile rejected: bad signature"), "draxo_start_server_refused"},
      {failedWith(ConnectResultReason::unknown, "ROUTES_NOT_APPLIED: metric"), "connection_check_advice_reconnect"},
      {failedWith(ConnectResultReason::unknown, "SYSTEM_EXTENSION_APP_LOCATION"), "macos_move_to_applications"},
      {failedWith(ConnectResultReason::unknown, "SYSTEM_EXTENSION_APPROVAL_REQUIRED: x"),
       "macos_system_extension_approval_required"},
      {failedWith(ConnectResultReason::unknown, "SYSTEM_EXTENSION_ERROR"), "macos_system_extension_failed"},
      {failedWith(ConnectResultReason::unknown, "VPN_PERMISSION_DENIED: user"), "autofix_body_device_permission"},
      {failedWith(ConnectResultReason::unknown, "DRAXO_NATIVE_UNAVAILABLE"), "draxo_native_unavailable"},
      {failedWith(ConnectResultReason::unknown, "DRAXO_DEVICE_KEY_UNAVAILABLE"), "autofix_body_device_key"},
      {failedWith(ConnectResultReason::unknown, "DRAXO_START_DECLINED:policy"), "draxo_start_declined"},
      // A free service's own failures are not the device's: no local fix, even for a bad config.
      {failedWith(ConnectResultReason::invalidConfig, "free_error:lease"), std::nullopt},
      {failedWith(ConnectResultReason::invalidConfig, "FREE access could not be renewed"), std::nullopt},
      {failedWith(ConnectResultReason::timeout, "no port answered"), std::nullopt},
  };
  for (const Case& c : cases) {
    // These facts meet both conditions of localRecoveryKey, so an empty key in a row comes from
    // the result's reason and detail.
    ConnectionCheckFacts facts{.withoutVpn = S::passed, .tunnel = S::failed, .connectResult = c.result};
    EXPECT_EQ(facts.localRecoveryKey(), c.key) << toString(c.result);
  }
  // Only a failed tunnel after a failed connect has one.
  ConnectionCheckFacts up = healthy();
  // The same result gives "autofix_body_device_generic" in the table above; here the passed tunnel
  // holds it back.
  up.connectResult = failedWith(ConnectResultReason::invalidConfig);
  EXPECT_EQ(up.localRecoveryKey(), std::nullopt);
  ConnectionCheckFacts hintOnly{.tunnel = S::failed, .connectFailedHint = true};
  EXPECT_TRUE(hintOnly.connectFailed());
  EXPECT_EQ(hintOnly.localRecoveryKey(), std::nullopt) << "a hint carries no detail";
}

// The rows probe the order of detectLeak as well as its rules: an exit address equal to both the
// direct and an expected one has to come out as no leak.
TEST(ConnectionVerdictTest, TheLeakRule) {
  struct Case {
    const char* direct;
    const char* exit;
    std::vector<std::string> expected;
    // Has three states: false is a leak by itself, while true and empty both leave the decision to
    // the addresses. Captured routes alone therefore never yield LeakStatus::none.
    std::optional<bool> routes;
    LeakCheck leak;
  };
  // The first row has no address at all, so the routes must decide before the exit is looked at.
  // In the second the exit " " trims to empty, which gives unknown although the routes are
  // captured. The blanks around the expected and direct addresses further down show that those are
  // trimmed before the comparison too.
  const std::vector<Case> cases = {
      {"", "", {}, false, {LeakStatus::detected, LeakReason::routes}},
      {"", " ", {}, true, {LeakStatus::unknown, std::nullopt}},
      {"198.51.100.7", "203.0.113.5", {" 203.0.113.5 "}, std::nullopt, {LeakStatus::none, std::nullopt}},
      {"203.0.113.5", "203.0.113.5", {"203.0.113.5"}, true, {LeakStatus::none, std::nullopt}},
      {" 198.51.100.7", "198.51.100.7", {"203.0.113.5"}, std::nullopt, {LeakStatus::detected, LeakReason::exitIsDirectIp}},
      {"", "198.51.100.7", {"203.0.113.5"}, true, {LeakStatus::unknown, std::nullopt}},
      {"198.51.100.8", "198.51.100.7", {}, std::nullopt, {LeakStatus::unknown, std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectLeak(c.direct, c.exit, c.expected, c.routes), c.leak) << c.direct << " / " << c.exit;
  }
  // Pins the text forms, including "null" for a missing reason.
  EXPECT_EQ(toString(LeakCheck{LeakStatus::detected, LeakReason::routes}), "LeakCheck(detected, routes)");
  EXPECT_EQ(toString(LeakCheck{}), "LeakCheck(unknown, null)");
  EXPECT_EQ(toString(ConnectionCheckOutcome{V::working, A::none}), "ConnectionCheckOutcome(working, none)");
}

// Takes the outcome from evaluate, so the reports under test carry a verdict that agrees with
// their facts. The DNS scope, exit, API host, leak reason and notes keep their defaults, and a
// test that wants those lines has to fill them in.
ConnectionCheckResult resultOf(ConnectionCheckFacts facts) {
  ConnectionCheckResult r;
  r.facts = facts;
  r.outcome = evaluate(facts);
  // A fixed time keeps the expected text constant. Both dereferences rely on this literal being a
  // valid time.
  r.startedAt = *time::toWallTime(*time::parseIso8601("2026-12-29T10:11:12.345Z"));
  r.tookMs = 1234;
  r.protocol = "korvelDraxo";
  r.serviceId = "svc-1";
  r.location = "Amsterdam";
  return r;
}

// Compares the whole text, which pins the order of the lines, the note at the end and the missing
// final newline. The facts hold no failure, leak or split, so the failed_step, leak_reason and
// split lines do not appear.
TEST(SupportReportTest, AWorkingCheckWithEveryOptionalLine) {
  ConnectionCheckFacts facts = healthy();
  // Set explicitly, as is the leak below, because the default unknown would drop the line;
  // LeakStatus::none is a known answer and prints "leak: no".
  facts.adapter = TunnelAdapterState::ready;
  facts.leak = LeakStatus::none;
  facts.relayEnabled = true;
  ConnectionCheckResult r = resultOf(facts);
  r.dnsScope = DnsScope::full;
  r.exitIp = "203.0.113.5";
  r.exitCountry = "NL";
  r.apiHost = "api.korvelvpn.test";
  r.notes = {"routes: tunnel"};
  EXPECT_EQ(buildSupportReport(r, "2.4.0+118", "setup", "ethernet"),
            "KorvelVPN connection check\n"
            "verdict: working\n"
            "advice: none\n"
            "at: 2026-12-29T10:11:12.345Z\n"
            "took_ms: 1234\n"
            "without_vpn: SKIP\n"
            "tunnel: OK\n"
            "dns: OK\n"
            "egress: OK\n"
            "protocol: korvelDraxo\n"
            "service: svc-1\n"
            "location: Amsterdam\n"
            "relay: on\n"
            "dns_scope: full\n"
            "adapter: ready\n"
            "exit: 203.0.113.5 (NL)\n"
            "leak: no\n"
            "api: api.korvelvpn.test\n"
            "platform: windows\n"
            "version: 2.4.0+118\n"
            "install: setup\n"
            "network: ethernet\n"
            "routes: tunnel");
}

TEST(SupportReportTest, AnUnknownStateLeavesItsLinesOutAndALeakNamesItsReason) {
  // The four steps stay skipped, so the verdict is inconclusive and there is no failed step to
  // print.
  ConnectionCheckFacts unknown{.vpnSelected = true};
  const std::string skipped = buildSupportReport(resultOf(unknown), "1", "", "unknown");
  EXPECT_NE(skipped.find("verdict: inconclusive\nadvice: contactSupport\n"), std::string::npos);
  EXPECT_NE(skipped.find("without_vpn: SKIP\ntunnel: SKIP\ndns: SKIP\negress: SKIP\n"), std::string::npos);
  // Searches for the keys with their colon, so a value elsewhere in the report that merely
  // contains such a word does not count.
  for (const char* absent : {"dns_scope:", "adapter:", "leak:", "failed_step:", "exit:", "api:", "split:"}) {
    EXPECT_EQ(skipped.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(skipped.back(), '\n');
  EXPECT_EQ(connectionCheckSupportIntroKey(skipped), "connection_check_support_intro");

  ConnectionCheckFacts bypass = healthy();
  // With both a leak and a split the verdict is the split's, yet the report has to show the leak,
  // its reason and the failed step as well.
  bypass.leak = LeakStatus::detected;
  bypass.splitOthersDirect = true;
  ConnectionCheckResult r = resultOf(bypass);
  // Must be set by hand, since resultOf does not fill it from the facts. The line appears when the
  // leak is detected and a reason is present.
  r.leakReason = LeakReason::routes;
  // The country stays empty, so the exit line below ends after the address, without brackets.
  r.exitIp = "198.51.100.7";
  r.notes = {"routes: bypass"};
  const std::string report = buildSupportReport(r, "1", "setup", "wifi");
  EXPECT_NE(report.find("\nfailed_step: routes\nexit: 198.51.100.7\nleak: yes\nleak_reason: routes\nsplit: others=direct\n"),
            std::string::npos)
      << report;
  // Notes go last and are written as they are, without a key added in front.
  EXPECT_TRUE(report.ends_with("\nnetwork: wifi\nroutes: bypass"));

  // The tunnel is skipped by default, so the missing selection decides the verdict, and its line
  // is what the intro key looks for.
  ConnectionCheckFacts noVpn{.vpnSelected = false};
  EXPECT_EQ(connectionCheckSupportIntroKey(buildSupportReport(resultOf(noVpn), "1", "", "")),
            "connection_check_support_intro_no_vpn");
}

// The cases that expect false break the rule in different ways: another service, others not sent
// directly, an empty id, a missing entry id and a null configuration.
TEST(SplitOthersDirectTest, TheEntryServiceAndOthersDirect) {
  EXPECT_TRUE(splitSendsOthersDirect({{"entry_service_id", 42}, {"others", "direct"}}, "42"))
      << "numbers compare by their text";
  EXPECT_TRUE(splitSendsOthersDirect({{"entry_service_id", "svc-1"}, {"others", "direct"}}, "svc-1"));
  EXPECT_FALSE(splitSendsOthersDirect({{"entry_service_id", "svc-1"}, {"others", "direct"}}, "svc-2"));
  EXPECT_FALSE(splitSendsOthersDirect({{"entry_service_id", "svc-1"}, {"others", "tunnel"}}, "svc-1"));
  // Both ids are empty and would compare equal; the check for an empty service id is what makes
  // this false.
  EXPECT_FALSE(splitSendsOthersDirect({{"entry_service_id", ""}, {"others", "direct"}}, ""));
  EXPECT_FALSE(splitSendsOthersDirect({{"others", "direct"}}, "svc-1"));
  EXPECT_FALSE(splitSendsOthersDirect(json::Json(), "svc-1"));
}

// The names carry digits and one is in capitals, which tests the prefix match and the lower-casing
// together.
TEST(DeviceLinkTest, TunnelsAndLoopbackAreNoLink) {
  EXPECT_FALSE(hasDeviceLink({}));
  EXPECT_FALSE(hasDeviceLink({"lo", "utun3", "tun0", "TAP1", "ipsec0", "wg0"}));
  EXPECT_TRUE(hasDeviceLink({"lo", "eth0"}));
  // A name nobody listed counts as a link: the function knows what is not a link and takes the
  // rest as one.
  EXPECT_TRUE(hasDeviceLink({"kv-uplink"}));
}

}  // namespace
}  // namespace korvel::app
