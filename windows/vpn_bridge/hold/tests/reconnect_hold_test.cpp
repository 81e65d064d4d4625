#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/debug/sim_debug_output.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/identity/sim_identity.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/vpn_bridge/hold/hold_nodes.h"
#include "windows/vpn_bridge/hold/reconnect_hold.h"

namespace korvel::runner {
namespace {

namespace pw = platform::win;
using namespace std::chrono_literals;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodOutcome;
using toolkit::io::net::IpAddress;

constexpr const char* kRunner = "C:\\Program Files\\KorvelVPN\\korvel_vpn.exe";
constexpr const char* kVpnFolder = "C:\\Program Files\\KorvelVPN\\vpn";
constexpr const char* kSvchost = "C:\\Windows\\System32\\svchost.exe";
constexpr const char* kBrowser = "C:\\Program Files\\Browser\\browser.exe";

// The tick count ahead of the timers by `skew`: a deadline that has come while its callback
// has not run yet.
class SkewedTicks final : public time::Clock {
 public:
  explicit SkewedTicks(const time::Clock& base) : _base(base) {}
  time::MonoTime now() const override { return _base.now() + skew; }
  time::WallTime wallNow() const override { return _base.wallNow() + skew; }
  time::Duration skew{};

 private:
  const time::Clock& _base;
};

class ReconnectHoldTest : public ::testing::Test {
 protected:
  ReconnectHoldTest() {
    files.addFolder(kVpnFolder);
    files.addFolder("C:\\Windows\\System32");
    files.putFile(kRunner, {});
    files.putFile(kSvchost, {});
    for (const char* program : {"wireguard.exe", "xray.exe"}) files.putFile(std::string(kVpnFolder) + "\\" + program, {});
    RegisterReconnectHoldChannel(slot, messenger, state,
                                 ReconnectHoldPorts{.wfp = wfpPort.get(),
                                                    .timers = timerPort.get(),
                                                    .identity = identityPort.get(),
                                                    .debugOutput = debugPort.get(),
                                                    .ticks = &ticks,
                                                    .systemFolder = "C:\\Windows\\System32"});
  }
  ~ReconnectHoldTest() override { CloseReconnectHold(state); }

  MethodOutcome call(const std::string& method, EncodableValue args = {}) {
    MethodChannel app(kReconnectHoldChannelName, messenger);
    auto future = app.invokeMethod(method, std::move(args));
    executor.runUntilIdle();
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }
  bool arm(EncodableMap args) { return call("arm", std::move(args)) == MethodOutcome::success(true); }
  bool armed() {
    std::lock_guard lock(state.lock);
    return state.armed;
  }
  std::uint64_t deadline() {
    std::lock_guard lock(state.lock);
    return state.deadline;
  }
  std::uint64_t nowMs() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(ticks.now().time_since_epoch()).count());
  }
  std::vector<std::string> lines() { return host.facet<pw::sim::SimDebugOutput>().lines(); }
  pw::WfpAction verdict(pw::WfpConnection connection) { return wfp.evaluate(connection).action; }

  time::VirtualClock clock;
  SkewedTicks ticks{clock};
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::channels::BinaryMessenger messenger{executor};
  pw::sim::SimHost host{clock};
  pw::sim::SimFileSystem& files = host.facet<pw::sim::SimFileSystem>();
  pw::sim::SimWfp& wfp = host.facet<pw::sim::SimWfp>();
  std::unique_ptr<pw::WfpPort> wfpPort = pw::makeSimWfpPort(host);
  std::unique_ptr<pw::TimerQueuePort> timerPort = pw::makeSimTimerQueuePort(host);
  std::unique_ptr<pw::IdentityPort> identityPort = pw::makeSimIdentityPort(host);
  std::unique_ptr<pw::DebugOutputPort> debugPort = pw::makeSimDebugOutputPort(host);
  ReconnectHoldState state;
  std::unique_ptr<MethodChannel> slot;
};

TEST_F(ReconnectHoldTest, HoldTimeIsDefaultedAndClamped) {
  struct Case {
    const char* name;
    EncodableMap args;
    std::chrono::milliseconds hold;
  };
  const Case cases[] = {
      {"absent", EncodableMap{{"token", 1}}, 75s},
      {"zero", EncodableMap{{"token", 1}, {"timeoutMs", 0}}, 75s},
      {"negative", EncodableMap{{"token", 1}, {"timeoutMs", -5}}, 75s},
      {"text counts as absent", EncodableMap{{"token", 1}, {"timeoutMs", "9000"}}, 75s},
      {"below the shortest", EncodableMap{{"token", 1}, {"timeoutMs", 1000}}, 5s},
      {"inside", EncodableMap{{"token", 1}, {"timeoutMs", std::int64_t{30000}}}, 30s},
      {"above the longest", EncodableMap{{"token", 1}, {"timeoutMs", 600000}}, 120s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto armedAt = nowMs();
    ASSERT_TRUE(arm(c.args));
    EXPECT_EQ(deadline(), armedAt + static_cast<std::uint64_t>(c.hold.count()));
    executor.advance(c.hold - 1ms);
    EXPECT_TRUE(armed());
    executor.advance(1ms);
    EXPECT_FALSE(armed());
    EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold: released: deadline");
    EXPECT_TRUE(wfp.filters().empty());
    EXPECT_EQ(wfp.openSessions(), 0u);
  }
}

TEST_F(ReconnectHoldTest, ReArmsOfOneSeriesEndAtTheCeiling) {
  const auto t0 = nowMs();
  ASSERT_TRUE(arm({{"token", 1}}));
  executor.advance(60s);
  ASSERT_TRUE(arm({{"token", 2}}));
  EXPECT_EQ(deadline(), t0 + 135000);
  EXPECT_EQ(wfp.openSessions(), 1u);  // the first session closed after the second committed
  executor.advance(60s);
  ASSERT_TRUE(arm({{"token", 3}}));
  EXPECT_EQ(deadline(), t0 + 150000);
  executor.advance(30s - 1ms);
  EXPECT_TRUE(armed());
  executor.advance(1ms);
  EXPECT_FALSE(armed());

  // The next arm starts a new series.
  ASSERT_TRUE(arm({{"token", 4}}));
  EXPECT_EQ(deadline(), nowMs() + 75000);
}

TEST_F(ReconnectHoldTest, AnArmPastTheCeilingReleasesAndIsRefused) {
  ASSERT_TRUE(arm({{"token", 1}, {"timeoutMs", 120000}}));
  executor.advance(119s);
  ASSERT_TRUE(arm({{"token", 1}, {"timeoutMs", 120000}}));  // deadline 150 s
  // The deadline has come but its callback has not run yet.
  ticks.skew = 31s;
  EXPECT_FALSE(arm({{"token", 1}}));
  EXPECT_FALSE(armed());
  EXPECT_TRUE(wfp.filters().empty());
  const auto out = lines();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], "KorvelVPN reconnect hold: released: ceiling reached");
  EXPECT_EQ(out.back(), "KorvelVPN reconnect hold refused: ceiling (1460)");
  executor.runUntilIdle();
  EXPECT_EQ(lines().size(), out.size());  // the old timer finds nothing to end
}

TEST_F(ReconnectHoldTest, ArmsWithoutTokenAndReleasesFollowTheTokenRule) {
  const auto t0 = nowMs();
  ASSERT_TRUE(arm({{"token", std::int64_t{7}}}));
  EXPECT_EQ(call("arm", EncodableMap{{"timeoutMs", 1000}}), MethodOutcome::success(false));
  EXPECT_EQ(call("arm", EncodableMap{{"token", "8"}}), MethodOutcome::success(false));
  EXPECT_EQ(call("arm", EncodableValue("token")), MethodOutcome::success(false));
  EXPECT_TRUE(armed());
  EXPECT_EQ(deadline(), t0 + 75000);

  EXPECT_EQ(call("release", EncodableMap{{"token", 6}}), MethodOutcome::success(true));  // stale
  EXPECT_TRUE(armed());
  EXPECT_EQ(call("release", EncodableMap{{"token", 7}}), MethodOutcome::success(true));
  EXPECT_FALSE(armed());
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold: released: released by the app");

  ASSERT_TRUE(arm({{"token", 9}}));
  EXPECT_EQ(call("release"), MethodOutcome::success(true));  // no token: any hold ends
  EXPECT_FALSE(armed());
  EXPECT_EQ(call("release"), MethodOutcome::success(true));  // nothing armed: nothing logged
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold: released: released by the app");
  const auto out = lines();
  EXPECT_EQ(std::count(out.begin(), out.end(), "KorvelVPN reconnect hold: released: released by the app"), 2);

  for (const char* method : {"Arm", "status", "extend"}) EXPECT_TRUE(call(method).isNotImplemented()) << method;
}

TEST_F(ReconnectHoldTest, AFailedArmKeepsTheHoldOfAnotherTokenAndEndsItsOwn) {
  ASSERT_TRUE(arm({{"token", 1}}));
  wfp.failFilter({.displayName = "KorvelVPN reconnect hold: VPN node",
                  .layer = pw::WfpLayer::aleAuthConnectV6,
                  .code = pw::code(pw::Win32Error::accessDenied)});
  auto withToken = [](int token) { return EncodableMap{{"token", token}, {"nodes", EncodableList{"2001:db8::1"}}}; };
  const auto ids = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& active : wfp.filters()) out.push_back(active.id);
    return out;
  };
  const auto before = ids();
  EXPECT_FALSE(arm(withToken(2)));
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold refused: nodes (5)");
  EXPECT_TRUE(armed());
  EXPECT_EQ(ids(), before);  // nothing of the failed arm is in force
  EXPECT_EQ(wfp.openSessions(), 1u);

  EXPECT_FALSE(arm(withToken(1)));
  EXPECT_FALSE(armed());
  EXPECT_EQ(lines()[lines().size() - 2], "KorvelVPN reconnect hold: released: arm failed");
  EXPECT_TRUE(wfp.filters().empty());
}

TEST_F(ReconnectHoldTest, StepFailuresAreRefusedWithTheirNames) {
  struct Case {
    pw::sim::WfpStep step;
    const char* line;
  };
  const Case cases[] = {
      {pw::sim::WfpStep::openEngine, "KorvelVPN reconnect hold refused: engine open (5)"},
      {pw::sim::WfpStep::beginTransaction, "KorvelVPN reconnect hold refused: transaction (5)"},
      {pw::sim::WfpStep::commitTransaction, "KorvelVPN reconnect hold refused: commit (5)"},
  };
  for (const auto& c : cases) {
    wfp.failStep(c.step, pw::code(pw::Win32Error::accessDenied), 1);
    EXPECT_FALSE(arm({{"token", 1}}));
    EXPECT_EQ(lines().back(), c.line);
    EXPECT_EQ(wfp.openSessions(), 0u);
  }
  pw::sim::SimIdentity& identity = host.facet<pw::sim::SimIdentity>();
  identity.setExecutablePath(std::nullopt);
  EXPECT_FALSE(arm({{"token", 1}}));
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold refused: own path (3)");
  identity.setExecutablePath(std::string(kRunner));
  wfp.failAppId(kRunner, pw::code(pw::Win32Error::accessDenied));
  EXPECT_FALSE(arm({{"token", 1}}));
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold refused: own app id (5)");
  EXPECT_EQ(wfp.openSessions(), 0u);
}

TEST_F(ReconnectHoldTest, WhileArmedOnlyTrafficOfTheSwitchGetsThrough) {
  const auto v4 = [](const char* text) { return *IpAddress::parse(text); };
  const std::string wireguard = std::string(kVpnFolder) + "\\wireguard.exe";
  ASSERT_TRUE(arm({{"token", 1}, {"nodes", EncodableList{" 203.0.113.9 ", "[2001:db8::7]", 5, "203.0.113.9"}}}));
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold: armed");

  using L = pw::WfpLayer;
  struct Case {
    const char* name;
    pw::WfpConnection connection;
    pw::WfpAction expected;
  };
  const Case whileArmed[] = {
      {"a browser to the internet",
       {.layer = L::aleAuthConnectV4, .appPath = kBrowser, .remoteAddress = v4("93.184.216.34"), .remotePort = 443},
       pw::WfpAction::block},
      {"a browser over IPv6",
       {.layer = L::aleAuthConnectV6, .appPath = kBrowser, .remoteAddress = v4("2606:2800::1"), .remotePort = 443},
       pw::WfpAction::block},
      {"an inbound accept from the internet",
       {.layer = L::aleAuthRecvAcceptV4, .appPath = kBrowser, .remoteAddress = v4("198.51.100.4"), .localPort = 8080},
       pw::WfpAction::block},
      {"the resolver without allowDns",
       {.layer = L::aleAuthConnectV4, .appPath = kSvchost, .remoteAddress = v4("8.8.8.8"), .remotePort = 53},
       pw::WfpAction::block},
      {"the runner", {.layer = L::aleAuthConnectV4, .appPath = kRunner, .remoteAddress = v4("93.184.216.34")},
       pw::WfpAction::permit},
      {"an engine", {.layer = L::aleAuthConnectV6, .appPath = wireguard, .remoteAddress = v4("2606:2800::1")},
       pw::WfpAction::permit},
      {"the VPN node", {.layer = L::aleAuthConnectV4, .appPath = kBrowser, .remoteAddress = v4("203.0.113.9")},
       pw::WfpAction::permit},
      {"the IPv6 VPN node", {.layer = L::aleAuthRecvAcceptV6, .appPath = kBrowser, .remoteAddress = v4("2001:db8::7")},
       pw::WfpAction::permit},
      {"loopback",
       {.layer = L::aleAuthConnectV4, .appPath = kBrowser, .remoteAddress = v4("127.0.0.1"), .loopback = true},
       pw::WfpAction::permit},
      {"the local network", {.layer = L::aleAuthConnectV4, .appPath = kBrowser, .remoteAddress = v4("192.168.1.20")},
       pw::WfpAction::permit},
      {"IPv6 link-local", {.layer = L::aleAuthRecvAcceptV6, .appPath = kBrowser, .remoteAddress = v4("fe80::1")},
       pw::WfpAction::permit},
      {"DHCP",
       {.layer = L::aleAuthConnectV4, .appPath = kSvchost, .remoteAddress = v4("93.184.216.1"), .remotePort = 67,
        .localPort = 68, .ipProtocol = 17},
       pw::WfpAction::permit},
      {"DHCP over TCP is not DHCP",
       {.layer = L::aleAuthConnectV4, .appPath = kSvchost, .remoteAddress = v4("93.184.216.1"), .remotePort = 67,
        .localPort = 68, .ipProtocol = 6},
       pw::WfpAction::block},
  };
  for (const auto& c : whileArmed) EXPECT_EQ(verdict(c.connection), c.expected) << c.name;

  const pw::WfpConnection resolver{
      .layer = L::aleAuthConnectV4, .appPath = kSvchost, .remoteAddress = v4("8.8.8.8"), .remotePort = 53};
  const pw::WfpConnection resolverToOtherPort{
      .layer = L::aleAuthConnectV4, .appPath = kSvchost, .remoteAddress = v4("8.8.8.8"), .remotePort = 853};
  ASSERT_TRUE(arm({{"token", 2}, {"allowDns", true}}));
  EXPECT_EQ(verdict(resolver), pw::WfpAction::permit);
  EXPECT_EQ(verdict(resolverToOtherPort), pw::WfpAction::block);
  // The re-arm's node list replaced the first one.
  EXPECT_EQ(verdict(whileArmed[6].connection), pw::WfpAction::block);

  ShutdownReconnectHold(state);
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold: released: shutdown");
  EXPECT_TRUE(wfp.filters().empty());
  for (const auto& c : whileArmed) EXPECT_EQ(verdict(c.connection), pw::WfpAction::permit) << c.name;
}

TEST_F(ReconnectHoldTest, MissingEngineProgramsAndResolverDoNotFailTheArm) {
  files.putFile(kSvchost, {});
  wfp.failAppId(kSvchost, pw::code(pw::Win32Error::fileNotFound));
  ASSERT_TRUE(arm({{"token", 1}, {"allowDns", true}}));
  std::size_t enginePermits = 0;
  std::size_t resolverPermits = 0;
  for (const auto& active : wfp.filters()) {
    enginePermits += active.filter.displayName == "KorvelVPN reconnect hold: VPN engine";
    resolverPermits += active.filter.displayName == "KorvelVPN reconnect hold: system resolver";
  }
  EXPECT_EQ(enginePermits, 2u * 4u);  // wireguard.exe and xray.exe on each layer
  EXPECT_EQ(resolverPermits, 0u);
}

TEST_F(ReconnectHoldTest, FiltersAreTerminatingPermitsOverOneBlockPerLayer) {
  ASSERT_TRUE(arm({{"token", 1}}));
  for (const auto layer : {pw::WfpLayer::aleAuthConnectV4, pw::WfpLayer::aleAuthConnectV6,
                           pw::WfpLayer::aleAuthRecvAcceptV4, pw::WfpLayer::aleAuthRecvAcceptV6}) {
    std::size_t blocks = 0;
    for (const auto& active : wfp.filters()) {
      if (active.filter.layer != layer) continue;
      if (active.filter.action == pw::WfpAction::block) {
        ++blocks;
        EXPECT_EQ(active.filter.weight, 1);
        EXPECT_TRUE(active.filter.conditions.empty());
      } else {
        EXPECT_EQ(active.filter.weight, 12);
      }
    }
    EXPECT_EQ(blocks, 1u);
  }
}

TEST_F(ReconnectHoldTest, ClosingTheWindowEndsTheHoldAndItsTimers) {
  ASSERT_TRUE(arm({{"token", 1}}));
  CloseReconnectHold(state);
  EXPECT_EQ(lines().back(), "KorvelVPN reconnect hold: released: shutdown");
  EXPECT_TRUE(wfp.filters().empty());
  EXPECT_EQ(state.timerQueue, nullptr);
  const auto count = lines().size();
  executor.advance(80s);
  EXPECT_EQ(lines().size(), count);
  slot.reset();
  EXPECT_FALSE(messenger.hasMessageHandler(kReconnectHoldChannelName));
}

TEST(ReconnectHoldNodesTest, KeepsDistinctAddressesOnly) {
  EXPECT_EQ(ParseHoldNodes({"[2001:db8::1]", " 198.51.100.7 ", "198.51.100.7", "0.0.0.0", "::", "[::]",
                            "vpn.example.com", "\t198.51.100.8", std::string(65, '1'), "", "[]"}),
            (std::vector<IpAddress>{*IpAddress::parse("2001:db8::1"), *IpAddress::parse("198.51.100.7")}));
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i) many.push_back("10.0.0." + std::to_string(i));
  const auto parsed = ParseHoldNodes(many);
  ASSERT_EQ(parsed.size(), kMaxHoldNodes);
  EXPECT_EQ(parsed.back(), *IpAddress::parse("10.0.0.32"));
}

}  // namespace
}  // namespace korvel::runner
