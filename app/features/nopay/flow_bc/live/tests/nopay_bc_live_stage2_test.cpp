// Flow C's second stage: one shared run per burst of callers, the bonus taken once, a fresh
// key and a connect numbered from 201, the tunnel, the checks and the confirm; every failure
// answers false with one "nopay_error" where "stage2".

#include "app/features/nopay/flow_bc/live/tests/bc_live_world.h"

namespace korvel::app {
namespace {

using namespace bc_testing;

// A tunnel starter that answers every start with `outcome`.
struct FixedStarter final : NopayTunnelStarter {
  // It is read at each start, so a test can change it between two runs of the same starter.
  NopayTunnelOutcome outcome;
  std::vector<NopayMode> modes;
  std::vector<time::Duration> limits;
  // The envelope is ignored, and the future is already complete on return, so a start through this
  // starter takes no virtual time.
  async::Future<NopayTunnelOutcome> start(NopayEnvelope, NopayMode mode, time::Duration limit) override {
    modes.push_back(mode);
    limits.push_back(limit);
    return async::makeReadyFuture(outcome);
  }
  async::Future<void> stop() override { return async::makeReadyFuture(); }
};

class Stage2Test : public BcLiveTest {
 protected:
  // The server's answers of a second stage that goes through.
  void scriptSecondStage(std::string connectId = "conn-s2") {
    // Copies the controller's current status so that the extension's answer keeps the ended
    // trial's route and changes nothing but the bonus flag. Call it after the trial's end has been
    // applied, or the copy describes an earlier state.
    TrialStatus granted = controller->state().status ? *controller->state().status : TrialStatus{};
    granted.bonusGranted = true;
    extendAnswer(granted);
    connectAnswers.value(engine_testing::connectWith(std::move(connectId)));
    // The trial id is fixed at 42, the default of runTrialIn, so this helper suits trials started
    // without an id of their own.
    TrialStatus resumed = status(NopayTrialState::active, 42, 1500);
    resumed.sessionNo = 2;
    confirmAnswers.value(NopayConfirm{.status = resumed, .warnAtS = {120, 60}});
  }
  void extendAnswer(TrialStatus s) { api->extends.value(NopayExtend{.status = s, .warnAtS = {120, 60}}); }
  int stage2Errors() const {
    int n = 0;
    // A line counts when it begins with the event name and also holds the stage2 field; the
    // condition then adds 1 to n, otherwise 0.
    for (const std::string& line : logged) n += line.find("nopay_error") == 0 && line.find(R"("where":"stage2")") != std::string::npos;
    return n;
  }
};

TEST_F(Stage2Test, CallersWhileARunIsInFlightShareItAndTheTrialRunsAgain) {
  runTrialIn(NopayFlow::c);
  endWithBonusOpen();
  scriptSecondStage();
  // The first trial may have asked for the status already, so the test compares the difference and
  // not the total.
  const int refreshesBefore = api->statuses.calls;

  // Neither call is awaited before the other is made, so the second one finds the first run still
  // in flight. Awaiting in between would test two separate runs.
  const async::Future<bool> first = kit->resumeStage2();
  const async::Future<bool> second = kit->resumeStage2();
  EXPECT_TRUE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_EQ(api->statuses.calls - refreshesBefore, 1) << "one refresh";
  EXPECT_EQ(api->extends.calls, 1);
  ASSERT_EQ(connects.size(), 1u) << "one connect";
  EXPECT_EQ(confirms.size(), 1u) << "one confirm";
  EXPECT_EQ(controller->state().phase, NopayPhase::active);

  const NopayConnectRequest& sent = connects[0];
  EXPECT_EQ(sent.n, 201) << "the first second-stage connect";
  EXPECT_EQ(sent.mode, NopayMode::single);
  EXPECT_EQ(sent.cid, "c-de") << "the status's exit";
  EXPECT_FALSE(sent.prepare);
  // Key values are made afresh for the run, so the test can ask only that they are present, not
  // what they are.
  EXPECT_FALSE(sent.keyId.empty());
  EXPECT_FALSE(sent.publicKey.empty());
  EXPECT_TRUE(sent.probe.empty());
  EXPECT_EQ(confirms[0].requestId, "conn-s2");
  EXPECT_TRUE(confirms[0].tunnelMs);
  EXPECT_TRUE(confirms[0].checks.is_object() && !confirms[0].checks.empty()) << confirms[0].checks.dump();
  EXPECT_EQ(stage2Errors(), 0) << ::testing::PrintToString(logged);
}

TEST_F(Stage2Test, TheNextSecondStageConnectIsNumbered202) {
  runTrialIn(NopayFlow::c);
  endWithBonusOpen();
  // The first run gets its connect refused.
  api->extends.value(NopayExtend{.status = *controller->state().status});
  // The extension goes through and the connect then fails, so the run has already used up number
  // 201 when it answers false.
  connectAnswers.error(NopayError(NopayErrorCode::serverError));
  EXPECT_FALSE(await(kit->resumeStage2()));
  EXPECT_TRUE(loggedWith(R"("where":"stage2","err_code":"server_error")")) << ::testing::PrintToString(logged);

  scriptSecondStage();
  // This run is scripted in full again, extension included, because the failed run consumed its
  // own answers. Its connect takes 202: the number moves on with each connect sent, not with each
  // success.
  EXPECT_TRUE(await(kit->resumeStage2())) << "a finished run is not shared with the next caller";
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_EQ(connects[0].n, 201);
  EXPECT_EQ(connects[1].n, 202);
}

TEST_F(Stage2Test, ATunnelThatFailsWithoutACodeRecordsTunnelStart) {
  runTrialIn(NopayFlow::c);
  endWithBonusOpen();
  scriptSecondStage();
  auto starter = std::make_shared<FixedStarter>();
  starter->outcome = NopayTunnelOutcome{.ok = false, .errStage = "tunnel_start"};
  // Swapped in after the first trial has run and ended, so the failing starter meets the second
  // stage alone. The engine and kit are replaced here, and the call below has to go through the
  // new kit.
  useStarter(starter);
  // Drops the lines of the first trial and of the swap, so the count below covers this run alone.
  logged.clear();
  EXPECT_FALSE(await(kit->resumeStage2()));
  EXPECT_EQ(stage2Errors(), 1) << ::testing::PrintToString(logged);
  // No errCode is set, so errStage takes its place as the recorded code.
  EXPECT_TRUE(loggedWith(R"("where":"stage2","err_code":"tunnel_start")")) << ::testing::PrintToString(logged);
  ASSERT_EQ(starter->limits.size(), 1u);
  EXPECT_EQ(starter->limits[0], std::chrono::seconds(12));

  // With a code, the code is recorded.
  scriptSecondStage("conn-s3");
  // The errStage is still "tunnel_start", which shows that a code, when there is one, comes before
  // the stage.
  starter->outcome.errCode = "handshake_timeout";
  logged.clear();
  EXPECT_FALSE(await(kit->resumeStage2()));
  EXPECT_TRUE(loggedWith(R"("where":"stage2","err_code":"handshake_timeout")")) << ::testing::PrintToString(logged);
  // Both runs had a confirm answer waiting in the script, and neither run got far enough to ask
  // for it.
  EXPECT_TRUE(confirms.empty()) << "nothing is confirmed without a tunnel";
  EXPECT_NE(controller->state().phase, NopayPhase::active);
}

TEST_F(Stage2Test, AnExtensionRefusedByTheServerAnswersFalseWithItsCode) {
  runTrialIn(NopayFlow::c);
  endWithBonusOpen();
  // The bonus is taken before the connect is sent, so a refusal here must leave connects empty.
  api->extends.error(NopayError(NopayErrorCode::hasService));
  logged.clear();
  EXPECT_FALSE(await(kit->resumeStage2()));
  EXPECT_EQ(stage2Errors(), 1) << ::testing::PrintToString(logged);
  EXPECT_TRUE(loggedWith(R"("where":"stage2","err_code":"has_service")")) << ::testing::PrintToString(logged);
  EXPECT_TRUE(connects.empty());
}

TEST_F(Stage2Test, ARunningTrialNeedsNoSecondStageAndAClosedWindowGetsNone) {
  runTrialIn(NopayFlow::c);
  // A trial that already runs counts as success: the caller gets true, and no bonus is spent on
  // it.
  EXPECT_TRUE(await(kit->resumeStage2())) << "the trial still runs";
  EXPECT_EQ(api->extends.calls, 0);

  // Ended without a bonus to take: nothing is sent.
  TrialStatus over = ended(NopayEndReason::expired);
  // The API script and the controller must both hold the ended status. runTrialIn left the script
  // answering "active", so a refresh would otherwise bring the running trial back.
  api->statuses.always(over);
  controller->_apply(over);
  logged.clear();
  EXPECT_FALSE(await(kit->resumeStage2()));
  EXPECT_EQ(api->extends.calls, 0);
  EXPECT_TRUE(connects.empty());
  // False therefore has two meanings for a caller, and the log tells them apart: a failed run
  // writes a line, while a closed window writes none.
  EXPECT_EQ(stage2Errors(), 0) << "no failure, just nothing to resume";
}

TEST_F(Stage2Test, APairRouteResumesOnItsEntryAndExitRank) {
  runTrialIn(NopayFlow::c);
  TrialStatus s = ended(NopayEndReason::expired);
  s.bonusAvailable = true;
  s.mode = NopayMode::pair;
  s.entry = std::make_shared<const NopayRouteNode>(NopayRouteNode{.cid = "e-ru", .country = "RU"});
  // The exit's own cid is there to show that it is not sent; a pair route is asked for by entry
  // cid and exit rank.
  s.exit = std::make_shared<const NopayRouteNode>(NopayRouteNode{.cid = "x-9", .country = "SE", .rank = 2});
  s.ruDirect = true;
  api->statuses.always(s);
  controller->_apply(s);
  // Has to follow the _apply above, since it copies the pair status that the controller holds at
  // this moment.
  scriptSecondStage();
  EXPECT_TRUE(await(kit->resumeStage2()));
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].mode, NopayMode::pair);
  EXPECT_EQ(connects[0].entryCid, "e-ru");
  EXPECT_EQ(connects[0].exitRank, 2);
  EXPECT_FALSE(connects[0].cid);
  // The status's ruDirect carries over into the request's localDirect.
  EXPECT_EQ(connects[0].localDirect, true);
}

TEST_F(Stage2Test, TheEngineResumesTheSecondStageWhenAFreshSignInFindsItDue) {
  runTrialIn(NopayFlow::c);
  // Lets the engine see the signed-out state first, so that the later refresh(true) is a change of
  // sign-in and not just a repeated value.
  settle(engine->refresh(false));
  endWithBonusOpen();
  scriptSecondStage();
  settle(engine->refresh(false));
  EXPECT_TRUE(connects.empty()) << "still signed out";

  settle(engine->refresh(true));
  EXPECT_EQ(connects.size(), 1u) << "signed in since the refresh before: the second stage resumes";
  EXPECT_EQ(controller->state().phase, NopayPhase::active);
  // Neither condition holds any more: the sign-in has not changed since the last refresh, and the
  // trial is active again.
  settle(engine->refresh(true));
  EXPECT_EQ(connects.size(), 1u);
}

}  // namespace
}  // namespace korvel::app
