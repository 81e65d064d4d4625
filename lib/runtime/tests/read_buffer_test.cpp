/*
 * Checks a read buffer laid over one end of a pipe, on virtual time. The buffer sits on a counting
 * wrapper around the pipe's first end; a writer task feeds the second end while a reader task
 * takes pieces through the buffer. Spawned tasks make their progress while the test drives the
 * clock, so results are looked at after a run of it. The counter tells how many reads got past the
 * buffer.
 */
#include "lib/runtime/read_buffer.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_io.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvel::runtime {
namespace {

using conntest::bytes;
using conntest::spawnOn;
using conntest::text;

// Counts the reads that reach the wrapped connection.
class ReadCounter final : public ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override {
    ++reads;
    co_return co_await inner()->read(buffer);
  }
  int reads = 0;
};

asio::awaitable<IoResult> writeText(std::shared_ptr<Conn> conn, std::string data) {
  // Kept in the coroutine's frame, so the bytes stay alive while the write is suspended.
  const auto payload = bytes(data);
  co_return co_await conn->write(payload);
}

// Reads pieces of the given sizes with readFull and answers them joined by '|'.
asio::awaitable<std::string> readPieces(std::shared_ptr<Conn> conn, std::vector<std::size_t> sizes) {
  std::string out;
  for (std::size_t n : sizes) {
    std::vector<std::byte> piece(n);
    // A failure keeps the pieces read so far and appends "!" and the message; bytes of the piece
    // that failed are dropped. Sizes {2, 1} on "xy" and then the stream's end give "xy!" plus the
    // end-of-stream text.
    if (Error e = co_await readFull(*conn, piece)) co_return out + "!" + e.message();
    if (!out.empty()) out += "|";
    out += text(piece);
  }
  co_return out;
}

class ReadBufferTest : public ::testing::Test {
 protected:
  // The order of these members matters: the runtime refers to the clock, the pipe is made on the
  // runtime, and the counter wraps the pipe's first end. They are destroyed in the reverse order.
  time::VirtualClock clock;
  Runtime rt{clock};
  PipeEnds pipe = makePipe(rt);
  std::shared_ptr<ReadCounter> counter = std::make_shared<ReadCounter>(pipe.first);
};

TEST_F(ReadBufferTest, SmallPiecesComeFromOneReadOfTheWrappedConnection) {
  auto buffered = withReadBuffer(counter, 64);
  auto write = spawnOn(rt, writeText(pipe.second, "headbodyheadlonger-body"));
  auto read = spawnOn(rt, readPieces(buffered, {4, 4, 4, 11}));
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_EQ(read.value(), "head|body|head|longer-body");
  // The pieces add up to 4 + 4 + 4 + 11 = 23 bytes, less than the 64 the buffer holds, so the
  // first read brings them all.
  EXPECT_EQ(counter->reads, 1);
  ASSERT_TRUE(write.done());
}

TEST_F(ReadBufferTest, PiecesAcrossTheBufferEdgeStayInOrder) {
  auto buffered = withReadBuffer(counter, 5);
  auto write = spawnOn(rt, writeText(pipe.second, "abcdefghijkl"));
  // With abcde buffered, the second piece takes "de" from the buffer and has to get "f" from a
  // later read.
  auto read = spawnOn(rt, readPieces(buffered, {3, 3, 1, 2, 3}));
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_EQ(read.value(), "abc|def|g|hi|jkl");
}

TEST_F(ReadBufferTest, LargeReadsWithNothingBufferedGoStraightThrough) {
  // Built directly rather than through withReadBuffer, to keep the concrete type whose buffered()
  // is checked below.
  auto buffered = std::make_shared<ReadBufferConn>(counter, 4);
  auto write = spawnOn(rt, writeText(pipe.second, "ab" "0123456789"));
  auto read = spawnOn(rt, readPieces(buffered, {1, 1, 10}));
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_EQ(read.value(), "a|b|0123456789");
  // The first read filled the buffer with four bytes; two were left for the third piece,
  // whose remaining eight bytes were read directly into it.
  EXPECT_EQ(buffered->buffered(), 0u);
}

TEST_F(ReadBufferTest, EndOfStreamAndErrorsPassThrough) {
  auto buffered = withReadBuffer(counter, 64);
  auto write = spawnOn(rt, writeText(pipe.second, "xy"));
  auto read = spawnOn(rt, readPieces(buffered, {2, 1}));
  clock.runUntilIdle();
  EXPECT_FALSE(read.done());  // the third byte has not come
  ASSERT_TRUE(pipe.second->close().ok());
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_EQ(read.value(), "xy!" + endOfStreamError().message());
}

TEST_F(ReadBufferTest, OwnedReadsHandOverWhatIsBufferedFirst) {
  auto buffered = withReadBuffer(counter, 64);
  auto* owned = buffered->as<ChunkReader>();
  ASSERT_NE(owned, nullptr);
  auto write = spawnOn(rt, writeText(pipe.second, "1234rest"));
  auto head = spawnOn(rt, readPieces(buffered, {4}));
  clock.runUntilIdle();
  ASSERT_EQ(head.value(), "1234");
  // The read of four bytes pulled all eight into the buffer, so "rest" has already left the pipe
  // and can only come from there.
  auto chunk = spawnOn(rt, owned->readChunk());
  clock.runUntilIdle();
  ASSERT_TRUE(chunk.done());
  ASSERT_TRUE(chunk.value().ok());
  EXPECT_EQ(text(chunk.value().value()), "rest");
}

TEST_F(ReadBufferTest, AnExistingBufferLargeEnoughIsKept) {
  auto buffered = withReadBuffer(counter, 64);
  EXPECT_EQ(withReadBuffer(buffered, 64), buffered);
  EXPECT_EQ(withReadBuffer(buffered, 32), buffered);
  // 64 and 32 fit the existing buffer, which comes back as the same object; 128 does not, so a new
  // connection is answered.
  auto bigger = withReadBuffer(buffered, 128);
  EXPECT_NE(bigger, buffered);
  EXPECT_EQ(bigger->as<ReadBuffered>()->readBufferSize(), 128u);
  // Other capabilities still reach the pipe.
  EXPECT_EQ(bigger->as<HalfCloser>(), pipe.first->as<HalfCloser>());
}

}  // namespace
}  // namespace korvel::runtime
