/*
 * Checks when a captured account scope still belongs to the account that is signed in. The scope
 * tests bring a FakeAccountState into some state, capture a scope, change the state by hand and
 * then ask the scope again, which must answer from the live state. signIn() and signOut() raise
 * the generation and the revision, while rotate() replaces the token alone, so the cases can tell
 * a refresh from a new session. The last tests place the change inside a coroutine's wait, between
 * the capture and the check that follows the wait.
 */
#include "app/services/call_results/account_request_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/services/call_results/account_request_superseded.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

using testing::FakeAccountState;

struct ScopeCase {
  const char* name;
  // nullopt skips signIn(), so the scope is captured with no token and with both counters
  // untouched.
  std::optional<std::string> tokenAtCapture;
  std::function<void(FakeAccountState&)> change;
  bool current;
  // Differs from `current` only where nobody was signed in at capture: such a scope is not current
  // for any account, yet it still matches the session until a token appears.
  bool currentNativeSession;
};

class ScopeCurrencyTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeCurrencyTest, FollowsTheAccount) {
  const ScopeCase& c = GetParam();
  FakeAccountState state;
  if (c.tokenAtCapture) state.signIn(*c.tokenAtCapture);
  // Must come before change(): captured afterwards, the scope would describe the new account, and
  // AnotherAccount would come out as current.
  const AccountRequestScope scope = captureAccountRequestScope(state);
  c.change(state);
  EXPECT_EQ(scope.isCurrent(), c.current);
  EXPECT_EQ(scope.isCurrentNativeSession(), c.currentNativeSession);
}

// With an owner claim the owners are compared: ann:1 to ann:2 stays current, while bob:9 does not
// although neither counter moved. Without a claim only the token itself can identify the account,
// so opaque1 to opaque2 is a change. GenerationRaisedAlone shows that an equal token and revision
// are not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScopeCurrencyTest,
    ::testing::Values(
        ScopeCase{"Unchanged", "ann:1", [](FakeAccountState&) {}, true, true},
        ScopeCase{"RefreshOfSameOwner", "ann:1", [](FakeAccountState& s) { s.rotate("ann:2"); }, true, true},
        ScopeCase{"SignOut", "ann:1", [](FakeAccountState& s) { s.signOut(); }, false, false},
        ScopeCase{"AnotherAccount", "ann:1", [](FakeAccountState& s) { s.signIn("bob:1"); }, false, false},
        ScopeCase{"SameAccountNewSession", "ann:1", [](FakeAccountState& s) { s.signIn("ann:1"); }, false, false},
        ScopeCase{"TokenOfAnotherOwnerAtSameRevision", "ann:1", [](FakeAccountState& s) { s.rotate("bob:9"); },
                  false, false},
        ScopeCase{"TokenDroppedWithoutRevision", "ann:1", [](FakeAccountState& s) { s.token.reset(); }, false,
                  false},
        ScopeCase{"GenerationRaisedAlone", "ann:1", [](FakeAccountState& s) { s.generation.raise(); }, false,
                  false},
        ScopeCase{"NoOwnerClaimSameToken", "opaque1", [](FakeAccountState&) {}, true, true},
        ScopeCase{"NoOwnerClaimRotated", "opaque1", [](FakeAccountState& s) { s.rotate("opaque2"); }, false,
                  false},
        ScopeCase{"SignedOutUnchanged", std::nullopt, [](FakeAccountState&) {}, false, true},
        ScopeCase{"SignedOutThenOwnerlessTokenAppears", std::nullopt,
                  [](FakeAccountState& s) { s.rotate("opaque1"); }, false, false},
        ScopeCase{"SignedOutThenSignIn", std::nullopt, [](FakeAccountState& s) { s.signIn("ann:1"); }, false,
                  false},
        ScopeCase{"EmptyTokenCountsAsNone", std::nullopt, [](FakeAccountState& s) { s.rotate(""); }, false,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// The token text ends as it began, but the revision went from 1 at capture to 3, so a comparison
// of tokens or owners alone would bring the old scope back to life.
TEST(AccountRequestScope, NeverCurrentAgainAfterTheAccountCameBack) {
  FakeAccountState state;
  state.signIn("ann:1");
  const AccountRequestScope scope = captureAccountRequestScope(state);
  state.signOut();
  state.signIn("ann:1");
  EXPECT_FALSE(scope.isCurrent());
}

TEST(AccountRequestScope, ExpectedRevisionGivenByTheCaller) {
  FakeAccountState state;
  state.signIn("ann:1");
  // This is 1, and the next sign-in makes it 2. Both tokens belong to ann, so only the revision
  // handed in can show that the work is old.
  const int before = state.revision.value();
  state.signIn("ann:2");
  // Work that began under the earlier revision stays stale even if captured later.
  EXPECT_FALSE(captureAccountRequestScope(state, before).isCurrent());
  EXPECT_TRUE(captureAccountRequestScope(state, state.revision.value()).isCurrent());
}

TEST(AccountRequestScope, RequireCurrentThrowsTheStateError) {
  FakeAccountState state;
  state.signIn("ann:1");
  const AccountRequestScope scope = captureAccountRequestScope(state);
  EXPECT_NO_THROW(scope.requireCurrent());
  state.signOut();
  try {
    scope.requireCurrent();
    FAIL() << "no error";
  } catch (const toolkit::async::StateError& e) {
    // The text is part of the contract: isSupersededError() also accepts a plain StateError that
    // carries exactly these words.
    EXPECT_STREQ(e.what(), "Account request superseded");
  }
}

TEST(AccountRequestScope, SupersededErrorsAreRecognised) {
  EXPECT_TRUE(isSupersededError(std::make_exception_ptr(AccountRequestSuperseded())));
  EXPECT_TRUE(isSupersededError(std::make_exception_ptr(DraxoAuthorizationSuperseded())));
  EXPECT_TRUE(isSupersededError(std::make_exception_ptr(toolkit::async::StateError("Account request superseded"))));
  // Same type as in the line above with another text, so a StateError is not taken as superseded
  // by its type alone.
  EXPECT_FALSE(isSupersededError(std::make_exception_ptr(toolkit::async::StateError("Future is not valid"))));
  EXPECT_FALSE(isSupersededError(std::make_exception_ptr(DraxoOwnedAuthorizationChanged())));
  EXPECT_FALSE(isSupersededError(nullptr));
}

TEST(AccountRevision, StartsAtZeroAndTellsListenersOfEachRaise) {
  AccountRevision revision;
  EXPECT_EQ(revision.value(), 0);
  std::vector<int> heard;
  // The listener reads value() itself and must hear 1 and then 2, so the new value has to be in
  // place before listeners run.
  auto handle = revision.addScopedListener([&] { heard.push_back(revision.value()); });
  revision.raise();
  revision.raise();
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

// A call that loads for the account, waits, and drops its result when the account changed.
toolkit::async::Task<DataOrFailure<std::string>> loadFor(AccountRequestScope scope, time::Duration wait) {
  co_await toolkit::async::delay(wait);
  // Asked after the wait, since an answer taken before it would miss a change made meanwhile. The
  // scope is a by-value parameter, so the coroutine keeps its own copy until then.
  if (!scope.isCurrent()) co_return DataOrFailure<std::string>::expected("superseded", "account_superseded");
  co_return DataOrFailure<std::string>::data("profile of " + scope.owner());
}

class ScopeAcrossAwaitsTest : public testing::AppLoopTest {
 protected:
  FakeAccountState state;
};

TEST_F(ScopeAcrossAwaitsTest, ResultOfTheOldAccountIsDropped) {
  state.signIn("ann:1");
  auto call = loadFor(captureAccountRequestScope(state), std::chrono::seconds(5));
  executor.advance(std::chrono::seconds(2));
  // Two seconds into the five-second wait: the scope was captured for ann, and the coroutine
  // resumes with bob signed in.
  state.signIn("bob:1");
  const auto result = await(call.future());
  EXPECT_FALSE(result.isSuccess());
  EXPECT_EQ(result.code(), "account_superseded");
}

TEST_F(ScopeAcrossAwaitsTest, RefreshDuringTheWaitKeepsTheResult) {
  state.signIn("ann:1");
  auto call = loadFor(captureAccountRequestScope(state), std::chrono::seconds(5));
  executor.advance(std::chrono::seconds(2));
  state.rotate("ann:2");
  const auto result = await(call.future());
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.data(), "profile of ann");
}

// After two seconds the token is ann:1 again, so a look at the token when the wait ends would find
// no difference; the two raises of the revision are what drops the result.
TEST_F(ScopeAcrossAwaitsTest, SignOutAndBackInDuringTheWaitStillDrops) {
  state.signIn("ann:1");
  auto call = loadFor(captureAccountRequestScope(state), std::chrono::seconds(5));
  executor.advance(std::chrono::seconds(1));
  state.signOut();
  executor.advance(std::chrono::seconds(1));
  state.signIn("ann:1");
  EXPECT_FALSE(await(call.future()).isSuccess());
}

}  // namespace
}  // namespace korvel::app
