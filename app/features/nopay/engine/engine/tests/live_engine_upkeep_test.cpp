// The live engine's upkeep around a trial: the tested route remembered as the test cart and
// found again after a restart or a sign-in, forgotten after a purchase; the return window
// looked up once after the end; the end notices' taps and answer; the second session; the
// current attempt dropped; a tunnel turned on again judged by fresh checks only.

#include "app/features/nopay/checkout/cart/nopay_test_cart_memory.h"
#include "app/features/nopay/engine/engine/tests/running_engine_world.h"
#include "app/features/nopay/notices/nopay_notice_port.h"

namespace korvel::app {
namespace {

using namespace engine_testing;

// Helpers that move a running trial on by changing the scripted status and refreshing. The stored
// cart is read past the engine, so a test can tell what was written from what the engine merely
// keeps in hand.
class EngineUpkeepTest : public RunningEngineTest {
 protected:
  // The trial runs on an exit in Germany, as its status says.
  void runOnExit() {
    // Has to come first: runTrial() scripts a plain active status of its own, which the status
    // with the exit then replaces.
    runTrial();
    TrialStatus s = status(NopayTrialState::active);
    auto exit = std::make_shared<NopayRouteNode>();
    exit->cid = "c-de";
    exit->country = "DE";
    exit->countryName = "Germany";
    exit->cityName = "Berlin";
    s.exit = exit;
    api->statuses.always(s);
    settle(controller->refreshStatus());
    ASSERT_EQ(engine->view().exit.country, "DE");
  }

  void endWith(TrialStatus s) {
    api->statuses.always(s);
    settle(controller->refreshStatus());
    // Work set off by the change, such as an offer fetch or a cart write, may still be queued
    // after the refresh settles; it has to finish before a test counts or reads anything.
    executor.runUntilIdle();
  }

  std::int64_t nowMs() const { return time::toUnixMillis(nopayClock->now()); }

  // A fresh memory object is used for each read, and the current time goes in because a cart is
  // only good for a limited age.
  std::optional<NopayTestCart> storedCart() { return await(NopayTestCartMemory().load(nowMs())); }

  // A new engine on the same world, as after a restart.
  std::shared_ptr<NopayLiveEngine> restarted() {
    // Only the previous second engine is disposed. The first one stays alive beside the new one,
    // sharing the same controller, feed and scripts, until the fixture ends.
    if (second) second->dispose();
    second = makeEngine();
    // Lets the new engine finish reading the cart memory before a test asks it for the cart.
    executor.runUntilIdle();
    return second;
  }
};

TEST_F(EngineUpkeepTest, ARunningTrialIsRememberedAsItsCartAndFoundAgainAfterARestart) {
  runOnExit();
  const std::optional<NopayTestCart> cart = await(engine->testCart());
  ASSERT_TRUE(cart);
  EXPECT_EQ(cart->trialId, 42);
  EXPECT_EQ(cart->exit, (NopayPlace{"DE", "Germany", "Berlin"}));
  EXPECT_FALSE(cart->pair);
  EXPECT_EQ(cart->account, "");
  EXPECT_EQ(cart->accountBeforeTest, false) << "no account was ever seen on this device";
  EXPECT_EQ(cart->tab, "personal");

  const std::optional<NopayTestCart> again = await(restarted()->testCart());
  ASSERT_TRUE(again) << "the cart survives in its memory";
  EXPECT_EQ(again->signature(), cart->signature());
  EXPECT_TRUE(lastTestAsks.empty()) << "a signed-out user has no backend memory to ask";
}

TEST_F(EngineUpkeepTest, AGuestsCartIsBoundToTheAccountThatSignsInAndNotOfferedToAnother) {
  runOnExit();
  ASSERT_TRUE(await(engine->testCart()));

  // The engine asks for the account through a callback that returns this member, so assigning it
  // is all a sign-in takes here.
  account = "acc-1";
  const std::optional<NopayTestCart> bound = await(engine->testCart());
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->account, "acc-1");
  EXPECT_TRUE(lastTestAsks.empty());
  const std::optional<NopayTestCart> stored = storedCart();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->account, "acc-1") << "the binding is written";

  // Another account: not this cart; the backend's last test counts only for that account.
  account = "acc-2";
  NopayTestCart foreign = *bound;
  foreign.account = "acc-3";
  // The scripted backend answers with whatever is set, whoever is asked about. A cart of acc-3
  // returned for acc-2 therefore has to be turned down by the engine itself.
  backendCart = foreign;
  EXPECT_FALSE(await(restarted()->testCart()));
  EXPECT_EQ(lastTestAsks, std::vector<std::string>{"acc-2"});
  NopayTestCart own = *bound;
  own.account = "acc-2";
  own.trialId = 7;
  // The same engine has to ask again after the answer it turned down. Trial 7 instead of 42 proves
  // that the cart came from the backend and not from the device's memory.
  backendCart = own;
  const std::optional<NopayTestCart> fromBackend = await(second->testCart());
  ASSERT_TRUE(fromBackend);
  EXPECT_EQ(fromBackend->trialId, 7);
}

TEST_F(EngineUpkeepTest, ACartIsOfferedForExactlySevenDays) {
  struct Case {
    std::int64_t ageMs;
    bool offered;
  };
  // Seven days are 7 * 24 * 3600 * 1000 = 604800000 ms, and that age is still accepted; one
  // millisecond more is not. A new engine is made for each case, so none answers from a cart kept
  // from the case before.
  for (const Case& c : {Case{604800000, true}, Case{604800001, false}, Case{0, true}}) {
    NopayTestCart cart;
    cart.trialId = 5;
    cart.exit = NopayPlace{"NL", "Netherlands", "Amsterdam"};
    cart.accountBeforeTest = false;
    cart.savedAtMs = nowMs() - c.ageMs;
    settle(NopayTestCartMemory().save(cart));
    EXPECT_EQ(await(restarted()->testCart()).has_value(), c.offered) << c.ageMs;
  }
  // A kept cart ages too: one saved exactly a week ago stops being offered a millisecond later.
  NopayTestCart cart;
  cart.trialId = 6;
  cart.exit = NopayPlace{"NL", "Netherlands", "Amsterdam"};
  cart.accountBeforeTest = false;
  cart.savedAtMs = nowMs() - 604800000;
  settle(NopayTestCartMemory().save(cart));
  ASSERT_TRUE(await(restarted()->testCart()));
  // Moves the age from 604800000 to 604800001 ms. The same engine is asked again, without a
  // restart, so the limit must also hold for a cart it has already loaded.
  run(1ms);
  EXPECT_FALSE(await(second->testCart()));
}

TEST_F(EngineUpkeepTest, APurchaseForgetsTheCart) {
  runOnExit();
  ASSERT_TRUE(await(engine->testCart()));
  // The trial is still running when the purchase comes in, so an answer to a stop call is scripted
  // beforehand.
  api->stops.always(NopayStopResult{});
  settle(engine->paid());
  executor.runUntilIdle();
  EXPECT_FALSE(storedCart());
  EXPECT_FALSE(await(restarted()->testCart()));
}

TEST_F(EngineUpkeepTest, ACartForgottenWhileItsMemoryIsStillBeingReadStaysForgotten) {
  NopayTestCart cart;
  cart.trialId = 5;
  cart.exit = NopayPlace{"NL", "Netherlands", "Amsterdam"};
  cart.accountBeforeTest = false;
  cart.savedAtMs = nowMs();
  settle(NopayTestCartMemory().save(cart));
  // restarted() would not do here: it runs the executor until idle, which would let the read
  // finish before the cart is forgotten. The late result of that read must not bring the cart
  // back.
  if (second) second->dispose();
  second = makeEngine();  // its read of the memory is under way
  settle(second->forgetTestCart());
  EXPECT_FALSE(await(second->testCart()));
  EXPECT_FALSE(storedCart());
}

TEST_F(EngineUpkeepTest, AServiceBoughtForTheSameAccountForgetsTheCartButAFirstCountDoesNot) {
  runOnExit();
  ASSERT_TRUE(await(engine->testCart()));
  engine->setOwnVpns(1, "acc-1");  // the first count for this account
  engine->setOwnVpns(1, "acc-1");
  executor.runUntilIdle();
  EXPECT_TRUE(storedCart());
  engine->setOwnVpns(2, "acc-9");  // another account's count grew: not this one
  executor.runUntilIdle();
  EXPECT_TRUE(storedCart());
  engine->setOwnVpns(1, "acc-9");  // a service went away
  executor.runUntilIdle();
  EXPECT_TRUE(storedCart());
  // A rise is measured against the last count of the same account. acc-9 goes 2, 1, 2, and the
  // step from 1 to 2 counts as a purchase although 2 was seen before.
  engine->setOwnVpns(2, "acc-9");
  executor.runUntilIdle();
  EXPECT_FALSE(storedCart());
  EXPECT_FALSE(await(restarted()->testCart()));
}

TEST_F(EngineUpkeepTest, AnExpiredTrialLooksItsReturnWindowUpOnceWhileSignedOut) {
  runOnExit();
  // Taken as a baseline because starting the trial may already have fetched the offer.
  const int before = source->fetches;
  endWith(ended(NopayEndReason::expired));
  ASSERT_EQ(controller->state().phase, NopayPhase::ended);
  EXPECT_EQ(source->fetches, before + 1);
  // A feed event, a read of the view and five seconds of clock time are three occasions on which a
  // lookup that is not remembered as done would run again.
  feed->log("nopay_connect_result", {{"ok", true}});  // a further change step
  engine->view();
  run(5s);
  EXPECT_EQ(source->fetches, before + 1) << "once per trial";
}

TEST_F(EngineUpkeepTest, ASignedInUserOrAnotherEndLooksNoReturnWindowUp) {
  runOnExit();
  // This refresh is what sets the test apart from the signed-out one above. The baseline is read
  // after it, so a fetch made by the refresh itself is not counted.
  settle(engine->refresh(true));
  const int before = source->fetches;
  endWith(ended(NopayEndReason::expired));
  EXPECT_EQ(source->fetches, before);
}

TEST_F(EngineUpkeepTest, ATrafficCapEndLooksNoReturnWindowUp) {
  runOnExit();
  const int before = source->fetches;
  endWith(ended(NopayEndReason::trafficCap));
  ASSERT_EQ(controller->state().phase, NopayPhase::ended);
  EXPECT_EQ(source->fetches, before);
}

TEST_F(EngineUpkeepTest, ATappedNoticeReportsHowLongAfterItsDueTimeItWasOpened) {
  runOnExit();
  const std::optional<time::WallTime> endsAt = engine->view().endsAt;
  ASSERT_TRUE(endsAt);
  // Ten seconds after the warning's time (a minute before the end).
  run(std::chrono::duration_cast<time::Duration>(*endsAt - 50s - clock.wallNow()));
  struct Case {
    std::string kind;
    int delay;
  };
  for (const Case& c : {Case{"warn", 10}, Case{"end_keep", 0}, Case{"remind_2h", 0}}) {
    logged.clear();
    engine->noticeTapped(c.kind);
    EXPECT_TRUE(loggedWith("nopay_notification_tapped {\"kind\":\"" + c.kind +
                           "\",\"delay_sec\":" + std::to_string(c.delay) + "}"))
        << c.kind << " " << ::testing::PrintToString(logged);
  }
  // From 50 s before the end to 20 s after it, so the end notice now reports 20.
  run(70s);
  logged.clear();
  engine->noticeTapped("end_keep");
  EXPECT_TRUE(loggedWith(R"({"kind":"end_keep","delay_sec":20})")) << ::testing::PrintToString(logged);
}

TEST_F(EngineUpkeepTest, ANoticesAnswerIsSavedForTheTrialAndNeverAskedHere) {
  runOnExit();
  EXPECT_FALSE(engine->shouldAskNotices());
  EXPECT_FALSE(await(engine->noticesAnswered(false)));
  // The answer is stored under the trial's id as text, and it is saved even though the answer was
  // false.
  EXPECT_EQ(await(PrefsNopayAskedStore::last()), std::optional<std::string>("42"));
}

TEST_F(EngineUpkeepTest, ASecondSessionIsDueOnlyInAnOpenBonusWindowOfAnEndThatShows) {
  runOnExit();
  EXPECT_FALSE(engine->secondSessionDue()) << "running";
  TrialStatus end = ended(NopayEndReason::expired);
  end.bonusAvailable = true;
  endWith(end);
  EXPECT_TRUE(engine->secondSessionDue());
  // One flag changes at a time and is put back before the next, so each refusal has a single
  // cause.
  end.kept = true;
  endWith(end);
  EXPECT_FALSE(engine->secondSessionDue()) << "a kept end is not shown";
  end.kept = false;
  end.bonusAvailable = false;
  endWith(end);
  EXPECT_FALSE(engine->secondSessionDue()) << "no bonus";
  end.bonusAvailable = true;
  endWith(end);
  // Confirms that the session is due again, so that the hand-over alone can explain the refusal
  // below.
  ASSERT_TRUE(engine->secondSessionDue());
  engine->handOverTunnel();
  EXPECT_FALSE(engine->secondSessionDue()) << "handed over";
}

TEST_F(EngineUpkeepTest, TheCurrentAttemptIsDroppedOnlyWhenNoTrialRuns) {
  runOnExit();
  // Both conditions are needed to drop an attempt: the trial has ended and the id matches the
  // current one. Each of the first two calls fails exactly one of them.
  engine->dropAttempt("att-1");
  EXPECT_EQ(events->attemptId(), std::optional<std::string>("att-1")) << "the trial runs";
  endWith(ended(NopayEndReason::expired));
  engine->dropAttempt("att-0");
  EXPECT_EQ(events->attemptId(), std::optional<std::string>("att-1")) << "another attempt";
  engine->dropAttempt("att-1");
  EXPECT_FALSE(events->attemptId());
}

TEST_F(EngineUpkeepTest, ATunnelTurnedOnAgainShowsOnlyItsOwnChecks) {
  runOnExit();
  feed->log("nopay_checks_result", {{"foreign", {{"ok", true}}}});
  // Without results to begin with, the empty chips at the end would prove nothing.
  ASSERT_FALSE(feed->chips().empty());
  settle(engine->turnOff());
  // Set after the turn-off and before turnOn(), so that the native side reports a connected tunnel
  // when the engine turns it on.
  native->state.connected = true;
  EXPECT_TRUE(await(engine->turnOn()));
  EXPECT_TRUE(feed->chips().empty()) << "the old tunnel's results are gone";
  EXPECT_FALSE(feed->lastChecks());
}

}  // namespace
}  // namespace korvel::app
