// The wire between two sessions: on in-memory adapters (no namespace, no root) every
// packet crosses intact and in order unless a fault plan says otherwise; between two
// namespaces the kernels' TCP runs over it, also when it loses packets.

#include "lib/netstack/e2e/e2e_fixture.h"
#include "platform/wintun/memory_adapter_library.h"
#include "testing/netns/kernel_tcp_counters.h"
#include "testing/netns/session_wire.h"
#include "testing/netns/tun_namespace_pair.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::testing::netns {
namespace {

using namespace std::chrono_literals;
using netstack::e2e::eventually;

struct MemoryEnd {
  std::shared_ptr<platform::wintun::Adapter> adapter;
  std::shared_ptr<platform::wintun::Session> session;
  std::shared_ptr<platform::wintun::MemoryDevice> device;
};

MemoryEnd memoryEnd(platform::wintun::MemoryAdapterLibrary& library, const std::string& name) {
  MemoryEnd end;
  end.adapter = *library.createAdapter(name, platform::wintun::kTunnelType, std::nullopt);
  end.session = *end.adapter->startSession(1 << 20);
  end.device = library.device(name);
  return end;
}

// A packet that says which direction it went and its place in the sequence.
std::vector<std::byte> numbered(std::uint8_t direction, std::uint16_t index, std::size_t size) {
  std::vector<std::byte> p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::byte>(direction + index + i);
  p[0] = static_cast<std::byte>(direction);
  p[1] = static_cast<std::byte>(index >> 8);
  p[2] = static_cast<std::byte>(index & 0xff);
  return p;
}

// Takes everything the system side of `end` receives until `count` packets came or the
// hang guard passed.
std::vector<std::vector<std::byte>> collect(MemoryEnd& end, std::size_t count) {
  std::vector<std::vector<std::byte>> out;
  (void)eventually([&] {
    while (auto packet = end.device->systemReceive()) out.push_back(std::move(*packet));
    return out.size() >= count;
  });
  return out;
}

TEST(SessionWire, CarriesEveryPacketIntactAndInOrderBothWays) {
  platform::wintun::MemoryAdapterLibrary library;
  auto a = memoryEnd(library, "wire-a");
  auto b = memoryEnd(library, "wire-b");
  auto wire = SessionWire::start(a.session, b.session, {});
  ASSERT_TRUE(wire);
  constexpr std::uint16_t kPackets = 200;
  // Sizes from a few bytes to the largest IP packet.
  const std::size_t sizes[] = {3, 40, 1500, 9000, 65535};
  std::vector<std::vector<std::byte>> towardB, towardA;
  for (std::uint16_t i = 0; i < kPackets; ++i) {
    towardB.push_back(numbered(0xa0, i, sizes[i % std::size(sizes)]));
    towardA.push_back(numbered(0xb0, i, sizes[(i + 2) % std::size(sizes)]));
  }
  // Both ways at once, taking what arrived as it goes. A wire drops what the far ring has no
  // room for, as a real link would; at most a few packets are in flight each way, so the
  // rings (1 MiB) never fill however slowly this thread runs.
  constexpr std::size_t kInFlight = 4;
  std::vector<std::vector<std::byte>> atB, atA;
  const auto take = [](MemoryEnd& end, std::vector<std::vector<std::byte>>& into) {
    while (auto packet = end.device->systemReceive()) into.push_back(std::move(*packet));
  };
  for (std::size_t i = 0; i < kPackets; ++i) {
    ASSERT_TRUE(eventually([&] {
      take(b, atB);
      take(a, atA);
      return atB.size() + kInFlight > i && atA.size() + kInFlight > i;
    })) << i;
    ASSERT_TRUE(eventually([&] { return a.device->systemSend(towardB[i]); })) << i;
    ASSERT_TRUE(eventually([&] { return b.device->systemSend(towardA[i]); })) << i;
    take(b, atB);
    take(a, atA);
  }
  ASSERT_TRUE(eventually([&] {
    take(b, atB);
    take(a, atA);
    return atB.size() >= kPackets && atA.size() >= kPackets;
  }));
  EXPECT_EQ(atB, towardB);
  EXPECT_EQ(atA, towardA);
  // A packet's count follows its delivery.
  ASSERT_TRUE(eventually([&] {
    const auto counted = (*wire)->stats();
    return counted.aToB.forwarded + counted.aToB.writeFailures >= kPackets &&
           counted.bToA.forwarded + counted.bToA.writeFailures >= kPackets;
  }));
  const auto stats = (*wire)->stats();
  EXPECT_EQ(stats.aToB.forwarded, kPackets);
  EXPECT_EQ(stats.bToA.forwarded, kPackets);
  EXPECT_EQ(stats.aToB.writeFailures + stats.bToA.writeFailures, 0u);
}

TEST(SessionWire, AppliesEachDirectionsFaultsToThatDirectionOnly) {
  struct Case {
    const char* name;
    FaultPlan aToB;
    std::size_t arrivingAtB;   // of 50 sent each way
    std::size_t arrivingAtA;
  };
  FaultPlan allLost;
  allLost.loss = 1;
  FaultPlan doubled;
  doubled.duplicate = 1;
  FaultPlan delayed;
  delayed.delay = 30ms;
  const Case cases[] = {
      {"every packet lost", allLost, 0, 50},
      {"every packet doubled", doubled, 100, 50},
      {"every packet delayed", delayed, 50, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::wintun::MemoryAdapterLibrary library;
    auto a = memoryEnd(library, "fault-a");
    auto b = memoryEnd(library, "fault-b");
    SessionWire::Options options;
    options.aToB = c.aToB;
    auto wire = SessionWire::start(a.session, b.session, options);
    ASSERT_TRUE(wire);
    for (std::uint16_t i = 0; i < 50; ++i) {
      ASSERT_TRUE(a.device->systemSend(numbered(0xa0, i, 100)));
      ASSERT_TRUE(b.device->systemSend(numbered(0xb0, i, 100)));
    }
    EXPECT_EQ(collect(a, c.arrivingAtA).size(), c.arrivingAtA);
    if (c.arrivingAtB > 0) {
      const auto atB = collect(b, c.arrivingAtB);
      ASSERT_EQ(atB.size(), c.arrivingAtB);
      // Faults never change a packet's bytes.
      for (const auto& packet : atB) EXPECT_EQ(packet[0], std::byte{0xa0});
    } else {
      // Every packet was taken off A's ring and counted lost before looking at B.
      ASSERT_TRUE(eventually([&] { return (*wire)->stats().aToB.faults.lost == 50; }));
      EXPECT_FALSE(b.device->systemReceive().has_value());
    }
    // A packet's count follows its delivery.
    ASSERT_TRUE(eventually([&] {
      const auto counted = (*wire)->stats();
      return counted.aToB.forwarded >= c.arrivingAtB && counted.bToA.forwarded >= 50u;
    }));
    const auto stats = (*wire)->stats();
    EXPECT_EQ(stats.aToB.forwarded, c.arrivingAtB);
    EXPECT_EQ(stats.bToA.forwarded, 50u);
    EXPECT_EQ(stats.bToA.faults.passed + stats.bToA.faults.lost, 0u) << "B to A has no faults to count";
  }
}

// Kernel TCP from A to B across the two devices, the stream checked byte for byte.
struct Transfer {
  bool connected = false;
  std::vector<std::byte> received;
};

Transfer transfer(TunNamespacePair& pair, const std::vector<std::byte>& data) {
  using namespace netstack::e2e;
  Transfer out;
  auto listener = pair.b().ns().socket(AF_INET, SOCK_STREAM);
  auto client = pair.a().ns().socket(AF_INET, SOCK_STREAM);
  if (!listener || !client) return out;
  const auto at = socketAddress(netstack::IpAddress::v4(10, 77, 1, 2), 5001);
  if (::bind(*listener, at.get(), at.length) != 0 || ::listen(*listener, 1) != 0) return out;
  out.connected = connectSocket(*client, at);
  if (out.connected) {
    const int server = ::accept(*listener, nullptr, nullptr);
    std::thread sender([&] {
      (void)exchange(*client, data, true);
    });
    out.received = exchange(server, {}, false).received;
    ::close(server);
    sender.join();
  }
  ::close(*client);
  ::close(*listener);
  return out;
}

TEST(TunNamespacePair, JoinsTwoKernelsWhoseTcpRecoversFromTheWiresLosses) {
  struct Case {
    const char* name;
    double loss;
  };
  const Case cases[] = {{"clean wire", 0}, {"lossy wire", 0.02}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TunNamespacePair::Options options;
    options.wire.aToB.loss = c.loss;
    options.wire.bToA.loss = c.loss;
    auto pair = TunNamespacePair::create(options);
    if (!pair) KORVEL_PEER_UNAVAILABLE("namespace pair: " + pair.error().message());
    const auto data = netstack::e2e::pattern(2 << 20, 7);
    const auto before = kernelTcpCounters((*pair)->a().ns());
    ASSERT_TRUE(before) << before.error();
    const auto result = transfer(**pair, data);
    ASSERT_TRUE(result.connected);
    EXPECT_TRUE(result.received == data) << "received " << result.received.size() << " of " << data.size();
    const auto after = kernelTcpCounters((*pair)->a().ns());
    ASSERT_TRUE(after) << after.error();
    EXPECT_GT(after->segmentsSent, before->segmentsSent);
    const auto stats = (*pair)->wire().stats();
    if (c.loss > 0) {
      EXPECT_GT(stats.aToB.faults.lost, 0u);
      // The sender's kernel made up for what the wire lost.
      EXPECT_GT(after->retransmits, before->retransmits);
    } else {
      // Nothing refused on the way (the kernel may still retransmit on a clean wire: a
      // probe after a stall of the loaded machine).
      EXPECT_EQ(stats.aToB.writeFailures + stats.bToA.writeFailures, 0u);
    }
  }
}

}  // namespace
}  // namespace korvel::testing::netns
