#include "native/draxo/pools/family/family_health.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

const std::string kPrimary = "198.51.100.4:22";
const std::string kAlternate = "[2001:db8::4]:22";
const std::string kKey = kPrimary + "|" + kAlternate + "|v6:2001:db8:1:2::";

runtime::Error failed() { return runtime::Error::make(runtime::ErrorKind::unreachable, "dial tcp: unreachable"); }

class FamilyHealthTest : public ::testing::Test {
 protected:
  std::unique_ptr<familyHealth> make(std::string key = kKey) {
    return std::make_unique<familyHealth>(kPrimary, kAlternate, std::move(key), clock, cache);
  }

  time::VirtualClock clock;
  familyCacheMap cache;
};

// One dial outcome, some time after the one before.
struct outcome {
  time::Duration after;
  int role;
  bool ok;
};

struct transitionCase {
  const char* name;
  std::vector<outcome> steps;
  familyUsable usable;
  std::optional<int> cachedRole;  // the role the cache remembers afterwards, if any
};

class FamilyTransitions : public FamilyHealthTest, public ::testing::WithParamInterface<transitionCase> {};

TEST_P(FamilyTransitions, FollowTheEvidence) {
  const transitionCase& c = GetParam();
  auto health = make();
  for (const outcome& step : c.steps) {
    clock.advance(step.after);
    health->record(step.role == rolePrimary ? kPrimary : kAlternate, step.ok ? runtime::Error{} : failed());
  }
  EXPECT_EQ(health->usable(), c.usable);
  const auto remembered = cache.get(kKey, clock.now());
  ASSERT_EQ(remembered.has_value(), c.cachedRole.has_value());
  if (remembered) {
    EXPECT_EQ(remembered->role, *c.cachedRole);
    EXPECT_EQ(remembered->backoff, familyProbeFloor);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FamilyTransitions,
    ::testing::Values(
        transitionCase{"AlternateFailsAfterARecentPrimarySuccess",
                       {{0s, rolePrimary, true}, {120s, roleAlternate, false}},
                       {true, false},
                       roleAlternate},
        transitionCase{"PrimarySucceedsAfterARecentAlternateFailure",
                       {{0s, roleAlternate, false}, {300s, rolePrimary, true}},
                       {true, false},
                       roleAlternate},
        transitionCase{"PrimaryFailsAfterARecentAlternateSuccess",
                       {{0s, roleAlternate, true}, {10s, rolePrimary, false}},
                       {false, true},
                       rolePrimary},
        transitionCase{"EvidenceOlderThanTenMinutesJudgesNothing",
                       {{0s, rolePrimary, true}, {660s, roleAlternate, false}},
                       {true, true},
                       std::nullopt},
        transitionCase{"AFailureOfAnAddressThatWorkedLaterJudgesNothing",
                       {{0s, rolePrimary, true}, {1s, roleAlternate, true}, {1s, roleAlternate, false}},
                       {true, true},
                       std::nullopt},
        transitionCase{"AFailureNoLaterThanTheAddressOwnSuccessJudgesNothing",
                       {{0s, roleAlternate, true}, {0s, rolePrimary, true}, {0s, roleAlternate, false}},
                       {true, true},
                       std::nullopt},
        transitionCase{"OneFailureOfTheOtherAddressKeepsTheVerdict",
                       {{0s, rolePrimary, true}, {1s, roleAlternate, false}, {1s, rolePrimary, false}},
                       {true, false},
                       roleAlternate},
        transitionCase{"TwoFailuresOfTheOtherAddressLiftTheVerdict",
                       {{0s, rolePrimary, true}, {1s, roleAlternate, false}, {1s, rolePrimary, false},
                        {1s, rolePrimary, false}},
                       {true, true},
                       std::nullopt},
        transitionCase{"ASuccessOfTheOutAddressBringsItBack",
                       {{0s, rolePrimary, true}, {1s, roleAlternate, false}, {30s, roleAlternate, true}},
                       {true, true},
                       std::nullopt},
        transitionCase{"FailuresOfBothWithoutSuccessJudgeNothing",
                       {{0s, rolePrimary, false}, {1s, roleAlternate, false}, {1s, rolePrimary, false}},
                       {true, true},
                       std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FamilyHealthTest, AddressesOfNeitherRoleAreIgnored) {
  auto health = make();
  health->record(kPrimary, {});
  health->record("203.0.113.9:22", failed());
  health->record("[2001:db8::9]:22", failed());
  EXPECT_EQ(health->usable(), (familyUsable{true, true}));
  EXPECT_FALSE(health->outRole());
}

TEST_F(FamilyHealthTest, ARecordWithoutAlternateJudgesNothing) {
  familyHealth health(kPrimary, "", kKey, clock, cache);
  health.record(kPrimary, {});
  health.record("", failed());
  EXPECT_EQ(health.usable(), (familyUsable{true, true}));
}

TEST_F(FamilyHealthTest, ANewRecordStartsWithTheRememberedVerdictOfItsNetwork) {
  cache.put(kKey, familyCacheEntry{roleAlternate, 120s, clock.now() + familyCacheTTL});
  clock.advance(10min);
  auto health = make();
  EXPECT_EQ(health->usable(), (familyUsable{true, false}));
  const auto out = health->outRole();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->address, kAlternate);
  EXPECT_EQ(out->probeIn, 120s);
  EXPECT_EQ(health->describe(true), "primary-only (alternate failed, probe in 2m0s, probes 0)");

  // Another network, and the same network once the entry has expired, start dual.
  EXPECT_EQ(make(kPrimary + "|" + kAlternate + "|v6:")->usable(), (familyUsable{true, true}));
  clock.advance(21min);
  EXPECT_EQ(make()->usable(), (familyUsable{true, true}));
  EXPECT_FALSE(cache.get(kKey, clock.now())) << "an expired entry is dropped";
}

TEST_F(FamilyHealthTest, FailedProbesBackOffToTheCeilingAndRewriteTheCache) {
  auto health = make();
  health->record(kPrimary, {});
  health->record(kAlternate, failed());
  const std::vector<time::Duration> expected{120s, 240s, 480s, 600s, 600s};
  time::Duration wait = familyProbeFloor;
  for (time::Duration next : expected) {
    EXPECT_FALSE(health->dueProbe()) << "not due before its time";
    clock.advance(wait - 1s);
    EXPECT_FALSE(health->dueProbe());
    clock.advance(1s);
    const auto due = health->dueProbe();
    ASSERT_TRUE(due);
    EXPECT_EQ(due->address, kAlternate);
    EXPECT_EQ(due->role, roleAlternate);
    EXPECT_FALSE(health->dueProbe()) << "probes never overlap";
    health->record(kAlternate, failed());
    health->probeDone(due->role, failed());
    ASSERT_TRUE(health->outRole());
    EXPECT_EQ(health->outRole()->probeIn, next);
    const auto remembered = cache.get(kKey, clock.now());
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->backoff, next);
    EXPECT_EQ(remembered->until, clock.now() + familyCacheTTL);
    wait = next;
  }
  EXPECT_EQ(health->describe(true), "primary-only (alternate failed, probe in 10m0s, probes 5)");
}

TEST_F(FamilyHealthTest, ASuccessfulProbeLeavesTheFamilyIn) {
  auto health = make();
  health->record(kPrimary, {});
  health->record(kAlternate, failed());
  clock.advance(familyProbeFloor);
  const auto due = health->dueProbe();
  ASSERT_TRUE(due);
  health->record(kAlternate, {});
  health->probeDone(due->role, {});
  EXPECT_EQ(health->usable(), (familyUsable{true, true}));
  EXPECT_FALSE(health->dueProbe());
  EXPECT_FALSE(cache.get(kKey, clock.now()));
  EXPECT_EQ(health->describe(true), "dual");
}

TEST_F(FamilyHealthTest, MarkingOutWithoutEvidenceIsNotRemembered) {
  auto health = make();
  health->markOut(rolePrimary);
  EXPECT_EQ(health->usable(), (familyUsable{false, true}));
  EXPECT_FALSE(cache.get(kKey, clock.now()));
  health->markOut(roleAlternate);
  EXPECT_EQ(health->usable(), (familyUsable{false, true})) << "never both out";
  EXPECT_EQ(health->describe(true), "alternate-only (primary failed, probe in 1m0s, probes 0)");
  EXPECT_EQ(health->describe(false), "v4");
}

struct waitCase {
  time::Duration wait;
  const char* text;
};

class FamilyWaitText : public ::testing::TestWithParam<waitCase> {};

TEST_P(FamilyWaitText, WritesWholeSeconds) { EXPECT_EQ(familyWaitText(GetParam().wait), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, FamilyWaitText,
                         ::testing::Values(waitCase{0s, "0s"}, waitCase{-3s, "0s"}, waitCase{45s, "45s"},
                                           waitCase{44499ms, "44s"}, waitCase{44500ms, "45s"}, waitCase{60s, "1m0s"},
                                           waitCase{3725s, "1h2m5s"}, waitCase{3600s, "1h0m0s"}));

}  // namespace
}  // namespace korvel::core::pools
