// The protocol 2 family dialer of a carrier plan: the addresses it dials per family, the
// base settings it dials with, the connect stages its dials stamp, and the family health it
// reports to and takes its verdicts from.

#include "native/draxo/pools/draxo2/draxo2_pool.h"

#include "lib/runtime/conn.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/stages/connect/connect_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

const std::string kHost = "198.51.100.4:22";
const std::string kHostV6 = "[2001:db8::4]:22";
const pathFacts kDualPath{true, true, "v6:2001:db8:1:2::"};
const pathFacts kV4Path{false, true, "v6:"};

draxo::SSHConfig endpoint(std::string address, std::string alternate = {}) {
  draxo::SSHConfig cfg;
  cfg.Address = std::move(address);
  cfg.AlternateAddress = std::move(alternate);
  cfg.User = "korvel";
  return cfg;
}

runtime::Error failed() { return runtime::Error::make(runtime::ErrorKind::deadlineExceeded, "i/o timeout"); }

struct addressCase {
  const char* name;
  draxo::SSHConfig base;
  pathFacts facts;
  std::string v4;
  std::string v6;
};

class FamilyAddressesOfPlans : public ::testing::TestWithParam<addressCase> {
 protected:
  time::VirtualClock clock;
  familyCacheMap cache;
  runtime::Runtime rt{clock};
};

TEST_P(FamilyAddressesOfPlans, DialBothFamiliesOnlyWhenDualStack) {
  const addressCase& c = GetParam();
  auto plan = newCarrierPlan({}, c.base, c.facts, planHealthDeps{&clock, &cache});
  auto families = newFamilies(rt, *plan);
  EXPECT_EQ(families->V4, c.v4);
  EXPECT_EQ(families->V6, c.v6);
  EXPECT_EQ(families->Base.Address, "");
  EXPECT_EQ(families->Base.AlternateAddress, "");
  EXPECT_EQ(families->Base.User, "korvel");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FamilyAddressesOfPlans,
    ::testing::Values(addressCase{"DualStack", endpoint(kHost, kHostV6), kDualPath, kHost, kHostV6},
                      addressCase{"AlternateWithoutIPv6Path", endpoint(kHost, kHostV6), kV4Path, kHost, ""},
                      addressCase{"OnlyIPv4", endpoint(kHost), kDualPath, kHost, ""},
                      addressCase{"HostName", endpoint("node.example.net:22"), kV4Path, "node.example.net:22", ""},
                      addressCase{"OnlyAnIPv6Primary", endpoint(kHostV6), kDualPath, kHostV6, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class FamiliesOfADualPlan : public ::testing::Test {
 protected:
  std::shared_ptr<carrierPlan> dualPlan() {
    return newCarrierPlan({}, endpoint(kHost, kHostV6), kDualPath, planHealthDeps{&clock, &cache});
  }

  time::VirtualClock clock;
  familyCacheMap cache;
  runtime::Runtime rt{clock};
};

TEST_F(FamiliesOfADualPlan, ReportEachFamilysOutcomeToTheHealthRecord) {
  auto plan = dualPlan();
  auto families = newFamilies(rt, *plan);
  ASSERT_TRUE(static_cast<bool>(families->OnReport));
  families->Report("v4", {});
  families->Report("v6", failed());
  EXPECT_EQ(plan->health()->usable(), (familyUsable{true, false}));
}

TEST_F(FamiliesOfADualPlan, StartWithTheFamilyTheHealthRecordHoldsOut) {
  auto first = dualPlan();
  first->health()->record(kHost, {});
  first->health()->record(kHostV6, failed());
  ASSERT_TRUE(first->health()->outRole());

  auto families = newFamilies(rt, *dualPlan());
  EXPECT_EQ(families->Bad(), std::vector<std::string>{"v6"});
  // The out family is dialled by no slot until its re-probe is due.
  EXPECT_EQ(families->Choose(1), "v4");
}

TEST_F(FamiliesOfADualPlan, AHealthyPlanMarksNothingOut) {
  auto families = newFamilies(rt, *dualPlan());
  EXPECT_TRUE(families->Bad().empty());
  EXPECT_EQ(families->Choose(1), "v6");
  EXPECT_EQ(families->Choose(0), "v4");
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> pipeDial(runtime::Runtime& rt,
                                                                         std::vector<std::string>* dialled,
                                                                         runtime::CancelToken, std::string,
                                                                         std::string address) {
  dialled->push_back(address);
  auto pipe = runtime::makePipe(rt);
  co_return pipe.first;
}

TEST_F(FamiliesOfADualPlan, DialsStampTheConnectStagesThroughTheBaseDialler) {
  draxo::SSHConfig base = endpoint(kHost);
  std::vector<std::string> dialled;
  base.DialContext = [this, &dialled](runtime::CancelToken token, std::string network, std::string address) {
    return pipeDial(rt, &dialled, std::move(token), std::move(network), std::move(address));
  };
  auto plan = newCarrierPlan({}, base, kV4Path, planHealthDeps{&clock, &cache});
  auto stages = stages::newConnectStages(clock, 1);
  plan->setConnectStages(stages);
  clock.advance(40ms);

  auto families = newFamilies(rt, *plan);
  ASSERT_TRUE(static_cast<bool>(families->Base.DialContext));
  auto conn = runtime::testing::start(rt, families->Base.DialContext(runtime::CancelToken::background(), "tcp", kHost));
  clock.advance(1ms);
  ASSERT_TRUE(conn.ready());
  EXPECT_TRUE(*conn.value());
  EXPECT_EQ(dialled, std::vector<std::string>{kHost});
  EXPECT_EQ(stages->snapshot().v2TCPMs, std::vector<std::int64_t>{40});

  // Without connect stages the plan's own dialler is kept as it is.
  auto unstamped = newCarrierPlan({}, base, kV4Path, planHealthDeps{&clock, &cache});
  EXPECT_TRUE(static_cast<bool>(newFamilies(rt, *unstamped)->Base.DialContext));
  EXPECT_FALSE(static_cast<bool>(newFamilies(rt, *newCarrierPlan({}, endpoint(kHost), kV4Path,
                                                               planHealthDeps{&clock, &cache}))
                                     ->Base.DialContext));
}

}  // namespace
}  // namespace korvel::core::pools
