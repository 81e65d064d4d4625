/*
 * Checks the receiving half of a stream, from a chunk's arrival through reordering to the reader.
 * onChunk, called under the session lock, either refuses a chunk or keeps it in ooo until the gap
 * before it closes, and then the run becomes ready for Read and ReadChunk. The byte counters are
 * checked beside the data: readyHeld spans ready and out-of-order bytes and must fall back, with
 * the session's recvHeld, when data is read, discarded or released. Further cases cover the place
 * of a FIN, acknowledgement ranges, windows and read deadlines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "native/draxo/core/draxo2/session/streams/tests/stream_test_support.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

class StreamReceiveTest : public SessionFixture {
 protected:
  streamRef st;
  void SetUp() override {
    // The later numbers rest on these two: a quarter of the stream window is 65,536 bytes, and the
    // session window is four stream windows.
    lim.StreamWindow = 262144;
    lim.ConnectionWindow = 1048576;
    start(1);
    st = addStream(1);
  }
  bool chunkIn(std::uint32_t seq, std::size_t len = 100, std::uint32_t gen = 1) {
    return locked([&] { return st->onChunk(seq, gen, payload(len), session->now()); });
  }
  std::size_t readyBytes() {
    // readyB is guarded by the stream's own mutex, not by the session lock that chunkIn holds.
    std::lock_guard lock(st->mu);
    return static_cast<std::size_t>(st->readyB);
  }
};

TEST_F(StreamReceiveTest, OutOfOrderChunksAreHeldThenDeliveredInOrder) {
  EXPECT_TRUE(chunkIn(2));
  EXPECT_TRUE(chunkIn(1));
  EXPECT_EQ(readyBytes(), 0u);
  EXPECT_EQ(st->oooB, 200);
  // Held chunks already count as memory in use, for the stream and the session, although a reader
  // cannot have them yet.
  EXPECT_EQ(st->readyHeld.load(), 200);
  EXPECT_EQ(session->recvHeld.load(), 200);
  EXPECT_EQ(session->holders.load(), 1);
  // Chunk 0 closes the gap, so 1 and 2 become ready with it and the held total grows by the new
  // 100 bytes only.
  EXPECT_TRUE(chunkIn(0));
  EXPECT_EQ(st->recvNext, 3u);
  EXPECT_TRUE(st->ooo.empty());
  EXPECT_EQ(st->oooB, 0);
  EXPECT_EQ(readyBytes(), 300u);
  EXPECT_EQ(st->readyHeld.load(), 300);
  EXPECT_TRUE(st->ackPending);
}

TEST_F(StreamReceiveTest, DuplicatesAreCountedAndAnsweredNotHeld) {
  EXPECT_TRUE(chunkIn(0));
  EXPECT_TRUE(chunkIn(3));
  // Chunks 1, 2 and 4 are still missing; a FIN may arrive ahead of data that comes before it.
  locked([&] { EXPECT_FALSE(st->onFin(5)); });
  struct Case {
    const char* name;
    std::uint32_t seq;
  };
  const std::vector<Case> cases = {{"below recvNext", 0}, {"already held", 3}, {"at the FIN", 5}, {"after the FIN", 6}};
  std::uint64_t dups = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the check below proves that this duplicate asked for a new
    // acknowledgement. Without one, a peer whose acknowledgement was lost would keep sending the
    // chunk.
    locked([&] { st->ackPending = false; });
    EXPECT_FALSE(chunkIn(c.seq));
    EXPECT_EQ(st->stats.dups, ++dups);
    EXPECT_TRUE(st->ackPending);
  }
  // Only the first chunks 0 and 3 are counted, 100 bytes each.
  EXPECT_EQ(st->readyHeld.load(), 200);
}

TEST_F(StreamReceiveTest, StaleGenerationIsDroppedWithoutAnAcknowledgement) {
  locked([&] { st->recvGen = 2; });
  EXPECT_FALSE(chunkIn(0, 100, 1));
  EXPECT_FALSE(st->ackPending);
  EXPECT_EQ(st->recvNext, 0u);
}

TEST_F(StreamReceiveTest, ChunksFarAheadAreDropped) {
  // The distance is measured from recvNext, here 0: a chunk 1,048,576 ahead is the last one taken.
  EXPECT_TRUE(chunkIn(1048576));
  EXPECT_FALSE(chunkIn(1048577));
  EXPECT_EQ(st->ooo.size(), 1u);
  EXPECT_EQ(st->oooB, 100);
}

TEST_F(StreamReceiveTest, OutOfOrderStoreHoldsABoundedNumberOfChunks) {
  // One-byte chunks make the number of entries reach its limit long before the bytes do, and chunk
  // 0 is held back so that none of them can leave the store.
  for (std::uint32_t seq = 1; seq <= maxOutOfOrder; ++seq) ASSERT_TRUE(chunkIn(seq, 1));
  EXPECT_FALSE(chunkIn(maxOutOfOrder + 1, 1));
  EXPECT_EQ(st->ooo.size(), maxOutOfOrder);
  EXPECT_EQ(sessionStats::get(session->stats.overWindow), 1u);
  // The chunk that fills the gap is still taken and releases the whole run.
  EXPECT_TRUE(chunkIn(0, 1));
  EXPECT_TRUE(st->ooo.empty());
  EXPECT_EQ(st->recvNext, maxOutOfOrder + 1);
}

TEST_F(StreamReceiveTest, WindowModeDropsWhatWouldOverfillTheStream) {
  // Out of order, the stream holds at most StreamWindow + MaxChunk.
  std::uint32_t seq = 1;
  // The loop takes 17 chunks of 16,384 bytes, 278,528 in all, which is exactly the stream window
  // plus one chunk.
  for (std::int64_t held = 0; held + 16384 <= 262144 + 16384; held += 16384) ASSERT_TRUE(chunkIn(seq++, 16384));
  EXPECT_FALSE(chunkIn(seq, 16384));
  EXPECT_EQ(sessionStats::get(session->stats.overWindow), 1u);
  // The next expected chunk is still taken.
  EXPECT_TRUE(chunkIn(0, 16384));
}

TEST_F(StreamReceiveTest, ControlStreamStoreIsBoundedEvenInWindowMode) {
  auto c = session->ctrl;
  std::uint32_t seq = 1;
  bool dropped = false;
  // Up to 200 chunks offer 3,276,800 bytes against a bound of 589,824. Chunk 0 never comes, so
  // everything accepted stays in the store.
  for (int i = 0; i < 200 && !dropped; ++i) {
    dropped = !locked([&] { return c->onChunk(seq++, 1, payload(16384), session->now()); });
  }
  EXPECT_TRUE(dropped);
  EXPECT_LE(c->oooB, 2 * lim.StreamWindow + 4 * 16384);
}

TEST_F(StreamReceiveTest, FinRules) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> held;  // chunks received first
    std::uint32_t fin;
    bool ok;
  };
  // A FIN takes the number after the last chunk, so it may not be below recvNext nor at or below a
  // chunk already held. With 0 and 3 held, 5 leaves room for a missing 4, while 3 contradicts the
  // chunk already there.
  const std::vector<Case> cases = {
      {"at recvNext", {0, 1}, 2, true},
      {"ahead of held data", {0, 3}, 5, true},
      {"below recvNext", {0, 1}, 1, false},
      {"at held data", {0, 3}, 3, false},
      {"below held data", {0, 4}, 3, false},
  };
  std::uint32_t id = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    st = addStream(id += 2);
    for (auto seq : c.held) ASSERT_TRUE(chunkIn(seq));
    auto e = locked([&] { return st->onFin(c.fin); });
    EXPECT_EQ(!e, c.ok) << e;
    if (!c.ok) {
      EXPECT_TRUE(runtime::is(e, ErrProtocol()));
    }
  }
}

TEST_F(StreamReceiveTest, RepeatedFinIsHarmlessAndADifferentOneAViolation) {
  EXPECT_TRUE(chunkIn(0));
  locked([&] {
    EXPECT_FALSE(st->onFin(1));
    EXPECT_TRUE(st->eofQueued);
    EXPECT_EQ(st->recvNext, 2u);  // the next acknowledgement covers the FIN
    st->ackPending = false;
    EXPECT_FALSE(st->onFin(1));
    EXPECT_TRUE(st->ackPending);
    // The number equals recvNext by now, yet it is refused, because it differs from the FIN
    // already accepted at 1.
    EXPECT_TRUE(runtime::is(st->onFin(2), ErrProtocol()));
  });
}

TEST_F(StreamReceiveTest, EndOfStreamComesAfterAllReadyData) {
  EXPECT_TRUE(chunkIn(1, 10));
  locked([&] { EXPECT_FALSE(st->onFin(2)); });
  EXPECT_FALSE(st->eofQueued);
  EXPECT_TRUE(chunkIn(0, 10));
  EXPECT_TRUE(st->eofQueued);

  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  auto into = std::make_shared<std::vector<std::byte>>();
  // Twenty ready bytes are read 15 at a time: 15, then 5 without an error, and only the third read
  // reports the end.
  rt.spawn(readTask(st, 15, out, into));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 15u);
  out->reset();
  rt.spawn(readTask(st, 15, out, into));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 5u);
  out->reset();
  rt.spawn(readTask(st, 15, out, into));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_TRUE(runtime::is((*out)->error, runtime::endOfStreamError()));
  EXPECT_TRUE(st->eofRead);
  EXPECT_EQ(st->readyHeld.load(), 0);
  EXPECT_EQ(session->holders.load(), 0);
}

TEST_F(StreamReceiveTest, ReadWaitsForDataAndEmptyReadDoesNot) {
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  auto into = std::make_shared<std::vector<std::byte>>();
  rt.spawn(readTask(st, 0, out, into));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 0u);
  EXPECT_TRUE((*out)->ok());

  out->reset();
  rt.spawn(readTask(st, 64, out, into));
  idle();
  EXPECT_FALSE(out->has_value());
  // Forty bytes are enough to finish a read of 64; a read returns what is ready and does not wait
  // to fill its buffer.
  EXPECT_TRUE(chunkIn(0, 40));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 40u);
}

TEST_F(StreamReceiveTest, ReadDeadlinePassesOnVirtualTime) {
  st->SetReadDeadline(session->now() + 2s);
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  auto into = std::make_shared<std::vector<std::byte>>();
  rt.spawn(readTask(st, 64, out, into));
  // The two steps stop 100 ms before and 100 ms after the deadline of 2 s.
  advance(1900ms);
  EXPECT_FALSE(out->has_value());
  advance(200ms);
  ASSERT_TRUE(out->has_value());
  EXPECT_TRUE(runtime::is((*out)->error, runtime::deadlineError()));
  // Moving the deadline makes the stream usable again.
  st->SetReadDeadline({});
  EXPECT_TRUE(chunkIn(0, 8));
  out->reset();
  rt.spawn(readTask(st, 64, out, into));
  idle();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, 8u);
}

TEST_F(StreamReceiveTest, SelectiveRangesAreMergedRunsLowestFirst) {
  // Runs of held chunks: [2,4), [5,6), then 20 single chunks at 10, 12, ... 48.
  for (std::uint32_t seq : {2u, 3u, 5u}) ASSERT_TRUE(chunkIn(seq, 1));
  for (std::uint32_t seq = 10; seq < 50; seq += 2) ASSERT_TRUE(chunkIn(seq, 1));
  auto ranges = locked([&] { return st->sackRanges(); });
  // There are 22 runs but a list holds 16, lowest first, so the last one reported is 10 + 13 * 2 =
  // 36.
  ASSERT_EQ(ranges.size(), 16u);
  EXPECT_EQ(ranges[0], (sackRange{2, 4}));
  EXPECT_EQ(ranges[1], (sackRange{5, 6}));
  EXPECT_EQ(ranges[2], (sackRange{10, 11}));
  EXPECT_EQ(ranges[15], (sackRange{36, 37}));
  auto a = locked([&] { return st->ackFrame(); });
  EXPECT_EQ(a.cum, 0u);
  EXPECT_FALSE(a.credit);
  EXPECT_EQ(a.sack, ranges);
}

TEST_F(StreamReceiveTest, ReceiveWindowSharesTheSessionWindow) {
  EXPECT_TRUE(chunkIn(0, 16384));
  auto other = addStream(3);
  // The other stream holds 40 in-order chunks its reader has not read.
  for (std::uint32_t seq = 0; seq < 40; ++seq) {
    locked([&] { EXPECT_TRUE(other->onChunk(seq, 1, payload(16384), session->now())); });
  }
  // Two holders share what the session has left: (1 MiB − 41 × 16 KiB) / 2, below the
  // stream's own window.
  EXPECT_EQ(locked([&] { return st->recvWindow(); }), (1048576u - 41u * 16384u) / 2);
  EXPECT_EQ(st->lastWin.load(), (1048576 - 41 * 16384) / 2);
  // A stream that holds more than its own window offers none.
  EXPECT_EQ(locked([&] { return other->recvWindow(); }), 0u);
  // The control stream only looks at its own window.
  EXPECT_EQ(locked([&] { return session->ctrl->recvWindow(); }), 262144u);
}

TEST_F(StreamReceiveTest, CloseDropsReadyDataAndLaterData) {
  EXPECT_TRUE(chunkIn(0, 100));
  EXPECT_TRUE(chunkIn(2, 100));
  {
    std::lock_guard lock(st->mu);
    st->closedWrite = true;  // a half-closed stream lets its FIN finish instead of resetting
  }
  EXPECT_TRUE(st->Close().ok());
  EXPECT_EQ(st->readyHeld.load(), 100);  // the out-of-order chunk stays until removal
  // Chunk 1 closes the gap, so it and chunk 2 come into order. With the reader gone they are
  // discarded instead of made ready, which brings the held counters to zero, yet the chunk counts
  // as accepted.
  EXPECT_TRUE(chunkIn(1, 100));
  EXPECT_EQ(readyBytes(), 0u);
  EXPECT_EQ(st->readyHeld.load(), 0);
  EXPECT_EQ(session->recvHeld.load(), 0);
}

TEST_F(StreamReceiveTest, ReadsAskForAnAcknowledgementOnceAQuarterWindowIsConsumed) {
  // Eight chunks are 131,072 bytes, exactly the sum of the five reads, so none of them comes up
  // short.
  for (std::uint32_t seq = 0; seq < 8; ++seq) ASSERT_TRUE(chunkIn(seq, 16384));
  struct Case {
    std::size_t read;
    std::int64_t sinceAfter;  // 0: the read asked for an acknowledgement
  };
  // A quarter of the 256 KiB window is 65,536 bytes.
  const std::vector<Case> cases = {{40000, 40000}, {25535, 65535}, {1, 0}, {65535, 65535}, {1, 0}};
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  auto into = std::make_shared<std::vector<std::byte>>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    out->reset();
    rt.spawn(readTask(st, c.read, out, into));
    idle();
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ((*out)->bytes, c.read);
    std::lock_guard lock(st->mu);
    EXPECT_EQ(st->readSince, c.sinceAfter);
  }
}

// The stream and the result slot are passed by value, so both stay alive while the coroutine is
// suspended.
asio::awaitable<void> readChunkTask(streamRef st, outcome<runtime::Result<draxo::PayloadBuffer>> out) {
  *out = co_await st->ReadChunk();
}

TEST_F(StreamReceiveTest, ReadChunkHandsOverWholeBuffers) {
  ASSERT_TRUE(chunkIn(0, 300, 1));
  ASSERT_TRUE(chunkIn(1, 200, 1));
  auto got = std::make_shared<std::optional<runtime::Result<draxo::PayloadBuffer>>>();
  rt.spawn(readChunkTask(st, got));
  idle();
  ASSERT_TRUE(got->has_value() && (*got)->ok());
  EXPECT_EQ((**got)->size(), 300u);
  // A copying read takes some of the next buffer; ReadChunk then hands over the rest.
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  auto into = std::make_shared<std::vector<std::byte>>();
  rt.spawn(readTask(st, 50, out, into));
  idle();
  got->reset();
  rt.spawn(readChunkTask(st, got));
  idle();
  ASSERT_TRUE(got->has_value() && (*got)->ok());
  // The copying read took 50 of the second buffer's 200 bytes.
  EXPECT_EQ((**got)->size(), 150u);
  EXPECT_EQ(st->readyHeld.load(), 0);
}

TEST_F(StreamReceiveTest, ReleaseGivesBackEverythingTheStreamHeld) {
  ASSERT_TRUE(chunkIn(3, 700));
  locked([&] {
    putInFlight(*session, *st, car(0), 3, 1000);
    // The session lock is already held here, so the stream's mutex is the inner one.
    std::lock_guard lock(st->mu);
    st->pending.push_back(payload(500));
    st->pendingB += 500;
  });
  // Bytes put into pending by hand raise no counter, so both are raised to match; otherwise the
  // release would take off more than was added.
  st->sendHeld += 500;
  session->sendHeld += 500;
  // Despite its name it clears the receiving side as well: the 700 bytes held out of order go
  // together with the 3,000 in flight and the 500 pending.
  locked([&] { st->releaseSend(); });
  EXPECT_EQ(car(0)->inflight, 0);
  EXPECT_EQ(st->sendHeld.load(), 0);
  EXPECT_EQ(session->sendHeld.load(), 0);
  EXPECT_EQ(st->readyHeld.load(), 0);
  EXPECT_EQ(session->recvHeld.load(), 0);
  EXPECT_EQ(session->holders.load(), 0);
  EXPECT_TRUE(st->unacked.empty());
  EXPECT_TRUE(st->ooo.empty());
  EXPECT_FALSE(st->hasPending());
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
