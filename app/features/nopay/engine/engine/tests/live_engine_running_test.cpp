// The live engine on a running trial: route switches, turning the tunnel on again, keeping
// the trial as a signed-in user.

#include "app/features/nopay/engine/engine/tests/running_engine_world.h"

namespace korvel::app {
namespace {

using namespace engine_testing;

// Follows one exit switch through its request, the tunnel start, the confirm and the saved
// profile.
TEST_F(RunningEngineTest, AnExitSwitchBringsTheNewRouteUpConfirmsItAndKeepsItsProfile) {
  runTrial();
  switches.value(switched("conn-2", "c-de"));
  confirmAnswers.always(NopayConfirm{});
  api->statuses.always(status(NopayTrialState::active));

  NopayLocationOption option;
  option.id = "c-de";
  option.country = "DE";
  option.countryName = "Germany";
  const async::Future<bool> switching = engine->switchTo(option);
  // Checked before anything is awaited: the switch sets its pending place and tells the view
  // before it first has to wait.
  EXPECT_EQ(engine->view().look, NopayTunnelLook::connecting) << "the pending exit shows while switching";
  ASSERT_TRUE(await(switching));

  ASSERT_EQ(switchRequests.size(), 1u);
  const NopaySwitchRequest& sent = switchRequests[0];
  EXPECT_EQ(sent.kind, NopaySwitchKind::exit);
  EXPECT_EQ(sent.cid, "c-de");
  EXPECT_FALSE(sent.exitRank) << "a single route names the candidate, not a rank";
  EXPECT_TRUE(sent.keyId && !sent.keyId->empty()) << "a single route's exit switch carries a fresh key";
  // The first attempt gets 12 seconds; the retry after a timeout gets a longer limit.
  EXPECT_EQ(switchLimits[0], std::chrono::seconds(12));
  ASSERT_EQ(confirms.size(), 1u);
  EXPECT_EQ(confirms[0].requestId, "conn-2") << "the confirm names the switched connection";
  EXPECT_TRUE(confirms[0].checks.is_object() && !confirms[0].checks.empty()) << confirms[0].checks.dump();
  EXPECT_EQ(count("nopay_route_switched"), 1);
  EXPECT_EQ(lastProps("nopay_route_switched").value("to", ""), "c-de");
  // The pending exit has to be gone once the switch is over.
  EXPECT_FALSE(engine->view().switchingTo);

  // Read back from the store because the switch itself does not wait for this write.
  const std::optional<NopayTrialStore::Profile> saved = await(store->loadProfile(42));
  ASSERT_TRUE(saved) << "the new route's profile survives a restart";
  EXPECT_EQ(saved->envelope.value("payload", ""), "p-conn-2");
}

// The wait is kept inside the engine: while it runs, a switch fails before a request is built.
TEST_F(RunningEngineTest, ARefusedSwitchBlocksFurtherExitSwitchesLocallyUntilItsWaitIsOver) {
  runTrial();
  // The HTTP status 429 is what starts the wait here, as the error's own code is unknown. The
  // engine then reports rate_limited with a wait of ten seconds.
  switches.error(NopayError(NopayErrorCode::unknown, {.httpStatus = 429}));
  NopayLocationOption option;
  option.id = "c-de";

  EXPECT_FALSE(await(engine->switchTo(option)));
  EXPECT_TRUE(loggedWith(R"("err_code":"rate_limited","error_detail":"switch:10s")")) << ::testing::PrintToString(logged);
  EXPECT_EQ(engine->view().switchWaitSeconds, 10);

  // Four of the ten seconds pass, which leaves the "6s" expected in the record below.
  run(4s);
  logged.clear();
  EXPECT_FALSE(await(engine->switchTo(option)));
  EXPECT_EQ(switchRequests.size(), 1u) << "the backend is not asked while the wait runs";
  EXPECT_TRUE(loggedWith(R"("where":"switch_wait")") && loggedWith("switch:6s")) << ::testing::PrintToString(logged);

  // Now 4 + 6 = 10 seconds have passed, so the wait is over exactly at its limit.
  run(6s);
  EXPECT_FALSE(engine->view().switchWaitSeconds);
  switches.error(NopayError(NopayErrorCode::serverError));
  EXPECT_FALSE(await(engine->switchTo(option)));
  // One request before the wait and one after it; the blocked attempt in between did not add any.
  EXPECT_EQ(switchRequests.size(), 2u) << "after the wait the backend is asked again";
}

TEST_F(RunningEngineTest, ASwitchLostTwiceToTimeoutsStopsTheTunnelRetriesOnceAndShowsItOff) {
  runTrial();
  switches.error(NopayError(NopayErrorCode::timeout));
  switches.error(NopayError(NopayErrorCode::timeout));
  // Compared with a starting value, because bringing up the trial may already have stopped a
  // tunnel.
  const int stopsBefore = native->stops;
  NopayLocationOption option;
  option.id = "c-de";

  // The native side finds the tunnel gone once the retry has stopped it.
  native->state.connected = false;
  EXPECT_FALSE(await(engine->switchTo(option)));
  // Two queued timeouts and two limits show that there is a single retry.
  ASSERT_EQ(switchLimits.size(), 2u);
  EXPECT_EQ(switchLimits[1], std::chrono::seconds(20));
  EXPECT_GT(native->stops, stopsBefore) << "the retry goes without the test drive's tunnel";
  EXPECT_TRUE(loggedWith(R"("error_detail":"retry_without_tunnel")"));
  EXPECT_TRUE(engine->tunnelOff());
  EXPECT_EQ(engine->view().stage, NopayHomeStage::vpnOff);
  // No route came up, so there must be nothing to confirm.
  EXPECT_TRUE(confirms.empty());
}

// Turning on depends on the tunnel alone: a failing status request is recorded but does not turn
// the answer into false.
TEST_F(RunningEngineTest, TurningOnTakesTheSavedProfileAfterARestartAndStaysTrueWhenOnlyTheStatusFails) {
  runTrial();
  // The tunnel has to be off first, so that the second engine really starts it from the stored
  // profile.
  settle(engine->turnOff());
  ASSERT_TRUE(engine->tunnelOff());
  settle(store->saveProfile(42, "pair", envelopeJson("saved")));
  // A second engine knows no profile in memory, as after a restart.
  second = makeEngine();

  // Queues one failing status answer, which the refresh after the tunnel's start will take.
  api->statuses.queue.push_back([] {
    return async::makeFailedFuture<TrialStatus>(std::make_exception_ptr(std::runtime_error("status")));
  });
  native->state.connected = true;
  EXPECT_TRUE(await(second->turnOn())) << "the tunnel came up; only the status refresh failed";
  EXPECT_FALSE(second->tunnelOff());
  EXPECT_TRUE(loggedWith(R"("where":"turn_on","err_code":"exception")")) << ::testing::PrintToString(logged);
}

// Covers two ways to fail: no usable profile at all, and a tunnel that starts but does not report
// connected.
TEST_F(RunningEngineTest, TurningOnFailsCleanlyWithoutAProfileOrWhenTheTunnelNeverConnects) {
  runTrial();
  // A fresh engine whose saved profile lacks the envelope's signature: nothing to start from.
  settle(store->saveProfile(42, "single", json::Json{{"payload", "p"}}));
  // Made after the save and without a profile in memory, so the incomplete stored one is all it
  // can find.
  second = makeEngine();
  logged.clear();
  EXPECT_FALSE(await(second->turnOn()));
  EXPECT_TRUE(loggedWith(R"("err_code":"no_profile")"));
  EXPECT_FALSE(second->view().look == NopayTunnelLook::connecting) << "applying is reset on the way out";

  // The engine that brought the route up keeps its profile; a tunnel that never reports
  // connected fails after the wait.
  native->state.connected = false;
  logged.clear();
  // Not awaited at once, because the test has to move the clock while the call is waiting.
  const async::Future<bool> turning = engine->turnOn();
  run(11s);
  EXPECT_FALSE(turning.isReady()) << "the tunnel gets its full 12 s";
  // 11 + 2 = 13 seconds, one past the limit of 12, so the call must be finished by now.
  run(2s);
  ASSERT_TRUE(turning.isReady());
  EXPECT_FALSE(turning.value());
  EXPECT_TRUE(loggedWith(R"("where":"turn_on","err_code":"timeout","error_detail":"handshake")"))
      << ::testing::PrintToString(logged);
}

// The refused account must stay readable after the call, because the result value alone does not
// carry the hint.
TEST_F(RunningEngineTest, KeepingForAnotherAccountLeavesTheAccountHintForTheSheet) {
  runTrial();
  api->extends.error(NopayError(NopayErrorCode::unauthorized, {.detail = "other_account",
                                                               .accountHint = "a***@mail.test",
                                                               .accountHintKind = "email"}));
  EXPECT_EQ(await(engine->keepSignedIn()), NopayKeepResult::otherAccount);
  ASSERT_TRUE(engine->otherAccountHint());
  EXPECT_EQ(engine->otherAccountHint()->first, "a***@mail.test");
  EXPECT_EQ(engine->otherAccountHint()->second, "email");
  EXPECT_TRUE(loggedWith(R"("where":"extend","err_code":"unauthorized","error_detail":"other_account")"));

  // An error without the account mismatch has to come out as a plain failure.
  api->extends.error(NopayError(NopayErrorCode::serverError));
  EXPECT_EQ(await(engine->keepSignedIn()), NopayKeepResult::failed);
}

// Runs the IPv6 and home-direct switches one after the other on the same trial, then one whose
// tunnel does not connect.
TEST_F(RunningEngineTest, EachSettingSwitchSendsItsOwnRequestAndReportsTheToggle) {
  runTrial();
  confirmAnswers.always(NopayConfirm{});

  switches.value(switched("conn-6"));
  EXPECT_TRUE(await(engine->setIpv6(false)));
  ASSERT_EQ(switchRequests.size(), 1u);
  EXPECT_EQ(switchRequests[0].kind, NopaySwitchKind::ipv6);
  EXPECT_EQ(switchRequests[0].ipv6, false);
  // Matches the whole event text, so a surplus err_code on success would fail the test.
  EXPECT_TRUE(loggedWith(R"(nopay_ipv6_toggled {"on":false,"available":true,"ok":true,"place":"test_settings"})"))
      << ::testing::PrintToString(logged);

  switches.value(switched("conn-7"));
  EXPECT_TRUE(await(engine->setLocalDirect(true)));
  ASSERT_EQ(switchRequests.size(), 2u);
  EXPECT_EQ(switchRequests[1].kind, NopaySwitchKind::localDirect);
  EXPECT_EQ(switchRequests[1].localDirect, true);
  // Home-direct sends no toggle event, so its confirm is what shows that the route came up.
  EXPECT_EQ(confirms.back().requestId, "conn-7");

  // A switched route that never connects fails the toggle with "tunnel" and shows it off.
  switches.value(switched("conn-8"));
  native->state.connected = false;
  const async::Future<bool> toggling = engine->setIpv6(true);
  // One second past the tunnel's limit of 12 seconds.
  run(13s);
  ASSERT_TRUE(toggling.isReady());
  EXPECT_FALSE(toggling.value());
  EXPECT_TRUE(loggedWith(R"("err_code":"tunnel")")) << ::testing::PrintToString(logged);
  // Set by the query to the native side after the failure, which reports the tunnel as not
  // connected.
  EXPECT_TRUE(engine->tunnelOff());
  EXPECT_NE(engine->view().look, NopayTunnelLook::connecting) << "applying is reset on the way out";
}

// The suppressed end is recognised from the status, reported and then closed by the engine without
// the user doing anything.
TEST_F(RunningEngineTest, AnEndTheServerKeptIsReportedOnceAndClosedWithoutBeingShown) {
  runTrial();
  TrialStatus kept = ended(NopayEndReason::expired);
  kept.kept = true;
  // The same answer is given to later status requests too, so the refreshes below see the kept end
  // again.
  api->statuses.always(kept);
  settle(controller->refreshStatus());
  ASSERT_EQ(controller->state().phase, NopayPhase::ended);
  EXPECT_TRUE(engine->endSuppressed()) << "kept by the server counts signed out too";

  run(5s);
  // Refreshed twice to show that neither a repeated refresh nor the closed session sends the event
  // again.
  settle(engine->refresh(false));
  settle(engine->refresh(false));
  EXPECT_EQ(count("nopay_end_suppressed"), 1);
  EXPECT_EQ(lastProps("nopay_end_suppressed").value("reason", ""), "kept_node");
  EXPECT_EQ(lastProps("nopay_end_suppressed").value("source", ""), "server");
  EXPECT_EQ(controller->state().phase, NopayPhase::none) << "the ended session was closed";
}

// The trial is stopped on the server with its own reason, and the event is tied to the trial, so
// it is not sent twice.
TEST_F(RunningEngineTest, AnAccountWithItsOwnServiceEndsTheTrialAndIsReportedOnce) {
  runTrial();
  api->stops.always(NopayStopResult{});
  settle(engine->ownVpnFound());
  ASSERT_FALSE(api->stopReasons.empty());
  EXPECT_EQ(api->stopReasons.back(), NopayStopReason::signedInExisting);
  EXPECT_EQ(count("nopay_service_switched"), 1);
  EXPECT_EQ(lastProps("nopay_service_switched").value("kind", ""), "existing_customer");
  // Reading the flag clears it, so the first caller gets the notice and the second does not.
  EXPECT_TRUE(engine->takeExistingCustomerNoted());
  EXPECT_FALSE(engine->takeExistingCustomerNoted()) << "the flag is one-shot";

  // Found again once the trial is over: not reported a second time for the same trial.
  settle(engine->ownVpnFound());
  // A signed-in refresh is a further way to find the service; together with the call above it must
  // leave the count at one.
  settle(engine->refresh(true));
  EXPECT_EQ(count("nopay_service_switched"), 1);
}

// The mark is about the device, not the session, so it has to outlast both the sign-out and the
// engine.
TEST_F(RunningEngineTest, AViewForASignedInUserMarksTheDeviceAsOneWithAnAccount) {
  settle(engine->refresh(false));
  EXPECT_EQ(engine->deviceHadAccountBeforeTest(), false) << "a first run on this device";
  settle(engine->refresh(true));
  // Called for its side effect: building the view for a signed-in user sets the mark. Running the
  // executor afterwards lets the write finish before the next engine reads it.
  engine->view();
  executor.runUntilIdle();
  second = makeEngine();
  executor.runUntilIdle();
  // Signed out again, so the true below can only come from the stored mark.
  settle(second->refresh(false));
  EXPECT_EQ(second->deviceHadAccountBeforeTest(), true) << "the mark survives into the next engine";
}

TEST_F(RunningEngineTest, APairRouteSwitchesItsExitByRankAndSendsNoKey) {
  runTrial();
  TrialStatus pair = status(NopayTrialState::active);
  // The trial starts as a single route; the changed mode has to reach the controller through a
  // status refresh before the switch.
  pair.mode = NopayMode::pair;
  api->statuses.always(pair);
  settle(controller->refreshStatus());
  ASSERT_EQ(controller->state().status->mode, NopayMode::pair);
  switches.value(switched("conn-9"));
  confirmAnswers.always(NopayConfirm{});

  NopayLocationOption option;
  // The option has an id as well, which shows that the pair's request leaves it out and uses the
  // rank.
  option.id = "x-2";
  option.rank = 2;
  EXPECT_TRUE(await(engine->switchTo(option)));
  ASSERT_EQ(switchRequests.size(), 1u);
  EXPECT_EQ(switchRequests[0].exitRank, 2);
  EXPECT_FALSE(switchRequests[0].cid);
  // The pair's entry keeps its key, so no rotation result may appear in the request.
  EXPECT_FALSE(switchRequests[0].keyId);
  EXPECT_FALSE(switchRequests[0].publicKey);
}

// The snapshot joins the status with the stored credentials, so both must belong to the same trial
// when the answer arrives.
TEST_F(RunningEngineTest, ACarryoverSnapshotHoldsOnlyWhileTheIssuedTrialStaysTheSame) {
  runTrial();
  TrialStatus withCarry = status(NopayTrialState::active);
  withCarry.carryover = std::make_shared<const Carryover>();
  api->statuses.always(withCarry);

  const std::optional<NopayCarryoverSnapshot> snap = await(engine->carryoverSnapshot());
  ASSERT_TRUE(snap);
  EXPECT_TRUE(snap->carryover);
  EXPECT_TRUE(snap->session) << "the session comes from the same trial's credentials";

  // The store's secret changes while the status is asked: nothing may be carried over.
  api->onStatus = [this] {
    // Runs while the snapshot is waiting for the status. The trial stays the same in everything
    // but its secret, which is enough to make it count as another one.
    std::optional<NopayStoredTrial> trial = store->trial();
    ASSERT_TRUE(trial);
    trial->trialSecret = "ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvutsrqponmlk0";
    store->save(*trial).ignore();
  };
  // An empty optional, not an empty snapshot: the carryover of one trial must not be paired with
  // the credentials of another.
  EXPECT_FALSE(await(engine->carryoverSnapshot()));
}

}  // namespace
}  // namespace korvel::app
