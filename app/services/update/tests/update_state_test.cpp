/*
 * Checks the updater's state as a plain value: its resting form, its progress, how copyWith
 * replaces or clears parts, its log text and the label of an offer. The copy and log tests start
 * from one filled state, built anew on each call, so no test can disturb another. Progress and
 * labels are tables of cases run through parameterised tests. Nothing here needs a server, a file
 * or an executor.
 */
#include "app/services/update/update_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvel::app {
namespace {

constexpr std::int64_t kMiB = 1048576;

// The fields set here differ from their resting values, so a copy that loses one of them shows it.
// `vpnConnected` and `dismissed` are left at their defaults.
UpdateState failedInstall() {
  return UpdateState{.phase = UpdatePhase::failed,
                     .offer = UpdateOffer{.version = "2.0.0+7"},
                     .trigger = UpdateCheckOrigin::manual,
                     .received = 5,
                     .total = 10,
                     .failure = UpdateFailure{.kind = UpdateFailureKind::install, .reason = "uac_declined"},
                     .failedStep = "install",
                     .method = UpdateInstallMethod::innoSilent,
                     .installableInApp = true};
}

TEST(UpdateState, TheRestingValueIsIdleAutomaticAndEmpty) {
  const UpdateState rest;
  EXPECT_EQ(rest.phase, UpdatePhase::idle);
  EXPECT_EQ(rest.trigger, UpdateCheckOrigin::automatic);
  EXPECT_EQ(rest.received, 0);
  EXPECT_EQ(rest.total, 0);
  // Each optional counts as true when it holds a value, so one expectation covers all four.
  EXPECT_FALSE(rest.offer || rest.failure || rest.failedStep || rest.method);
  EXPECT_FALSE(rest.vpnConnected || rest.installableInApp || rest.dismissed);
  EXPECT_FALSE(rest.progress());
}

struct ProgressCase {
  std::int64_t received;
  std::int64_t total;
  std::optional<double> progress;
};

class UpdateProgressTest : public ::testing::TestWithParam<ProgressCase> {};

// The results are compared exactly, which works because 0.0, 0.5 and 1.0 have exact binary forms.
TEST_P(UpdateProgressTest, IsTheShareReceivedClampedAndNoneWithoutASize) {
  const UpdateState state{.phase = UpdatePhase::downloading, .received = GetParam().received, .total = GetParam().total};
  EXPECT_EQ(state.progress(), GetParam().progress);
}

// A total of zero or below gives no progress, which also avoids dividing by zero. 70 of 140 MiB
// gives 0.5, 200 of 100 is held at 1.0 and -5 of 100 at 0.0.
INSTANTIATE_TEST_SUITE_P(Counts, UpdateProgressTest,
                         ::testing::Values(ProgressCase{0, 0, std::nullopt}, ProgressCase{500, 0, std::nullopt},
                                           ProgressCase{5, -1, std::nullopt}, ProgressCase{70 * kMiB, 140 * kMiB, 0.5},
                                           ProgressCase{200, 100, 1.0}, ProgressCase{-5, 100, 0.0},
                                           ProgressCase{0, 1, 0.0}));

TEST(UpdateState, ACopyThatNamesNoFailureClearsTheFailureAndItsStepButKeepsTheRest) {
  // The phase stays `failed` although the failure is gone, so a caller that leaves the failed
  // phase has to name the new phase itself.
  const UpdateState copy = failedInstall().copyWith({.vpnConnected = true});
  EXPECT_TRUE(copy.vpnConnected);
  EXPECT_FALSE(copy.failure);
  EXPECT_FALSE(copy.failedStep);
  EXPECT_TRUE(copy.installableInApp) << "always kept";
  EXPECT_EQ(copy.phase, UpdatePhase::failed);
  EXPECT_EQ(copy.offer, failedInstall().offer);
  EXPECT_EQ(copy.trigger, UpdateCheckOrigin::manual);
  EXPECT_EQ(copy.received, 5);
  EXPECT_EQ(copy.total, 10);
  EXPECT_EQ(copy.method, UpdateInstallMethod::innoSilent);
}

TEST(UpdateState, AGivenFailureTakesTheGivenStepOrKeepsTheCurrentOne) {
  const UpdateFailure network{.kind = UpdateFailureKind::network, .reason = "timeout"};
  // The step "install" comes from the state being copied, since a new failure was given without
  // one.
  const UpdateState kept = failedInstall().copyWith({.failure = network});
  EXPECT_EQ(kept.failure, network);
  EXPECT_EQ(kept.failedStep, "install");
  const UpdateState moved = failedInstall().copyWith({.failure = network, .failedStep = "download"});
  EXPECT_EQ(moved.failedStep, "download");
  // A step without a failure is not kept either.
  EXPECT_FALSE(failedInstall().copyWith({.failedStep = "check"}).failedStep);
}

TEST(UpdateState, ACopyCanClearTheOfferAndTheMethod) {
  // An empty optional passed by name means clear, while leaving the field out means keep, as the
  // offer in the earlier copy test shows. The two have to stay distinct in copyWith.
  const UpdateState copy = failedInstall().copyWith({.phase = UpdatePhase::idle,
                                                     .offer = std::optional<UpdateOffer>(),
                                                     .received = 0,
                                                     .total = 0,
                                                     .method = std::optional<UpdateInstallMethod>()});
  EXPECT_EQ(copy.phase, UpdatePhase::idle);
  EXPECT_FALSE(copy.offer);
  EXPECT_FALSE(copy.method);
  EXPECT_EQ(copy.received, 0);
}

TEST(UpdateState, ItsLogTextNamesEveryPart) {
  // "install install" is the kind of the failure and the step it happened in. The reason,
  // "uac_declined", does not appear in the text.
  EXPECT_EQ(failedInstall().toString(), "UpdateState(failed, 2.0.0+7, manual, 5/10, install install, innoSilent)");
  EXPECT_EQ(UpdateState{}.toString(), "UpdateState(idle, null, auto, 0/0, null null, null)");
}

struct LabelCase {
  const char* offered;
  const char* client;
  const char* label;
};

class UpdateOfferLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(UpdateOfferLabelTest, IsDottedWithTheBuildOnlyForTheClientsOwnMarketingVersion) {
  EXPECT_EQ(UpdateOffer{.version = GetParam().offered}.label(GetParam().client), GetParam().label);
}

// A missing third number is filled with zero, so 2.1+40 reads 2.1.0. The build appears when offer
// and client share 2.0.3, with or without a leading v. Without a client version it is left out,
// and a text that is not a version is shown unchanged.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateOfferLabelTest,
                         ::testing::Values(LabelCase{"2.1+40", "2.0.3+31", "2.1.0"},
                                           LabelCase{"2.0.3+40", "2.0.3+31", "2.0.3 (40)"},
                                           LabelCase{"v2.0.3+40", "2.0.3", "2.0.3 (40)"},
                                           LabelCase{"2.0.3", "2.0.3+31", "2.0.3"},
                                           LabelCase{"2.0.3+40", "", "2.0.3"},
                                           LabelCase{"nightly-7", "2.0.3", "nightly-7"}));

}  // namespace
}  // namespace korvel::app
