/*
 * Checks what the tunnel reports about itself (metrics, features, carrier status, connect stages,
 * last error and the quality reply) after driving it into known states. LiveTunnel runs on the
 * system clock with real sockets, so its results are polled for; TunnelFixture has a scripted
 * dialer and a clock that the test moves. Carrier data comes from pools built here whose dials are
 * refused, passed through carrierSources() and attachCarriers(). Several tests compare key order
 * too, so moving a key can fail a test although its value is right.
 */
#include "lib/json/reader.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"
#include "native/draxo/sshcarrier/carriers/tunnel_carriers.h"
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"
#include "native/draxo/pools/plan/carrier_plan.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/pools/hybrid/hybrid_pool.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/quality/reply.h"
#include "native/draxo/stages/connect/connect_stages.h"
#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"
#include "native/draxo/tunnel/tunnel.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace korvel::core::tunnel {
namespace {

// The protocol-1 pool's switches that the start leaves on.
const std::string kPoolSwitches = "stall_steering,udp_rehome,dns_hedge";

using namespace std::chrono_literals;
using testing::bytesOfPacket;
using testing::ip;
using testing::TunnelFixture;

// ASSERT macros need a function returning void, so bad text is recorded with ADD_FAILURE and the
// caller goes on with an empty object.
json::Json parsed(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc) {
    ADD_FAILURE() << "not JSON: " << text;
    return json::Json::object();
  }
  return *doc;
}

std::vector<std::string> keysOf(const json::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// A SYN from the adapter's side to `destination`:`port`.
std::vector<std::byte> syn(std::string_view source, std::uint16_t sourcePort, std::string_view destination,
                           std::uint16_t port) {
  using namespace netstack;
  using namespace netstack::testing;
  // A bare 20-byte TCP header: the data offset is 5 words of 4 bytes, kept in the high half of
  // byte 12 (5 << 4 = 0x50), and 0x02 is the SYN flag. The checksum is stored last, since it
  // covers the other fields and must be computed while its own two bytes are still zero.
  std::vector<std::byte> segment(20);
  store16(segment, 0, sourcePort);
  store16(segment, 2, port);
  store32(segment, 4, 5000);
  store8(segment, 12, 5 << 4);
  store8(segment, 13, 0x02);
  store16(segment, 14, 65535);
  store16(segment, 16, transportChecksum(ip(source), ip(destination), kProtocolTcp, segment));
  return bytesOfPacket(ipPacket(ip(source), ip(destination), kProtocolTcp, segment));
}

// A loopback port with nothing listening on it.
std::uint16_t closedLoopbackPort() {
  // The port in addr stays 0, so bind lets the system choose a free one and getsockname reads it
  // back. The socket never listens and is closed before the return. A failure gives 0, which the
  // caller has to check.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A tunnel on real time whose flows are dialled through the operating system's sockets.
struct LiveTunnel {
  // A constructor cannot use ASSERT, so a failure leaves tunnel null and each test checks it
  // first. The callback holds this, so the object must stay where it was built.
  LiveTunnel() {
    auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), dialer, writer, [this] { ++carrierClosed; });
    if (!made) {
      ADD_FAILURE() << made.error().message();
      return;
    }
    tunnel = std::move(*made);
  }
  // Stops first, then polls until this is the last reference, so the flow tasks are gone before
  // the writer, dialer and runtime they use are destroyed. The wait is bounded by kHangGuard: a
  // task that never ends cannot hang the test run.
  ~LiveTunnel() {
    if (!tunnel) return;
    tunnel->Stop();
    // Flow tasks hold the tunnel until they have ended.
    const auto until = std::chrono::steady_clock::now() + runtime::testing::kHangGuard;
    while (tunnel.use_count() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    tunnel.reset();
  }

  // Waits (bounded) until the metrics satisfy `done`; answers the last metrics read.
  template <class Pred>
  json::Json metricsWhen(Pred done) {
    const auto until = std::chrono::steady_clock::now() + runtime::testing::kHangGuard;
    // The metrics are read at least once. On a timeout the last document is returned without a
    // failure, so the caller still has to check the values it waited for.
    json::Json metrics = parsed(tunnel->Metrics());
    while (!done(metrics) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
      metrics = parsed(tunnel->Metrics());
    }
    return metrics;
  }

  // The runtime comes first because the dialer is built on it, and the tunnel last because it uses
  // all the members above.
  runtime::Runtime rt{time::SystemClock::instance()};
  testing::RecordingWriter writer;
  std::shared_ptr<runtime::SocketDialer> dialer = std::make_shared<runtime::SocketDialer>(rt);
  std::atomic<int> carrierClosed{0};
  std::shared_ptr<Tunnel> tunnel;
};

// Carriers of a protocol-1 start whose pool has no carrier up yet.
std::shared_ptr<carriers::tunnelCarriers> draxo1Carriers(runtime::Runtime& rt, std::string fallback) {
  // The carrier dial always answers refused, so the pool stays at no carriers; its size of 2 is
  // what the status later shows as "0/2".
  auto pool = std::make_shared<pools::p1Pool>(
      rt, runtime::CancelToken(), 2,
      [](runtime::CancelToken, int) -> asio::awaitable<runtime::Result<ports::CarrierSessions>> {
        co_return runtime::Error::make(runtime::ErrorKind::refused);
      },
      pools::PoolTiming{});
  draxo::SSHConfig base;
  base.Address = "192.0.2.1:22";
  // The fallback text travels through the carriers into CarrierSources and comes out in brackets
  // behind the protocol in CarrierStatus().
  return std::make_shared<carriers::tunnelCarriers>(pool, pools::newCarrierPlan({}, base, false),
                                                    pools::CarrierKind::draxo1, std::move(fallback),
                                                    std::make_shared<draxo::ReceiveBudget>(draxo::kTunnelReceiveBudget));
}

TEST(TunnelMetrics, AFreshTunnelWritesEveryMemberAndKeyInOrder) {
  LiveTunnel t;
  ASSERT_TRUE(t.tunnel);
  const json::Json m = parsed(t.tunnel->Metrics());
  EXPECT_EQ(keysOf(m), (std::vector<std::string>{"sessions", "adapter", "transport", "adapter_diagnostics",
                                                  "tcp_policy", "memory"}));
  EXPECT_TRUE(m["sessions"].is_null()) << "no protocol-1 carrier";
  // The pressure line is empty while there is nothing to tell; after failed dials it holds the
  // full "flows=0 waiting=0 ..." text.
  EXPECT_EQ(m["adapter"], "");

  const json::Json& transport = m["transport"];
  EXPECT_EQ(keysOf(transport),
            (std::vector<std::string>{"dial_tcp", "dial_udp", "tcp_forward_inflight_dropped", "tcp_retransmits",
                                      "tcp_rto_timeouts", "tcp_resets_sent", "tcp_resets_received",
                                      "tcp_established_resets", "tcp_live_endpoints_sampled",
                                      "tcp_live_endpoint_zero_window_events",
                                      "tcp_live_endpoint_want_zero_window_events"}));
  // A tunnel without dials writes empty objects here, not null, so a reader can look up a reason
  // without testing the type first.
  EXPECT_TRUE(transport["dial_tcp"].is_object() && transport["dial_tcp"].empty());
  EXPECT_TRUE(transport["dial_udp"].is_object() && transport["dial_udp"].empty());

  const json::Json& diagnostics = m["adapter_diagnostics"];
  EXPECT_EQ(keysOf(diagnostics),
            (std::vector<std::string>{"DNSCapacityRefused", "DNSTimedOut", "DNSDialFailed", "DNSHedged", "DNSHedgeWon",
                                      "DatagramLimit", "Budget", "SlotFull", "SlotCanceled", "SlotDeadline",
                                      "UDPStagingDropped", "UDPIngressWriteFailed", "UDPEgressWriteFailed",
                                      "UDPCanceled", "PacketWriteFailed", "OutputOversizeDropped"}));
  for (const auto& [key, value] : diagnostics.items()) {
    // Budget is a list and not a number, so it is left out here and checked row by row below.
    if (key != "Budget") {
      EXPECT_EQ(value, 0u) << key;
    }
  }
  ASSERT_EQ(diagnostics["Budget"].size(), 8u);
  for (const json::Json& row : diagnostics["Budget"]) {
    EXPECT_EQ(keysOf(row), (std::vector<std::string>{"Capacity", "Canceled", "Deadline", "Closed", "Waits", "Waiting"}));
    for (const auto& [key, value] : row.items()) EXPECT_EQ(value, 0u) << key;
  }

  const json::Json& policy = m["tcp_policy"];
  EXPECT_EQ(policy.size(), 18u);
  EXPECT_EQ(policy["enabled"], false);
  // 8388608 is 8 * 1024 * 1024, or 8 MiB. The value is reported even though the policy is not
  // enabled.
  EXPECT_EQ(policy["configured_output_fixed"], 8388608u);

  const json::Json& memory = m["memory"];
  EXPECT_EQ(memory.size(), 11u);
  // The thread count depends on the process, so only the lower bound is certain.
  EXPECT_GE(memory["threads"].get<std::int64_t>(), 1);
  EXPECT_EQ(memory["os_releases"], 0u);
}

TEST(TunnelMetrics, RefusedFlowDialsMoveTheTransportAndThePressureLine) {
  LiveTunnel t;
  ASSERT_TRUE(t.tunnel);
  const std::uint16_t port = closedLoopbackPort();
  ASSERT_NE(port, 0);
  // Two source ports make two flows. The operating system refuses both, as nothing listens on the
  // port.
  EXPECT_FALSE(t.tunnel->WritePacketBatch(testing::batchOf({syn("10.77.0.2", 40001, "127.0.0.1", port),
                                                            syn("10.77.0.2", 40002, "127.0.0.1", port)})));
  const json::Json m = t.metricsWhen([](const json::Json& doc) {
    // A dial is counted and its reset sent at different moments, so the wait covers both counters.
    // The default of 0 is needed because "refused" is missing from the object until the first such
    // dial.
    return doc["transport"]["dial_tcp"].value("refused", 0u) == 2u && doc["transport"]["tcp_resets_sent"] >= 2u;
  });
  const json::Json& transport = m["transport"];
  EXPECT_EQ(transport["dial_tcp"], json::Json({{"refused", 2}}));
  EXPECT_TRUE(transport["dial_udp"].empty());
  EXPECT_GE(transport["tcp_resets_sent"].get<std::uint64_t>(), 2u) << "each refused flow is reset";
  // The two refused dials appear as dial_failed=2, while refused stays 0: in this line that word
  // does not count dials refused by the far end.
  EXPECT_EQ(m["adapter"], "flows=0 waiting=0 refused=0 dial_failed=2 link_dropped=0 carriers=0");
}

TEST(TunnelMetrics, FailedUdpDialsCountUnderTheirReason) {
  TunnelFixture f;
  ASSERT_TRUE(f.tunnel);
  f.dialer->answerWith(runtime::Error::make(runtime::ErrorKind::unreachable));
  // Each source port is a flow of its own, hence the count of 2. Although they go to port 53,
  // these dials are counted under dial_udp.
  for (std::uint16_t port = 40001; port <= 40002; ++port) {
    EXPECT_FALSE(f.inject({bytesOfPacket(
        netstack::testing::udpPacket(ip("10.77.0.2"), port, ip("203.0.113.9"), 53, testing::bytesOf("q")))}));
  }
  const json::Json transport = parsed(f.tunnel->Metrics())["transport"];
  EXPECT_EQ(transport["dial_udp"], json::Json({{"unreachable", 2}}));
  EXPECT_TRUE(transport["dial_tcp"].empty());
}

TEST(TunnelMetrics, AdapterDiagnosticsFollowTheSlotsAndTheAdapterWrites) {
  TunnelSettings settings;
  settings.maxConcurrentFlows = 1;
  TunnelFixture f(settings);
  ASSERT_TRUE(f.tunnel);
  // With a limit of one flow the first reservation takes the only slot and the second fails, which
  // is the single SlotFull expected below.
  ASSERT_TRUE(f.tunnel->reserveDatagramResource());
  EXPECT_FALSE(f.tunnel->reserveDatagramResource());
  // The slot has to be free again, or the SYN below would be turned away for want of one and raise
  // SlotFull to 2.
  f.tunnel->releaseDatagramResource();

  // A refused flow is answered with a reset, and that write fails.
  f.writer.failWith(runtime::Error::make(runtime::ErrorKind::other, "adapter gone"));
  // The injection itself reports no error: the failed write of the answer shows only in
  // PacketWriteFailed and LastError().
  EXPECT_FALSE(f.inject({syn("10.77.0.2", 40001, "198.51.100.7", 443)}));
  const json::Json diagnostics = parsed(f.tunnel->Metrics())["adapter_diagnostics"];
  EXPECT_EQ(diagnostics["SlotFull"], 1u);
  EXPECT_EQ(diagnostics["PacketWriteFailed"], 1u);
  EXPECT_EQ(f.tunnel->LastError(), "DRAXO_NATIVE_PACKET_WRITE");
  f.tunnel->setCarrierError("DRAXO carrier lost");
  EXPECT_EQ(f.tunnel->LastError(), "DRAXO_NATIVE_PACKET_WRITE") << "the first error stays";
}

TEST(TunnelMetrics, ConnectStagesAppearOnceAttached) {
  LiveTunnel t;
  ASSERT_TRUE(t.tunnel);
  EXPECT_EQ(t.tunnel->ConnectStages(), "");
  // Before a recorder is attached the key is absent altogether, not present with null.
  EXPECT_FALSE(parsed(t.tunnel->Metrics()).contains("connect"));

  time::VirtualClock clock;
  auto recorder = stages::newConnectStages(clock, 2);
  // Times count from the recorder's creation, so marks made after this step read 250. The recorder
  // has its own virtual clock, which keeps the number exact although the tunnel runs on real time.
  clock.advance(250ms);
  recorder->once(stages::Stage::Profile);
  recorder->carrierConnected(1);
  recorder->won(stages::kProtocolDraxo1);
  t.tunnel->attachStages(recorder);

  const json::Json expected = recorder->snapshot().toJson();
  const json::Json stagesDoc = parsed(t.tunnel->ConnectStages());
  EXPECT_EQ(stagesDoc, expected);
  EXPECT_EQ(stagesDoc["profile_ms"], 250);
  // Carrier numbers start at 0, so carrierConnected(1) fills the second of the two entries.
  EXPECT_EQ(stagesDoc["carriers"][1]["tcp_ms"], 250);
  const json::Json m = parsed(t.tunnel->Metrics());
  EXPECT_EQ(keysOf(m).back(), "connect");
  EXPECT_EQ(m["connect"], expected);
  EXPECT_EQ(t.tunnel->connectStages(), recorder);
}

TEST(TunnelMetrics, AProtocol1TunnelReportsItsPoolFeaturesAndEgress) {
  TunnelFixture f;
  ASSERT_TRUE(f.tunnel);
  // The refusal mark belongs to the process and not to a tunnel, so it is cleared here and again
  // after use; otherwise the result would depend on which tests ran before.
  draxo::detail::resetPipelinedAuthRefusedForTest();
  EXPECT_EQ(f.tunnel->Features(), "");
  EXPECT_EQ(f.tunnel->CarrierStatus(), "");

  auto carriers = draxo1Carriers(f.rt, "DRAXO/2 switched off in diagnostics");
  CarrierSources sources = carrierSources(carriers);
  sources.currentMode = "auto";
  sources.featureError = "DRAXO feature grant expired";
  sources.pipelinedAuthRequested = true;
  f.tunnel->attachCarriers(sources);

  EXPECT_EQ(f.tunnel->Carriers(), 0);
  EXPECT_EQ(f.tunnel->Features(), kPoolSwitches + ",ssh_pipelined_auth (grant ignored: DRAXO feature grant expired)");
  // Nothing is attached again after this call, yet the next Features() shows the switch as off:
  // the mark is read on each call and not stored at attach time.
  draxo::detail::setPipelinedAuthRefused();
  EXPECT_EQ(f.tunnel->Features(),
            kPoolSwitches + ",ssh_pipelined_auth_off (grant ignored: DRAXO feature grant expired)");
  draxo::detail::resetPipelinedAuthRefusedForTest();

  EXPECT_EQ(f.tunnel->CarrierStatus(),
            "0/2 features=" + kPoolSwitches +
                ",ssh_pipelined_auth (grant ignored: DRAXO feature grant expired) "
                "protocol=DRAXO/1 (DRAXO/2 switched off in diagnostics) mode=auto family=v4");

  // With IPv6 carrying flows, timed-out dials take IPv4 egress down; the next flow of the
  // family is refused.
  const_cast<EgressTracker&>(f.tunnel->egress()).reportSuccess(true);
  f.dialer->answerWith(runtime::Error::make(runtime::ErrorKind::deadlineExceeded));
  // Of the four flows, 40001 to 40003 are dialled and time out, which takes IPv4 down, and 40004
  // is refused without a dial. That is why the status ends in refused=1 while the metrics below
  // count 3 timeouts and dial_failed=3.
  for (std::uint16_t port = 40001; port <= 40004; ++port) EXPECT_FALSE(f.inject({syn("10.77.0.2", port, "198.51.100.7", 443)}));
  EXPECT_TRUE(f.tunnel->CarrierStatus().ends_with(" family=v4 v4_egress=down refused=1")) << f.tunnel->CarrierStatus();

  // The DNS path counts the tunnel's hedges; the pool object carries them.
  auto& counters = const_cast<AdapterDiagnostics&>(f.tunnel->diagnostics());
  counters.dnsHedged.fetch_add(3);
  counters.dnsHedgeWon.fetch_add(1);
  const json::Json m = parsed(f.tunnel->Metrics());
  // An empty list means that a protocol-1 pool is attached but has no carrier up; without such a
  // pool "sessions" is null.
  EXPECT_EQ(m["sessions"], json::Json::array());
  ASSERT_TRUE(m.contains("pool"));
  EXPECT_EQ(m["pool"]["hedged_dns"], 3u);
  EXPECT_EQ(m["pool"]["hedge_wins"], 1u);
  EXPECT_FALSE(m.contains("draxo2"));
  EXPECT_EQ(m["transport"]["dial_tcp"], json::Json({{"timeout", 3}}));
  // The line ends with the whole carrier status. Its own refused=0 stands beside the refused=1 of
  // that status, because the flow refused for its address family is counted only there.
  EXPECT_EQ(m["adapter"], "flows=0 waiting=0 refused=0 dial_failed=3 link_dropped=0 carriers=0 pool=" +
                              f.tunnel->CarrierStatus());
  carriers->Close();
}

TEST(TunnelMetrics, ProtocolTwoKindsShowTheirOwnFeaturesAndStatus) {
  struct Case {
    pools::CarrierKind kind;
    std::string features;
    std::string status;
    bool draxo1;  // "sessions" and "pool" belong to a tunnel with protocol-1 carriers
  };
  const std::vector<Case> cases = {
      {pools::CarrierKind::hybrid, "draxo2,hybrid,dgram_dup",
       "carriers=0 protocol=hybrid mode=d2 bulk=learned d1_rx_mib=0.0 d2_rx_mib=0.0", true},
      {pools::CarrierKind::draxo2, "draxo2,dgram_dup", "carriers=0 family=v4 mode=d2", false},
  };
  // Each case uses the same kind of protocol-1 carriers and overwrites only sources.kind. The
  // texts therefore follow the stated kind, while "draxo2" stays absent for both because no
  // protocol-2 pool is behind them.
  for (const Case& c : cases) {
    TunnelFixture f;
    ASSERT_TRUE(f.tunnel);
    auto carriers = draxo1Carriers(f.rt, "");
    CarrierSources sources = carrierSources(carriers);
    sources.kind = c.kind;
    sources.currentMode = "d2";
    sources.featureError = "DRAXO feature grant expired";
    // This gives the "bulk=learned" of the hybrid status; left false, as in the test of a real
    // hybrid pool, the text is "bulk=fixed".
    sources.hybridBulkLearn = true;
    f.tunnel->attachCarriers(sources);
    EXPECT_EQ(f.tunnel->Features(), c.features) << "a protocol-2 tunnel never shows the grant error";
    EXPECT_EQ(f.tunnel->CarrierStatus(), c.status);
    const json::Json m = parsed(f.tunnel->Metrics());
    EXPECT_EQ(m["sessions"].is_array(), c.draxo1);
    EXPECT_EQ(m.contains("pool"), c.draxo1);
    EXPECT_FALSE(m.contains("draxo2"));
    carriers->Close();
  }
}

// An engine that is up with a fixed number of carriers.
class upEngine final : public pools::CarrierPool {
 public:
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken, std::string,
                                                                        std::string) override {
    co_return runtime::Error::make(runtime::ErrorKind::refused);
  }
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken,
                                                                            std::string) override {
    co_return runtime::Error::make(runtime::ErrorKind::refused);
  }
  std::size_t Count() const override { return 8; }
  runtime::CancelToken Done() const override { return _done.token; }
  runtime::Error Err() const override { return {}; }
  bool CanReconnect() const override { return true; }
  // Ending the token is the only sign of the close: Count() still answers 8 and Err() stays empty.
  void Close() override { _done.cancel(); }

 private:
  runtime::WithCancel _done = runtime::CancelToken::background().withCancel();
};

// Keeps no record of flows. What counts is the fixed text of JournalFields(), which the hybrid
// test expects at the very end of CarrierStatus().
class journalOnly final : public pools::hybridClassifierOps {
 public:
  std::pair<std::uint64_t, bool> Open(std::string, std::string, time::MonoTime) override { return {0, false}; }
  void Bytes(std::uint64_t, std::uint64_t, std::uint64_t, time::MonoTime) override {}
  void Close(std::uint64_t, time::MonoTime) override {}
  std::string JournalFields() override { return "net=ab12 policy=hybrid learn_n=0"; }
};

// A free coroutine taking the engine by value: the parameter is copied into the coroutine's frame
// and lives as long as it does. Captures of a coroutine lambda would be lost if the lambda object
// went first.
asio::awaitable<runtime::Result<std::shared_ptr<pools::CarrierPool>>> startEngine(
    std::shared_ptr<pools::CarrierPool> engine, runtime::CancelToken) {
  co_return engine;
}

TEST(TunnelMetrics, AHybridTunnelReadsTheHybridPoolAndItsProtocolOneEngine) {
  TunnelFixture f;
  ASSERT_TRUE(f.tunnel);
  // The carriers object is a temporary that ends with this statement; the shared pointer to its
  // pool keeps the pool alive.
  auto d1 = draxo1Carriers(f.rt, "")->pool();
  std::shared_ptr<pools::CarrierPool> d2 = std::make_shared<upEngine>();
  std::array<pools::hybridStart, 2> starts;
  starts[pools::hybridD1] = [d1](runtime::CancelToken ctx) { return startEngine(d1, std::move(ctx)); };
  starts[pools::hybridD2] = [d2](runtime::CancelToken ctx) { return startEngine(d2, std::move(ctx)); };
  auto made = runtime::testing::start(f.rt, pools::newHybridPoolMode(f.rt, runtime::CancelToken(), std::move(starts),
                                                                      std::make_shared<journalOnly>(),
                                                                      pools::modeHybrid));
  // The start runs on the virtual clock, so its result is ready only after this step.
  f.clock.advance(10ms);
  ASSERT_TRUE(made.ready() && *made.value()) << (made.value() ? made.value()->error() : runtime::Error());
  // value() points to a Result: the first star reaches the Result, the second the pool pointer in
  // it. The check above has to come first, since it rules out a missing result and an error.
  std::shared_ptr<pools::hybridPool> hybrid = **made.value();

  draxo::SSHConfig base;
  base.Address = "192.0.2.1:22";
  auto carriers = std::make_shared<carriers::tunnelCarriers>(
      hybrid, pools::newCarrierPlan({}, base, false), pools::CarrierKind::hybrid, "",
      std::make_shared<draxo::ReceiveBudget>(draxo::kTunnelReceiveBudget));
  CarrierSources sources = carrierSources(carriers);
  sources.currentMode = "auto";
  ASSERT_EQ(sources.hybrid(), hybrid);
  EXPECT_EQ(sources.draxo1Pool(), d1);
  EXPECT_EQ(sources.draxo2Pool(), nullptr) << "the protocol 2 engine here is no protocol 2 pool";
  f.tunnel->attachCarriers(sources);
  EXPECT_EQ(f.tunnel->CarrierStatus(), hybrid->Status() +
                                           " protocol=hybrid mode=auto bulk=fixed d1_rx_mib=0.0 d2_rx_mib=0.0"
                                           " net=ab12 policy=hybrid learn_n=0");
  EXPECT_EQ(carriers->ProtocolName(), "DRAXO/1+2");
  const json::Json m = parsed(f.tunnel->Metrics());
  EXPECT_TRUE(m["sessions"].is_array());
  EXPECT_TRUE(m.contains("pool"));
  // The close leaves work on the virtual clock; running it to the end here finishes it while the
  // fixture still exists.
  hybrid->Close();
  f.clock.runUntilIdle();
}

TEST(TunnelMetrics, TheQualityReplyReadsTheTunnelAsItsSource) {
  LiveTunnel t;
  ASSERT_TRUE(t.tunnel);
  const quality::Source& source = *t.tunnel;

  json::Json reply = parsed(quality::Reply(&source));
  // "stages" and "last_error" are left out while there is nothing to report; they join the keys,
  // at these fixed places, once set.
  EXPECT_EQ(keysOf(reply), (std::vector<std::string>{"live", "metrics", "link_drops", "carriers"}));
  EXPECT_EQ(reply["live"], true);
  // The metrics travel as JSON text inside a string, so they have to be parsed a second time.
  EXPECT_TRUE(parsed(reply["metrics"].get<std::string>()).contains("transport"));
  EXPECT_EQ(reply["link_drops"], 0);
  EXPECT_EQ(reply["carriers"], 0);

  time::VirtualClock clock;
  t.tunnel->attachStages(stages::newConnectStages(clock, 1));
  // The carriers are a temporary here; the pool pointer in the sources keeps them alive inside the
  // tunnel.
  t.tunnel->attachCarriers(carrierSources(draxo1Carriers(t.rt, "")));
  const std::string longError(200, 'e');
  t.tunnel->setCarrierError(longError);
  t.tunnel->setCarrierError("a later error");

  reply = parsed(quality::Reply(&source));
  EXPECT_EQ(keysOf(reply),
            (std::vector<std::string>{"live", "metrics", "stages", "link_drops", "carriers", "last_error"}));
  EXPECT_EQ(parsed(reply["stages"].get<std::string>()), parsed(t.tunnel->ConnectStages()));
  // Two rules meet here: the first error wins over the later one, and the reply limits its text to
  // MaxErrorChars while LastError() gives all 200 characters.
  EXPECT_EQ(reply["last_error"], longError.substr(0, quality::MaxErrorChars));
  EXPECT_EQ(t.tunnel->LastError(), longError);
  const json::Json metrics = parsed(reply["metrics"].get<std::string>());
  EXPECT_EQ(metrics["sessions"], json::Json::array());
  EXPECT_TRUE(metrics.contains("pool"));
}

TEST(TunnelMetrics, TheReconnectVerdictIsFalseUntilSet) {
  LiveTunnel t;
  ASSERT_TRUE(t.tunnel);
  EXPECT_FALSE(t.tunnel->CanReconnect());
  // Unlike the carrier error, where the first value stays, the last verdict set is the one
  // reported, in both directions.
  t.tunnel->setCanReconnect(true);
  EXPECT_TRUE(t.tunnel->CanReconnect());
  t.tunnel->setCanReconnect(false);
  EXPECT_FALSE(t.tunnel->CanReconnect());
}

TEST(TunnelMetrics, AttachingWhilePollersReadIsSafe) {
  LiveTunnel t;
  ASSERT_TRUE(t.tunnel);
  time::VirtualClock clock;
  auto carriers = draxo1Carriers(t.rt, "");
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const json::Json m = parsed(t.tunnel->Metrics());
        EXPECT_TRUE(m.contains("transport"));
        const std::string features = t.tunnel->Features();
        // A reader may come before the first attach or after it, so the empty text and the full
        // switch list are both right; a mixture of the two would not be.
        EXPECT_TRUE(features.empty() || features == "none" || features == kPoolSwitches) << features;
        (void)t.tunnel->CarrierStatus();
        const std::string stagesText = t.tunnel->ConnectStages();
        if (!stagesText.empty()) {
          EXPECT_TRUE(parsed(stagesText).contains("profile_ms"));
        }
        EXPECT_EQ(t.tunnel->Carriers(), 0);
        EXPECT_EQ(parsed(quality::Reply(t.tunnel.get()))["live"], true);
        // Counts complete passes. The main thread waits for 50 of them before it stops the
        // readers, so they get to run even when the 200 rounds of attaching finish first.
        reads.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    t.tunnel->attachCarriers(carrierSources(carriers));
    auto recorder = stages::newConnectStages(clock, 2);
    // The mark is set before the recorder is attached, so no reader can meet this recorder without
    // it.
    recorder->once(stages::Stage::Profile);
    t.tunnel->attachStages(recorder);
    t.tunnel->setCarrierError("carrier " + std::to_string(round));
    t.tunnel->setCanReconnect(round % 2 == 0);
  }
  while (reads.load() < 50) std::this_thread::yield();
  stop.store(true);
  // The readers use the locals of this test by reference, so they have to end before it returns.
  // The checks that follow then see a settled state.
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(t.tunnel->Features(), kPoolSwitches);
  // 200 errors were set, from "carrier 0" to "carrier 199", and the first one stays.
  EXPECT_EQ(t.tunnel->LastError(), "carrier 0");
  carriers->Close();
}

}  // namespace
}  // namespace korvel::core::tunnel
