/*
 * Runs ApplyDraxoDnsPolicy and CloseDnsFilterSession against a simulated set of adapters, program
 * identity and filter engine. The outcome is read in three ways: the listing of installed filters,
 * the verdict on sample connections, and the session recorded in the state. Injected failures then
 * separate the filters the limit rests on from those whose loss only costs a convenience. Each
 * scenario builds its own DnsPolicyWorld, so failures and sessions do not leak between scenarios.
 * Adapters and failures must be arranged before the policy is applied, because that is when it
 * reads and meets them.
 */
#include "windows/vpn_bridge/dns_policy/tunnel_dns_limit.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/dns_policy/dns_filter_rules.h"
#include "windows/vpn_bridge/dns_policy/local_resolver_permit.h"
#include "windows/vpn_bridge/dns_policy/tests/dns_policy_world.h"

namespace korvel::runner::dns_policy {
namespace {

namespace pw = platform::win;

using testing::DnsPolicyWorld;
using testing::kRunnerPath;
using testing::kSvchostPath;
using testing::Lines;
using pw::Win32Error;
// The parse result is dereferenced unchecked, so pass only well-formed address literals.
toolkit::io::net::IpAddress remote(const char* text) { return *toolkit::io::net::IpAddress::parse(text); }

constexpr const char* kPrivateRanges =
    ", address 0A000000/FF000000, address AC100000/FFF00000, address C0A80000/FFFF0000, address A9FE0000/FFFF0000";

// The whole listing is compared, in the order addLayer adds the filters, so a changed name,
// weight, condition or order fails here. Without another VPN there are four IPv4 and three IPv6
// filters.
TEST(TunnelDnsLimit, FilterSetPerLayerWithAndWithoutOtherVpns) {
  // This line appears once in each expected listing, under v4, because addLayer skips the local
  // resolver permit on the IPv6 layer.
  const std::string localResolver =
      std::string("v4 permit 15 KorvelVPN DRAXO: local names to the local resolver | port 53, app runner") +
      kPrivateRanges;
  {
    DnsPolicyWorld world;
    ASSERT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
    EXPECT_TRUE(world.state.dnsFilterSession);
    EXPECT_EQ(world.filterLines(),
              (Lines{"v4 permit 15 KorvelVPN DRAXO: DNS through the tunnel | port 53, interface KorvelVPN",
                     "v4 permit 15 KorvelVPN DRAXO: local DNS on loopback | port 53, flags all 1",
                     "v4 block 14 KorvelVPN DRAXO: no DNS around the tunnel | port 53", localResolver,
                     "v6 permit 15 KorvelVPN DRAXO: DNS through the tunnel | port 53, interface KorvelVPN",
                     "v6 permit 15 KorvelVPN DRAXO: local DNS on loopback | port 53, flags all 1",
                     "v6 block 14 KorvelVPN DRAXO: no DNS around the tunnel | port 53"}));
    // The only line the policy logs is the warning about the local resolver permit, so an empty
    // log confirms that it went in without an error.
    EXPECT_TRUE(world.log.empty());
  }
  {
    DnsPolicyWorld world;
    // Two other VPN adapters add one permit each on both layers, which makes 7 + 2 * 2 = 11
    // filters. Both permits carry the same name and differ only in their interface condition.
    world.addCorporateVpn();
    world.addAdapter({.alias = "Dial-up", .type = pw::InterfaceType::ppp});
    ASSERT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
    EXPECT_EQ(world.filterLines(),
              (Lines{"v4 permit 15 KorvelVPN DRAXO: DNS through the tunnel | port 53, interface KorvelVPN",
                     "v4 permit 15 KorvelVPN DRAXO: DNS through corporate VPN | port 53, interface Corp",
                     "v4 permit 15 KorvelVPN DRAXO: DNS through corporate VPN | port 53, interface Dial-up",
                     "v4 permit 15 KorvelVPN DRAXO: local DNS on loopback | port 53, flags all 1",
                     "v4 block 14 KorvelVPN DRAXO: no DNS around the tunnel | port 53", localResolver,
                     "v6 permit 15 KorvelVPN DRAXO: DNS through the tunnel | port 53, interface KorvelVPN",
                     "v6 permit 15 KorvelVPN DRAXO: DNS through corporate VPN | port 53, interface Corp",
                     "v6 permit 15 KorvelVPN DRAXO: DNS through corporate VPN | port 53, interface Dial-up",
                     "v6 permit 15 KorvelVPN DRAXO: local DNS on loopback | port 53, flags all 1",
                     "v6 block 14 KorvelVPN DRAXO: no DNS around the tunnel | port 53"}));
  }
}

// Permits weigh 15 and the block weighs 14, so where both match a port 53 connection the permit
// has to decide. Each case names the filter expected to win.
TEST(TunnelDnsLimit, WhatTheFiltersPermitAndBlock) {
  DnsPolicyWorld world;
  // The adapter has to exist before the policy is applied: other VPNs are listed while the filters
  // are being added, and one that appears later gets no permit from this session.
  const auto corp = world.addCorporateVpn();
  const auto loopback = world.sim.loopbackLuid();
  ASSERT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));

  // The connections below are filled by position. After the remote port come the local port, the
  // IP protocol (6 is TCP, 17 is UDP) and the loopback flag.
  struct Case {
    const char* name;
    pw::WfpConnection connection;
    pw::WfpAction action;
    const char* decidedBy;  // "" when no filter matches
  };
  const auto v4 = pw::WfpLayer::aleAuthConnectV4;
  const auto v6 = pw::WfpLayer::aleAuthConnectV6;
  const Case cases[] = {
      {"the tunnel's server through the tunnel",
       {v4, kSvchostPath, world.tunnel, remote("10.64.0.1"), 53}, pw::WfpAction::permit, kTunnelDnsPermitName},
      {"a public resolver through the tunnel",
       {v4, kSvchostPath, world.tunnel, remote("8.8.8.8"), 53, 0, 6}, pw::WfpAction::permit, kTunnelDnsPermitName},
      {"IPv6 through the tunnel",
       {v6, kSvchostPath, world.tunnel, remote("fd00::53"), 53}, pw::WfpAction::permit, kTunnelDnsPermitName},
      {"UDP around the tunnel", {v4, kSvchostPath, world.ethernet, remote("8.8.8.8"), 53}, pw::WfpAction::block,
       kDnsBlockName},
      {"TCP around the tunnel", {v4, kSvchostPath, world.ethernet, remote("8.8.8.8"), 53, 0, 6},
       pw::WfpAction::block, kDnsBlockName},
      {"IPv6 around the tunnel", {v6, kSvchostPath, world.ethernet, remote("2001:4860:4860::8888"), 53},
       pw::WfpAction::block, kDnsBlockName},
      {"the router's resolver for another program", {v4, kSvchostPath, world.ethernet, remote("192.168.1.1"), 53},
       pw::WfpAction::block, kDnsBlockName},
      {"a corporate VPN's resolver", {v4, kSvchostPath, corp, remote("172.20.0.1"), 53}, pw::WfpAction::permit,
       kOtherVpnDnsPermitName},
      {"IPv6 through the corporate VPN", {v6, kSvchostPath, corp, remote("fd10::1"), 53}, pw::WfpAction::permit,
       kOtherVpnDnsPermitName},
      {"a local resolver on loopback",
       {v4, kSvchostPath, loopback, remote("127.0.0.1"), 53, 0, 17, true}, pw::WfpAction::permit,
       kLoopbackDnsPermitName},
      {"IPv6 loopback", {v6, kSvchostPath, loopback, remote("::1"), 53, 0, 17, true}, pw::WfpAction::permit,
       kLoopbackDnsPermitName},
      {"the runner to the router's resolver", {v4, kRunnerPath, world.ethernet, remote("192.168.1.1"), 53},
       pw::WfpAction::permit, kLocalResolverPermitName},
      {"the runner to a 10/8 resolver", {v4, kRunnerPath, world.ethernet, remote("10.1.2.3"), 53},
       pw::WfpAction::permit, kLocalResolverPermitName},
      {"the runner to the top of 172.16/12", {v4, kRunnerPath, world.ethernet, remote("172.31.255.254"), 53},
       pw::WfpAction::permit, kLocalResolverPermitName},
      {"the runner to a link-local resolver", {v4, kRunnerPath, world.ethernet, remote("169.254.0.53"), 53},
       pw::WfpAction::permit, kLocalResolverPermitName},
      {"the runner just outside 172.16/12", {v4, kRunnerPath, world.ethernet, remote("172.32.0.1"), 53},
       pw::WfpAction::block, kDnsBlockName},
      {"the runner to a carrier-grade NAT resolver", {v4, kRunnerPath, world.ethernet, remote("100.64.0.1"), 53},
       pw::WfpAction::block, kDnsBlockName},
      {"the runner to a public resolver", {v4, kRunnerPath, world.ethernet, remote("1.1.1.1"), 53},
       pw::WfpAction::block, kDnsBlockName},
      {"the runner over IPv6 to a link-local resolver", {v6, kRunnerPath, world.ethernet, remote("fe80::1"), 53},
       pw::WfpAction::block, kDnsBlockName},
      {"not DNS", {v4, kSvchostPath, world.ethernet, remote("8.8.8.8"), 443, 0, 6}, pw::WfpAction::permit, ""},
      {"DNS from port 53 to elsewhere", {v4, kSvchostPath, world.ethernet, remote("8.8.8.8"), 5353, 53},
       pw::WfpAction::permit, ""},
  };
  for (const auto& c : cases) {
    const auto verdict = world.simWfp.evaluate(c.connection);
    EXPECT_EQ(verdict.action, c.action) << c.name;
    // The name is checked beside the action because a permit alone is ambiguous: it may come from
    // a permit filter or from no filter matching at all, which gives an empty name.
    EXPECT_EQ(verdict.filterName, c.decidedBy) << c.name;
  }
}

// Every filter the limit rests on, on each layer: when its add fails, the answer is false
// and the partly built session is gone with all it held.
TEST(TunnelDnsLimit, AFailedCountedFilterUndoesThePartialSession) {
  // Three filters on two layers give six runs, each in a new world so that one injected failure
  // cannot affect the next.
  for (const char* name : {kTunnelDnsPermitName, kLoopbackDnsPermitName, kDnsBlockName}) {
    for (const auto layer : kDnsPolicyLayers) {
      const std::string label = std::string(name) + (pw::isIpv6Layer(layer) ? " v6" : " v4");
      DnsPolicyWorld world;
      // The corporate VPN brings in filters that do not count towards the result, so the empty
      // listing below shows that they leave with the session too.
      world.addCorporateVpn();
      // Only the filter with this name on this layer is refused. addLayer and the loop over the
      // layers carry on after a failure, so the session does hold other filters by the time it is
      // closed.
      world.simWfp.failFilter({.displayName = name, .layer = layer, .code = code(Win32Error::accessDenied)});
      EXPECT_FALSE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel)) << label;
      EXPECT_FALSE(world.state.dnsFilterSession) << label;
      EXPECT_EQ(world.simWfp.openSessions(), 0u) << label;
      EXPECT_TRUE(world.simWfp.filters().empty()) << label;
      // An empty filter name means that nothing is left to decide even a query through the tunnel.
      // The remote address has to be of the same family as the layer.
      EXPECT_EQ(world.simWfp.evaluate({.layer = layer, .appPath = kSvchostPath, .localInterface = world.tunnel,
                                       .remoteAddress = remote(pw::isIpv6Layer(layer) ? "fd00::53" : "10.64.0.1"),
                                       .remotePort = 53})
                    .filterName,
                "")
          << label;
    }
  }
}

// Two failures are combined: one filter is refused, and then the close that should undo the
// partial session is refused as well.
TEST(TunnelDnsLimit, APartialSessionThatWillNotCloseStaysRecorded) {
  DnsPolicyWorld world;
  world.simWfp.failFilter({.displayName = kTunnelDnsPermitName,
                           .layer = pw::WfpLayer::aleAuthConnectV6,
                           .code = code(Win32Error::accessDenied)});
  // The last argument limits this to one failure. It is met by the close of the partial session,
  // because the close at the start of ApplyDraxoDnsPolicy finds no session recorded and returns
  // before it reaches the engine.
  world.simWfp.failStep(pw::sim::WfpStep::closeEngine, code(Win32Error::accessDenied), 1);
  EXPECT_FALSE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
  // The caller sees the session still set: IPv6 DNS is blocked even through the tunnel.
  ASSERT_TRUE(world.state.dnsFilterSession);
  EXPECT_EQ(world.simWfp.openSessions(), 1u);
  EXPECT_EQ(world.simWfp
                .evaluate({.layer = pw::WfpLayer::aleAuthConnectV6, .appPath = kSvchostPath,
                           .localInterface = world.tunnel, .remoteAddress = remote("fd00::53"), .remotePort = 53})
                .action,
            pw::WfpAction::block);

  // The next close succeeds: the record goes with the session and its filters.
  EXPECT_EQ(CloseDnsFilterSession(*world.wfp, world.state), 0u);
  EXPECT_FALSE(world.state.dnsFilterSession);
  EXPECT_TRUE(world.simWfp.filters().empty());
  // With nothing recorded, closing answers 0 without calling the engine, so it may be repeated.
  EXPECT_EQ(CloseDnsFilterSession(*world.wfp, world.state), 0u);
}

// Losing an other-VPN permit or the local resolver permit must still leave the limit in force and
// the answer true.
TEST(TunnelDnsLimit, FiltersThatDoNotCount) {
  {
    DnsPolicyWorld world;
    world.addCorporateVpn();
    // No layer is given and the permit is lost on both, which leaves the 4 + 3 filters of a world
    // without another VPN.
    world.simWfp.failFilter({.displayName = kOtherVpnDnsPermitName, .code = code(Win32Error::accessDenied)});
    EXPECT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
    EXPECT_EQ(world.filterLines().size(), 7u);
  }
  struct Case {
    const char* name;
    std::function<void(DnsPolicyWorld&)> arrange;
    const char* warning;
  };
  // The number in brackets is the Win32 code: 2 file not found, 3 path not found, 5 access denied,
  // 31 general failure. The overlong path has exactly kProgramPathCapacity characters, three for
  // the drive prefix and the rest filled with 'a', and that length is already refused.
  const Case cases[] = {
      {"program path unreadable", [](auto& w) { w.simIdentity.setExecutablePath(std::nullopt); },
       "WARNING: local network DNS permit not installed (3)"},
      {"program path too long",
       [](auto& w) { w.simIdentity.setExecutablePath("C:\\" + std::string(kProgramPathCapacity - 3, 'a')); },
       "WARNING: local network DNS permit not installed (3)"},
      {"program file missing", [](auto& w) { w.simIdentity.setExecutablePath("C:\\gone\\korvel_vpn.exe"); },
       "WARNING: local network DNS permit not installed (2)"},
      {"application id refused", [](auto& w) { w.simWfp.failAppId(kRunnerPath, code(Win32Error::accessDenied)); },
       "WARNING: local network DNS permit not installed (5)"},
      {"filter refused",
       [](auto& w) {
         w.simWfp.failFilter({.displayName = kLocalResolverPermitName, .code = code(Win32Error::genFailure)});
       },
       "WARNING: local network DNS permit not installed (31)"},
  };
  for (const auto& c : cases) {
    DnsPolicyWorld world;
    c.arrange(world);
    EXPECT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel)) << c.name;
    // The log must hold this one line and nothing else: the permit is tried on the IPv4 layer
    // only, so the warning does not repeat per layer.
    EXPECT_EQ(world.log, Lines{c.warning}) << c.name;
    // The usual seven filters less the local resolver permit.
    EXPECT_EQ(world.filterLines().size(), 6u) << c.name;
    // Without its permit the runner is treated like other programs, and its query to the router
    // falls to the block.
    EXPECT_EQ(world.simWfp
                  .evaluate({.appPath = kRunnerPath, .localInterface = world.ethernet,
                             .remoteAddress = remote("192.168.1.1"), .remotePort = 53})
                  .action,
              pw::WfpAction::block)
        << c.name;
  }
}

// The steps share one world and build on each other, so their order matters: replace, fail to
// close, apply without an adapter, fail to open.
TEST(TunnelDnsLimit, ALaterCallReplacesTheSession) {
  DnsPolicyWorld world;
  const auto second = world.addAdapter({.alias = "KorvelVPN DRAXO", .type = pw::InterfaceType::propVirtual});
  // This probe tells which tunnel the limit names: it is permitted while the session is for
  // world.tunnel and blocked once it is for the second adapter.
  const pw::WfpConnection viaFirst{.appPath = kSvchostPath, .localInterface = world.tunnel,
                                   .remoteAddress = remote("10.64.0.1"), .remotePort = 53};
  ASSERT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
  const auto first = world.state.dnsFilterSession;

  ASSERT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, second));
  EXPECT_NE(world.state.dnsFilterSession, first);
  // The count stays at one because the earlier session is closed before the new one is opened.
  EXPECT_EQ(world.simWfp.openSessions(), 1u);
  EXPECT_EQ(world.filterLines().size(), 7u);
  EXPECT_EQ(world.simWfp.evaluate(viaFirst).action, pw::WfpAction::block);

  // The old session will not close: it stays in force and nothing is added beside it.
  world.simWfp.failStep(pw::sim::WfpStep::closeEngine, code(Win32Error::accessDenied), 1);
  const auto kept = world.state.dnsFilterSession;
  EXPECT_FALSE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
  EXPECT_EQ(world.state.dnsFilterSession, kept);
  EXPECT_EQ(world.simWfp.openSessions(), 1u);
  // Still blocked, although world.tunnel was asked for: the refused close ended the call before a
  // permit for that adapter could be added.
  EXPECT_EQ(world.simWfp.evaluate(viaFirst).action, pw::WfpAction::block);

  // No adapter: the old session still goes, and none takes its place.
  EXPECT_FALSE(ApplyDraxoDnsPolicy(world.ports, world.state, 0));
  // The earlier session is closed before the adapter is checked for 0, so this call answers false
  // and yet removes the limit.
  EXPECT_FALSE(world.state.dnsFilterSession);
  EXPECT_EQ(world.simWfp.openSessions(), 0u);

  // The engine cannot be opened.
  world.simWfp.failStep(pw::sim::WfpStep::openEngine, code(Win32Error::accessDenied), 1);
  EXPECT_FALSE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
  // The state receives a session only after the filters have been tried, so a refused open leaves
  // it empty.
  EXPECT_FALSE(world.state.dnsFilterSession);
  EXPECT_TRUE(world.simWfp.filters().empty());
}

TEST(TunnelDnsLimit, TheSessionIsDynamicSoItsFiltersEndWithTheProcess) {
  DnsPolicyWorld world;
  ASSERT_TRUE(ApplyDraxoDnsPolicy(world.ports, world.state, world.tunnel));
  // Checked first, as the empty listing at the end would otherwise prove nothing.
  EXPECT_FALSE(world.simWfp.filters().empty());
  world.wfp.reset();  // the runner's process ends without closing anything
  EXPECT_TRUE(world.simWfp.filters().empty());
}

}  // namespace
}  // namespace korvel::runner::dns_policy
