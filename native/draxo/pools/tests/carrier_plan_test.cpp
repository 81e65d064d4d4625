/*
 * Tests how a carrier plan picks an address for an endpoint and slot, when it keeps a preferred
 * endpoint, and how the protocol name is put together. Plans are built from bare configs that hold
 * only addresses, so nothing is dialed.
 */
#include "native/draxo/pools/carrier_plan.h"

#include "native/draxo/pools/protocol_name.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

draxo::SSHConfig endpoint(std::string address, std::string alternate = {}) {
  draxo::SSHConfig cfg;
  cfg.Address = std::move(address);
  cfg.AlternateAddress = std::move(alternate);
  return cfg;
}

TEST(CarrierPlanTest, OddSlotsSwapTheFamiliesOnAnIPv6Path) {
  auto plan = newCarrierPlan({endpoint("192.0.2.2:443")}, endpoint("192.0.2.1:443", "[2001:db8::1]:443"), true);
  EXPECT_EQ(plan->endpointCount(), 2);
  EXPECT_EQ(plan->endpointConfig(0, 0).Address, "192.0.2.1:443");
  EXPECT_EQ(plan->endpointConfig(0, 1).Address, "[2001:db8::1]:443");
  EXPECT_EQ(plan->endpointConfig(0, 1).AlternateAddress, "192.0.2.1:443");
  // This endpoint has no alternate, so the odd slot has nothing to swap and keeps its address.
  EXPECT_EQ(plan->endpointConfig(1, 1).Address, "192.0.2.2:443");
  EXPECT_FALSE(plan->dualStack());
}

TEST(CarrierPlanTest, WithoutIPv6AlternatesAreDropped) {
  auto plan = newCarrierPlan({}, endpoint("192.0.2.1:443", "[2001:db8::1]:443"), false);
  EXPECT_EQ(plan->endpointCount(), 1);
  EXPECT_EQ(plan->endpointConfig(0, 1).Address, "192.0.2.1:443");
  EXPECT_EQ(plan->endpointConfig(0, 1).AlternateAddress, "");
}

TEST(CarrierPlanTest, PreferredIndexIsSetOnlyInRange) {
  auto plan = newCarrierPlan({endpoint("192.0.2.2:443"), endpoint("192.0.2.3:443")}, endpoint("192.0.2.1:443"), false);
  EXPECT_FALSE(plan->hasPreferred());
  // Index 0 is also the answer when nothing is preferred; hasPreferred tells the two apart.
  EXPECT_EQ(plan->preferredIndex(), 0);
  // Three endpoints give the indexes 0 to 2, so 3 and -1 are both ignored.
  plan->setPreferred(3);
  plan->setPreferred(-1);
  EXPECT_FALSE(plan->hasPreferred());
  plan->setPreferred(2);
  EXPECT_TRUE(plan->hasPreferred());
  EXPECT_EQ(plan->preferredIndex(), 2);
}

TEST(ProtocolNameTest, NamesTheRunningKind) {
  EXPECT_EQ(ProtocolName(CarrierKind::hybrid, ""), "DRAXO/1+2");
  EXPECT_EQ(ProtocolName(CarrierKind::draxo2, ""), "DRAXO/2");
  EXPECT_EQ(ProtocolName(CarrierKind::draxo1, ""), "DRAXO/1");
  EXPECT_EQ(ProtocolName(CarrierKind::draxo1, "node has no DRAXO/2"), "DRAXO/1 (node has no DRAXO/2)");
}

}  // namespace
}  // namespace korvel::core::pools
