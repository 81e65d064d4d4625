#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib/runtime/conn_io.h"
#include "lib/runtime/conn_wrapper.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/draxo2/session/carriers/tests/carrier_bench.h"
#include "native/draxo/core/draxo2/session/chunk.h"

namespace korvel::core::draxo2 {
namespace {

using testing::CarrierBench;
using testing::frameOf;
using testing::payload;
using namespace std::chrono_literals;

// One frame as the peer saw it on the wire.
struct wireFrame {
  frameType t{};
  crypto::Bytes body;
};

// The peer end: reads whole frames (any type, any length) until the stream ends.
asio::awaitable<void> readFrames(std::shared_ptr<runtime::Conn> conn, std::shared_ptr<std::vector<wireFrame>> got) {
  for (;;) {
    std::array<std::byte, headerSize> hdr{};
    if (co_await runtime::readFull(*conn, hdr)) co_return;
    const auto* h = reinterpret_cast<const std::uint8_t*>(hdr.data());
    const std::uint32_t n = u32(crypto::ByteView(h, 4), 0);
    wireFrame f{static_cast<frameType>(h[4]), crypto::Bytes(n)};
    if (co_await runtime::readFull(*conn, std::as_writable_bytes(std::span(f.body)))) co_return;
    got->push_back(std::move(f));
  }
}

// Counts the writes that reach the pipe.
class WriteCounter final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    ++writes;
    co_return co_await inner()->write(data);
  }
  int writes = 0;
};

// A stream that takes writes in parts, as the SSH carrier does: each gathered write reaches
// the pipe as one write of the parts joined; what it was handed is kept.
class GatherCounter final : public runtime::ConnWrapper, public draxo::GatherWriter {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    ++writes;
    co_return co_await inner()->write(data);
  }
  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts) override {
    ++gathers;
    std::vector<std::byte> joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    wire.insert(wire.end(), joined.begin(), joined.end());
    co_return co_await inner()->write(joined);
  }
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<draxo::GatherWriter>(this, type);
  }
  int writes = 0;
  int gathers = 0;
  std::vector<std::byte> wire;
};

asio::awaitable<void> runWriter(std::shared_ptr<carrier> c, std::shared_ptr<bool> ended) {
  co_await carrier::writer(std::move(c));
  *ended = true;
}

class CarrierWriter : public ::testing::Test {
 protected:
  CarrierBench bench;
  runtime::PipeEnds pipe = runtime::makePipe(bench.rt);
  std::shared_ptr<WriteCounter> counter = std::make_shared<WriteCounter>(pipe.first);
  std::shared_ptr<carrier> c = bench.make(counter);
  std::shared_ptr<carrier> other = bench.make();
  std::shared_ptr<std::vector<wireFrame>> got = std::make_shared<std::vector<wireFrame>>();
  std::shared_ptr<bool> writerEnded = std::make_shared<bool>(false);

  void startWriter() { bench.rt.spawn(runWriter(c, writerEnded)); }
  void startPeer() { bench.rt.spawn(readFrames(pipe.second, got)); }
  void settle() { bench.clock.runUntilIdle(); }

  std::shared_ptr<chunk> chunkOn(carrier* on, std::uint32_t seq) {
    auto ch = std::make_shared<chunk>();
    ch->seq = seq;
    ch->data = payload(100, static_cast<std::uint8_t>(seq));
    ch->on.store(on);
    return ch;
  }
  outFrame chunkFrame(const std::shared_ptr<chunk>& ch, bool hedge) {
    outFrame f;
    f.t = frameType::fChunk;
    f.a = 5;
    f.b = ch->seq;
    f.c = 1;
    f.data = ch->data;
    f.ch = ch;
    f.hedge = hedge;
    return f;
  }
  void TearDown() override {
    c->close();
    settle();
  }
};

TEST_F(CarrierWriter, SkipsChunksThatMovedAndWritesHedgeCopiesWhileInFlight) {
  auto movedAway = chunkOn(other.get(), 1);  // re-sent on the other carrier
  auto settled = chunkOn(nullptr, 2);        // acknowledged meanwhile
  auto mine = chunkOn(c.get(), 3);
  ASSERT_TRUE(c->enqueue(chunkFrame(movedAway, false)));
  ASSERT_TRUE(c->enqueue(chunkFrame(movedAway, true)));
  ASSERT_TRUE(c->enqueue(chunkFrame(settled, true)));
  ASSERT_TRUE(c->enqueue(chunkFrame(mine, false)));
  startPeer();
  startWriter();
  settle();

  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(u32(got->at(0).body, 4), 1u);  // the hedge copy of the moved chunk
  EXPECT_EQ(u32(got->at(1).body, 4), 3u);
  EXPECT_EQ(got->at(1).body.size(), 112u);
  // Only the chunk still on this carrier gets its write times.
  const std::int64_t now = bench.s->nowNanos();
  EXPECT_EQ(mine->wrote.load(), now);
  EXPECT_EQ(mine->wstart.load(), now);
  EXPECT_EQ(movedAway->wrote.load(), 0);
  EXPECT_EQ(c->sentBytes.load(), 2u * (16 + 12 + 100));
  EXPECT_EQ(c->inWrite.load(), 0);
  EXPECT_EQ(c->qBytes, 0);
}

TEST_F(CarrierWriter, DropsFramesPastTheirExpiry) {
  outFrame late = frameOf(frameType::fDgram, 128, 3);
  late.expires = bench.s->now() + 10ms;
  outFrame timely = frameOf(frameType::fDgram, 128, 4);
  timely.expires = bench.s->now() + 30ms;
  ASSERT_TRUE(c->enqueue(late));
  ASSERT_TRUE(c->enqueue(timely));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fDgram, 128, 6)));  // no expiry
  bench.clock.advance(20ms);  // the writer has not run yet
  startPeer();
  startWriter();
  settle();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(u32(got->at(0).body, 0), 4u);
  EXPECT_EQ(u32(got->at(1).body, 0), 6u);
  EXPECT_EQ(c->expired.load(), 1u);
  EXPECT_EQ(c->qSmall, 0);  // the skipped frame's small bytes are released too
}

TEST_F(CarrierWriter, DropQueuedDuringAWriteLeavesTheBatchInFlight) {
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 100)));
  startWriter();
  settle();  // taken and waiting in the write: nobody reads yet
  EXPECT_EQ(c->inWrite.load(), 100);
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 200)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fDgram, 300, 3)));
  EXPECT_EQ(c->qSmall, 600);
  EXPECT_EQ(c->queued(), 600);

  EXPECT_EQ(c->dropQueued(), 2);
  EXPECT_EQ(c->qSmall, 100);  // the batch in the write still counts
  EXPECT_EQ(c->queued(), 100);

  startPeer();
  settle();
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ(got->at(0).t, frameType::fFin);
  EXPECT_EQ(got->at(0).body.size(), 72u);
  EXPECT_EQ(c->qSmall, 0);
  EXPECT_EQ(c->inWrite.load(), 0);
  EXPECT_EQ(c->queued(), 0);
  EXPECT_EQ(c->sentBytes.load(), 88u);
}

TEST_F(CarrierWriter, DrainsEverythingQueuedInBatches) {
  // 40 frames of 2,028 accounted bytes, queued before the writer runs.
  for (std::uint32_t i = 0; i < 40; ++i) {
    outFrame f = frameOf(frameType::fDgram, 2028, i);
    ASSERT_TRUE(c->enqueue(f));
  }
  startPeer();
  startWriter();
  settle();
  ASSERT_EQ(got->size(), 40u);
  for (std::uint32_t i = 0; i < 40; ++i) EXPECT_EQ(u32(got->at(i).body, 0), i);
  // One write per batch: 17 frames reach 32,768 bytes, so 17 + 17 + 6.
  EXPECT_EQ(counter->writes, 3);
  // Frames queued after the writer went idle wake it again.
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 40)));
  settle();
  EXPECT_EQ(got->size(), 41u);
  EXPECT_EQ(c->qSmall, 0);
}

// Over a stream that takes parts, the same frames go out byte for byte as the laid-out
// batch would carry them, one gathered write per batch, payloads of every kind (chunk and
// datagram fields, plain bodies, an empty body) in their places.
TEST_F(CarrierWriter, GatheredWritesCarryTheSameBytesOnePerBatch) {
  auto gathering = std::make_shared<GatherCounter>(pipe.first);
  std::shared_ptr<carrier> g = bench.make(gathering);
  auto mine = chunkOn(g.get(), 7);
  // Queued in the order the writer takes them: the control queue (a control stream chunk,
  // then frames without fields), then the datagrams.
  std::vector<outFrame> frames{chunkFrame(mine, false), frameOf(frameType::fFin, 36), frameOf(frameType::fResume, 44)};
  frames[0].a = 0;
  frames.back().data = draxo::PayloadBuffer();  // a frame without a body
  for (std::uint32_t i = 0; i < 21; ++i) frames.push_back(frameOf(frameType::fDgram, 2028, 10 + i));
  crypto::Bytes expected;
  for (const outFrame& f : frames) {
    carrier::encodeOut(expected, f);
    ASSERT_TRUE(g->enqueue(f));
  }
  startPeer();
  bench.rt.spawn(runWriter(g, writerEnded));
  settle();

  ASSERT_EQ(got->size(), frames.size());
  EXPECT_EQ(std::vector<std::byte>(std::as_bytes(std::span(expected)).begin(), std::as_bytes(std::span(expected)).end()),
            gathering->wire);
  EXPECT_EQ(gathering->writes, 0);
  EXPECT_EQ(gathering->gathers, 2);  // 3 + 17 frames reach 32,768 bytes, then 4
  EXPECT_EQ(g->sentBytes.load(), expected.size());
  EXPECT_EQ(mine->wrote.load(), bench.s->nowNanos());
  EXPECT_EQ(g->qSmall, 0);
  EXPECT_EQ(g->inWrite.load(), 0);
  g->close();
  settle();
}

TEST_F(CarrierWriter, CloseEndsTheWriterAndTheStream) {
  startPeer();
  startWriter();
  settle();
  EXPECT_FALSE(*writerEnded);
  c->close();
  c->close();  // once only
  settle();
  EXPECT_TRUE(*writerEnded);
  // Queued after the end: never written.
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 40)));
  settle();
  EXPECT_TRUE(got->empty());
}

}  // namespace
}  // namespace korvel::core::draxo2
