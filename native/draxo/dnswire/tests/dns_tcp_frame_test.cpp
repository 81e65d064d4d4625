#include "native/draxo/dnswire/dns_tcp_frame.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/dnswire/tests/dns_test_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::dnswire {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;
using testing::Wire;

// What one readFrame answered: the message, or the error's text and whether it timed out.
struct FrameOutcome {
  std::optional<Wire> message;
  std::string error;
  bool timeout = false;
  bool prefixKept = false;  // the storage's first two bytes hold the length
};

asio::awaitable<FrameOutcome> readOne(std::shared_ptr<dnsTCPReadState> state, std::shared_ptr<runtime::Conn> conn,
                                      std::shared_ptr<std::vector<std::byte>> storage, time::Duration idle,
                                      time::Duration partial) {
  auto result = co_await state->readFrame(*conn, *storage, idle, partial);
  FrameOutcome out;
  if (!result) {
    out.error = result.error().message();
    out.timeout = result.error().isTimeout();
    co_return out;
  }
  const std::span<std::byte> body = *result;
  out.message = Wire(body.begin(), body.end());
  const std::size_t length =
      (std::size_t{std::to_integer<std::uint8_t>((*storage)[0])} << 8) | std::to_integer<std::uint8_t>((*storage)[1]);
  out.prefixKept = body.data() == storage->data() + 2 && length == body.size();
  co_return out;
}

asio::awaitable<bool> writeRaw(std::shared_ptr<runtime::Conn> conn, Wire bytes) {
  auto r = co_await conn->write(bytes);
  co_return !r.error;
}

asio::awaitable<std::string> writeFrame(std::shared_ptr<runtime::Conn> conn, Wire body) {
  auto error = co_await writeDNSTCPFrame(*conn, body);
  co_return error.message();
}

Wire message(std::size_t size) {
  Wire w(size);
  for (std::size_t i = 0; i < size; ++i) w[i] = std::byte{static_cast<std::uint8_t>(i * 7)};
  return w;
}

Wire lengthPrefix(std::size_t length) {
  return Wire{std::byte{static_cast<std::uint8_t>(length >> 8)}, std::byte{static_cast<std::uint8_t>(length & 0xFF)}};
}

class DnsTcpFrameTest : public ::testing::Test {
 protected:
  ~DnsTcpFrameTest() override {
    (void)ends.first->close();
    (void)ends.second->close();
    clock.runUntilIdle();
  }

  runtime::testing::Outcome<FrameOutcome> read(time::Duration idle = 10s, time::Duration partial = 2s) {
    return start(rt, readOne(state, ends.second, storage, idle, partial));
  }
  void send(Wire bytes) {
    auto done = start(rt, writeRaw(ends.first, std::move(bytes)));
    clock.runUntilIdle();
    ASSERT_TRUE(done.value() && *done.value());
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::PipeEnds ends = runtime::makePipe(rt);
  std::shared_ptr<dnsTCPReadState> state = std::make_shared<dnsTCPReadState>(clock);
  std::shared_ptr<std::vector<std::byte>> storage =
      std::make_shared<std::vector<std::byte>>(kDnsTcpFrameStorageBytes);
};

TEST_F(DnsTcpFrameTest, WrittenFramesAreReadBackWithTheirPrefix) {
  for (std::size_t size : {std::size_t{12}, std::size_t{300}, kDnsTcpMaxFrameBytes}) {
    const Wire body = message(size);
    auto got = read();
    auto wrote = start(rt, writeFrame(ends.first, body));
    clock.runUntilIdle();
    ASSERT_TRUE(wrote.value());
    EXPECT_EQ(*wrote.value(), "") << size;
    ASSERT_TRUE(got.value()) << size;
    EXPECT_EQ(got.value()->message, body) << size;
    EXPECT_TRUE(got.value()->prefixKept) << size;
  }
}

TEST_F(DnsTcpFrameTest, FrameSplitAcrossReadsArrivesWhole) {
  const Wire body = message(40);
  Wire frame = lengthPrefix(body.size());
  frame.insert(frame.end(), body.begin(), body.end());
  auto got = read(10s, 5s);
  send(Wire(frame.begin(), frame.begin() + 1));
  clock.advance(1s);
  send(Wire(frame.begin() + 1, frame.begin() + 7));
  clock.advance(1s);
  EXPECT_FALSE(got.ready());
  send(Wire(frame.begin() + 7, frame.end()));
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->message, body);
}

TEST_F(DnsTcpFrameTest, LengthBelowTwelveIsRefused) {
  for (std::size_t length : {0, 1, 11}) {
    auto got = read();
    send(lengthPrefix(length));
    ASSERT_TRUE(got.value()) << length;
    EXPECT_EQ(got.value()->error, "invalid DNS frame length") << length;
    EXPECT_FALSE(got.value()->message);
  }
}

TEST_F(DnsTcpFrameTest, StorageTooSmallIsRefused) {
  storage->resize(kDnsTcpFrameStorageBytes - 1);
  auto got = read();
  clock.runUntilIdle();
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->error, "DNS frame storage too small");
}

TEST_F(DnsTcpFrameTest, IdleReaderTimesOutAfterIdleTimeout) {
  auto got = read(10s, 2s);
  clock.advance(9900ms);
  EXPECT_FALSE(got.ready());
  clock.advance(100ms);
  ASSERT_TRUE(got.value());
  EXPECT_TRUE(got.value()->timeout);
}

TEST_F(DnsTcpFrameTest, RefreshWhileIdleExtendsTheWait) {
  auto got = read(10s, 2s);
  clock.advance(6s);
  EXPECT_FALSE(state->refreshIdle(*ends.second, 10s));
  clock.advance(9900ms);  // 15.9 s: past the first window, inside the refreshed one
  EXPECT_FALSE(got.ready());
  clock.advance(100ms);
  ASSERT_TRUE(got.value());
  EXPECT_TRUE(got.value()->timeout);
}

TEST_F(DnsTcpFrameTest, BegunFrameMustFinishWithinPartialTimeout) {
  auto got = read(10s, 2s);
  clock.advance(1s);
  send(lengthPrefix(20));  // both length bytes, no body
  // Inside a frame a refresh changes nothing.
  EXPECT_FALSE(state->refreshIdle(*ends.second, 60s));
  clock.advance(1900ms);
  EXPECT_FALSE(got.ready());
  clock.advance(100ms);  // 3 s: one byte at 1 s plus 2 s
  ASSERT_TRUE(got.value());
  EXPECT_TRUE(got.value()->timeout);
}

TEST_F(DnsTcpFrameTest, BegunFrameNeverOutlivesTheIdleDeadline) {
  auto got = read(10s, 5s);
  clock.advance(8s);
  send(Wire{std::byte{0}});
  clock.advance(1900ms);
  EXPECT_FALSE(got.ready());
  clock.advance(100ms);  // 10 s, before 8 s + 5 s
  ASSERT_TRUE(got.value());
  EXPECT_TRUE(got.value()->timeout);
}

// A connection that records its writes and read deadlines and answers as told; reads end.
class ScriptedConn : public runtime::Conn {
 public:
  std::vector<runtime::IoResult> answers;  // one per write; then all bytes
  std::vector<Wire> writes;  // the bytes each write took
  std::vector<time::MonoTime> readDeadlines;
  runtime::Error deadlineError;  // what setReadDeadline answers

  asio::awaitable<runtime::IoResult> read(std::span<std::byte>) override {
    co_return runtime::IoResult{0, runtime::Error::make(runtime::ErrorKind::endOfStream)};
  }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    const std::size_t call = writes.size();
    runtime::IoResult answer = call < answers.size() ? answers[call] : runtime::IoResult{data.size(), {}};
    const std::size_t taken = std::min(answer.bytes, data.size());
    writes.emplace_back(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
    co_return answer;
  }
  runtime::Error close() override { return {}; }
  runtime::ConnAddress localAddress() const override { return {}; }
  runtime::ConnAddress remoteAddress() const override { return {}; }
  runtime::Error setReadDeadline(time::MonoTime at) override {
    readDeadlines.push_back(at);
    return deadlineError;
  }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }
};

asio::awaitable<std::string> readFrom(std::shared_ptr<dnsTCPReadState> state, std::shared_ptr<ScriptedConn> conn,
                                     std::shared_ptr<std::vector<std::byte>> storage) {
  auto result = co_await state->readFrame(*conn, *storage, 10s, 2s);
  co_return result.error().message();
}

TEST_F(DnsTcpFrameTest, RefreshOutsideAFirstByteWaitSetsNoDeadline) {
  auto conn = std::make_shared<ScriptedConn>();
  EXPECT_FALSE(state->refreshIdle(*conn, 1s));  // nothing reads yet
  EXPECT_TRUE(conn->readDeadlines.empty());

  // The read ends (end of stream); a later refresh leaves the deadline alone.
  auto done = start(rt, readFrom(state, conn, storage));
  clock.runUntilIdle();
  ASSERT_TRUE(done.value());
  EXPECT_EQ(*done.value(), "EOF");
  ASSERT_EQ(conn->readDeadlines.size(), 1u);
  EXPECT_EQ(conn->readDeadlines[0], clock.now() + 10s);
  EXPECT_FALSE(state->refreshIdle(*conn, 1s));
  EXPECT_EQ(conn->readDeadlines.size(), 1u);
}

TEST_F(DnsTcpFrameTest, DeadlineErrorsAreReturned) {
  auto conn = std::make_shared<ScriptedConn>();
  conn->deadlineError = runtime::Error::make(runtime::ErrorKind::closed);
  auto done = start(rt, readFrom(state, conn, storage));
  clock.runUntilIdle();
  ASSERT_TRUE(done.value());
  EXPECT_EQ(*done.value(), "use of closed network connection");
  // The failed read is not left waiting: a refresh sets nothing.
  EXPECT_FALSE(state->refreshIdle(*conn, 1s));
  EXPECT_EQ(conn->readDeadlines.size(), 1u);
}

asio::awaitable<runtime::Error> writeTo(std::shared_ptr<ScriptedConn> conn, Wire body) {
  auto error = co_await writeDNSTCPFrame(*conn, body);
  co_return error;
}

TEST_F(DnsTcpFrameTest, BodiesOutsideTheFrameLimitsAreRefusedBeforeWriting) {
  for (std::size_t size : {std::size_t{0}, std::size_t{11}, kDnsTcpMaxFrameBytes + 1}) {
    auto conn = std::make_shared<ScriptedConn>();
    auto done = start(rt, writeTo(conn, message(size)));
    clock.runUntilIdle();
    ASSERT_TRUE(done.value());
    EXPECT_EQ(done.value()->message(), "invalid DNS frame length") << size;
    EXPECT_TRUE(conn->writes.empty()) << size;
  }
}

TEST_F(DnsTcpFrameTest, PartialWritesAreRepeatedAndBadCountsFail) {
  auto partial = std::make_shared<ScriptedConn>();
  partial->answers = {{1, {}}, {1, {}}, {5, {}}};
  auto done = start(rt, writeTo(partial, message(12)));
  clock.runUntilIdle();
  ASSERT_TRUE(done.value());
  EXPECT_FALSE(*done.value());
  Wire written;
  for (const auto& w : partial->writes) written.insert(written.end(), w.begin(), w.end());
  Wire expected = lengthPrefix(12);
  const Wire body = message(12);
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(written, expected);
  ASSERT_EQ(partial->writes.size(), 4u);  // 1 + 1 of the prefix, 5 + 7 of the body
  EXPECT_EQ(partial->writes[3].size(), 7u);

  const runtime::Error reset = runtime::Error::make(runtime::ErrorKind::reset);
  const std::vector<std::pair<runtime::IoResult, runtime::ErrorKind>> cases = {
      {{0, {}}, runtime::ErrorKind::shortWrite},
      {{3, {}}, runtime::ErrorKind::shortWrite},  // more than the two bytes offered
      {{1, reset}, runtime::ErrorKind::reset},
  };
  for (const auto& [answer, kind] : cases) {
    auto conn = std::make_shared<ScriptedConn>();
    conn->answers = {answer};
    auto failed = start(rt, writeTo(conn, message(12)));
    clock.runUntilIdle();
    ASSERT_TRUE(failed.value());
    ASSERT_TRUE(*failed.value());
    EXPECT_EQ(failed.value()->kind(), kind);
    EXPECT_EQ(conn->writes.size(), 1u);
    if (kind == runtime::ErrorKind::reset) {
      EXPECT_TRUE(failed.value()->sameAs(reset));
    }
  }
}

}  // namespace
}  // namespace korvel::core::dnswire
