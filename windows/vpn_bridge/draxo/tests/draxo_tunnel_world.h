/*
 * Builds a machine with one physical route and a scripted core in the constructor, then lets tests
 * drive the bridge through channel calls and compare the machine with how it stood before any
 * start. That earlier state is initialRoutes, which expectNothingLeft() holds against the IPv4
 * routes once a tunnel is down. The adapter's LUID joins the two halves: the simulated host hands
 * it out, and the scripted core reply carries it back to the bridge as text. A call whose worker
 * waits on the virtual clock goes through draxoWhileTimeMoves(), which pushes that clock forward.
 */
#pragma once

// A Draxo tunnel's world over the simulated host and the fake core: a physical Ethernet
// interface with its default route, the adapter the core "creates", the core scripted to
// bring the tunnel up on it, and checks of what a start leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/vpn_bridge/draxo/tests/fake_core_bridge.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::draxo_testing {

namespace pw = platform::win;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;

// Both ids are 32 lower-case hex digits, the form admitted as an operation id, and they differ, so
// one can name an operation that is not running.
inline constexpr const char* kId = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kOtherId = "fedcba9876543210fedcba9876543210";
inline const toolkit::channels::Bytes kSeed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class DraxoTunnelWorld : public FakeCoreBridge {
 protected:
  DraxoTunnelWorld() {
    ethernet = sim.addInterface({.alias = "Ethernet", .description = "Intel(R) Ethernet Connection"});
    simDns.addInterface(ethernet);
    ipPort->createUnicastAddress({.luid = ethernet, .address = ipOf("192.168.1.20"), .onLinkPrefixLength = 24});
    ipPort->createRoute({.luid = ethernet, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf("192.168.1.1")});
    // The adapter the core creates.
    adapter = sim.addInterface(
        {.alias = "KorvelVPN DRAXO", .description = "Wintun Userspace Tunnel", .type = pw::InterfaceType::propVirtual});
    simDns.addInterface(adapter);
    adapterIndex = ipPort->luidToIndex(adapter).value;
    // Taken once the Ethernet default route exists and before any start, so that route counts as
    // part of the untouched machine.
    initialRoutes = routes();
    placeFakeCore();
    // Scripted last because fake is an empty optional until placeFakeCore() fills it, and the
    // reply needs the adapter's LUID.
    fake->setReply("DraxoStartPrepared", upReply());
  }

  // The parse result is dereferenced unchecked, so text must be a valid address literal.
  static netstack::IpAddress ipOf(const char* text) { return *netstack::IpAddress::parse(text); }

  // Reads adapter at call time; before the adapter is added the reply would say luid=0.
  std::string upReply() const {
    return "OK carriers=203.0.113.7,203.0.113.8 mtu=1400 dns=10.203.0.1,10.203.0.9 luid=" + std::to_string(adapter);
  }

  std::vector<std::string> routes(pw::IpFamily family = pw::IpFamily::ipv4) {
    return runner::testing::routeLines(*ipPort, family);
  }

  static EncodableMap connectArgs(const std::string& id = kId) {
    EncodableMap args{{"profile", "signed-envelope"},
                      {"seed", kSeed},
                      {"trust_roots", R"({"roots":[]})"},
                      {"features", "draxo2"}};
    // An empty id leaves the key out altogether instead of sending an empty string.
    if (!id.empty()) args.set("operation_id", id);
    return args;
  }

  MethodOutcome draxo(const std::string& method, EncodableValue args = {}) {
    return call(kDraxoChannelName, method, std::move(args));
  }

  // The call's answer, moving virtual time on whenever a worker waits on it.
  MethodOutcome draxoWhileTimeMoves(const std::string& method, EncodableValue args) {
    auto future = send(kDraxoChannelName, method, std::move(args));
    // Measured on the steady clock, not the virtual one, so a call that never answers fails the
    // test after 20 seconds instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(std::chrono::milliseconds(1));
      // Virtual time moves only once a worker is seen parked, so a wait cannot be skipped before
      // it begins. A worker waiting one virtual second needs 20 of these 50 ms steps.
      if (waits.awaitParked(1, std::chrono::milliseconds(2))) clock.advance(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }

  // Nothing of a Draxo tunnel is left on the machine or in the bridge.
  void expectNothingLeft() {
    EXPECT_EQ(routes(), initialRoutes);
    // The fixture adds no IPv6 route, so the expected list is empty and needs no snapshot.
    EXPECT_EQ(routes(pw::IpFamily::ipv6), std::vector<std::string>{});
    EXPECT_EQ(simWfp.openSessions(), 0u);
    const auto dns = simDns.interfaceSettings(adapter);
    // A failed assertion returns from this function before dns is dereferenced, so the checks
    // below it do not run then.
    ASSERT_TRUE(dns);
    EXPECT_FALSE(dns->staticServers) << "the adapter keeps static name servers";
    EXPECT_EQ(bridge->draxoTunnel.tunnelAdapterLuid.load(), 0u);
    EXPECT_EQ(bridge->draxoTunnel.tunnelInterfaceIndex.load(), 0u);
    EXPECT_TRUE(bridge->draxoTunnel.carrierRoutes.empty());
    EXPECT_EQ(bridge->engineState, 0);
    EXPECT_EQ(bridge->activeProtocol, "");
    EXPECT_EQ(fake->outstandingStrings(), 0);
  }

  // These references are bound to the inherited host before the constructor body runs, which
  // already uses sim and simDns.
  pw::sim::SimIpHelper& sim = host.facet<pw::sim::SimIpHelper>();
  pw::sim::SimDns& simDns = host.facet<pw::sim::SimDns>();
  pw::sim::SimWfp& simWfp = host.facet<pw::sim::SimWfp>();
  pw::InterfaceLuid ethernet = 0;
  pw::InterfaceLuid adapter = 0;
  pw::InterfaceIndex adapterIndex = 0;
  std::vector<std::string> initialRoutes;
};

}  // namespace korvel::runner::draxo_testing
