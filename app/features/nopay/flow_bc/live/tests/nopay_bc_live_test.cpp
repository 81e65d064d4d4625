// The flow B/C kit's view, flow C's speed measurement, flow B's pause, the custom site checks
// and the countries of the quiz's chooser.

#include "app/features/nopay/flow_bc/live/tests/bc_live_world.h"

namespace korvel::app {
namespace {

using namespace bc_testing;

// ---- speed ----

TEST_F(BcLiveTest, FlowCMeasuresTheSpeedOnceATrialAboutOneSecondAfterItFirstRuns) {
  speeds.always(std::optional<std::int64_t>(37));
  runTrialIn(NopayFlow::c);
  // Taken as soon as the trial is running, so the delay can be compared exactly on the virtual
  // clock.
  const time::MonoTime ranAt = executor.now();
  EXPECT_TRUE(speedAsks.empty()) << "not at once";
  run(1s);
  ASSERT_EQ(speedAsks.size(), 1u);
  EXPECT_EQ(speedAsks[0] - ranAt, time::Duration(1s));
  EXPECT_EQ(kit->speedMbps(), 37);
  ASSERT_TRUE(bcView());
  EXPECT_EQ(bcView()->mbps, 37);

  // Later changes of the same trial measure nothing more.
  controller->_apply(status(NopayTrialState::active, 42, 200));
  // Five seconds leave ample room for another one-second delay to pass, had the status change
  // started one.
  run(5s);
  EXPECT_EQ(speedAsks.size(), 1u);
}

TEST_F(BcLiveTest, ANewTrialIsMeasuredAfreshAndALateAnswerOfTheOldOneIsDropped) {
  // The first trial's measurement is asked for but stays unanswered, so its answer can be
  // delivered after the second trial's.
  speeds.never();
  runTrialIn(NopayFlow::c);
  run(1s);
  ASSERT_EQ(speedAsks.size(), 1u) << "its answer is still out";

  controller->_apply(ended(NopayEndReason::expired));
  run(10s);
  speeds.value(std::optional<std::int64_t>(55));
  runTrialIn(NopayFlow::c, 43);
  // The speed is cleared when the new trial starts, not when its own measurement arrives a second
  // later.
  EXPECT_FALSE(kit->speedMbps()) << "a new trial shows no speed of the old one";
  run(1s);
  ASSERT_EQ(speedAsks.size(), 2u);
  EXPECT_EQ(kit->speedMbps(), 55);

  // The front of the held list is the first trial's question. Its 99 arrives after 55 is stored
  // and would overwrite it if the answer were not tied to its trial.
  speeds.held.front().complete(std::optional<std::int64_t>(99));
  executor.runUntilIdle();
  EXPECT_EQ(kit->speedMbps(), 55) << "the old trial's answer comes too late";
}

TEST_F(BcLiveTest, FlowBIsNotMeasuredByTheKit) {
  speeds.always(std::optional<std::int64_t>(37));
  runTrialIn(NopayFlow::b);
  // Well past the one second after which flow C would have measured.
  run(3s);
  EXPECT_TRUE(speedAsks.empty());
  EXPECT_FALSE(kit->speedMbps());
}

TEST_F(BcLiveTest, ATrialThatEndsWithinTheSecondIsNotMeasured) {
  speeds.always(std::optional<std::int64_t>(37));
  runTrialIn(NopayFlow::c);
  // The trial ends before its second is up, and the run below passes the moment at which the
  // measurement was due.
  controller->_apply(ended(NopayEndReason::stopped));
  run(2s);
  EXPECT_TRUE(speedAsks.empty());
}

// ---- view ----

TEST_F(BcLiveTest, TheViewTakesCheckTimesAndTheSpeedFromTheLatestResults) {
  runTrialIn(NopayFlow::c);
  // The categories cover the forms a result can take: a success with a time, a failure with a
  // fractional time, a success without a time, a value that is no object, and a speed.
  feed->log("nopay_checks_result", {{"run", "initial"},
                                    {"foreign", {{"ok", true}, {"ms", 120}}},
                                    {"video", {{"ok", false}, {"ms", 310.7}, {"err", "timeout"}}},
                                    {"social", {{"ok", true}}},
                                    {"messenger", "broken"},
                                    {"ru_direct", {{"ok", true}, {"ms", 44}}},
                                    {"speed", {{"mbps", 52.9}}}});
  const std::shared_ptr<const NopayBcView> v = bcView();
  ASSERT_TRUE(v);
  // A failed check still shows its time, and fractions are cut off: 310.7 gives 310. The entries
  // without a usable time, social and messenger, are left out and do not appear as 0.
  const std::map<NopayCheckCategory, std::int64_t> expected{{NopayCheckCategory::foreign, 120},
                                                            {NopayCheckCategory::video, 310},
                                                            {NopayCheckCategory::localDirect, 44}};
  EXPECT_EQ(v->checkMs, expected);
  // Cut off as well: 52.9 gives 52, where rounding would give 53.
  EXPECT_EQ(v->mbps, 52) << "the results' speed replaces the kit's own";
  EXPECT_EQ(v->flow, NopayFlow::c);
  EXPECT_EQ(v->stage, 1);
  EXPECT_FALSE(v->stage2Offered) << "the trial runs";
  EXPECT_FALSE(v->paused);
}

TEST_F(BcLiveTest, TheSecondStageIsOfferedOnlyInFlowCBeforeTheSecondSession) {
  struct Case {
    const char* name;
    NopayFlow flow;
    bool bonusAvailable;
    std::int64_t sessionNo;
    bool offered;
  };
  // The first row meets all the conditions, and each later row changes one field of it, so a wrong
  // answer points to the condition that was missed.
  const Case cases[] = {
      {"flow C, bonus open, first session", NopayFlow::c, true, 1, true},
      {"flow B", NopayFlow::b, true, 1, false},
      {"no bonus available", NopayFlow::c, false, 1, false},
      {"the second session", NopayFlow::c, true, 2, false},
  };
  runTrialIn(NopayFlow::c);
  EXPECT_FALSE(kit->view(NopayFlow::c, 5).stage2Offered) << "the trial runs";
  for (const Case& c : cases) {
    TrialStatus s = ended(NopayEndReason::expired);
    s.bonusAvailable = c.bonusAvailable;
    s.sessionNo = c.sessionNo;
    controller->_apply(s);
    // The flow is the caller's argument, so the flow B row can be asked on the trial that was
    // started as flow C.
    EXPECT_EQ(kit->view(c.flow, 5).stage2Offered, c.offered) << c.name;
  }
}

TEST_F(BcLiveTest, TheSecondStageIsNotOfferedOnceTheEndNoticeIsSuppressed) {
  runTrialIn(NopayFlow::c);
  TrialStatus s = ended(NopayEndReason::expired);
  s.bonusAvailable = true;
  controller->_apply(s);
  // Shows the offer standing first, so that its absence below can be put down to the kept flag
  // alone.
  ASSERT_TRUE(kit->view(NopayFlow::c, 5).stage2Offered);
  // The route was kept as a bought service: the end is not shown.
  s.kept = true;
  controller->_apply(s);
  ASSERT_TRUE(engine->endSuppressed());
  EXPECT_FALSE(kit->view(NopayFlow::c, 5).stage2Offered);
}

TEST_F(BcLiveTest, MinutesComeFromTheCallerElseTheStartReplyElseFive) {
  // No start reply has reached the feed yet, so this is the last fallback. The values 5, 7 and 12
  // differ, so each expectation names its source.
  EXPECT_EQ(kit->view(NopayFlow::b, std::nullopt).minutes, 5);
  feed->onStart(replyFor(NopayFlow::b));
  EXPECT_EQ(kit->view(NopayFlow::b, std::nullopt).minutes, 7);
  EXPECT_EQ(kit->view(NopayFlow::b, 12).minutes, 12);
  EXPECT_FALSE(kit->view(NopayFlow::b, std::nullopt).pairShown) << "the reply offers no pairs";
  feed->onStart(replyFor(NopayFlow::b, 43, true));
  EXPECT_TRUE(kit->view(NopayFlow::b, std::nullopt).pairShown) << "no prices shown yet: the reply decides";
}

TEST_F(BcLiveTest, FlowAHasNoFlowBcView) {
  runTrialIn(NopayFlow::a);
  EXPECT_FALSE(bcView());
}

// ---- pause ----

TEST_F(BcLiveTest, APauseIsOpenedOnlyWhileAFlowBTrialRunsAndTheViewShowsItsCause) {
  TrialStatus paused = status(NopayTrialState::paused);
  paused.paused = true;
  paused.pauseUntil = nopayClock->now() + 10min;
  // The opening beat and the repeated ones get the same paused answer, so the pause stays open
  // until the script is changed.
  heartbeats.always(paused);

  // The call completes quietly when there is nothing to pause, so a caller need not check for a
  // running trial first.
  settle(kit->pause(NopayPauseCause::checkout));
  EXPECT_TRUE(beats.empty()) << "no trial runs";

  runTrialIn(NopayFlow::b);
  settle(kit->pause(NopayPauseCause::checkout));
  // The opening of the pause is itself a heartbeat, sent at once; the 30-second beats follow it.
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].phase, NopayHeartbeatPhase::pauseStart);
  EXPECT_EQ(beats[0].cause, NopayPauseCause::checkout);
  ASSERT_TRUE(bcView());
  EXPECT_EQ(bcView()->pauseCause, NopayPauseCause::checkout);
  EXPECT_TRUE(bcView()->paused);
  EXPECT_EQ(bcView()->pauseUntil, paused.pauseUntil);

  run(30s);
  EXPECT_EQ(beats.size(), 2u) << "a beat every 30 s in the foreground";
  // The fixture's isForeground reads this flag whenever it is asked, so the change counts from the
  // next beat on.
  foreground = false;
  run(30s);
  EXPECT_EQ(beats.size(), 2u) << "no beat in the background";
  foreground = true;

  // The script has to change before the resume, because the answer to the closing beat must show
  // the trial active again.
  heartbeats.always(status(NopayTrialState::active));
  settle(kit->resume());
  EXPECT_EQ(beats.back().phase, NopayHeartbeatPhase::pauseEnd);
  EXPECT_FALSE(bcView()->pauseCause);
}

TEST_F(BcLiveTest, AFlowCTrialIsNeverPaused) {
  runTrialIn(NopayFlow::c);
  settle(kit->pause(NopayPauseCause::signin));
  EXPECT_TRUE(beats.empty());
}

TEST_F(BcLiveTest, DisposingStopsTheBeatsWithoutEndingThePause) {
  heartbeats.always(status(NopayTrialState::paused));
  runTrialIn(NopayFlow::b);
  settle(kit->pause(NopayPauseCause::signin));
  ASSERT_EQ(beats.size(), 1u);
  // Disposing the engine disposes its kit too. The test's own pointer keeps the object alive, so
  // it can still be asked for its state.
  engine->dispose();
  EXPECT_TRUE(kit->disposed());
  EXPECT_FALSE(NopayBcLive::of(engine)) << "a disposed engine has no kit";
  run(2min);
  // A pause end would be recorded as a beat as well, so the unchanged count rules out both. Two
  // minutes would have held four beats.
  EXPECT_EQ(beats.size(), 1u) << "no beat and no pause end";
}

// ---- custom checks ----

TEST_F(BcLiveTest, FiveCustomChecksPerTrialAndTheSixthIsRefusedWithoutTraffic) {
  runTrialIn(NopayFlow::c);
  EXPECT_EQ(kit->customChecksLeft(), 5);
  // The trial's own checks may have used the probe already, so the later counts are compared with
  // this one.
  const std::size_t before = probe->calls.size();

  // The address is examined before the limit is charged and before any probe, so a typing mistake
  // costs the user nothing.
  const NopayCheckResult bad = await(kit->checkSite("not an address"));
  EXPECT_EQ(bad, (NopayCheckResult{.ok = false, .ms = 0, .err = "address"}));
  EXPECT_EQ(kit->customChecksLeft(), 5) << "a rejected address uses no check";
  EXPECT_EQ(probe->calls.size(), before);

  for (int i = 1; i <= 5; ++i) {
    const NopayCheckResult checked = await(kit->checkSite("example.org"));
    EXPECT_TRUE(checked.ok) << i;
    // The first check leaves 4 and the fifth leaves 0.
    EXPECT_EQ(kit->customChecksLeft(), 5 - i);
  }
  const std::size_t probed = probe->calls.size();
  EXPECT_EQ(probed - before, 5u);
  const NopayCheckResult sixth = await(kit->checkSite("example.org"));
  // The same shape of result as for a bad address; err alone tells a caller which of the two it
  // was.
  EXPECT_EQ(sixth, (NopayCheckResult{.ok = false, .ms = 0, .err = "limit"}));
  EXPECT_EQ(probe->calls.size(), probed) << "no network traffic";
  EXPECT_EQ(kit->customChecksLeft(), 0);

  // The next trial has five checks again.
  controller->_apply(ended(NopayEndReason::expired));
  run(10s);
  runTrialIn(NopayFlow::c, 43);
  // The count belongs to the trial, so the new trial id 43 starts from the full five with the same
  // kit.
  EXPECT_EQ(kit->customChecksLeft(), 5);
  EXPECT_TRUE(await(kit->checkSite("https://example.org/x")).ok);
  EXPECT_EQ(kit->customChecksLeft(), 4);
}

// ---- countries ----

VpnCountry countryFrom(const std::string& text) { return VpnCountry::fromJson(json::Json::parse(text)).value(); }

TEST_F(BcLiveTest, TheChooserGetsTheCataloguesTwoLetterCountriesWithTheirCities) {
  const std::string priced = R"("pricing":[{"id":"m","price":"4.99","currency":"EUR"}])";
  // Each entry tests one rule on the flag: " de " is trimmed and put in capitals, "deu" and the
  // empty flag are dropped for not being two letters, and "fi" has no packages and so no cities.
  catalogue.value(std::vector<VpnCountry>{
      countryFrom(R"({"id":"1","flag":" de ","names":[{"lang":"en","name":"Germany"}],"packages":[{"id":"p1",)" +
                  priced + R"(,"names":[{"lang":"en","name":"Berlin"}]},{"id":"p2",)" + priced +
                  R"(,"names":[{"lang":"en","name":"Frankfurt"}]}]})"),
      countryFrom(R"({"id":"2","flag":"deu","names":[{"lang":"en","name":"Too long"}]})"),
      countryFrom(R"({"id":"3","flag":"","names":[{"lang":"en","name":"No flag"}]})"),
      countryFrom(R"({"id":"4","flag":"fi","names":[{"lang":"en","name":"Finland"}]})"),
  });
  const std::vector<NopayQuizCountry> list = await(kit->countries("en"));
  ASSERT_EQ(list.size(), 2u);
  // The cities are the package names, in the catalogue's order.
  EXPECT_EQ(list[0], (NopayQuizCountry{.code = "DE", .name = "Germany", .cities = {"Berlin", "Frankfurt"}}));
  EXPECT_EQ(list[1], (NopayQuizCountry{.code = "FI", .name = "Finland", .cities = {}}));
}

TEST_F(BcLiveTest, AFailedCatalogueGivesAnEmptyList) {
  // The catalogue can fail in two ways, by answering without a list and by a failed future. The
  // chooser gets an empty list from both, and no error reaches it.
  catalogue.value(std::nullopt);
  EXPECT_TRUE(await(kit->countries("en")).empty());
  catalogue.queue.push_back([] {
    return async::makeFailedFuture<std::optional<std::vector<VpnCountry>>>(
        std::make_exception_ptr(std::runtime_error("catalogue")));
  });
  EXPECT_TRUE(await(kit->countries("en")).empty());
  // The second call asked again, so a failed answer is not kept in place of the catalogue.
  EXPECT_EQ(catalogueAsks, 2);
}

}  // namespace
}  // namespace korvel::app
