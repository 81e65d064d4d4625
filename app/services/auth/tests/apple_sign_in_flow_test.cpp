// The attempt a sign-in screen owns: a newer sign-in of the screen supersedes the older, only
// the newest ends the busy state, and leaving cancels what has not committed.

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/auth/apple_sign_in_flow.h"

namespace korvel::app {
namespace {

// Plays the part of a screen: the flow sees its flags through the first callback, and redraws
// counts the calls of the second.
class AppleSignInFlowTest : public ::testing::Test {
 protected:
  // MyAPI keeps its state in statics, so it is reset on both sides of a test to keep attempts from
  // leaking into the next.
  AppleSignInFlowTest() { MyAPI::reset(); }
  ~AppleSignInFlowTest() override { MyAPI::reset(); }

  bool busy = true;
  bool shown = true;
  int redraws = 0;
  AppleSignInFlow flow{[this] { return busy && shown; },
                       [this] {
                         busy = false;
                         ++redraws;
                       }};
};

TEST_F(AppleSignInFlowTest, ANewerSignInCancelsTheOlderAndOnlyItEndsTheBusyState) {
  const AuthenticationAttempt older = flow.beginOwnedAuthAttempt();
  const AuthenticationAttempt newer = flow.beginOwnedAuthAttempt();
  EXPECT_TRUE(older.cancelled());
  EXPECT_TRUE(newer.isCurrent());

  // The older attempt must finish first; after the newer one busy would already be false and this
  // would prove nothing.
  flow.finishOwnedAuthAttempt(older);
  EXPECT_TRUE(busy) << "an older result never ends the newer one's busy state";
  flow.finishOwnedAuthAttempt(newer);
  EXPECT_FALSE(busy);
  EXPECT_EQ(redraws, 1);
}

TEST_F(AppleSignInFlowTest, AScreenNoLongerShownIsNotRedrawn) {
  const AuthenticationAttempt attempt = flow.beginOwnedAuthAttempt();
  // The busy flag stays set, so being hidden is the one thing that holds back the redraw.
  shown = false;
  flow.finishOwnedAuthAttempt(attempt);
  EXPECT_EQ(redraws, 0);
}

TEST_F(AppleSignInFlowTest, LeavingCancelsAnAttemptThatHasNotCompleted) {
  const AuthenticationAttempt attempt = flow.beginOwnedAuthAttempt();
  flow.dispose();
  EXPECT_TRUE(attempt.cancelled());
  EXPECT_FALSE(attempt.isCurrent());
}

TEST_F(AppleSignInFlowTest, LeavingAfterCompletionKeepsTheAttempt) {
  AuthenticationAttempt attempt = flow.beginOwnedAuthAttempt();
  // Completing the attempt by hand takes the place of a sign-in whose tokens were committed.
  attempt.complete();
  flow.dispose();
  EXPECT_FALSE(attempt.cancelled());
  EXPECT_TRUE(attempt.isCurrent());
}

}  // namespace
}  // namespace korvel::app
