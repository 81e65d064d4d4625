// The end of a session: fail, Close, GoAway and the end-of-session line.
#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2::testing {
namespace {

// Ends sessions by the different routes (a local failure, the parent token, a session error from
// the node, Close and GoAway) and checks the error that remains, what the node is told and the
// closing log line. These routes lead to the same state: Done() is set and Err() holds the first
// error given. Virtual time makes the waits of Close and GoAway testable to the millisecond.
class SessionEndTest : public SessionFixture {};

TEST_F(SessionEndTest, FailKeepsTheFirstErrorAndEndsEverything) {
  start(2);
  auto st = addStream(1);
  EXPECT_FALSE(session->Done().isDone());
  EXPECT_TRUE(session->Err().ok());

  session->fail(draxo::Code(12).err());
  // Comes too late to matter: Err() stays at code 12, and the stream and the late carrier below
  // report 12 as well.
  session->fail(draxo::Code(3).err());
  idle();

  EXPECT_TRUE(session->Done().isDone());
  EXPECT_EQ(draxo::codeOf(session->Err()), draxo::Code(12));
  EXPECT_TRUE(peer(0).ended());
  EXPECT_TRUE(peer(1).ended());
  EXPECT_TRUE(car(0)->dead);
  EXPECT_TRUE(locked([&] { return session->streams.empty() && session->carriers.empty(); }));
  // The stream was failed with the session's error.
  auto read = runtime::testing::start(rt, st->ReadChunk());
  idle();
  ASSERT_TRUE(read.ready());
  EXPECT_EQ(draxo::codeOf(read.value()->error()), draxo::Code(12));
  // A carrier offered to the ended session is refused with its error.
  auto late = session->addCarrierRole(runtime::makePipe(rt).first, "late", false);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(draxo::codeOf(late.error()), draxo::Code(12));
}

TEST_F(SessionEndTest, AnEndedSessionIsFreedOnceNobodyHoldsIt) {
  start(2);
  addStream(1);
  // A weak pointer watches the session without keeping it alive. The order below matters: fail and
  // idle() let the session's coroutines finish, then the fixture's carrier and session references
  // go, and the last idle() runs whatever still had to let go.
  std::weak_ptr<Session> weak = session;
  session->fail({});
  idle();
  cars.clear();
  session.reset();
  idle();
  EXPECT_TRUE(weak.expired()) << "the session and its control stream keep each other alive";
}

TEST_F(SessionEndTest, TheParentTokenEndsTheSessionWithTheClosedError) {
  start(1);
  // start() handed this token to the session, so cancelling it must end the session without a call
  // to fail from the test.
  parent.cancel();
  idle();
  EXPECT_TRUE(session->Done().isDone());
  EXPECT_TRUE(runtime::is(session->Err(), runtime::closedError()));
}

TEST_F(SessionEndTest, FSessionErrorEndsTheSessionWithItsCode) {
  start(1);
  peer(0).sendSessionError(7);
  idle();
  EXPECT_TRUE(session->Done().isDone());
  EXPECT_EQ(draxo::codeOf(session->Err()), draxo::Code(7));
}

TEST_F(SessionEndTest, CloseSendsAGoAwayOfSixZeroBytesAndEndsWithin150ms) {
  start(1);
  const time::MonoTime began = clock.now();
  auto closed = runtime::testing::start(rt, session->Close());
  idle();
  auto msgs = peer(0).takeCtrl();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].t, ctrlType::cGoAway);
  EXPECT_EQ(msgs[0].flow, 0u);
  // The payload is a 2-byte code and a 4-byte drain time in milliseconds, so six zero bytes mean
  // code 0 and no drain.
  EXPECT_EQ(msgs[0].payload, crypto::Bytes(6, 0));
  // Sending the message is not enough to finish Close; it holds the session open until 150 ms have
  // passed.
  EXPECT_FALSE(closed.ready());

  advance(149ms);
  EXPECT_FALSE(closed.ready());
  advance(1ms);
  ASSERT_TRUE(closed.ready());
  // Close itself succeeds, while the session's own error becomes the closed error.
  EXPECT_TRUE(closed.value()->ok());
  EXPECT_EQ(clock.now() - began, 150ms);
  EXPECT_TRUE(runtime::is(session->Err(), runtime::closedError()));
}

TEST_F(SessionEndTest, CloseOnAnEndedSessionSendsNothing) {
  start(1);
  session->fail(draxo::Code(5).err());
  idle();
  peer(0).got().clear();
  auto closed = runtime::testing::start(rt, session->Close());
  idle();
  // Ready without any advance of the clock, so the 150 ms wait is skipped as well as the message.
  ASSERT_TRUE(closed.ready());
  EXPECT_TRUE(closed.value()->ok());
  EXPECT_TRUE(peer(0).got().empty());
  EXPECT_EQ(draxo::codeOf(session->Err()), draxo::Code(5));
}

TEST_F(SessionEndTest, GoAwayCapsTheAnnouncedDrainButWaitsTheWholeOne) {
  start(1);
  // Spawned rather than awaited, because GoAway runs for the whole drain and the test has to move
  // the clock meanwhile.
  rt.spawn(session->GoAway(13, 90s));
  idle();
  EXPECT_TRUE(session->draining.load());
  auto msgs = peer(0).takeCtrl();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].t, ctrlType::cGoAway);
  // Code 13, then 60000 ms.
  EXPECT_EQ(msgs[0].payload, (crypto::Bytes{0x00, 0x0d, 0x00, 0x00, 0xea, 0x60}));

  // The wait uses the uncapped 90 s plus 300 ms, although the node was told 60 s; the session is
  // therefore still up one millisecond before that.
  advance(90s + 299ms);
  EXPECT_FALSE(session->Done().isDone());
  advance(1ms);
  EXPECT_TRUE(session->Done().isDone());
  EXPECT_EQ(draxo::codeOf(session->Err()), draxo::Code(13));
}

TEST_F(SessionEndTest, TheEndLineCountsLostCarriersPast32AsMore) {
  cfg.Logf = {};
  start(0);
  for (int i = 0; i < 34; ++i) addCarrier(false);
  idle();
  // One MB in the line is 1048576 bytes, so this prints as 1.5MB.
  car(0)->sentBytes.store(3 * 1048576 / 2);
  car(33)->sentBytes.store(1048576);
  // Loses ids 1 to 33. The list holds the first 32 and the 33rd only raises `more`, which leaves
  // c34 as the one live carrier.
  for (int i = 0; i < 33; ++i) session->carrierLost(car(i), runtime::closedError());
  idle();
  EXPECT_EQ(session->CarrierCount(), 1);

  const lostCarriers lostNow = locked([&] { return session->lost; });
  ASSERT_EQ(lostNow.list.size(), 32u);
  EXPECT_EQ(lostNow.more, 1);
  EXPECT_EQ(lostNow.list.front().id, 1u);
  EXPECT_EQ(lostNow.list.back().id, 32u);

  // Listed carriers come first in order of loss, then the sum for those past the limit, then the
  // live ones passed to endLine.
  std::string expectedSent = " c1=1.5MB";
  for (int id = 2; id <= 32; ++id) expectedSent += " c" + std::to_string(id) + "=0.0MB";
  expectedSent += " +1 more=0.0MB c34=1.0MB";
  const std::string line = session->endLine(runtime::closedError(), lostNow, {car(33)});
  EXPECT_EQ(line, "draxo2: session 0badcafe ended: use of closed network connection (sent" + expectedSent +
                      "; spilled 0, 0 with interactive traffic; recovery copies 0; copies 0; credit wait 0s, longest "
                      "0s, probes 0, ack copies 0)");
}

TEST_F(SessionEndTest, TheEndLineIsWrittenOnceWithTheCounters) {
  start(1);
  car(0)->sentBytes.store(2 * 1048576);
  sessionStats::add(session->stats.spilled, 4);
  sessionStats::add(session->stats.spilledPaced, 1);
  sessionStats::add(session->stats.recoveryCopies, 2);
  // Hedged chunks and duplicate datagrams share one figure in the line: 3 + 5 gives "copies 8".
  // Recovery copies are printed apart.
  sessionStats::add(session->stats.hedgedChunks, 3);
  sessionStats::add(session->stats.dupDatagrams, 5);
  // Waits are rounded to whole milliseconds: 1.2346 s prints as 1.235s and 250.4 ms as 250ms.
  sessionStats::add(session->stats.creditWaitNs, 1'234'600'000);
  sessionStats::add(session->stats.creditWaitMaxNs, 250'400'000);
  sessionStats::add(session->stats.creditProbes, 6);
  sessionStats::add(session->stats.ackCopies, 9);
  session->fail(draxo::Code(12).err());
  // A second failure must not write a second line, which the count of lines with " ended: "
  // checks.
  session->fail({});
  idle();
  std::vector<std::string> ends;
  for (const auto& l : *logs) {
    if (l.find(" ended: ") != std::string::npos) ends.push_back(l);
  }
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0],
            "draxo2: session 0badcafe ended: draxo error 12 (sent c1=2.0MB; spilled 4, 1 with interactive traffic; "
            "recovery copies 2; copies 8; credit wait 1.235s, longest 250ms, probes 6, ack copies 9)");
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
