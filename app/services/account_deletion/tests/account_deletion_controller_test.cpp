/*
 * Drives one deletion controller through its stages against scripted backend steps, with time
 * moved by hand on the test executor. A test sets the mode, builds a flow with make() or opened(),
 * queues status answers and advances the clock with run(). It then reads the stage and error from
 * the flow, and the calls made from the steps. Flow and fixture share one ScriptedSteps, so a
 * changed session or answer counts from the flow's next call. Status answers must be queued before
 * the clock reaches the read that takes them; otherwise that read stays open until completeHeld().
 */
#include "app/services/account_deletion/account_deletion_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/models/account_deletion/account_deletion_error.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::makeReadyFuture;
using Stage = AccountDeletionStage;

// The id depends on nothing passed in, so two calls give the same launch URI. The first test
// relies on this when it compares the launched URI with that of a freshly built challenge.
AccountDeletionChallenge challengeOf(std::string purpose, int expiresIn = 300) {
  const std::string id = "p05_" + std::string(43, 'a');
  return {.challengeId = id,
          .launchUri = "https://api.korvelvpn.test/api/account/oauth-action/browser?challenge_id=" + id,
          .purpose = std::move(purpose),
          .expiresIn = expiresIn};
}

template <class T>
DataOrFailure<T> failedWith(std::string_view code) {
  // The message comes first and the code second. The code is what the flow's error() is compared
  // with, so the message differs from it on purpose of the check: a mix-up of the two would show.
  return DataOrFailure<T>::expected("failed: " + std::string(code), std::string(code));
}

// Backend steps answered from a script: each status read takes the next scripted answer, or
// waits for the test while none is left.
class ScriptedSteps final : public AccountDeletionSteps {
 public:
  // Tests stand in for another sign-in or a sign-out by overwriting this and then calling the
  // flow's sessionChanged().
  AccountDeletionSession session{.revision = 7, .clientId = "1001", .sid = "101"};
  DataOrFailure<AccountDeletionConfirmation> capabilityAnswer;
  std::vector<bool> starts;  // enrolment or not, per start
  std::deque<DataOrFailure<AccountDeletionStatus>> statuses;
  // Set only while a read waits for the test. There is one slot, so a second read on an empty
  // queue would replace the completer of the first.
  std::optional<Completer<DataOrFailure<AccountDeletionStatus>>> heldStatus;
  // Counts reads when they start, so a held read is included before it has an answer.
  int statusReads = 0;
  std::vector<std::string> enrolCodes;
  DataOrFailure<> enrolAnswer;
  // Only the two proofs are kept from a deletion call; the capability and session passed with it
  // are not recorded.
  struct Deletion {
    std::optional<AccountDeletionChallenge> challenge;
    std::optional<std::string> password;
  };
  std::vector<Deletion> deletions;
  // Left as it is built, this stands for success, so a test sets it only to make the deletion
  // fail.
  DataOrFailure<> deleteAnswer;
  // Runs while the deletion call is "in flight" (the deletion's own sign-out, say).
  std::function<void()> duringDeletion;

  AccountDeletionSession currentSession() const override { return session; }
  Future<DataOrFailure<AccountDeletionConfirmation>> capability() override { return makeReadyFuture(capabilityAnswer); }
  Future<DataOrFailure<AccountDeletionChallenge>> start(bool enrollment, std::string) override {
    starts.push_back(enrollment);
    // The purpose follows the flag, which lets a test tell from the flow's challenge which kind
    // was started.
    return makeReadyFuture(DataOrFailure<AccountDeletionChallenge>::data(
        challengeOf(std::string(enrollment ? AccountDeletionChallenge::kEnrollPurpose : AccountDeletionChallenge::kDeletePurpose))));
  }
  Future<DataOrFailure<AccountDeletionStatus>> status(AccountDeletionChallenge) override {
    ++statusReads;
    if (statuses.empty()) {
      heldStatus.emplace();
      return heldStatus->future();
    }
    DataOrFailure<AccountDeletionStatus> next = statuses.front();
    statuses.pop_front();
    return makeReadyFuture(std::move(next));
  }
  Future<DataOrFailure<>> enroll(AccountDeletionChallenge, std::string code) override {
    enrolCodes.push_back(code);
    return makeReadyFuture(enrolAnswer);
  }
  Future<DataOrFailure<>> deleteAccount(std::optional<AccountDeletionChallenge> challenge, AccountDeletionConfirmation,
                                        std::optional<std::string> password, AccountDeletionSession) override {
    deletions.push_back({std::move(challenge), std::move(password)});
    // The hook runs after the call is recorded and before the answer exists, so what it does to
    // the session reaches the flow while the deletion is still unanswered.
    if (duringDeletion) duringDeletion();
    return makeReadyFuture(deleteAnswer);
  }

  // The default of 250 is below the challenge's own 300: an answer at 3 s puts the deadline at 253
  // s, far beyond the 30 s runs, so expiry stays out of tests that do not ask for it.
  void script(std::string status, int expiresIn = 250) {
    statuses.push_back(DataOrFailure<AccountDeletionStatus>::data({.status = std::move(status), .expiresIn = expiresIn}));
  }
};

class AccountDeletionControllerTest : public testing::AppLoopTest {
 protected:
  // Tests that need another mode call withMode() again before they load a flow.
  void SetUp() override { withMode(AccountDeletionMode::providerConfirmation, "google"); }

  void withMode(AccountDeletionMode mode, std::string provider) {
    // The grant flag is derived from the mode, so the scripted capability cannot contradict
    // itself. A flow sees a new mode only at its next load().
    steps->capabilityAnswer = DataOrFailure<AccountDeletionConfirmation>::data(
        {.provider = std::move(provider), .mode = mode, .grantRequired = isBrowserMode(mode)});
  }
  std::shared_ptr<AccountDeletionController> make() {
    auto flow = std::make_shared<AccountDeletionController>(steps, [this](std::string uri) {
      launched.push_back(uri);
      return makeReadyFuture(browserOpens);
    });
    // One counter serves all flows made in a test, so compare it with an earlier reading rather
    // than with a fixed number.
    flow->addListener([this] { ++notifications; });
    return flow;
  }
  // Loaded and, in the browser modes, started: the challenge open in the browser.
  std::shared_ptr<AccountDeletionController> opened() {
    auto flow = make();
    // Loading has to come first, because the loaded mode decides whether start() asks for an
    // enrolment or a deletion challenge.
    settle(flow->load());
    settle(flow->start("en"));
    return flow;
  }
  void run(time::Duration d) { executor.advance(d); }
  void completeHeld(std::string status, int expiresIn = 250) {
    ASSERT_TRUE(steps->heldStatus);
    // The completer is moved out and the slot emptied before the answer is given. A read begun in
    // response may then hold its own completer there without this function clearing it.
    auto held = std::move(*steps->heldStatus);
    steps->heldStatus.reset();
    held.complete(DataOrFailure<AccountDeletionStatus>::data({.status = std::move(status), .expiresIn = expiresIn}));
    executor.runUntilIdle();
  }

  // Declared ahead of the other members here, so it is built before them and destroyed after them.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<ScriptedSteps> steps = std::make_shared<ScriptedSteps>();
  std::vector<std::string> launched;
  bool browserOpens = true;
  int notifications = 0;
};

TEST_F(AccountDeletionControllerTest, ProviderConfirmationRunsFromTheBrowserToADeletionWithTheChallenge) {
  auto flow = make();
  EXPECT_EQ(flow->stage(), Stage::loading);
  settle(flow->load());
  EXPECT_EQ(flow->stage(), Stage::ready);
  settle(flow->start("en"));
  EXPECT_EQ(flow->stage(), Stage::browserPending);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], challengeOf("account_delete").launchUri);
  EXPECT_EQ(steps->starts, std::vector<bool>{false});
  EXPECT_FALSE(flow->busy());

  // Reads fall 3 s apart. The one at 3 s takes "processing" and leaves the stage alone; the one at
  // 6 s takes "verified".
  steps->script("processing");
  steps->script("verified");
  run(3s);
  EXPECT_EQ(steps->statusReads, 1);
  EXPECT_EQ(flow->stage(), Stage::browserPending);
  run(3s);
  EXPECT_EQ(flow->stage(), Stage::providerVerified);

  // A password is passed on purpose: in a browser mode the flow has to drop it and send the
  // challenge alone.
  settle(flow->deleteAccount(std::string("ignored")));
  ASSERT_EQ(steps->deletions.size(), 1u);
  EXPECT_TRUE(steps->deletions[0].challenge);
  EXPECT_FALSE(steps->deletions[0].password) << "a browser deletion carries no password";
  EXPECT_EQ(flow->stage(), Stage::deleted);
  EXPECT_FALSE(flow->polling());
  // The queue is empty by now, so a poll that survived the deletion would show up as one more read
  // in the 30 s that follow.
  const int reads = steps->statusReads;
  run(30s);
  EXPECT_EQ(steps->statusReads, reads) << "no poll after the deletion";
}

TEST_F(AccountDeletionControllerTest, DeletingBeforeTheChallengeIsVerifiedDoesNothing) {
  auto flow = opened();
  // No status read has reported the challenge verified yet. The call is ignored rather than
  // failed, so the user can still finish in the browser.
  settle(flow->deleteAccount(std::nullopt));
  EXPECT_TRUE(steps->deletions.empty());
  EXPECT_EQ(flow->stage(), Stage::browserPending);
}

// Traced from the start of the challenge: the answer at 3 s sets the deadline to 33 s, and the
// answer at 6 s would give 206 s, so 33 s stands. The read at 9 s finds no script and is held,
// which also keeps further reads from starting.
TEST_F(AccountDeletionControllerTest, TheDeadlineOnlyMovesEarlier) {
  auto flow = opened();
  steps->script("processing", 30);   // 30 s left after 3 s: the deadline is now + 30 s
  steps->script("processing", 200);  // does not extend it
  run(3s);
  const auto deadline = *flow->deadline();
  run(3s);
  EXPECT_EQ(*flow->deadline(), deadline);
  EXPECT_EQ(flow->stage(), Stage::browserPending);
  // The next read would be held; time runs out first.
  run(24s);
  // The clock is at 30 s here, 3 s short of the deadline, so an open read alone has not ended the
  // attempt.
  EXPECT_EQ(flow->stage(), Stage::browserPending);
  ASSERT_TRUE(steps->heldStatus);
  // Answered at 30 s with 200 s left, this would mean 230 s. The deadline stays at 33 s, which the
  // next 3 s reach exactly.
  completeHeld("processing", 200);
  run(3s);
  EXPECT_EQ(flow->stage(), Stage::failed);
  EXPECT_EQ(flow->error(), deletion_error::confirmationExpired);
  EXPECT_FALSE(flow->challenge());
}

// The first two cases show that no time left outweighs the status, even "verified". The other two
// have 100 s left, so there the status itself ends the attempt.
TEST_F(AccountDeletionControllerTest, StatusAnswersEndTheAttempt) {
  struct Case {
    std::string status;
    int expiresIn;
    std::string_view error;
  };
  const Case cases[] = {
      {"verified", 0, deletion_error::confirmationExpired},
      {"processing", 0, deletion_error::confirmationExpired},
      {"failed", 100, deletion_error::providerConfirmationFailed},
      {"consumed", 100, deletion_error::challengeAlreadyUsed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + " " + std::to_string(c.expiresIn));
    auto flow = opened();
    // Each round scripts one answer and its flow stops polling after taking it, so the queue is
    // empty again for the next round.
    steps->script(c.status, c.expiresIn);
    run(3s);
    EXPECT_EQ(flow->stage(), Stage::failed);
    EXPECT_EQ(flow->error(), c.error);
    EXPECT_FALSE(flow->challenge()) << "a failure drops the challenge";
    EXPECT_FALSE(flow->polling());
    flow->dispose();
  }
}

TEST_F(AccountDeletionControllerTest, NoStatusIsReadInTheBackgroundAndOneAtOnceOnReturn) {
  auto flow = opened();
  // With the flow in the background, 30 s would otherwise hold ten reads.
  flow->foreground(false);
  run(30s);
  EXPECT_EQ(steps->statusReads, 0);
  // Two answers are needed: with one, the second read would be held. The 3 s interval is counted
  // from the return to the foreground, hence no read at 2999 ms and one at 3000 ms.
  steps->script("processing");
  steps->script("processing");
  flow->foreground(true);
  executor.runUntilIdle();
  EXPECT_EQ(steps->statusReads, 1) << "one read at once";
  run(2999ms);
  EXPECT_EQ(steps->statusReads, 1);
  run(1ms);
  EXPECT_EQ(steps->statusReads, 2) << "then one every 3 s";
}

TEST_F(AccountDeletionControllerTest, AStatusCheckWhileAReadIsInFlightDoesNothing) {
  auto flow = opened();
  run(3s);
  ASSERT_EQ(steps->statusReads, 1);
  ASSERT_TRUE(steps->heldStatus);
  // The read started by the timer is still open, so neither call may start a second one. The open
  // read keeps its right to move the stage once it is answered.
  settle(flow->poll());
  settle(flow->poll());
  EXPECT_EQ(steps->statusReads, 1);
  completeHeld("verified");
  EXPECT_EQ(flow->stage(), Stage::providerVerified);
}

TEST_F(AccountDeletionControllerTest, AnEnrolmentTakesTheMailedCodeAndThenStartsADeletionChallenge) {
  withMode(AccountDeletionMode::identityEnrollmentRequired, "apple");
  auto flow = opened();
  EXPECT_EQ(steps->starts, std::vector<bool>{true});
  steps->script("verified");
  run(3s);
  ASSERT_EQ(flow->stage(), Stage::emailCode);

  // Five digits are refused by the flow itself. That keeps the challenge alive, unlike the
  // failures that end an attempt.
  settle(flow->enroll("12345"));
  EXPECT_EQ(flow->error(), deletion_error::invalidAccountCode);
  EXPECT_TRUE(steps->enrolCodes.empty()) << "no request for a code that is not six digits";
  EXPECT_EQ(flow->stage(), Stage::emailCode);
  EXPECT_TRUE(flow->challenge());
  EXPECT_TRUE(flow->polling()) << "the challenge and its polling go on";

  // The same error code now comes from the backend. The recorded codes tell the two apart:
  // "111111" is listed and "12345" is not.
  steps->enrolAnswer = failedWith<void>(deletion_error::invalidAccountCode);
  settle(flow->enroll("111111"));
  EXPECT_EQ(flow->stage(), Stage::emailCode) << "a wrong code may be typed again";
  EXPECT_EQ(flow->error(), deletion_error::invalidAccountCode);

  steps->enrolAnswer = DataOrFailure<>();
  settle(flow->enroll("123456"));
  EXPECT_EQ(steps->enrolCodes, (std::vector<std::string>{"111111", "123456"}));
  EXPECT_EQ(flow->stage(), Stage::enrolled);
  ASSERT_TRUE(flow->confirmation());
  // The scripted capability still says that enrolment is required, so this mode comes from the
  // flow's own update after the enrolment. The provider is carried over.
  EXPECT_EQ(flow->confirmation()->mode, AccountDeletionMode::providerConfirmation);
  EXPECT_EQ(flow->confirmation()->provider, "apple");
  const int reads = steps->statusReads;
  run(30s);
  EXPECT_EQ(steps->statusReads, reads) << "no poll once enrolled";

  // The same call as in opened() now asks for a deletion challenge, because the flow's mode has
  // changed.
  settle(flow->start("en"));
  EXPECT_EQ(steps->starts, (std::vector<bool>{true, false}));
  EXPECT_EQ(flow->challenge()->purpose, AccountDeletionChallenge::kDeletePurpose);
}

TEST_F(AccountDeletionControllerTest, AnotherSignInDuringTheBrowserStepEndsTheAttempt) {
  auto flow = opened();
  steps->session = {.revision = 8, .clientId = "2002", .sid = "202"};
  // The effect is immediate: the stage is checked without moving the clock. The loaded
  // confirmation goes along with the challenge, since both belong to the earlier session.
  flow->sessionChanged();
  EXPECT_EQ(flow->stage(), Stage::failed);
  EXPECT_EQ(flow->error(), deletion_error::accountIdentityChanged);
  EXPECT_FALSE(flow->challenge());
  EXPECT_FALSE(flow->confirmation());
  run(30s);
  EXPECT_EQ(steps->statusReads, 0);
  settle(flow->start("en"));
  settle(flow->load());
  // The one start is that of opened(). Neither start() nor load() revives a flow whose session has
  // been replaced.
  EXPECT_EQ(steps->starts.size(), 1u) << "nothing runs for another session";
  EXPECT_EQ(flow->stage(), Stage::failed);
}

TEST_F(AccountDeletionControllerTest, ADeletionEndsDeletedThoughItsOwnSignOutMarkedTheAttemptFailed) {
  withMode(AccountDeletionMode::password, "regular");
  auto flow = make();
  settle(flow->load());
  // Inside the hook the flow goes to failed, as for any session change. The successful answer
  // arrives afterwards and has to win, or a completed deletion would be shown as a failure.
  steps->duringDeletion = [&] {
    steps->session = {.revision = 8, .clientId = "", .sid = ""};
    flow->sessionChanged();
    EXPECT_EQ(flow->stage(), Stage::failed);
  };
  settle(flow->deleteAccount(std::string("secret")));
  ASSERT_EQ(steps->deletions.size(), 1u);
  EXPECT_EQ(steps->deletions[0].password, "secret");
  EXPECT_FALSE(steps->deletions[0].challenge);
  EXPECT_EQ(flow->stage(), Stage::deleted);
}

TEST_F(AccountDeletionControllerTest, ModesWithoutAProofOfTheAccountNeverReachTheBackend) {
  withMode(AccountDeletionMode::legacyConfirmation, "google");
  auto legacy = make();
  settle(legacy->load());
  // A typed password does not count as proof in this mode. The flow fails with a code here,
  // whereas the modes in the loop below ignore the call and stay ready.
  settle(legacy->deleteAccount(std::string("typed anyway")));
  EXPECT_TRUE(steps->deletions.empty());
  EXPECT_EQ(legacy->stage(), Stage::failed);
  EXPECT_EQ(legacy->error(), deletion_error::confirmationRequired);

  for (AccountDeletionMode mode : {AccountDeletionMode::unavailable, AccountDeletionMode::sessionConfirmationRequired,
                                   AccountDeletionMode::identityEnrollmentRequired}) {
    withMode(mode, "apple");
    auto flow = make();
    settle(flow->load());
    settle(flow->deleteAccount(std::nullopt));
    EXPECT_TRUE(steps->deletions.empty());
    EXPECT_EQ(flow->stage(), Stage::ready);
    flow->dispose();
  }
}

TEST_F(AccountDeletionControllerTest, AnOpenOutcomeIsFinal) {
  withMode(AccountDeletionMode::password, "regular");
  auto flow = make();
  settle(flow->load());
  // This code leaves open whether the account still exists, so the stage is outcomeUnknown and not
  // failed, and a second call on the same flow sends nothing.
  steps->deleteAnswer = failedWith<void>(deletion_error::deletionStatusUnavailable);
  settle(flow->deleteAccount(std::string("secret")));
  EXPECT_EQ(flow->stage(), Stage::outcomeUnknown);
  EXPECT_EQ(flow->error(), deletion_error::deletionStatusUnavailable);
  settle(flow->deleteAccount(std::string("secret")));
  EXPECT_EQ(steps->deletions.size(), 1u) << "never deleted twice from one attempt";

  // A rejected password is a definite refusal and ends in failed. It takes a new flow, because the
  // first one no longer accepts a deletion.
  steps->deleteAnswer = failedWith<void>(deletion_error::passwordRejected);
  auto other = make();
  settle(other->load());
  settle(other->deleteAccount(std::string("wrong")));
  EXPECT_EQ(other->stage(), Stage::failed);
  EXPECT_EQ(other->error(), deletion_error::passwordRejected);
}

TEST_F(AccountDeletionControllerTest, ABrowserThatDoesNotOpenEndsTheAttempt) {
  // Set before opened(), as the launcher reads it when start() opens the page. The backend has
  // already handed out a challenge by then, and the flow has to drop it.
  browserOpens = false;
  auto flow = opened();
  EXPECT_EQ(flow->stage(), Stage::failed);
  EXPECT_EQ(flow->error(), deletion_error::confirmationBrowserFailed);
  EXPECT_FALSE(flow->challenge());
}

TEST_F(AccountDeletionControllerTest, DisposingStopsPollingAtOnceWithoutNotifying) {
  auto flow = opened();
  run(3s);
  ASSERT_TRUE(steps->heldStatus);
  flow->dispose();
  // Taken after dispose(), so the comparison covers the late answer to the held read and the 30 s
  // in which a surviving timer would poll.
  const int seen = notifications;
  completeHeld("verified");
  run(30s);
  EXPECT_EQ(steps->statusReads, 1);
  EXPECT_EQ(notifications, seen);
}

}  // namespace
}  // namespace korvel::app
