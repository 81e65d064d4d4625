#include "lib/runtime/conn_wrapper.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_conn.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace korvel::runtime {
namespace {

using conntest::bytes;
using conntest::spawnOn;
using conntest::text;

// Notes whether a byte was ever heard; adds nothing else.
class FirstByteConn final : public ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override {
    auto result = co_await inner()->read(buffer);
    if (result.bytes > 0) heard = true;
    co_return result;
  }
  bool heard = false;
};

// Counts what it reads, owned reads included, and can be marked stalled.
class CountingConn final : public ConnWrapper, public ChunkReader, public StallMarker {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<Result<std::vector<std::byte>>> readChunk() override {
    auto chunk = co_await inner()->as<ChunkReader>()->readChunk();
    if (chunk) counted += chunk->size();
    co_return chunk;
  }
  void markStalled() override { stalled = true; }
  std::size_t counted = 0;
  bool stalled = false;

 protected:
  void* ownCapability(const std::type_info& type) override {
    // Owned reads are offered only when the wrapped connection has them.
    if (type == typeid(ChunkReader) && inner()->as<ChunkReader>() == nullptr) return nullptr;
    return detail::offerCapability<ChunkReader, StallMarker>(this, type);
  }
};

asio::awaitable<IoResult> writeText(std::shared_ptr<Conn> conn, std::string data) {
  const auto payload = bytes(data);
  co_return co_await conn->write(payload);
}

asio::awaitable<IoResult> readSome(std::shared_ptr<Conn> conn) {
  std::vector<std::byte> buffer(64);
  co_return co_await conn->read(buffer);
}

asio::awaitable<Result<std::vector<std::byte>>> readChunk(std::shared_ptr<Conn> conn) {
  co_return co_await conn->as<ChunkReader>()->readChunk();
}

class ConnWrapperTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
  PipeEnds pipe = makePipe(rt);
};

TEST_F(ConnWrapperTest, CapabilitiesPassThroughEveryLayer) {
  auto counting = std::make_shared<CountingConn>(pipe.first);
  std::shared_ptr<Conn> outer = std::make_shared<FirstByteConn>(counting);

  EXPECT_EQ(outer->as<HalfCloser>(), pipe.first->as<HalfCloser>())
      << "the pipe's half-close reaches through two wrappers";
  EXPECT_EQ(outer->as<ChunkReader>(), static_cast<ChunkReader*>(counting.get()))
      << "a wrapper's own capability wins over the wrapped one's";
  EXPECT_EQ(outer->as<StallMarker>(), static_cast<StallMarker*>(counting.get()));
  EXPECT_EQ(outer->as<RawSocketAccess>(), nullptr) << "a pipe has no socket";
  EXPECT_EQ(outer->as<DatagramReader>(), nullptr);

  outer->as<StallMarker>()->markStalled();
  EXPECT_TRUE(counting->stalled);

  auto write = spawnOn(rt, writeText(pipe.second, "counted"));
  auto chunk = spawnOn(rt, readChunk(outer));
  clock.runUntilIdle();
  ASSERT_TRUE(chunk.done());
  EXPECT_EQ(text(*chunk.value()), "counted");
  EXPECT_EQ(counting->counted, 7u) << "owned reads through the outer layer are counted";

  ASSERT_TRUE(outer->as<HalfCloser>()->closeWrite().ok());
  auto peerRead = spawnOn(rt, readSome(pipe.second));
  clock.runUntilIdle();
  ASSERT_TRUE(peerRead.done());
  EXPECT_TRUE(is(peerRead.value().error, ErrorKind::endOfStream));
}

TEST_F(ConnWrapperTest, OverriddenReadsAndForwardedDeadlines) {
  auto first = std::make_shared<FirstByteConn>(pipe.first);
  auto read = spawnOn(rt, readSome(first));
  clock.runUntilIdle();
  ASSERT_TRUE(first->setReadDeadline(clock.now()).ok()) << "deadlines reach the wrapped pipe";
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_TRUE(is(read.value().error, ErrorKind::ioTimeout));
  EXPECT_FALSE(first->heard);

  ASSERT_TRUE(first->setReadDeadline({}).ok());
  auto write = spawnOn(rt, writeText(pipe.second, "x"));
  auto next = spawnOn(rt, readSome(first));
  clock.runUntilIdle();
  ASSERT_TRUE(next.done());
  EXPECT_TRUE(first->heard);
  EXPECT_EQ(first->localAddress().network(), "pipe");

  EXPECT_TRUE(first->close().ok());
  EXPECT_TRUE(is(pipe.first->close(), ErrorKind::closed)) << "close reached the wrapped end";
}

TEST(ConnWrapperSocketTest, RawSocketAccessPassesThrough) {
  Runtime rt{time::SystemClock::instance(), Runtime::Options{.threads = 1}};
  conntest::LoopbackTcpPair pair;
  if (!pair.open(rt, "127.0.0.1")) GTEST_SKIP() << "no IPv4 loopback";
  auto tcp = TcpConn::adopt(rt, std::move(*pair.client));
  std::shared_ptr<Conn> wrapped =
      std::make_shared<FirstByteConn>(std::make_shared<CountingConn>(tcp));
  auto* raw = wrapped->as<RawSocketAccess>();
  ASSERT_EQ(raw, static_cast<RawSocketAccess*>(tcp.get()));
  int handle = -1;
  ASSERT_TRUE(raw->controlSocket([&](SocketControl& s) { handle = s.nativeHandle(); }).ok());
  EXPECT_GE(handle, 0);
  EXPECT_EQ(wrapped->as<ChunkReader>(), nullptr)
      << "no owned reads where the wrapped connection has none";
  tcp->close();
}

}  // namespace
}  // namespace korvel::runtime
