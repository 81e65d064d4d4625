#include "native/draxo/sshcarrier/ports/host_port_state.h"

#include "native/draxo/sshcarrier/ports/port_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace korvel::core::ports {
namespace {

using namespace std::chrono_literals;
using Ports = std::vector<std::string>;

// Host states live for the process: every test takes hosts of its own.
std::string freshHost() {
  static std::atomic<int> next{0};
  return "host-state-" + std::to_string(next++) + ".test";
}

class HostPortStateTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCarrierFallbackPorts(""); }
  void TearDown() override { SetCarrierFallbackPorts(""); }
  time::MonoTime t0 = time::MonoTime(std::chrono::hours(5));
};

TEST_F(HostPortStateTest, FreshHostTriesTwentyTwoThenProfilePortThenDefaults) {
  auto state = getHostPortState(freshHost());
  const auto first = state->candidatesSeq("443", t0);
  EXPECT_EQ(first.seq, 0u);
  EXPECT_EQ(first.ports, (Ports{"22", "443", "2083", "2087", "2096", "8443", "8880", "24443", "44443"}));
}

TEST_F(HostPortStateTest, LaterListsRotateBehindTwentyTwo) {
  auto state = getHostPortState(freshHost());
  SetCarrierFallbackPorts("2083,2087");  // 2083, 2087, 22
  (void)state->candidatesSeq("443", t0);
  // Healthy: 22 443 2083 2087; the part after 22 turns left by seq % 3.
  EXPECT_EQ(state->candidatesSeq("443", t0).ports, (Ports{"22", "2083", "2087", "443"}));
  EXPECT_EQ(state->candidatesSeq("443", t0).ports, (Ports{"22", "2087", "443", "2083"}));
  const auto fourth = state->candidatesSeq("443", t0);
  EXPECT_EQ(fourth.seq, 3u);
  EXPECT_EQ(fourth.ports, (Ports{"22", "443", "2083", "2087"}));
}

TEST_F(HostPortStateTest, OnlyTwentyTwoGivesTwentyTwoAlone) {
  auto state = getHostPortState(freshHost());
  SetCarrierFallbackPorts("only22");
  for (int i = 0; i < 3; ++i) {
    const auto list = state->candidatesSeq("443", t0);
    EXPECT_EQ(list.ports, Ports{"22"});
    EXPECT_EQ(list.seq, static_cast<std::uint64_t>(i));
  }
}

TEST_F(HostPortStateTest, RefusalsCountForTwoMinutesAndOutrankStalls) {
  SetCarrierFallbackPorts("2083");
  struct Case {
    time::Duration refusedAgo;
    Ports ports;
  };
  const std::vector<Case> cases{
      {119s, {"22", "2083", "443"}},
      {121s, {"22", "443", "2083"}},
  };
  for (const auto& c : cases) {
    auto state = getHostPortState(freshHost());
    state->markRefused("443", t0 - c.refusedAgo);
    EXPECT_EQ(state->candidatesSeq("443", t0).ports, c.ports);
  }
  auto both = getHostPortState(freshHost());
  SetCarrierFallbackPorts("2083,2087");
  both->markStalled("2083", t0 - 10s);
  both->markRefused("2083", t0 - 10s);
  both->markStalled("2087", t0 - 10s);
  EXPECT_EQ(both->candidatesSeq("443", t0).ports, (Ports{"22", "443", "2087", "2083"}));
}

TEST_F(HostPortStateTest, StallsCountForTenMinutesAndNeverVerifyAgain) {
  auto state = getHostPortState(freshHost());
  SetCarrierFallbackPorts("2083");
  state->markTCPConnected("443");
  EXPECT_TRUE(state->isVerified("443"));
  state->markStalled("443", t0 - 599s);
  EXPECT_FALSE(state->isVerified("443"));
  EXPECT_EQ(state->candidatesSeq("443", t0).ports, (Ports{"22", "2083", "443"}));
  state->markTCPConnected("443");
  EXPECT_FALSE(state->isVerified("443"));
  state->markTCPConnected("2083");
  EXPECT_TRUE(state->isVerified("2083"));
  state->markRefused("2083", t0);
  EXPECT_FALSE(state->isVerified("2083"));
  state->markRefused("", t0);
  state->markTCPConnected("");
  EXPECT_FALSE(state->isVerified(""));
}

TEST_F(HostPortStateTest, LearnedPortFollowsTheTwoAddressPortsUntilItStalls) {
  const std::string host = freshHost();
  auto state = getHostPortState(host);
  learnCarrierPort(host, "8880");
  EXPECT_EQ(state->candidatesSeq("443", t0).ports,
            (Ports{"22", "443", "8880", "2083", "2087", "2096", "8443", "24443", "44443"}));
  state->markStalled("8880", t0);
  EXPECT_FALSE(learnedCarrierPort(host).has_value());
  // A learned port outside the allowed ports is not offered.
  learnCarrierPort(host, "9999");
  const auto list = getHostPortState(host)->candidatesSeq("443", t0 + 700s);
  EXPECT_EQ(std::count(list.ports.begin(), list.ports.end(), "9999"), 0);
}

TEST_F(HostPortStateTest, VerifiedPortsComeFirstAfterTheRotation) {
  auto state = getHostPortState(freshHost());
  SetCarrierFallbackPorts("2083,2087,2096");  // 22 443 2083 2087 2096
  (void)state->candidatesSeq("443", t0);
  state->markTCPConnected("2096");
  // seq 1: rest turns to 2083 2087 2096 443; 2083 stays first, verified 2096 next.
  EXPECT_EQ(state->candidatesSeq("443", t0).ports, (Ports{"22", "2083", "2096", "2087", "443"}));
}

TEST_F(HostPortStateTest, WithoutTwentyTwoHealthyTheWholeGroupRotates) {
  auto state = getHostPortState(freshHost());
  SetCarrierFallbackPorts("2083");
  state->markRefused("22", t0);
  (void)state->candidatesSeq("443", t0);
  // Healthy 443 2083 turned by 1, then the refused 22.
  EXPECT_EQ(state->candidatesSeq("443", t0).ports, (Ports{"2083", "443", "22"}));
}

}  // namespace
}  // namespace korvel::core::ports
