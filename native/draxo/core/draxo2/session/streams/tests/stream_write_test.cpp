#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "native/draxo/core/draxo2/session/streams/tests/stream_test_support.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

class StreamWriteTest : public SessionFixture {
 protected:
  streamRef st;
  void SetUp() override {
    lim.StreamWindow = 65536;
    lim.ConnectionWindow = 262144;
    start(1);
    st = addStream(1);
  }
  std::int64_t pendingBytes(const streamRef& s) {
    std::lock_guard lock(s->mu);
    return s->pendingB;
  }
};

TEST_F(StreamWriteTest, WriteBeyondTheWindowReturnsWhatFitsAtTheDeadline) {
  st->SetWriteDeadline(session->now() + 1s);
  auto out = startWrite(rt, st, 100000);
  idle();
  EXPECT_FALSE(out->has_value());
  EXPECT_EQ(st->sendHeld.load(), 65536);
  EXPECT_EQ(session->sendHeld.load(), 65536);
  advance(1100ms);
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 65536u);
  EXPECT_TRUE(runtime::is((*out)->error, runtime::deadlineError()));
}

TEST_F(StreamWriteTest, AcknowledgementsFreeRoomForABlockedWriter) {
  auto out = startWrite(rt, st, 200000);
  idle();
  ASSERT_FALSE(out->has_value());
  // The node acknowledges whatever has been sent, round after round, until the writer
  // has queued everything: each acknowledgement makes room for more.
  for (int round = 0; round < 40 && !out->has_value(); ++round) {
    ackFrame a;
    a.stream = 1;
    a.cum = locked([&] { return st->nextSeq; });
    a.window = 65536;
    peer(0).sendAck(a);
    advance(10ms);
  }
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 200000u);
  EXPECT_TRUE((*out)->ok());
  EXPECT_LE(st->sendHeld.load(), 65536);
}

TEST_F(StreamWriteTest, ZeroLengthWriteReturnsAtOnceWhateverTheState) {
  st->fail(runtime::closedError());
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  rt.spawn(writeTask(st, {}, out));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 0u);
  EXPECT_TRUE((*out)->ok());
}

TEST_F(StreamWriteTest, WritesAfterCloseOrFailureFail) {
  struct Case {
    const char* name;
    void (*end)(stream&);
    bool closedKind;
  };
  const std::vector<Case> cases = {
      {"after CloseWrite", [](stream& s) { s.CloseWrite(); }, true},
      {"after fail", [](stream& s) { s.fail(draxo::IdleTimeout.err()); }, false},
  };
  std::uint32_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = addStream(id += 2);
    c.end(*s);
    auto out = startWrite(rt, s, 10);
    idle();
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ((*out)->bytes, 0u);
    if (c.closedKind) {
      EXPECT_TRUE(runtime::is((*out)->error, runtime::closedError()));
    } else {
      EXPECT_EQ((*out)->error.message(), "draxo error 12");
    }
  }
}

TEST_F(StreamWriteTest, BulkStreamReservesThreeQuartersOfTheSessionBudget) {
  locked([&] { session->lim.StreamWindow = 1048576; });
  st->bulk = true;
  auto out = startWrite(rt, st, 300000);
  idle();
  EXPECT_FALSE(out->has_value());
  EXPECT_EQ(st->sendHeld.load(), 196608);
  // An interactive stream still gets the last quarter.
  auto other = addStream(3);
  auto second = startWrite(rt, other, 100000);
  idle();
  EXPECT_FALSE(second->has_value());
  EXPECT_EQ(other->sendHeld.load(), 65536);
  EXPECT_EQ(session->sendHeld.load(), 262144);
}

TEST_F(StreamWriteTest, ControlStreamIsNeverLimited) {
  auto out = startWrite(rt, session->ctrl, 300000);
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 300000u);
  EXPECT_EQ(session->sendHeld.load(), 0);  // the control stream is outside the session budget
}

TEST_F(StreamWriteTest, SessionEndReleasesABlockedWriter) {
  auto out = startWrite(rt, st, 100000);
  idle();
  ASSERT_FALSE(out->has_value());
  session->fail(draxo::Code(5).err());
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 65536u);
  EXPECT_TRUE((*out)->error);
}

TEST_F(StreamWriteTest, WindowModeWaitsForThePeersWindow) {
  locked([&] {
    st->peerWin = 20000;
    std::lock_guard lock(st->mu);
    for (int i = 0; i < 3; ++i) {
      st->pending.push_back(payload(16384));
      st->pendingB += 16384;
    }
  });
  locked([&] {
    // The first chunk goes regardless; the second would exceed the window.
    auto first = st->popPending();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->seq, 0u);
    EXPECT_FALSE(st->popPending());
    st->peerWin = 32768;
    auto second = st->popPending();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->seq, 1u);
    EXPECT_EQ(st->unackedB, 32768);
    EXPECT_EQ(st->nextSeq, 2u);
  });
  EXPECT_EQ(pendingBytes(st), 16384);
  EXPECT_TRUE(st->hasPending());
  EXPECT_FALSE(st->wantsFin());
}

TEST_F(StreamWriteTest, CloseWithoutCloseWriteResetsTheStream) {
  ASSERT_TRUE(st->Close().ok());
  idle();
  EXPECT_TRUE(st->removed);
  auto msgs = peer(0).takeCtrl();
  bool reset = false;
  for (const auto& m : msgs) {
    if (m.t == ctrlType::cReset && m.flow == 1) {
      reset = true;
      ASSERT_EQ(m.payload.size(), 2u);
      EXPECT_EQ(m.payload[0], 0);
      EXPECT_EQ(m.payload[1], 0);
    }
  }
  EXPECT_TRUE(reset);
  EXPECT_EQ(peer(0).count(frameType::fFin), 0u);
}

TEST_F(StreamWriteTest, CloseAfterCloseWriteLetsTheFinComplete) {
  auto out = startWrite(rt, st, 100);
  idle();
  ASSERT_TRUE(out->has_value());
  ASSERT_TRUE(st->CloseWrite().ok());
  ASSERT_TRUE(st->Close().ok());
  idle();
  EXPECT_FALSE(st->removed);
  for (const auto& m : peer(0).takeCtrl()) EXPECT_NE(m.t, ctrlType::cReset);
  EXPECT_EQ(peer(0).count(frameType::fFin), 1u);
  EXPECT_TRUE(st->finQueued);
}

TEST_F(StreamWriteTest, WriterShortOfSessionBudgetWakesWhenAnotherStreamIsAcknowledged) {
  locked([&] { session->lim.StreamWindow = 1048576; });
  auto first = startWrite(rt, st, 262144);
  idle();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(session->sendHeld.load(), 262144);
  auto other = addStream(3);
  auto second = startWrite(rt, other, 1000);
  idle();
  ASSERT_FALSE(second->has_value());
  EXPECT_EQ(session->budgetWaiters.load(), 1);
  // Acknowledging the first stream's chunks frees session budget for the second.
  ackFrame a;
  a.stream = 1;
  a.cum = locked([&] { return st->nextSeq; });
  a.window = 1048576;
  ASSERT_GT(a.cum, 0u);
  peer(0).sendAck(a);
  idle();
  ASSERT_TRUE(second->has_value());
  EXPECT_EQ((*second)->bytes, 1000u);
  EXPECT_EQ(session->budgetWaiters.load(), 0);
}

TEST_F(StreamWriteTest, IdleTimeCountsFromTheLastActivity) {
  advance(3s);
  EXPECT_EQ(st->idleFor(session->now()), 3s);
  st->touch();
  advance(250ms);
  EXPECT_EQ(st->idleFor(session->now()), 250ms);
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
