// The order in which a new flow is offered: the local network router, the application
// routes, the tunnel's dialer; and how the packet path tells the routes that a flow ended.
#include "native/draxo/tunnel/tunnel.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvel::core::tunnel {
namespace {

using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;
using testing::ip;

// Dials that either connect (one end of an in-memory pipe) or fail; every one is recorded
// as "name network address" and, for routed dials, " route=<dest>".
class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(_mu);
    _entries.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(_mu);
    return _entries;
  }

 private:
  mutable std::mutex _mu;
  std::vector<std::string> _entries;
};

class RecordingDialer : public runtime::Dialer {
 public:
  RecordingDialer(runtime::Runtime& rt, std::shared_ptr<Journal> journal, std::string name, bool connects)
      : _rt(rt), _journal(std::move(journal)), _name(std::move(name)), _connects(connects) {}

  asio::awaitable<ConnResult> dial(runtime::CancelToken, std::string network, std::string address) override {
    _journal->add(_name + " " + network + " " + address);
    co_return answer();
  }

 protected:
  ConnResult answer() {
    if (!_connects) return runtime::Error::make(runtime::ErrorKind::refused);
    auto pipe = runtime::makePipe(_rt);
    _kept.push_back(pipe.second);
    return pipe.first;
  }
  runtime::Runtime& _rt;
  std::shared_ptr<Journal> _journal;
  std::string _name;
  bool _connects;
  std::vector<std::shared_ptr<runtime::Conn>> _kept;
};

class RecordingRouteDialer final : public RecordingDialer, public AppRouteDialer {
 public:
  using RecordingDialer::RecordingDialer;
  asio::awaitable<ConnResult> dialAppRoute(runtime::CancelToken, std::string network, std::string address,
                                           AppDestination route) override {
    _journal->add(_name + " " + network + " " + address + " route=" + route.dest);
    lastCounters = route.apps;
    co_return answer();
  }
  std::shared_ptr<AppRouteCounters> lastCounters;
};

enum class RouterMode { declines, answers, handsOn };

class FakeRouter final : public localnet::localNetRouter {
 public:
  FakeRouter(std::shared_ptr<Journal> journal, RouterMode mode, std::set<std::string> local = {})
      : _journal(std::move(journal)), _mode(mode), _local(std::move(local)) {}

  std::optional<std::vector<std::string>> explicitServers(std::string_view) const override { return std::nullopt; }
  asio::awaitable<std::optional<localnet::DnsBytes>> explicitAnswer(runtime::CancelToken,
                                                                    localnet::DnsBytes) override {
    co_return std::nullopt;
  }
  bool covers(std::string_view address) const override { return _local.count(std::string(address)) > 0; }
  bool hasOverrides() const override { return false; }
  bool localNetworkUp() const override { return true; }
  void setOverridesInDialer() override {}
  asio::awaitable<localnet::LocalDial> dial(runtime::CancelToken ctx, std::string network, std::string address,
                                            localnet::TunnelDialFunc tunnel) override {
    _journal->add("router " + network + " " + address);
    localnet::LocalDial out;
    if (_mode == RouterMode::answers) {
      out.handled = true;
      out.conn = runtime::Error::make(runtime::ErrorKind::unreachable, "local answer");
    } else if (_mode == RouterMode::handsOn) {
      out.handled = true;
      auto onward = tunnel(ctx);
      out.conn = co_await std::move(onward);
    }
    co_return out;
  }

 private:
  std::shared_ptr<Journal> _journal;
  RouterMode _mode;
  std::set<std::string> _local;
};

// A tunnel over a dialer of the test's choice, with an owner service that names one
// program for every flow.
struct DialWorld {
  explicit DialWorld(bool routeDialer = false, bool tunnelConnects = true) {
    if (routeDialer) {
      routed = std::make_shared<RecordingRouteDialer>(rt, journal, "split", tunnelConnects);
      carrier = routed;
    } else {
      carrier = std::make_shared<RecordingDialer>(rt, journal, "carrier", tunnelConnects);
    }
    auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), carrier, writer, [] {});
    if (!made) {
      ADD_FAILURE() << made.error().message();
      return;
    }
    tunnel = *made;
  }
  ~DialWorld() {
    if (tunnel) tunnel->Stop();
    clock.runUntilIdle();
  }

  OwnerResolver owners() {
    return [owner = owner](int, const netstack::IpAddress&, std::uint16_t, const netstack::IpAddress&,
                           std::uint16_t) { return *owner; };
  }

  ConnResult dial(const netstack::TransportEndpointId& id, bool udp = false) {
    auto outcome = runtime::testing::start(rt, tunnel->dialFlow(runtime::CancelToken(), udp, udp ? "udp" : "tcp",
                                                                id.destination(), id));
    clock.runUntilIdle();
    if (!outcome.value()) {
      ADD_FAILURE() << "the dial did not finish";
      return runtime::Error::make(runtime::ErrorKind::other, "unfinished");
    }
    return *outcome.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  testing::RecordingWriter writer;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<RecordingDialer> carrier;
  std::shared_ptr<RecordingRouteDialer> routed;
  std::shared_ptr<std::string> owner = std::make_shared<std::string>("c:\\apps\\chat.exe");
  std::shared_ptr<Tunnel> tunnel;
};

netstack::TransportEndpointId flowTo(std::string_view destination, std::uint16_t port,
                                     std::uint16_t sourcePort = 50000) {
  return netstack::TransportEndpointId{.localAddress = ip(destination),
                                       .localPort = port,
                                       .remoteAddress = ip("10.203.0.2"),
                                       .remotePort = sourcePort};
}

using Entries = std::vector<std::string>;

struct OrderCase {
  const char* name;
  bool router;
  RouterMode mode;
  bool routeDialer;
  bool physical;
  std::string route;  // the owner's route; empty: no routes installed
  Entries dials;
  bool ok;
  std::string status;  // AppRoutesStatus after the dial
};

class DialFlowOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DialFlowOrder, OffersTheFlowInTurn) {
  const OrderCase& c = GetParam();
  DialWorld w(c.routeDialer);
  if (c.router) w.tunnel->setLocalNet(std::make_shared<FakeRouter>(w.journal, c.mode));
  if (c.physical) w.tunnel->setPhysical(std::make_shared<RecordingDialer>(w.rt, w.journal, "physical", true));
  if (!c.route.empty()) {
    ASSERT_TRUE(w.tunnel->SetAppRoutes("{\"C:/Apps/Chat.exe\":\"" + c.route + "\"}", w.owners()));
  }
  auto dialed = w.dial(flowTo("203.0.113.7", 443));
  EXPECT_EQ(w.journal->entries(), c.dials);
  EXPECT_EQ(static_cast<bool>(dialed), c.ok);
  EXPECT_EQ(w.tunnel->AppRoutesStatus(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialFlowOrder,
    ::testing::Values(
        OrderCase{"NoRouterNoRoutes", false, RouterMode::declines, false, true, "",
                  {"carrier tcp 203.0.113.7:443"}, true, "off"},
        OrderCase{"RouterAnswersAlone", true, RouterMode::answers, false, true, "direct",
                  {"router tcp 203.0.113.7:443"}, false, "apps=1 lookups=0 hinted=0 direct=0 fallback=0"},
        OrderCase{"RouterDeclinesThenRoute", true, RouterMode::declines, false, true, "direct",
                  {"router tcp 203.0.113.7:443", "physical tcp 203.0.113.7:443"}, true,
                  "apps=1 lookups=1 hinted=0 direct=1 fallback=0"},
        OrderCase{"RouterHandsOnThroughRoutes", true, RouterMode::handsOn, false, false, "55",
                  {"router tcp 203.0.113.7:443", "carrier tcp 203.0.113.7:443"}, true,
                  "apps=1 lookups=1 hinted=0 direct=0 fallback=1"},
        OrderCase{"DirectWithoutPhysicalFallsBack", false, RouterMode::declines, false, false, "direct",
                  {"carrier tcp 203.0.113.7:443"}, true, "apps=1 lookups=1 hinted=0 direct=0 fallback=1"},
        OrderCase{"ExitWithoutRouteDialerFallsBack", false, RouterMode::declines, false, true, "55",
                  {"carrier tcp 203.0.113.7:443"}, true, "apps=1 lookups=1 hinted=0 direct=0 fallback=1"},
        OrderCase{"RouteDialerTakesTheRoute", false, RouterMode::declines, true, true, "55",
                  {"split tcp 203.0.113.7:443 route=55"}, true, "apps=1 lookups=1 hinted=0 direct=0 fallback=0"},
        OrderCase{"RouteDialerTakesDirectToo", false, RouterMode::declines, true, true, "direct",
                  {"split tcp 203.0.113.7:443 route=direct"}, true, "apps=1 lookups=1 hinted=0 direct=0 fallback=0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialFlow, AFailedDirectRouteFailsTheFlowWithoutTheTunnel) {
  DialWorld w;
  w.tunnel->setPhysical(std::make_shared<RecordingDialer>(w.rt, w.journal, "physical", false));
  ASSERT_TRUE(w.tunnel->SetAppRoutes(R"({"c:\\apps\\chat.exe":"direct"})", w.owners()));
  auto dialed = w.dial(flowTo("203.0.113.7", 443));
  EXPECT_FALSE(dialed);
  EXPECT_EQ(w.journal->entries(), (Entries{"physical tcp 203.0.113.7:443"}));
  EXPECT_EQ(w.tunnel->AppRoutesStatus(), "apps=1 lookups=1 hinted=0 direct=0 fallback=0");
}

TEST(DialFlow, AnUnroutedOwnerTakesTheTunnelsDialer) {
  DialWorld w(true);
  *w.owner = "c:\\apps\\other.exe";
  ASSERT_TRUE(w.tunnel->SetAppRoutes(R"({"c:\\apps\\chat.exe":"direct"})", w.owners()));
  EXPECT_TRUE(w.dial(flowTo("203.0.113.7", 443)));
  EXPECT_EQ(w.journal->entries(), (Entries{"split tcp 203.0.113.7:443"}));
}

TEST(DialFlow, TheRouteDialerCountsInTheInstalledSet) {
  DialWorld w(true);
  ASSERT_TRUE(w.tunnel->SetAppRoutes(R"({"c:\\apps\\chat.exe":"55"})", w.owners()));
  ASSERT_TRUE(w.dial(flowTo("203.0.113.7", 443)));
  ASSERT_NE(w.routed->lastCounters, nullptr);
  w.routed->lastCounters->hinted.fetch_add(1);
  EXPECT_EQ(w.tunnel->AppRoutesStatus(), "apps=1 lookups=1 hinted=1 direct=0 fallback=0");
}

struct StatusCase {
  const char* name;
  bool routeDialer;
  std::string routes;
  std::string status;
};

class SetAppRoutesStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SetAppRoutesStatus, AnswersWhatWasInstalled) {
  DialWorld w(GetParam().routeDialer);
  auto answer = w.tunnel->SetAppRoutes(GetParam().routes, w.owners());
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(*answer, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetAppRoutesStatus,
    ::testing::Values(StatusCase{"Cleared", false, "  {} ", "cleared"},
                      StatusCase{"ClearedWithRouteDialer", true, "", "cleared"},
                      StatusCase{"InstalledOnRouteDialer", true, R"({"a.exe":"direct"})", "installed"},
                      StatusCase{"InstalledWithoutRouteDialer", false, R"({"a.exe":"direct"})",
                                 "installed (no routing entry: other VPNs follow the tunnel)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetAppRoutes, ARefusedSetKeepsTheOneInForceAndANewSetCountsFromZero) {
  DialWorld w;
  ASSERT_TRUE(w.tunnel->SetAppRoutes(R"({"c:\\apps\\chat.exe":"55"})", w.owners()));
  ASSERT_TRUE(w.dial(flowTo("203.0.113.7", 443)));
  auto refused = w.tunnel->SetAppRoutes(R"({"c:\\apps\\chat.exe":"vpn"})", w.owners());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid app route");
  EXPECT_EQ(w.tunnel->AppRoutesStatus(), "apps=1 lookups=1 hinted=0 direct=0 fallback=1");
  ASSERT_TRUE(w.tunnel->SetAppRoutes(R"({"c:\\apps\\chat.exe":"55","b.exe":"direct"})", w.owners()));
  EXPECT_EQ(w.tunnel->AppRoutesStatus(), "apps=2 lookups=0 hinted=0 direct=0 fallback=0");
  ASSERT_TRUE(w.tunnel->SetAppRoutes("{}", w.owners()));
  EXPECT_EQ(w.tunnel->AppRoutesStatus(), "off");
}

TEST(LocalFlow, IsWhatTheRouterCovers) {
  DialWorld w;
  EXPECT_FALSE(w.tunnel->localFlow(flowTo("192.168.1.5", 80)));
  w.tunnel->setLocalNet(std::make_shared<FakeRouter>(w.journal, RouterMode::declines,
                                                     std::set<std::string>{"192.168.1.5:80", "[fd00::5]:80"}));
  EXPECT_TRUE(w.tunnel->localFlow(flowTo("192.168.1.5", 80)));
  EXPECT_TRUE(w.tunnel->localFlow(netstack::TransportEndpointId{
      .localAddress = ip("fd00::5"), .localPort = 80, .remoteAddress = ip("fd20::2"), .remotePort = 5}));
  EXPECT_FALSE(w.tunnel->localFlow(flowTo("192.168.1.5", 81)));
}

// Through the packet path: a flow whose dial fails ends at once; the next packet from the
// same socket opens a new flow, and when another program now owns that port its route is
// looked up afresh rather than inherited from the cache.
class FlowEnd : public ::testing::TestWithParam<bool> {};

TEST_P(FlowEnd, AnEndedFlowsOwnerIsNotInheritedByTheNextFlowOfItsPort) {
  const bool udp = GetParam();
  testing::TunnelFixture f;
  auto owner = std::make_shared<std::string>("c:\\apps\\browser.exe");
  auto asked = std::make_shared<int>(0);
  OwnerResolver owners = [owner, asked](int, const netstack::IpAddress&, std::uint16_t, const netstack::IpAddress&,
                                        std::uint16_t) {
    ++*asked;
    return *owner;
  };
  ASSERT_TRUE(f.tunnel->SetAppRoutes(R"({"c:\\apps\\browser.exe":"direct","c:\\apps\\game.exe":"55"})", owners));
  const auto opening = testing::bytesOfPacket(
      udp ? netstack::testing::udpPacket(ip("10.203.0.2"), 40000, ip("203.0.113.9"), 443, testing::bytesOf("hi"))
          : netstack::testing::tcpSegment(ip("10.203.0.2"), ip("203.0.113.9"), 5000, {}, 0x02 /* SYN */, 40000));
  ASSERT_FALSE(f.inject({opening}));
  ASSERT_EQ(*asked, 1);
  *owner = "c:\\apps\\game.exe";
  f.clock.advance(std::chrono::seconds(1));
  ASSERT_FALSE(f.inject({opening}));
  EXPECT_EQ(*asked, 2);
  EXPECT_EQ(f.dialer->dials().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, FlowEnd, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Udp" : "Tcp"); });

}  // namespace
}  // namespace korvel::core::tunnel
