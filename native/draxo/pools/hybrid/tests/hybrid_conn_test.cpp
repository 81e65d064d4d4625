// The wrapper of a classified flow: what its reads and writes tell the classifier and the
// counters, the first byte's time, the owned-chunk read with and without the engine's own,
// the half-close, and the single close report.

#include "native/draxo/pools/hybrid/hybrid_conn.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/pools/hybrid/tests/dialling_engines.h"
#include "native/draxo/pools/policy/hybrid_slow_path.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

// A stream end with neither owned chunks nor a half-close, answering each read with
// `chunk` bytes.
class PlainConn final : public runtime::Conn {
 public:
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override {
    lastBuffer = buffer.size();
    const std::size_t n = std::min(chunk, buffer.size());
    co_return runtime::IoResult{n, n ? runtime::Error() : runtime::endOfStreamError()};
  }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    co_return runtime::IoResult{data.size(), {}};
  }
  runtime::Error close() override { return {}; }
  runtime::ConnAddress localAddress() const override { return {}; }
  runtime::ConnAddress remoteAddress() const override { return {}; }
  runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }

  std::size_t chunk = 1000;
  std::size_t lastBuffer = 0;
};

class HybridConnTest : public ::testing::Test {
 protected:
  std::shared_ptr<hybridConn> wrap(std::shared_ptr<runtime::Conn> inner) {
    return std::make_shared<hybridConn>(std::move(inner), clock, classify, 11, path, opened, total);
  }
  template <class T>
  T finish(asio::awaitable<T> task) {
    auto outcome = runtime::testing::start(rt, std::move(task));
    EXPECT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, 1s));
    return *outcome.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<testing::RecordingClassifier> classify = [] {
    auto c = std::make_shared<testing::RecordingClassifier>();
    c->nextID = 11;
    return c;
  }();
  std::shared_ptr<hybridSlowPath> path = std::make_shared<hybridSlowPath>();
  std::shared_ptr<std::atomic<std::uint64_t>> total = std::make_shared<std::atomic<std::uint64_t>>(100);
  time::MonoTime opened = clock.now();
};

TEST_F(HybridConnTest, ReadsAndWritesReachTheClassifierAndTheCounters) {
  auto pipe = runtime::makePipe(rt);
  auto conn = wrap(pipe.first);
  EXPECT_EQ(conn->firstByte(), time::Duration::zero());
  clock.advance(30ms);

  const std::string text = "twelve bytes";
  rt.spawn([](std::shared_ptr<runtime::Conn> end, std::string data) -> asio::awaitable<void> {
    (void)co_await end->write(std::as_bytes(std::span(data)));
  }(pipe.second, text));
  std::array<std::byte, 5> small{};
  EXPECT_EQ(finish(conn->read(small)).bytes, 5u);
  clock.advance(10ms);
  EXPECT_EQ(finish(conn->read(small)).bytes, 5u);
  EXPECT_EQ(conn->rx(), 10u);
  EXPECT_EQ(total->load(), 110u);
  EXPECT_EQ(classify->received, 10u);
  EXPECT_EQ(conn->firstByte(), 30ms);  // the first delivery only

  // Writes count as sent, never as delivered.
  std::vector<std::byte> drain(64);
  auto reader = runtime::testing::start(rt, pipe.second->read(drain));
  const std::string reply = "ok";
  EXPECT_EQ(finish(conn->write(std::as_bytes(std::span(reply)))).bytes, 2u);
  EXPECT_EQ(classify->sent, 2u);
  EXPECT_EQ(conn->rx(), 10u);

  // The rest comes as the engine's own chunk.
  auto chunk = finish(conn->readChunk());
  ASSERT_TRUE(chunk) << chunk.error();
  EXPECT_EQ(chunk->size(), 2u);
  EXPECT_EQ(conn->rx(), 12u);
  EXPECT_EQ(classify->received, 12u);
}

TEST_F(HybridConnTest, AFailedReadStillTellsTheClassifier) {
  auto inner = std::make_shared<PlainConn>();
  inner->chunk = 0;
  auto conn = wrap(inner);
  std::array<std::byte, 8> buffer{};
  const runtime::IoResult result = finish(conn->read(buffer));
  EXPECT_TRUE(runtime::is(result.error, runtime::ErrorKind::endOfStream));
  EXPECT_EQ(conn->rx(), 0u);
  EXPECT_EQ(conn->firstByte(), time::Duration::zero());
  EXPECT_EQ(total->load(), 100u);
}

TEST_F(HybridConnTest, WithoutOwnedChunksAReadFillsAFreshBuffer) {
  auto inner = std::make_shared<PlainConn>();
  inner->chunk = 20000;
  auto conn = wrap(inner);
  ASSERT_NE(conn->as<runtime::ChunkReader>(), nullptr);
  auto chunk = finish(conn->as<runtime::ChunkReader>()->readChunk());
  ASSERT_TRUE(chunk);
  EXPECT_EQ(inner->lastBuffer, hybridChunkSize);
  EXPECT_EQ(chunk->size(), hybridChunkSize);
  EXPECT_EQ(conn->rx(), hybridChunkSize);
  EXPECT_GE(conn->firstByte(), 1ns);  // at least 1 ns, even with no time passed

  inner->chunk = 0;
  auto ended = finish(conn->readChunk());
  EXPECT_TRUE(runtime::is(ended.error(), runtime::ErrorKind::endOfStream));
}

TEST_F(HybridConnTest, HalfCloseGoesToTheEngineOrAnswersTheClosedPipe) {
  auto plain = wrap(std::make_shared<PlainConn>());
  ASSERT_NE(plain->as<runtime::HalfCloser>(), nullptr);
  EXPECT_TRUE(runtime::is(plain->closeWrite(), runtime::closedPipeError()));

  auto pipe = runtime::makePipe(rt);
  auto conn = wrap(pipe.first);
  EXPECT_FALSE(conn->closeWrite());
  std::array<std::byte, 4> buffer{};
  EXPECT_TRUE(runtime::is(finish(pipe.second->read(buffer)).error, runtime::ErrorKind::endOfStream));
}

TEST_F(HybridConnTest, CloseEndsTheEngineConnectionAndTellsTheClassifierOnce) {
  auto pipe = runtime::makePipe(rt);
  auto conn = wrap(pipe.first);
  EXPECT_FALSE(conn->closed());
  EXPECT_FALSE(conn->close());
  EXPECT_TRUE(conn->closed());
  EXPECT_TRUE(runtime::is(conn->close(), runtime::ErrorKind::closed));
  EXPECT_EQ(classify->closes, std::vector<std::uint64_t>{11});
  std::array<std::byte, 4> buffer{};
  EXPECT_TRUE(runtime::is(finish(pipe.second->read(buffer)).error, runtime::ErrorKind::endOfStream));
}

TEST_F(HybridConnTest, DeliveredIgnoresNothingAndFeedsTheSlowPathMeter) {
  auto conn = wrap(std::make_shared<PlainConn>());
  conn->delivered(0, clock.now());
  conn->delivered(-5, clock.now());
  EXPECT_EQ(conn->rx(), 0u);
  EXPECT_EQ(conn->firstByte(), time::Duration::zero());
  // 4 MB within a second: a fast epoch, which proves the path fast.
  conn->delivered(2000000, clock.now());
  clock.advance(1s);
  conn->delivered(2000000, clock.now());
  EXPECT_TRUE(path->provenFast(clock.now()));
  EXPECT_EQ(conn->rx(), 4000000u);
}

}  // namespace
}  // namespace korvel::core::pools
