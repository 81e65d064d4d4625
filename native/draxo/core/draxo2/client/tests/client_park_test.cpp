#include "native/draxo/core/draxo2/client/client2.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/pipe.h"
#include "native/draxo/core/draxo2/client/client_hello.h"
#include "native/draxo/core/draxo2/client/tests/client_fixture.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::dialPlan;

const runtime::Error kRefused = runtime::Error::make(runtime::ErrorKind::other, "test: connection refused");

// The racer's dial under test: fails until the attempt numbered `okFrom` (from 1), which
// answers one end of a pipe at once.
struct racerState {
  explicit racerState(runtime::Runtime& r) : rt(r) {}
  runtime::Runtime& rt;
  int okFrom = 1;
  int attempts = 0;
  std::vector<runtime::PipeEnds> conns;
};

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> racerAttempt(std::shared_ptr<racerState> st,
                                                                             runtime::CancelToken) {
  ++st->attempts;
  if (st->okFrom <= 0 || st->attempts < st->okFrom) co_return kRefused;
  st->conns.push_back(runtime::makePipe(st->rt));
  co_return st->conns.back().first;
}

// The family's TCP dial under test: records what it was asked for and refuses.
asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> recordDial(
    std::shared_ptr<std::vector<std::string>> seen, runtime::CancelToken, std::string network, std::string address) {
  seen->push_back(network + " " + address);
  co_return kRefused;
}

class ClientParkTest : public testing::ClientFixture {
 protected:
  std::shared_ptr<racerState> racer = std::make_shared<racerState>(rt);
  std::shared_ptr<int> lifted = std::make_shared<int>(0);

  // `carriers` slots, the test's racer dial (when asked) and a counter of OnParkLifted.
  ClientConfig parkConfig(int carriers, bool withRacer, bool standby = false) {
    ClientConfig cfg = config(carriers);
    if (withRacer) {
      auto st = racer;
      cfg.Racer = [st](runtime::CancelToken ctx) { return racerAttempt(st, std::move(ctx)); };
    }
    cfg.Standby = standby;
    auto n = lifted;
    cfg.OnParkLifted = [n] { ++*n; };
    return cfg;
  }
  std::size_t countLogged(std::string_view part) const {
    std::size_t k = 0;
    for (const auto& line : *logs) k += line.find(part) != std::string::npos ? 1 : 0;
    return k;
  }
  // Advances in 10 ms steps until a line holding `part` is logged, at most `limit`.
  bool advanceUntilLogged(std::string_view part, time::Duration limit) {
    const time::MonoTime until = clock.now() + limit;
    while (!logged(part) && clock.now() < until) advance(10ms);
    return logged(part);
  }
  time::MonoTime loggedAt(std::string_view part, time::Duration limit) {
    EXPECT_TRUE(advanceUntilLogged(part, limit)) << "never logged: " << part;
    return clock.now();
  }
  // The node sends a frame on the carrier, so the client hears it.
  void speak(const std::shared_ptr<testing::nodeCarrier>& nc) {
    const std::array<std::uint8_t, 12> body{};
    (void)runtime::testing::start(rt, testing::writeOne(*nc->end, frameType::fProbe, body));
    idle();
  }
};

TEST_F(ClientParkTest, AParkKeepsSlotZeroOnlyAndCountsOnce) {
  auto c = dialed(parkConfig(3, false));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->CarrierCount(), 3);
  const carrierRef kept = c->slotCarrier(0);
  const carrierRef one = c->slotCarrier(1);
  const carrierRef two = c->slotCarrier(2);

  c->SetParked(true);
  c->SetParked(true);
  advance(1100ms);  // the retired carriers drain
  idle();
  EXPECT_TRUE(c->isParked());
  EXPECT_EQ(c->parks.load(), 1u);
  EXPECT_EQ(countLogged("draxo2: parked: keeping slot 0 only"), 1u);
  EXPECT_EQ(c->CarrierCount(), 1);
  EXPECT_EQ(c->slotCarrier(0), kept);
  EXPECT_FALSE(c->slotCarrier(1));
  EXPECT_FALSE(c->slotCarrier(2));
  EXPECT_TRUE(logged("draxo2: carrier " + std::to_string(one->id) + " parked (slot 1)"));
  EXPECT_TRUE(logged("draxo2: carrier " + std::to_string(two->id) + " parked (slot 2)"));
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_TRUE(c->session()->parkWatch);
    // The park hooks are set; without a standby carrier the blackout ones are not.
    EXPECT_TRUE(c->session()->onParkSilent);
    EXPECT_TRUE(c->session()->onParkBack);
    EXPECT_FALSE(c->session()->onAllSilent);
    EXPECT_FALSE(c->session()->onBack);
  }
  EXPECT_EQ(dialsOf(3), 0u);  // no standby dialled
  // Parked slots stay empty: no dial for a long while.
  advance(60s);
  idle();
  EXPECT_EQ(dialsOf(1), 1u);
  EXPECT_EQ(dialsOf(2), 1u);
  EXPECT_EQ(dialsOf(0), 1u);
  EXPECT_EQ(*lifted, 0);
}

TEST_F(ClientParkTest, UnparkingAnUnparkedClientDoesNothing) {
  auto c = dialed(parkConfig(2, false));
  ASSERT_TRUE(c);
  c->SetParked(false);
  idle();
  EXPECT_FALSE(logged("unparked"));
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_EQ(c->parks.load(), 0u);
}

TEST_F(ClientParkTest, NoParkWithoutALiveCarrierInSlotZero) {
  struct Case {
    const char* name;
    bool emptySlot;  // else: its carrier has stopped and is still in the slot
  };
  for (const Case& tc : {Case{"slot 0 empty", true}, Case{"slot 0's carrier stopped", false}}) {
    SCOPED_TRACE(tc.name);
    fresh();
    // Slot 0's redials fail, so an emptied slot stays empty.
    plan = [](int slot, int n) {
      dialPlan p;
      if (slot == 0 && n >= 2) p.err = kRefused;
      return p;
    };
    auto c = dialed(parkConfig(2, false));
    ASSERT_TRUE(c);
    const carrierRef kept = c->slotCarrier(0);
    c->session()->carrierLost(kept, kRefused);
    if (tc.emptySlot) {
      idle();
      ASSERT_FALSE(c->slotCarrier(0));
    } else {
      ASSERT_EQ(c->slotCarrier(0), kept);
      ASSERT_TRUE(kept->stop.isDone());
    }
    c->SetParked(true);
    idle();
    EXPECT_FALSE(c->isParked());
    EXPECT_EQ(c->parks.load(), 0u);
    EXPECT_FALSE(logged("draxo2: parked"));
    EXPECT_EQ(c->CarrierCount(), 1);  // slot 1 keeps its carrier
  }
}

TEST_F(ClientParkTest, AfterUnparkingTheSlotsComeBackOneAfterAnother) {
  auto c = dialed(parkConfig(4, false));
  ASSERT_TRUE(c);
  c->SetParked(true);
  advance(1100ms);
  idle();
  ASSERT_EQ(c->CarrierCount(), 1);
  advance(5s);
  idle();

  const time::MonoTime unparked = clock.now();
  c->SetParked(false);
  idle();
  EXPECT_TRUE(logged("draxo2: unparked: bringing every carrier back"));
  EXPECT_FALSE(c->isParked());
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_FALSE(c->session()->parkWatch);
  }
  std::array<time::MonoTime, 4> back{};
  while (clock.now() - unparked < 1s) {
    for (int slot = 1; slot < 4; ++slot) {
      if (back[slot] == time::MonoTime{} && dialsOf(slot) == 2) back[slot] = clock.now();
    }
    advance(5ms);
  }
  for (int slot = 1; slot < 4; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    ASSERT_NE(back[slot], time::MonoTime{});
    EXPECT_GE(back[slot] - unparked, 150ms * slot);
    EXPECT_LE(back[slot] - unparked, 150ms * slot + 150ms + 5ms);
  }
  idle();
  EXPECT_EQ(c->CarrierCount(), 4);
  EXPECT_EQ(dialsOf(0), 1u);  // slot 0 kept its carrier throughout
  EXPECT_EQ(*lifted, 0);      // an unpark is no lift
}

TEST_F(ClientParkTest, ARebindWhileParkedRenewsSlotZeroOnly) {
  auto c = dialed(parkConfig(3, false));
  ASSERT_TRUE(c);
  c->SetParked(true);
  idle();
  c->Rebind();
  idle();
  advance(2s);
  idle();
  EXPECT_TRUE(c->isParked());
  EXPECT_EQ(dialsOf(0), 2u);  // the kept slot takes a fresh carrier
  EXPECT_EQ(dialsOf(1), 1u);
  EXPECT_EQ(dialsOf(2), 1u);
  EXPECT_EQ(c->CarrierCount(), 1);
}

TEST_F(ClientParkTest, LosingSlotZeroWhileParkedLiftsTheParkOnce) {
  auto c = dialed(parkConfig(2, false));
  ASSERT_TRUE(c);
  c->SetParked(true);
  advance(1100ms);
  idle();
  ASSERT_EQ(c->CarrierCount(), 1);

  carriersOf(0).at(0)->end->close();
  idle();
  EXPECT_FALSE(c->isParked());
  EXPECT_EQ(*lifted, 1);
  EXPECT_EQ(countLogged("draxo2: park lifted: carrier of slot 0 lost"), 1u);
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_FALSE(c->session()->parkWatch);
  }
  advance(2s);
  idle();
  EXPECT_EQ(*lifted, 1);
  EXPECT_EQ(countLogged("draxo2: park lifted"), 1u);
  EXPECT_EQ(dialsOf(0), 2u);
  EXPECT_EQ(dialsOf(1), 2u);  // slot 1 came back with the lift
  EXPECT_EQ(c->CarrierCount(), 2);
}

TEST_F(ClientParkTest, WithoutARacerAStalledKeptCarrierLiftsThePark) {
  auto c = dialed(parkConfig(2, false));
  ASSERT_TRUE(c);
  ASSERT_FALSE(c->hasRacer);
  c->SetParked(true);
  advance(1100ms);
  idle();
  carriersOf(0).at(0)->mute = true;
  ASSERT_TRUE(advanceUntilLogged("draxo2: park lifted: the kept carrier stalled", 60s));
  EXPECT_FALSE(c->isParked());
  EXPECT_EQ(*lifted, 1);
  const carrierRef kept = c->slotCarrier(0);  // the client's lock is never taken inside the session's
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_TRUE(kept->wasStalled);
  }
  advance(2s);
  idle();
  EXPECT_EQ(countLogged("draxo2: park lifted"), 1u);
  EXPECT_EQ(dialsOf(1), 2u);  // slot 1 came back
}

TEST_F(ClientParkTest, StatsAndSummaryWhileParked) {
  auto c = dialed(parkConfig(3, false));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Target(), 3);
  EXPECT_EQ(c->Summary().rfind("DRAXO/2 3/3", 0), 0u) << c->Summary();

  c->SetParked(true);
  idle();
  EXPECT_EQ(c->Target(), 1);
  Stats st = c->Stats();
  EXPECT_TRUE(st.Parked);
  EXPECT_EQ(st.Parks, 1u);
  EXPECT_EQ(c->Summary().rfind("DRAXO/2 1/1", 0), 0u) << c->Summary();

  c->SetParked(false);
  advance(1s);
  idle();
  st = c->Stats();
  EXPECT_FALSE(st.Parked);
  EXPECT_EQ(st.Parks, 1u);
  EXPECT_EQ(c->Summary().rfind("DRAXO/2 3/3", 0), 0u) << c->Summary();
  c->SetParked(true);
  EXPECT_EQ(c->Stats().Parks, 2u);
}

// The kept carrier falls silent while parked: the racer dials until the third attempt
// connects, no standby exists to fire, and the kept carrier gets max(300 ms, 3 x its
// smallest round trip) to speak.
TEST_F(ClientParkTest, TheRacerFindsThePathWhileParkedWithoutAStandby) {
  struct Case {
    const char* name;
    bool speaksAgain;
    time::Duration minrtt;
    time::Duration grace;
  };
  const Case cases[] = {
      {"the kept carrier stays silent", false, 0ms, 300ms},
      {"the kept carrier speaks within the grace", true, 0ms, 300ms},
      {"a slow kept carrier gets three round trips", false, 150ms, 450ms},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    fresh();
    racer = std::make_shared<racerState>(rt);
    racer->okFrom = 3;
    *lifted = 0;
    auto c = dialed(parkConfig(2, true));
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->hasRacer);
    c->SetParked(true);
    idle();
    const auto kept = carriersOf(0).at(0);
    kept->mute = true;
    if (tc.minrtt > 0ms) {
      const carrierRef car = c->slotCarrier(0);
      std::lock_guard lock(c->session()->mu);
      car->minrtt = tc.minrtt;
    }

    loggedAt("draxo2: the parked carrier is silent", 40s);
    EXPECT_EQ(racer->attempts, 1);  // the racer started at once
    const time::MonoTime back = loggedAt("draxo2: path back after", 2s);
    EXPECT_TRUE(logged("draxo2: path back after 500ms (3 SYNs); fired 0 standby"));
    EXPECT_EQ(racer->attempts, 3);
    ASSERT_EQ(racer->conns.size(), 1u);
    {
      std::lock_guard lock(c->racerMu);
      EXPECT_FALSE(c->racerCancel);  // the run cleared itself
    }
    EXPECT_FALSE(c->racerSpent.load());

    if (tc.speaksAgain) {
      advance(100ms);
      speak(kept);
    }
    while (clock.now() - back < tc.grace - 10ms) advance(10ms);
    EXPECT_TRUE(c->isParked());
    while (clock.now() - back < tc.grace + 20ms) advance(10ms);
    idle();
    if (tc.speaksAgain) {
      EXPECT_TRUE(c->isParked());
      EXPECT_EQ(*lifted, 0);
      EXPECT_FALSE(logged("park lifted"));
      EXPECT_EQ(dialsOf(0), 1u);
    } else {
      EXPECT_FALSE(c->isParked());
      EXPECT_EQ(*lifted, 1);
      EXPECT_TRUE(logged("draxo2: park lifted: the kept carrier is still silent after the path came back"));
      EXPECT_EQ(dialsOf(0), 2u);  // slot 0 was asked for a fresh carrier
      advance(1s);
      idle();
      EXPECT_FALSE(c->liftedOnProof.load());  // the watcher took it over
    }
  }
}

TEST_F(ClientParkTest, TheParkedRacerSlowsAfterTwoSecondsAndStopsWhenTheCarrierSpeaks) {
  racer->okFrom = 0;  // never connects
  auto c = dialed(parkConfig(2, true));
  ASSERT_TRUE(c);
  c->SetParked(true);
  idle();
  const auto kept = carriersOf(0).at(0);
  kept->mute = true;
  const time::MonoTime silent = loggedAt("draxo2: the parked carrier is silent", 40s);
  // 250 ms apart up to 2 s (9 attempts: at 0, 250 ms, ..., 2 s), then one a second.
  while (clock.now() - silent < 4s + 5ms) advance(5ms);
  EXPECT_EQ(racer->attempts, 11);
  // A frame on the kept carrier ends the silence and stops the racer.
  speak(kept);
  {
    std::lock_guard lock(c->racerMu);
    EXPECT_FALSE(c->racerCancel);
    EXPECT_EQ(c->racerRun, 1u);
  }
  advance(200ms);
  idle();
  EXPECT_EQ(racer->attempts, 11);
  EXPECT_FALSE(c->racerSpent.load());  // stopped, it did not give up
  // Its probe still unanswered, the carrier falls silent again: a fresh racer, slowed too.
  for (int i = 0; i < 100 && countLogged("draxo2: the parked carrier is silent") < 2; ++i) advance(10ms);
  ASSERT_EQ(countLogged("draxo2: the parked carrier is silent"), 2u);
  const time::MonoTime again = clock.now();
  while (clock.now() - again < 3s + 5ms) advance(5ms);
  EXPECT_EQ(racer->attempts, 11 + 10);
  {
    std::lock_guard lock(c->racerMu);
    EXPECT_EQ(c->racerRun, 2u);
  }
  EXPECT_TRUE(c->isParked());
}

TEST_F(ClientParkTest, ARacerThatSpendsItsBudgetIsMarkedSpent) {
  racer->okFrom = 0;
  auto c = dialed(parkConfig(2, true));
  ASSERT_TRUE(c);
  c->startRacer();
  c->startRacer();  // one at a time
  idle();
  EXPECT_EQ(racer->attempts, 1);
  // Not parked: 250 ms apart, 120 attempts.
  advance(29s);
  idle();
  EXPECT_FALSE(c->racerSpent.load());
  advance(1s);
  idle();
  EXPECT_EQ(racer->attempts, 120);
  EXPECT_TRUE(c->racerSpent.load());
  {
    std::lock_guard lock(c->racerMu);
    EXPECT_FALSE(c->racerCancel);
  }
  // A new run clears the mark; stopped, it launches nothing more and is not spent.
  c->startRacer();
  idle();
  EXPECT_FALSE(c->racerSpent.load());
  advance(1s);
  c->stopRacer();
  idle();
  EXPECT_EQ(racer->attempts, 125);
  advance(5s);
  idle();
  EXPECT_EQ(racer->attempts, 125);
  EXPECT_FALSE(c->racerSpent.load());
}

TEST_F(ClientParkTest, TheStandbyJoinsInItsRoleAndAParkRetiresIt) {
  auto c = dialed(parkConfig(2, false, true));
  ASSERT_TRUE(c);
  advance(100ms);
  idle();
  ASSERT_EQ(carriersOf(2).size(), 1u);
  const auto sb = carriersOf(2).at(0);
  EXPECT_TRUE(sb->ready);
  EXPECT_EQ(sb->hello.value("carrier_role", std::string()), "standby");
  EXPECT_EQ(sb->seq(), standbySeqBase);
  EXPECT_EQ(c->CarrierCount(), 2);  // the standby is no regular carrier
  {
    std::lock_guard lock(c->session()->mu);
    ASSERT_EQ(c->session()->carriers.size(), 3u);
    EXPECT_TRUE(c->session()->onAllSilent);
    EXPECT_TRUE(c->session()->onBack);
  }

  c->SetParked(true);
  advance(1100ms);
  idle();
  EXPECT_EQ(countLogged("draxo2: standby carrier " + std::to_string(sb->n + 1) + " parked"), 1u);
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_EQ(c->session()->carriers.size(), 1u);
  }
  // A rebind while parked brings no standby back.
  c->Rebind();
  advance(10s);
  idle();
  EXPECT_EQ(dialsOf(2), 1u);

  const time::MonoTime unparked = clock.now();
  c->SetParked(false);
  while (dialsOf(2) == 1 && clock.now() - unparked < 2s) advance(5ms);
  ASSERT_EQ(dialsOf(2), 2u);
  EXPECT_GE(clock.now() - unparked, 300ms);  // slot 2 of the stagger
  EXPECT_LE(clock.now() - unparked, 455ms);
  idle();
  EXPECT_EQ(carriersOf(2).at(1)->seq(), standbySeqBase + 1);
}

TEST_F(ClientParkTest, ARebindOrTheEndOfTheStandbyBringsAFreshOne) {
  auto c = dialed(parkConfig(2, false, true));
  ASSERT_TRUE(c);
  advance(100ms);
  idle();
  ASSERT_EQ(dialsOf(2), 1u);
  const carrierRef first = [&] {
    std::lock_guard lock(c->session()->mu);
    for (const auto& car : c->session()->carriers) {
      if (car->standby) return car;
    }
    return carrierRef{};
  }();
  ASSERT_TRUE(first);

  c->Rebind();
  idle();
  ASSERT_EQ(dialsOf(2), 2u);
  EXPECT_EQ(carriersOf(2).at(1)->seq(), standbySeqBase + 1);
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_TRUE(first->draining || first->dead);  // the old one was retired
  }
  // The node drops the standby: a fresh one at once, no back-off.
  carriersOf(2).at(1)->end->close();
  idle();
  ASSERT_EQ(dialsOf(2), 3u);
  EXPECT_EQ(carriersOf(2).at(2)->seq(), standbySeqBase + 2);
  EXPECT_TRUE(carriersOf(2).at(2)->ready);
}

TEST_F(ClientParkTest, AFailingStandbyJoinBacksOffUpToThirtySeconds) {
  plan = [](int slot, int) {
    dialPlan p;
    if (slot == 2) p.err = kRefused;
    return p;
  };
  auto c = dialed(parkConfig(2, false, true));
  ASSERT_TRUE(c);
  advance(100ms);
  idle();
  ASSERT_EQ(dialsOf(2), 1u);
  const time::Duration backoffs[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
  for (time::Duration b : backoffs) {
    const std::size_t dialled = dialsOf(2);
    const time::MonoTime last = node->dials.back().at;
    while (dialsOf(2) == dialled && clock.now() - last < 40s) advance(10ms);
    ASSERT_EQ(dialsOf(2), dialled + 1);
    EXPECT_EQ(node->dials.back().at - last, b);
  }
}

// Every regular carrier falls silent with a standby held: the racer connects at once and
// the standby is fired.
TEST_F(ClientParkTest, TheRacerFiresTheStandbyWhenEveryRegularCarrierIsSilent) {
  auto c = dialed(parkConfig(2, true, true));
  ASSERT_TRUE(c);
  advance(100ms);
  idle();
  ASSERT_EQ(carriersOf(2).size(), 1u);
  carriersOf(0).at(0)->mute = true;
  carriersOf(1).at(0)->mute = true;

  loggedAt("draxo2: every regular carrier silent", 40s);
  loggedAt("draxo2: path back after", 1s);
  EXPECT_TRUE(logged("draxo2: path back after 0s (1 SYNs); fired 1 standby")) << logs->back();
  EXPECT_TRUE(logged("(fire)"));
  EXPECT_EQ(c->session()->Stats().StandbyFires, 1u);
  advance(1s);
  idle();
  EXPECT_FALSE(c->isParked());
  EXPECT_EQ(*lifted, 0);
  EXPECT_EQ(dialsOf(0), 1u);
}

TEST_F(ClientParkTest, TheRacerDialIsTheStandbySlotsFamilyAddress) {
  auto c = dialed(parkConfig(2, false));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->hasRacer);
  EXPECT_FALSE(c->racerDial());

  struct Case {
    const char* v4;
    const char* v6;
    const char* dialled;  // empty: no racer dial
  };
  // Slot 2 (the standby slot of two regular slots) is an even slot: IPv4 first.
  const Case cases[] = {
      {"192.0.2.1:22", "[2001:db8::1]:22", "192.0.2.1:22"},
      {"", "[2001:db8::1]:443", "[2001:db8::1]:443"},
      {"192.0.2.1:022", "", ""},
      {"192.0.2.1:0", "", ""},
      {"192.0.2.1:65536", "", ""},
      {"192.0.2.1", "", ""},
      {"", "", ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::string(tc.v4) + " / " + tc.v6);
    auto families = std::make_shared<FamilyDialer>();
    families->V4 = tc.v4;
    families->V6 = tc.v6;
    auto seen = std::make_shared<std::vector<std::string>>();
    families->Base.DialContext = [seen](runtime::CancelToken ctx, std::string network, std::string address) {
      return recordDial(seen, std::move(ctx), std::move(network), std::move(address));
    };
    c->cfg.Families = families;
    RacerDialer dial = c->racerDial();
    if (std::string(tc.dialled).empty()) {
      EXPECT_FALSE(dial);
      continue;
    }
    ASSERT_TRUE(dial);
    auto out = runtime::testing::start(rt, dial(runtime::CancelToken::background()));
    idle();
    ASSERT_TRUE(out.ready());
    EXPECT_FALSE(out.value()->ok());
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ(seen->at(0), std::string("tcp ") + tc.dialled);
  }
  // A configured dial wins over the family's.
  c->cfg.Racer = [](runtime::CancelToken) -> asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> {
    co_return kRefused;
  };
  c->cfg.Families.reset();
  EXPECT_TRUE(c->racerDial());
}

}  // namespace
}  // namespace korvel::core::draxo2
