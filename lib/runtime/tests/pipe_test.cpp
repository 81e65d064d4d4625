#include "lib/runtime/pipe.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

namespace korvel::runtime {
namespace {

using namespace std::chrono_literals;
using conntest::bytes;
using conntest::readSome;
using conntest::ReadOutcome;
using conntest::spawnOn;
using conntest::text;
using conntest::waitUntilParked;

asio::awaitable<IoResult> writeText(std::shared_ptr<Conn> conn, std::string data) {
  const auto payload = bytes(data);
  co_return co_await conn->write(payload);
}

asio::awaitable<Result<std::vector<std::byte>>> readChunk(std::shared_ptr<Conn> conn) {
  co_return co_await conn->as<ChunkReader>()->readChunk();
}

// Both ends of a pipe on virtual time: nothing runs until the test drives the clock.
class PipeTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
  PipeEnds pipe = makePipe(rt);
  std::shared_ptr<Conn> a = pipe.first;
  std::shared_ptr<Conn> b = pipe.second;

  ReadOutcome readNow(const std::shared_ptr<Conn>& conn, std::size_t size) {
    auto read = spawnOn(rt, readSome(conn, size));
    clock.runUntilIdle();
    EXPECT_TRUE(read.done());
    return read.done() ? read.value() : ReadOutcome{};
  }
};

TEST_F(PipeTest, WriteWaitsUntilTheReaderTookAllOfIt) {
  auto write = spawnOn(rt, writeText(a, "hello world"));
  clock.runUntilIdle();
  EXPECT_FALSE(write.done());

  EXPECT_EQ(readNow(b, 5).data, "hello");
  EXPECT_FALSE(write.done()) << "a write returns only once all of it was read";

  EXPECT_EQ(readNow(b, 100).data, " world") << "a read takes no more than the pending write";
  ASSERT_TRUE(write.done());
  EXPECT_TRUE(write.value().ok());
  EXPECT_EQ(write.value().bytes, 11u);
}

TEST_F(PipeTest, ReadWaitsForAWrite) {
  auto read = spawnOn(rt, readSome(b, 16));
  clock.runUntilIdle();
  EXPECT_FALSE(read.done());
  auto write = spawnOn(rt, writeText(a, "ping"));
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_EQ(read.value().data, "ping");
  EXPECT_TRUE(write.done());
}

TEST_F(PipeTest, WritesOnOneEndDoNotInterleave) {
  auto first = spawnOn(rt, writeText(a, "1111"));
  auto second = spawnOn(rt, writeText(a, "2222"));
  std::string got;
  while (got.size() < 8) {
    auto r = readNow(b, 3);
    ASSERT_TRUE(r.result.ok());
    got += r.data;
  }
  EXPECT_EQ(got, "11112222");
  EXPECT_TRUE(first.done());
  EXPECT_TRUE(second.done());
}

TEST_F(PipeTest, ChunkReadTakesTheRestOfThePendingWrite) {
  auto write = spawnOn(rt, writeText(a, "abcdef"));
  EXPECT_EQ(readNow(b, 2).data, "ab");
  auto chunk = spawnOn(rt, readChunk(b));
  clock.runUntilIdle();
  ASSERT_TRUE(chunk.done());
  ASSERT_TRUE(chunk.value().ok());
  EXPECT_EQ(text(*chunk.value()), "cdef");
  EXPECT_TRUE(write.done());
}

TEST_F(PipeTest, CloseEndsBothWays) {
  auto ownRead = spawnOn(rt, readSome(a, 8));
  auto peerRead = spawnOn(rt, readSome(b, 8));
  clock.runUntilIdle();
  ASSERT_FALSE(ownRead.done());

  EXPECT_TRUE(a->close().ok());
  clock.runUntilIdle();
  ASSERT_TRUE(ownRead.done());
  EXPECT_TRUE(is(ownRead.value().result.error, ErrorKind::closed));
  ASSERT_TRUE(peerRead.done());
  EXPECT_TRUE(is(peerRead.value().result.error, ErrorKind::endOfStream));

  auto peerWrite = spawnOn(rt, writeText(b, "late"));
  auto ownWrite = spawnOn(rt, writeText(a, "late"));
  clock.runUntilIdle();
  ASSERT_TRUE(peerWrite.done());
  EXPECT_TRUE(is(peerWrite.value().error, closedPipeError()));
  ASSERT_TRUE(ownWrite.done());
  EXPECT_TRUE(is(ownWrite.value().error, closedError()));

  EXPECT_TRUE(is(a->close(), ErrorKind::closed)) << "a second close reports the closed error";
  EXPECT_TRUE(is(a->setReadDeadline(clock.now()), ErrorKind::closed));
}

TEST_F(PipeTest, DroppingAnEndClosesIt) {
  auto peerRead = spawnOn(rt, readSome(b, 8));
  clock.runUntilIdle();
  a.reset();
  pipe.first.reset();
  clock.runUntilIdle();
  ASSERT_TRUE(peerRead.done());
  EXPECT_TRUE(is(peerRead.value().result.error, ErrorKind::endOfStream));
}

TEST_F(PipeTest, CloseDuringAWriteReportsWhatWasTaken) {
  auto write = spawnOn(rt, writeText(a, "abcdef"));
  EXPECT_EQ(readNow(b, 2).data, "ab");
  EXPECT_TRUE(b->close().ok());
  clock.runUntilIdle();
  ASSERT_TRUE(write.done());
  EXPECT_EQ(write.value().bytes, 2u);
  EXPECT_TRUE(is(write.value().error, ErrorKind::closed));
}

TEST_F(PipeTest, HalfCloseEndsOneDirectionOnly) {
  auto* halfCloser = a->as<HalfCloser>();
  ASSERT_NE(halfCloser, nullptr);
  auto peerRead = spawnOn(rt, readSome(b, 8));
  clock.runUntilIdle();
  EXPECT_TRUE(halfCloser->closeWrite().ok());
  clock.runUntilIdle();
  ASSERT_TRUE(peerRead.done());
  EXPECT_TRUE(is(peerRead.value().result.error, ErrorKind::endOfStream));

  auto ownWrite = spawnOn(rt, writeText(a, "no"));
  auto reply = spawnOn(rt, writeText(b, "still open"));
  EXPECT_EQ(readNow(a, 64).data, "still open") << "the half-closed end still reads";
  ASSERT_TRUE(ownWrite.done());
  EXPECT_TRUE(is(ownWrite.value().error, ErrorKind::closed));
  EXPECT_TRUE(reply.done());
}

TEST_F(PipeTest, ReadDeadlineChangesReachAWaitingRead) {
  auto read = spawnOn(rt, readSome(b, 8));
  ASSERT_TRUE(b->setReadDeadline(clock.now() + 5s).ok());
  clock.advance(3s);
  EXPECT_FALSE(read.done());

  ASSERT_TRUE(b->setReadDeadline(clock.now() + 10s).ok());  // extended
  clock.advance(5s);
  EXPECT_FALSE(read.done()) << "the first deadline has passed but was moved later";

  ASSERT_TRUE(b->setReadDeadline(clock.now() + 1s).ok());  // shortened
  clock.advance(999ms);
  EXPECT_FALSE(read.done());
  clock.advance(1ms);
  ASSERT_TRUE(read.done());
  EXPECT_TRUE(is(read.value().result.error, ErrorKind::ioTimeout));
  EXPECT_TRUE(read.value().result.error.isTimeout());

  EXPECT_TRUE(is(readNow(b, 8).result.error, ErrorKind::ioTimeout))
      << "a passed deadline fails every new read";
  ASSERT_TRUE(b->setReadDeadline({}).ok());
  auto write = spawnOn(rt, writeText(a, "ok"));
  EXPECT_EQ(readNow(b, 8).data, "ok") << "clearing the deadline lets reads work again";
}

TEST_F(PipeTest, PastDeadlineWakesAWaitingReadAtOnce) {
  auto read = spawnOn(rt, readSome(b, 8));
  clock.runUntilIdle();
  ASSERT_TRUE(b->setReadDeadline(clock.now() - 1s).ok());
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_TRUE(is(read.value().result.error, ErrorKind::ioTimeout));
}

TEST_F(PipeTest, WriteDeadlineWithdrawsTheRestOfTheWrite) {
  auto write = spawnOn(rt, writeText(a, "abcdef"));
  EXPECT_EQ(readNow(b, 2).data, "ab");
  ASSERT_TRUE(a->setWriteDeadline(clock.now() + 1s).ok());
  clock.advance(1s);
  ASSERT_TRUE(write.done());
  EXPECT_EQ(write.value().bytes, 2u);
  EXPECT_TRUE(is(write.value().error, ErrorKind::ioTimeout));

  ASSERT_TRUE(a->setWriteDeadline({}).ok());
  auto next = spawnOn(rt, writeText(a, "Z"));
  EXPECT_EQ(readNow(b, 8).data, "Z") << "the withdrawn bytes are never read";
}

TEST_F(PipeTest, DeadlinesAreKeptPerDirection) {
  auto read = spawnOn(rt, readSome(a, 8));
  auto write = spawnOn(rt, writeText(a, "x"));
  clock.runUntilIdle();
  ASSERT_TRUE(a->setWriteDeadline(clock.now()).ok());
  clock.runUntilIdle();
  ASSERT_TRUE(write.done());
  EXPECT_TRUE(is(write.value().error, ErrorKind::ioTimeout));
  EXPECT_FALSE(read.done()) << "a write deadline leaves reads alone";
  a->close();
  clock.runUntilIdle();
  EXPECT_TRUE(read.done());
}

TEST_F(PipeTest, WaitObserverCountsTheOperationsParkedOnEachEnd) {
  const auto waiting = [](const std::shared_ptr<Conn>& end) {
    const WaitingOperations w = end->as<WaitObserver>()->waitingOperations();
    return std::pair(w.reads, w.writes);
  };
  auto read = spawnOn(rt, readSome(b, 5));
  clock.runUntilIdle();
  EXPECT_EQ(waiting(b), std::pair(1, 0)) << "a read with nothing to take parks";
  EXPECT_EQ(waiting(a), std::pair(0, 0));

  auto write = spawnOn(rt, writeText(a, "hello world"));
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_EQ(read.value().data, "hello");
  EXPECT_EQ(waiting(b), std::pair(0, 0));
  EXPECT_EQ(waiting(a), std::pair(0, 1)) << "the write parks until the rest is read";

  EXPECT_EQ(readNow(b, 100).data, " world");
  EXPECT_TRUE(write.done());
  EXPECT_EQ(waiting(a), std::pair(0, 0));
}

TEST_F(PipeTest, AddressesNameThePipe) {
  EXPECT_EQ(a->localAddress().network(), "pipe");
  EXPECT_EQ(b->remoteAddress().toString(), "pipe");
  EXPECT_FALSE(a->remoteAddress().hasIp());
}

// Real threads: the operations and the close race on a pool (run under ThreadSanitizer).
class PipeThreadsTest : public ::testing::Test {
 protected:
  Runtime rt{time::SystemClock::instance(), Runtime::Options{.threads = 4}};
  PipeEnds pipe = makePipe(rt);
};

asio::awaitable<std::size_t> writeAll(std::shared_ptr<Conn> conn, std::vector<std::byte> data) {
  std::size_t offset = 0;
  std::size_t step = 1;
  while (offset < data.size()) {
    const std::size_t n = std::min(step, data.size() - offset);
    auto r = co_await conn->write(std::span(data).subspan(offset, n));
    offset += r.bytes;
    if (!r.ok()) break;
    step = step * 3 % 1021 + 1;
  }
  conn->as<HalfCloser>()->closeWrite();
  co_return offset;
}

asio::awaitable<std::vector<std::byte>> readAll(std::shared_ptr<Conn> conn) {
  std::vector<std::byte> got;
  std::vector<std::byte> buffer(700);
  for (;;) {
    auto r = co_await conn->read(buffer);
    if (!r.ok()) break;
    got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.bytes));
  }
  co_return got;
}

TEST_F(PipeThreadsTest, TransfersAcrossThreadsIntact) {
  std::vector<std::byte> data(200'000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>(i * 7 % 251);
  auto reader = spawnOn(rt, readAll(pipe.second));
  auto writer = spawnOn(rt, writeAll(pipe.first, data));
  ASSERT_TRUE(writer.waitDone());
  ASSERT_TRUE(reader.waitDone());
  EXPECT_EQ(writer.value(), data.size());
  EXPECT_EQ(reader.value(), data);
}

TEST_F(PipeThreadsTest, CloseFromAnotherThreadUnblocksReadAndWrite) {
  auto read = spawnOn(rt, readSome(pipe.first, 8));
  auto write = spawnOn(rt, writeText(pipe.first, "nobody reads this"));
  ASSERT_TRUE(waitUntilParked(*pipe.first, 1, 1));
  EXPECT_TRUE(pipe.first->close().ok());
  ASSERT_TRUE(read.waitDone());
  ASSERT_TRUE(write.waitDone());
  EXPECT_TRUE(is(read.value().result.error, ErrorKind::closed));
  EXPECT_TRUE(is(write.value().error, ErrorKind::closed));
}

TEST_F(PipeThreadsTest, DeadlineFromAnotherThreadWakesAWaitingRead) {
  auto read = spawnOn(rt, readSome(pipe.second, 8));
  ASSERT_TRUE(waitUntilParked(*pipe.second, 1, 0));
  ASSERT_TRUE(pipe.second->setReadDeadline(rt.now()).ok());
  ASSERT_TRUE(read.waitDone());
  EXPECT_TRUE(is(read.value().result.error, ErrorKind::ioTimeout));
}

}  // namespace
}  // namespace korvel::runtime
