#include "native/draxo/pools/plan/carrier_plan.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

const std::string kHost = "198.51.100.4:22";
const std::string kHostV6 = "[2001:db8::4]:22";
const std::string kExtra = "198.51.100.5:22";
const std::string kExtraV6 = "[2001:db8::5]:22";

draxo::SSHConfig endpoint(std::string address, std::string alternate = {}) {
  draxo::SSHConfig cfg;
  cfg.Address = std::move(address);
  cfg.AlternateAddress = std::move(alternate);
  return cfg;
}

runtime::Error failed() { return runtime::Error::make(runtime::ErrorKind::deadlineExceeded, "i/o timeout"); }

enum class before { nothing, alternateOut, primaryOut };

struct layoutCase {
  const char* name;
  draxo::SSHConfig base;
  std::vector<draxo::SSHConfig> extra;
  pathFacts facts;
  before history;
  int endpoint;
  int slot;
  std::string address;
  std::string alternate;
  bool dualStack;
  bool reportsResults;  // the configuration carries the family record's result callback
};

const pathFacts kDualPath{true, true, "v6:2001:db8:1:2::"};
const pathFacts kV4Path{false, true, "v6:"};
const pathFacts kV6OnlyPath{true, false, "v6:2001:db8:1:2::"};

class CarrierPlanLayout : public ::testing::TestWithParam<layoutCase> {
 protected:
  time::VirtualClock clock;
  familyCacheMap cache;
};

TEST_P(CarrierPlanLayout, DialsTheAddressesOfItsSlotAndFamilies) {
  const layoutCase& c = GetParam();
  auto plan = newCarrierPlan(c.extra, c.base, c.facts, planHealthDeps{&clock, &cache});
  EXPECT_EQ(plan->dualStack(), c.dualStack);
  EXPECT_EQ(plan->health() != nullptr, c.dualStack) << "a health record exactly when dual-stack";
  EXPECT_EQ(plan->endpointCount(), static_cast<int>(c.extra.size()) + 1);
  if (c.history == before::alternateOut) {
    plan->health()->record(kHost, {});
    plan->health()->record(kHostV6, failed());
  } else if (c.history == before::primaryOut) {
    plan->health()->record(kHostV6, {});
    plan->health()->record(kHost, failed());
  }
  const draxo::SSHConfig cfg = plan->endpointConfig(c.endpoint, c.slot);
  EXPECT_EQ(cfg.Address, c.address);
  EXPECT_EQ(cfg.AlternateAddress, c.alternate);
  EXPECT_EQ(static_cast<bool>(cfg.AddressResult), c.reportsResults);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CarrierPlanLayout,
    ::testing::Values(
        layoutCase{"OneEndpointWithoutIPv6", endpoint(kHost), {}, kDualPath, before::nothing, 0, 1, kHost, "", false,
                   false},
        layoutCase{"EvenSlotsTryTheAlternateFirst", endpoint(kHost, kHostV6), {}, kDualPath, before::nothing, 0, 0,
                   kHost, kHostV6, true, true},
        layoutCase{"OddSlotsTryThePrimaryFirst", endpoint(kHost, kHostV6), {}, kDualPath, before::nothing, 0, 1,
                   kHostV6, kHost, true, true},
        layoutCase{"ANegativeEndpointIsTheBase", endpoint(kHost, kHostV6), {}, kDualPath, before::nothing, -1, 3,
                   kHostV6, kHost, true, true},
        layoutCase{"AnEndpointPastTheEndIsTheBase", endpoint(kHost, kHostV6), {endpoint(kExtra)}, kDualPath,
                   before::nothing, 5, 2, kHost, kHostV6, true, true},
        layoutCase{"WithoutIPv6OnThePathAlternatesGo", endpoint(kHost, kHostV6), {endpoint(kExtra, kExtraV6)},
                   kV4Path, before::nothing, 0, 1, kHost, "", false, false},
        layoutCase{"WithoutIPv6OnThePathExtraAlternatesGo", endpoint(kHost, kHostV6), {endpoint(kExtra, kExtraV6)},
                   kV4Path, before::nothing, 1, 1, kExtra, "", false, false},
        layoutCase{"APathWithoutIPv4StartsWithThePrimaryOut", endpoint(kHost, kHostV6), {}, kV6OnlyPath,
                   before::nothing, 0, 0, kHostV6, "", true, true},
        layoutCase{"APathWithoutIPv4DialsTheAlternateOnOddSlotsToo", endpoint(kHost, kHostV6), {}, kV6OnlyPath,
                   before::nothing, 0, 1, kHostV6, "", true, true},
        layoutCase{"AnOutAlternateLeavesThePrimaryAlone", endpoint(kHost, kHostV6), {}, kDualPath,
                   before::alternateOut, 0, 0, kHost, "", true, true},
        layoutCase{"AnOutAlternateLeavesThePrimaryAloneOnOddSlots", endpoint(kHost, kHostV6), {}, kDualPath,
                   before::alternateOut, 0, 1, kHost, "", true, true},
        layoutCase{"AnOutPrimaryLeavesTheAlternateAlone", endpoint(kHost, kHostV6), {}, kDualPath,
                   before::primaryOut, 0, 1, kHostV6, "", true, true},
        layoutCase{"ExtraEndpointsSwapOnOddSlots", endpoint(kHost), {endpoint(kExtra, kExtraV6)}, kDualPath,
                   before::nothing, 1, 1, kExtraV6, kExtra, false, false},
        layoutCase{"ExtraEndpointsKeepTheirOrderOnEvenSlots", endpoint(kHost), {endpoint(kExtra, kExtraV6)},
                   kDualPath, before::nothing, 1, 0, kExtra, kExtraV6, false, false},
        layoutCase{"AnExtraAlternateEqualToItsHostGoes", endpoint(kHost), {endpoint(kExtra, kExtra)}, kDualPath,
                   before::nothing, 1, 1, kExtra, "", false, false},
        layoutCase{"ABaseAlternateEqualToItsPrimaryStaysWithoutHealth", endpoint(kHost, kHost), {}, kDualPath,
                   before::nothing, 0, 1, kHost, kHost, false, false},
        layoutCase{"ExtraEndpointsTakeNoPartInFamilyHealth", endpoint(kHost, kHostV6), {endpoint(kExtra, kExtraV6)},
                   kDualPath, before::alternateOut, 1, 1, kExtraV6, kExtra, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

class CarrierPlanTest : public ::testing::Test {
 protected:
  std::shared_ptr<carrierPlan> dualPlan() {
    return newCarrierPlan({}, endpoint(kHost, kHostV6), kDualPath, planHealthDeps{&clock, &cache});
  }

  time::VirtualClock clock;
  familyCacheMap cache;
};

TEST_F(CarrierPlanTest, TheSlotsReturnToBothFamiliesOnceTheOutOneAnswers) {
  auto plan = dualPlan();
  plan->health()->record(kHost, {});
  plan->health()->record(kHostV6, failed());
  EXPECT_EQ(plan->endpointConfig(0, 0).AlternateAddress, "");
  EXPECT_EQ(plan->describeFamily(), "primary-only (alternate failed, probe in 1m0s, probes 0)");

  // What the SSH dialer reports through the slot's configuration reaches the record.
  clock.advance(60s);
  plan->endpointConfig(0, 2).AddressResult(kHostV6, {});
  EXPECT_EQ(plan->endpointConfig(0, 0).Address, kHost);
  EXPECT_EQ(plan->endpointConfig(0, 0).AlternateAddress, kHostV6);
  EXPECT_EQ(plan->endpointConfig(0, 1).Address, kHostV6);
  EXPECT_EQ(plan->describeFamily(), "dual");
}

TEST_F(CarrierPlanTest, ANewPlanOnTheSameNetworkStartsWithTheRememberedVerdict) {
  auto first = dualPlan();
  first->health()->record(kHost, {});
  first->health()->record(kHostV6, failed());
  EXPECT_TRUE(cache.get(kHost + "|" + kHostV6 + "|" + kDualPath.identity, clock.now()));
  clock.advance(10min);

  auto again = dualPlan();
  EXPECT_EQ(again->health()->usable(), (familyUsable{true, false}));
  EXPECT_EQ(again->describeFamily(), "primary-only (alternate failed, probe in 1m0s, probes 0)");

  const pathFacts otherNetwork{true, true, "v6:2001:db8:9:9::"};
  auto elsewhere = newCarrierPlan({}, endpoint(kHost, kHostV6), otherNetwork, planHealthDeps{&clock, &cache});
  EXPECT_EQ(elsewhere->health()->usable(), (familyUsable{true, true}));
}

TEST_F(CarrierPlanTest, ThePreferredEndpointTakesOnlyIndexesInRange) {
  auto plan = newCarrierPlan({endpoint(kExtra), endpoint("198.51.100.6:22")}, endpoint(kHost), kV4Path);
  EXPECT_FALSE(plan->hasPreferred());
  EXPECT_EQ(plan->preferredIndex(), 0);
  plan->setPreferred(5);
  plan->setPreferred(-1);
  EXPECT_FALSE(plan->hasPreferred());
  EXPECT_EQ(plan->preferredIndex(), 0);
  plan->setPreferred(2);
  plan->setPreferred(3);
  EXPECT_EQ(plan->preferredIndex(), 2);
  EXPECT_EQ(plan->describeFamily(), "v4");
}

}  // namespace
}  // namespace korvel::core::pools
