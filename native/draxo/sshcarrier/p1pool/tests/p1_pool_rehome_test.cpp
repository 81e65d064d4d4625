// Re-homing of the protocol-1 pool's datagram flows over scripted carriers on virtual time:
// a UDP flow whose carrier stalls moves to the healthy carrier without its user seeing an
// error, the old carrier's datagrams still arrive, and TCP flows are never wrapped.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "native/draxo/sshcarrier/p1pool/rehoming_conn.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using Datagram = runtime::Result<std::vector<std::byte>>;
using draxo::Type;

std::string text(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class PoolRehomeTest : public testing::ScriptedPoolTest {
 protected:
  // Two carriers; a UDP flow on one and a TCP flow on the other, so the health pass runs
  // and the other carrier proves the path alive.
  void startWithFlow() {
    startPool(2);
    clock.advance(200ms);
    ASSERT_EQ(pool->Count(), 2u);
    ASSERT_TRUE(openKept("udp", "192.0.2.53:5353"));
    udp = std::dynamic_pointer_cast<runtime::DatagramConn>(kept.back());
    ASSERT_TRUE(udp);
    ASSERT_TRUE(openKept("tcp", "192.0.2.9:443"));
    home = script->node(0)->state->opens > 0 && script->node(0)->state->openFrames[0].Type == Type::OpenUDP ? 0 : 1;
    other = 1 - home;
  }
  // Reads one datagram, advancing time until it arrives.
  std::string readOne(time::Duration limit = 500ms) {
    auto reading = runtime::testing::start(rt, udp->readDatagram());
    if (!advanceUntil([&] { return reading.ready(); }, limit, 1ms)) {
      ADD_FAILURE() << "no datagram";
      return {};
    }
    const Datagram got = *reading.value();
    if (!got) {
      ADD_FAILURE() << got.error();
      return {};
    }
    return text(*got);
  }
  void write(std::string_view what) {
    payload = std::vector<std::byte>(reinterpret_cast<const std::byte*>(what.data()),
                                     reinterpret_cast<const std::byte*>(what.data()) + what.size());
    auto writing = runtime::testing::start(rt, udp->write(payload));
    clock.advance(1ms);
    ASSERT_TRUE(writing.ready());
    ASSERT_TRUE(writing.value()->ok()) << writing.value()->error;
  }
  // The index of the node's last open of a UDP flow.
  std::size_t lastUDPOpen(int slot) {
    const auto& frames = script->node(slot)->state->openFrames;
    for (std::size_t i = frames.size(); i > 0; --i) {
      if (frames[i - 1].Type == Type::OpenUDP) return i - 1;
    }
    return frames.size();
  }
  int udpOpens(int slot) {
    int n = 0;
    for (const auto& f : script->node(slot)->state->openFrames) n += f.Type == Type::OpenUDP ? 1 : 0;
    return n;
  }

  std::shared_ptr<runtime::DatagramConn> udp;
  std::vector<std::byte> payload;
  int home = 0;
  int other = 1;
};

TEST_F(PoolRehomeTest, AFlowOnAStalledCarrierMovesAndItsUserSeesNoError) {
  startWithFlow();
  auto oldNode = script->node(home);
  write("before");
  ASSERT_EQ(oldNode->received(0), std::vector<std::string>{"before"});

  oldNode->silence();
  ASSERT_TRUE(advanceUntil([&] { return pool->isStalled(script->sessions[home]); }, 2s));
  const time::MonoTime stalled = rt.now();
  ASSERT_TRUE(advanceUntil([&] { return udpOpens(other) == 1; }, 1s));
  // Moved once the stall was 700 ms old, not before.
  EXPECT_GE(rt.now() - stalled, rehomeAfter);
  EXPECT_LE(rt.now() - stalled, rehomeAfter + 200ms);
  clock.advance(5ms);
  EXPECT_EQ(pool->healthSnapshot()["rehomed_flows"], 1);

  // What the old carrier still had in flight arrives, in order with the new leg's.
  const std::size_t moved = lastUDPOpen(other);
  oldNode->deliver(0, "late");
  clock.advance(1ms);
  script->node(other)->deliver(moved, "fresh");
  EXPECT_EQ(readOne(), "late");
  EXPECT_EQ(readOne(), "fresh");

  // Writes go to the new leg only.
  write("after");
  EXPECT_EQ(script->node(other)->received(moved), std::vector<std::string>{"after"});
  EXPECT_EQ(oldNode->received(0), std::vector<std::string>{"before"});

  // The stalled carrier is replaced and the old leg retired; the flow carries on.
  clock.advance(12s);
  EXPECT_GE(script->carriers[home], 2);
  script->node(other)->deliver(moved, "still");
  EXPECT_EQ(readOne(), "still");
  EXPECT_EQ(pool->healthSnapshot()["rehomed_flows"], 1);
}

TEST_F(PoolRehomeTest, WithTheOnlyOtherCarrierStalledTheFlowStays) {
  startWithFlow();
  script->node(home)->silence();
  script->node(other)->silence();
  // Both stall together once neither proves the path: no healthy carrier to move to.
  ASSERT_TRUE(advanceUntil([&] { return pool->isStalled(script->sessions[home]); }, 4s));
  clock.advance(1s);
  EXPECT_EQ(udpOpens(other), 0);
  EXPECT_EQ(pool->healthSnapshot()["rehomed_flows"], 0);
}

struct wrapCase {
  const char* name;
  std::string network;
  bool noRehome;
  bool wrapped;
};

class PoolRehomeWrapTest : public testing::ScriptedPoolTest, public ::testing::WithParamInterface<wrapCase> {};

TEST_P(PoolRehomeWrapTest, OnlyDatagramFlowsAreWrapped) {
  const wrapCase& c = GetParam();
  startPool(1);
  pool->setNoRehome(c.noRehome);
  ASSERT_TRUE(openKept(c.network, "192.0.2.9:443"));
  EXPECT_EQ(dynamic_cast<rehomingConn*>(kept.back().get()) != nullptr, c.wrapped);
  EXPECT_EQ(pool->rehomingFlows(), c.wrapped ? 1u : 0u);
  (void)kept.back()->close();
  EXPECT_EQ(pool->rehomingFlows(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Networks, PoolRehomeWrapTest,
                         ::testing::Values(wrapCase{"tcp", "tcp", false, false},
                                           wrapCase{"tcp6", "tcp6", false, false},
                                           wrapCase{"udp", "udp", false, true},
                                           wrapCase{"udp4", "udp4", false, true},
                                           wrapCase{"udp_without_rehoming", "udp", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::core::pools
