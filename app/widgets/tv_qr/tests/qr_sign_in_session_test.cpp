#include "app/widgets/tv_qr/qr_sign_in_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/utils/testing/app_loop_test.h"
#include "app/widgets/tv_qr/tests/fake_device_links.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::sampleLink;

class QrSignInSessionTest : public testing::AppLoopTest {
 protected:
  QrSignInSessionTest() { MyAPI::reset(); }
  ~QrSignInSessionTest() override {
    session.reset();
    MyAPI::reset();
  }

  std::shared_ptr<QrSignInSession> make(bool countdown = false) {
    session = QrSignInSession::create({.deviceName = "Living room TV",
                                       .countdown = countdown,
                                       .onChanged = [this] { ++changes; },
                                       .onSignedIn = [this] { ++signedIn; }});
    return session;
  }
  void run(time::Duration d) { executor.advance(d); }

  testing::FakeDeviceLinks links;
  std::shared_ptr<QrSignInSession> session;
  int changes = 0;
  int signedIn = 0;
};

TEST_F(QrSignInSessionTest, StartShowsTheLinkAndPollsAtItsInterval) {
  links.startAnswers.push_back(sampleLink("L1", "K7Q-4MZ", 300s, 5s));
  links.pollAnswer = "pending";
  make()->startCode();
  EXPECT_EQ(session->stage(), QrSignInStage::loading);
  ASSERT_EQ(links.starts.size(), 1u);
  EXPECT_EQ(links.starts[0].deviceName, "Living room TV");
  EXPECT_EQ(links.starts[0].secret, "secret-1");

  executor.runUntilIdle();
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
  EXPECT_EQ(session->link()->userCode, "K7Q-4MZ");
  EXPECT_EQ(session->deviceSecret(), "secret-1");
  EXPECT_EQ(session->secondsLeft(), 300);

  run(4900ms);
  EXPECT_TRUE(links.polls.empty());
  run(100ms);
  ASSERT_EQ(links.polls.size(), 1u);
  EXPECT_EQ(links.polls[0].linkId, "L1");
  EXPECT_EQ(links.polls[0].secret, "secret-1");
  EXPECT_EQ(links.polls[0].attempt, *session->attempt());
  run(10s);
  EXPECT_EQ(links.polls.size(), 3u);
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
  EXPECT_EQ(signedIn, 0);
}

TEST_F(QrSignInSessionTest, ApprovalCompletesTheAttemptSignsInOnceAndStopsPolling) {
  links.startAnswers.push_back(sampleLink("L1"));
  links.pollAnswers = {"pending", "approved"};
  make()->startCode();
  run(4s);
  EXPECT_EQ(signedIn, 1);
  EXPECT_TRUE(session->attempt()->completed());
  const int generation = session->generation();
  run(60s);
  EXPECT_EQ(links.polls.size(), 2u);
  EXPECT_EQ(signedIn, 1);
  EXPECT_EQ(session->generation(), generation);
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
}

TEST_F(QrSignInSessionTest, DenialStopsUntilANewCodeIsAskedFor) {
  links.startAnswers = {sampleLink("L1"), sampleLink("L2", "Z9Z-1AA")};
  links.pollAnswers = {"denied"};
  links.pollAnswer = "pending";
  make()->startCode();
  run(2s);
  EXPECT_EQ(session->stage(), QrSignInStage::denied);
  run(10min);
  EXPECT_EQ(links.polls.size(), 1u);
  EXPECT_EQ(links.starts.size(), 1u);

  const AuthenticationAttempt first = *session->attempt();
  session->startCode();
  EXPECT_EQ(session->stage(), QrSignInStage::loading);
  EXPECT_TRUE(first.cancelled());
  executor.runUntilIdle();
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
  EXPECT_EQ(session->link()->linkId, "L2");
  EXPECT_EQ(session->deviceSecret(), "secret-2");
  EXPECT_NE(*session->attempt(), first);
  run(2s);
  ASSERT_EQ(links.polls.size(), 2u);
  EXPECT_EQ(links.polls[1].linkId, "L2");
  EXPECT_EQ(links.polls[1].secret, "secret-2");
}

TEST_F(QrSignInSessionTest, AFailedStartShowsFailedAndNeverPolls) {
  links.startAnswers.push_back(std::nullopt);
  make()->startCode();
  executor.runUntilIdle();
  EXPECT_EQ(session->stage(), QrSignInStage::failed);
  run(10min);
  EXPECT_TRUE(links.polls.empty());
  EXPECT_EQ(links.starts.size(), 1u);
}

TEST_F(QrSignInSessionTest, ExpiredFromTheBackendReplacesCodeSecretAndAttempt) {
  links.startAnswers = {sampleLink("L1"), sampleLink("L2")};
  links.pollAnswers = {"pending", "expired"};
  links.pollAnswer = "pending";
  make()->startCode();
  const AuthenticationAttempt first = *session->attempt();
  run(4s);
  ASSERT_EQ(links.starts.size(), 2u);
  EXPECT_EQ(links.starts[1].secret, "secret-2");
  EXPECT_FALSE(first.isCurrent());
  EXPECT_EQ(session->link()->linkId, "L2");
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
}

TEST_F(QrSignInSessionTest, TheLocalExpiryReplacesTheCodeWithoutUserAction) {
  links.startAnswers = {sampleLink("L1", "AAA", 30s), sampleLink("L2", "BBB", 30s)};
  links.pollAnswer = "pending";
  make()->startCode();
  run(29s);
  EXPECT_EQ(links.starts.size(), 1u);
  run(1s);
  ASSERT_EQ(links.starts.size(), 2u);
  EXPECT_EQ(session->link()->userCode, "BBB");
  EXPECT_EQ(session->deviceSecret(), "secret-2");
  // Polls of the old code stop with it.
  const std::size_t before = links.polls.size();
  run(2s);
  ASSERT_EQ(links.polls.size(), before + 1);
  EXPECT_EQ(links.polls.back().linkId, "L2");
}

TEST_F(QrSignInSessionTest, ASlowPollIsNotOverlappedByTheNextTick) {
  links.startAnswers.push_back(sampleLink("L1"));
  links.pollAnswer = "pending";
  links.pollDelay = 5s;
  make()->startCode();
  run(2s);
  ASSERT_EQ(links.polls.size(), 1u);
  run(4s);  // ticks at 4 s and 6 s find the first poll still in flight
  EXPECT_EQ(links.polls.size(), 1u);
  run(1s);  // it answers at 7 s
  EXPECT_EQ(links.polls.size(), 1u);
  run(1s);  // the tick at 8 s polls again
  EXPECT_EQ(links.polls.size(), 2u);
}

TEST_F(QrSignInSessionTest, AFailedPollIsRepeatedAtTheNextTick) {
  links.startAnswers.push_back(sampleLink("L1"));
  make()->startCode();
  run(2s);
  ASSERT_EQ(links.polls.size(), 1u);
  links.polls[0].reply.completeError(std::make_exception_ptr(std::runtime_error("socket closed")));
  run(2s);
  EXPECT_EQ(links.polls.size(), 2u);
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
}

TEST_F(QrSignInSessionTest, NothingHappensOnceTheAttemptIsNoLongerCurrent) {
  links.startAnswers.push_back(sampleLink("L1"));
  make()->startCode();
  run(2s);
  ASSERT_EQ(links.polls.size(), 1u);
  // Another sign-in supersedes this one while its poll is in flight.
  const AuthenticationAttempt other = MyAPI::beginAuthenticationAttempt();
  links.polls[0].reply.complete("denied");
  run(10s);
  EXPECT_EQ(session->stage(), QrSignInStage::showing);
  EXPECT_EQ(links.polls.size(), 1u);
  EXPECT_TRUE(other.isCurrent());
}

TEST_F(QrSignInSessionTest, AStartReplyForAnAttemptThatWentStaleIsDropped) {
  make()->startCode();
  ASSERT_EQ(links.starts.size(), 1u);
  MyAPI::accountRevision().raise();
  links.starts[0].reply.complete(sampleLink("L1"));
  run(1min);
  EXPECT_EQ(session->stage(), QrSignInStage::loading);
  EXPECT_FALSE(session->link().has_value());
  EXPECT_TRUE(links.polls.empty());
}

TEST_F(QrSignInSessionTest, ALateReplyOfAnOlderCodeIsDropped) {
  make()->startCode();
  links.startAnswers.push_back(sampleLink("L2", "NEW"));
  session->startCode();
  executor.runUntilIdle();
  ASSERT_EQ(session->link()->userCode, "NEW");
  links.starts[0].reply.complete(sampleLink("L1", "OLD"));
  executor.runUntilIdle();
  EXPECT_EQ(session->link()->userCode, "NEW");
  EXPECT_EQ(session->deviceSecret(), "secret-2");
}

TEST_F(QrSignInSessionTest, EndCancelsTheAttemptAndALateApprovalDoesNotSignIn) {
  links.startAnswers.push_back(sampleLink("L1"));
  make()->startCode();
  run(2s);
  ASSERT_EQ(links.polls.size(), 1u);
  const AuthenticationAttempt attempt = *session->attempt();
  const int before = changes;
  session->end();
  EXPECT_TRUE(attempt.cancelled());
  links.polls[0].reply.complete("approved");
  run(10min);
  EXPECT_EQ(signedIn, 0);
  EXPECT_EQ(links.polls.size(), 1u);
  EXPECT_EQ(changes, before);
  session->startCode();
  EXPECT_EQ(links.starts.size(), 1u);
}

TEST_F(QrSignInSessionTest, TheCountdownStopsAtZeroAndNeverGoesNegative) {
  links.startAnswers = {sampleLink("L1", "AAA", 2500ms), sampleLink("L2", "BBB", 300s)};
  links.pollAnswer = "pending";
  make(/*countdown=*/true)->startCode();
  executor.runUntilIdle();
  EXPECT_EQ(session->secondsLeft(), 2);
  run(1s);
  EXPECT_EQ(session->secondsLeft(), 1);
  run(1200ms);
  EXPECT_EQ(session->secondsLeft(), 0);
  EXPECT_EQ(session->link()->userCode, "AAA");
  run(300ms);  // the code's own expiry brings a fresh one
  EXPECT_EQ(session->link()->userCode, "BBB");
  EXPECT_EQ(session->secondsLeft(), 300);
  run(5s);
  EXPECT_EQ(session->secondsLeft(), 295);
}

TEST_F(QrSignInSessionTest, WithoutTheCountdownSecondsLeftStayPut) {
  links.startAnswers.push_back(sampleLink("L1"));
  links.pollAnswer = "pending";
  make()->startCode();
  run(10s);
  EXPECT_EQ(session->secondsLeft(), 300);
}

TEST_F(QrSignInSessionTest, AZeroIntervalOrLifetimeIsHeldToOneSecond) {
  links.startAnswers.push_back(sampleLink("L1", "AAA", 0s, 0s));
  links.startAnswers.push_back(sampleLink("L2", "BBB", 300s, 0s));
  links.pollAnswer = "pending";
  make()->startCode();
  run(999ms);
  EXPECT_EQ(links.starts.size(), 1u);
  EXPECT_TRUE(links.polls.empty());
  run(1ms);
  EXPECT_EQ(links.starts.size(), 2u);
  run(3s);
  const auto ofSecond = std::count_if(links.polls.begin(), links.polls.end(),
                                      [](const testing::FakeDeviceLinks::PollCall& p) { return p.linkId == "L2"; });
  EXPECT_EQ(ofSecond, 3);
}

}  // namespace
}  // namespace korvel::app
