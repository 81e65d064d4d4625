#include <gtest/gtest.h>

#include "lib/json/writer.h"
#include "lib/runtime/conn_wrapper.h"
#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"

// Carriers joined to a running session: the reader's bookkeeping, the writer under the
// session's traffic, and what a broken stream costs.
namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

class CarrierInSession : public testing::SessionFixture {};

// A stream whose writes fail; reads go to the pipe.
class WriteFails final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    (void)data;
    co_return runtime::IoResult{0, runtime::closedError()};
  }
};

TEST_F(CarrierInSession, ReaderCountsEveryFrameAndNotesWhenItWasHeard) {
  start(1);
  auto c = car(0);
  const std::uint64_t before = c->recvBytes.load();
  advance(40ms);
  const std::int64_t heardAt = nowNs();
  peer(0).sendProbe(7, static_cast<std::uint64_t>(heardAt));
  idle();
  // A probe body is 12 bytes; 16 header bytes count per frame.
  EXPECT_EQ(c->recvBytes.load() - before, 28u);
  EXPECT_EQ(c->lastRecv.load(), heardAt);
  EXPECT_EQ(c->lastRecvAt(), session->now());
  // The answer went out through the carrier's queue and writer.
  auto answers = peer(0).takeAll(frameType::fProbeAck);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(u32(answers[0].body, 0), 7u);
  EXPECT_GT(c->sentBytes.load(), 0u);
}

TEST_F(CarrierInSession, ABrokenFrameCostsTheCarrierNotTheSession) {
  start(2);
  auto bad = car(0);
  // A header announcing a chunk larger than any chunk may be.
  crypto::Bytes wire(headerSize, 0);
  putHeader(wire, frameType::fChunk, 1u << 20);
  peer(0).sendRaw(wire);
  idle();
  EXPECT_TRUE(bad->dead);
  EXPECT_TRUE(peer(0).ended());  // the carrier's stream was closed
  EXPECT_FALSE(session->Done().isDone());
  EXPECT_EQ(session->CarrierCount(), 1);
  // The other carrier still carries the session's traffic.
  peer(1).sendProbe(9, static_cast<std::uint64_t>(nowNs()));
  idle();
  EXPECT_EQ(peer(1).takeAll(frameType::fProbeAck).size(), 1u);
}

TEST_F(CarrierInSession, PeerGoneEndsBothTasks) {
  start(2);
  auto c = car(1);
  peer(1).close();
  idle();
  EXPECT_TRUE(c->dead);
  EXPECT_TRUE(c->stop.isDone());
  // Frames queued on a lost carrier are never taken: its writer has ended.
  outFrame fin;
  fin.t = frameType::fFin;
  fin.small = true;
  ASSERT_TRUE(c->enqueue(fin));
  idle();
  EXPECT_EQ(c->qBytes, 28);
}

TEST_F(CarrierInSession, AFailedWriteLosesTheCarrierAndItsBatch) {
  start(1);
  auto pipe = runtime::makePipe(rt);
  auto joined = session->addCarrierRole(std::make_shared<WriteFails>(pipe.first), "failing", false);
  ASSERT_TRUE(joined.ok());
  auto c = *joined;
  outFrame fin;
  fin.t = frameType::fFin;
  fin.small = true;
  c->enqueue(fin);
  idle();
  EXPECT_TRUE(c->dead);
  EXPECT_EQ(c->sentBytes.load(), 0u);
  EXPECT_EQ(c->qSmall, 0);  // the lost batch's bytes were still released
  EXPECT_EQ(session->CarrierCount(), 1);
  EXPECT_TRUE(logged("draxo2: carrier 2 lost"));
  EXPECT_FALSE(session->Done().isDone());
}

TEST_F(CarrierInSession, StatsOfAJoinedCarrier) {
  start(1);
  auto c = car(0);
  advance(2500ms);
  const json::Json j = locked([&] { return toJson(c->carrierStats(session->now())); });
  EXPECT_EQ(j["id"], c->id);
  EXPECT_EQ(j["name"], "c1");
  EXPECT_EQ(j["cwnd"], initCwnd);
  EXPECT_EQ(j["age_s"], 2);
  EXPECT_FALSE(j.contains("draining"));
  EXPECT_FALSE(j.contains("role"));
}

}  // namespace
}  // namespace korvel::core::draxo2
