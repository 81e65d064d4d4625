#include <gtest/gtest.h>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/resume/tests/resume_test_support.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo::resumetest {
namespace {

TEST(ResumeRecord, HeaderIsBigEndianOffsetAckAndLength) {
  const auto bytes = encodeResumeHeader({0x0102030405060708ULL, 0x1112131415161718ULL, 0x00008000});
  const std::array<std::uint8_t, 20> golden = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x11, 0x12,
                                               0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x00, 0x00, 0x80, 0x00};
  EXPECT_EQ(bytes, golden);
  const resumeRecordHeader back = decodeResumeHeader(golden);
  EXPECT_EQ(back.offset, 0x0102030405060708ULL);
  EXPECT_EQ(back.ack, 0x1112131415161718ULL);
  EXPECT_EQ(back.length, 0x8000u);
}

using ResumeStreamTest = ResumeFixture;

// The first record on every carrier goes out at once and says how much has arrived.
TEST_F(ResumeStreamTest, FirstRecordOnACarrierIsAnAcknowledgement) {
  open();
  const Record first = next();
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(first.ack, 0u);
  EXPECT_EQ(first.payload, "");
}

// A carrier killed in the middle of a transfer: each side resends exactly what the other
// has not acknowledged, and the reader gets every byte once.
TEST_F(ResumeStreamTest, KilledCarrierReplaysUnacknowledgedBytesBothWays) {
  open();
  (void)next();
  const std::string out = patternText(40000);
  auto writing = run(writeText(stream, out));
  ASSERT_TRUE(writing.ready());  // buffered, not yet acknowledged
  EXPECT_TRUE(writing.value()->ok());

  const Record block1 = next();
  EXPECT_EQ(block1.offset, 0u);
  EXPECT_EQ(block1.payload, out.substr(0, 32768));

  // The peer acknowledges 10000 bytes and sends five of its own; then the carrier dies.
  auto reading = run(readText(stream, 100));
  send(0, 10000, "hello");
  ASSERT_TRUE(reading.ready());
  EXPECT_EQ(reading.value()->text, "hello");
  peer->close();
  idle();
  EXPECT_FALSE(stream->carrierAttached());
  EXPECT_EQ(script->calls.size(), 1u);
  EXPECT_EQ(stream->counters().acked, 10000u);

  answerWithCarrier();
  EXPECT_TRUE(stream->carrierAttached());
  const Record resent = next();
  EXPECT_EQ(resent.offset, 10000u);
  EXPECT_EQ(resent.ack, 5u);
  EXPECT_EQ(resent.payload, out.substr(10000, 32768 - 10000));
  const Record block2 = next();
  EXPECT_EQ(block2.offset, 32768u);
  EXPECT_EQ(block2.payload, out.substr(32768));

  // The peer had not seen our acknowledgement of "hello": it resends from 0.
  auto more = run(readText(stream, 100));
  send(0, 40000, "hello world");
  ASSERT_TRUE(more.ready());
  EXPECT_EQ(more.value()->text, " world");
  const auto counters = stream->counters();
  EXPECT_EQ(counters.received, 11u);
  EXPECT_EQ(counters.acked, 40000u);
  EXPECT_EQ(counters.bytes, 0u);
}

// An acknowledgement alone waits up to 10 ms after the previous record, in case a payload
// record can carry it.
TEST_F(ResumeStreamTest, APureAcknowledgementWaitsTheAckDelay) {
  open();
  (void)next();
  auto reading = run(readText(stream, 10));
  send(0, 0, "a");
  ASSERT_TRUE(reading.ready());
  auto ack = run(readRecord(peer));
  clock.advance(9ms);
  EXPECT_FALSE(ack.ready());
  clock.advance(1ms);
  ASSERT_TRUE(ack.ready());
  EXPECT_EQ((*ack.value())->ack, 1u);
  EXPECT_EQ((*ack.value())->payload, "");
}

TEST_F(ResumeStreamTest, RecordWhollyReceivedBeforeChangesOnlyTheAcknowledgement) {
  open();
  (void)next();
  auto reading = run(readText(stream, 100));
  send(0, 0, "abc");
  ASSERT_TRUE(reading.ready());
  auto again = run(readText(stream, 100));
  send(0, 0, "ab");
  send(3, 0, "d");
  ASSERT_TRUE(again.ready());
  EXPECT_EQ(again.value()->text, "d");
}

TEST_F(ResumeStreamTest, BrokenRecordsEndTheStreamWithTheProtocolError) {
  struct Case {
    const char* name;
    std::uint64_t offset, ack;
    std::string payload;
    std::uint32_t length;
  };
  const std::vector<Case> cases = {
      {"acknowledges more than was sent", 0, 4, "", 0},
      {"leaves a gap", 1, 0, "x", 1},
      {"is longer than a chunk", 0, 0, "", 32769},
      {"overflows the offset", ~0ULL, 0, "xy", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pipe = runtime::makePipe(rt);
    peer = pipe.second;
    open();
    (void)next();
    auto written = run(writeText(stream, "abc"));
    (void)next();
    auto reading = run(readText(stream, 100));
    run(writeBytes(peer, recordBytes(c.offset, c.ack, c.payload, c.length)));
    ASSERT_TRUE(reading.ready());
    EXPECT_TRUE(runtime::is(reading.value()->result.error, ErrProtocol()));
    auto after = run(writeText(stream, "x"));
    ASSERT_TRUE(after.ready());
    EXPECT_TRUE(runtime::is(after.value()->error, runtime::ErrorKind::closed));
    EXPECT_TRUE(script->calls.empty()) << "a broken record is no lost carrier";
    stream.reset();
  }
}

// With the replay buffer full, writers wait for an acknowledgement.
TEST_F(ResumeStreamTest, WriteWaitsWhileTheLimitIsUnacknowledged) {
  open(65536);
  (void)next();
  auto full = run(writeText(stream, patternText(65536)));
  ASSERT_TRUE(full.ready());
  auto blocked = run(writeText(stream, "z"));
  EXPECT_FALSE(blocked.ready());
  (void)next();
  (void)next();
  auto reading = run(readText(stream, 10));
  send(0, 1, "");
  EXPECT_TRUE(blocked.ready());
  EXPECT_TRUE(blocked.value()->ok());
}

TEST_F(ResumeStreamTest, RedialsBackOffUntilTheNodeRefusesTheSession) {
  for (Code refusal : {SessionUnavailable, PolicyDenied}) {
    SCOPED_TRACE(refusal.value());
    script = std::make_shared<RedialScript>();
    script->rt = &rt;
    pipe = runtime::makePipe(rt);
    peer = pipe.second;
    open();
    (void)next();
    const time::MonoTime start = rt.now();
    for (int i = 0; i < 8; ++i) script->answers.push_back(runtime::Error::make(runtime::ErrorKind::other, "down"));
    stream->recoverCarrier();
    clock.advance(4s);
    std::vector<std::int64_t> at;
    for (auto t : script->calls) at.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count());
    EXPECT_EQ(at, (std::vector<std::int64_t>{0, 50, 150, 350, 750, 1550, 2550, 3550}));
    answerWithError(refusal.err());
    clock.advance(1s);
    auto reading = run(readText(stream, 10));
    ASSERT_TRUE(reading.ready());
    EXPECT_TRUE(runtime::is(reading.value()->result.error, runtime::ErrorKind::closed));
    EXPECT_EQ(script->calls.size(), 9u);
    stream.reset();
  }
}

TEST_F(ResumeStreamTest, StallWatchDropsASilentCarrierOnlyWithBytesOwed) {
  open();
  (void)next();
  clock.advance(60s);
  EXPECT_TRUE(script->calls.empty()) << "nothing owed: silence is no stall";

  auto written = run(writeText(stream, patternText(10)));
  (void)next();
  const time::MonoTime wrote = rt.now();
  clock.advance(5s);
  EXPECT_TRUE(script->calls.empty());
  clock.advance(1s);
  ASSERT_EQ(script->calls.size(), 1u);
  EXPECT_LE(script->calls[0] - wrote, 6s);
  EXPECT_FALSE(stream->carrierAttached());
}

TEST_F(ResumeStreamTest, CloseEndsReadsAndWritesAndTheCarrier) {
  open();
  (void)next();
  auto reading = run(readText(stream, 10));
  EXPECT_FALSE(stream->close());
  idle();
  ASSERT_TRUE(reading.ready());
  EXPECT_TRUE(runtime::is(reading.value()->result.error, runtime::ErrorKind::closed));
  auto peerRead = run(readRecord(peer));
  ASSERT_TRUE(peerRead.ready());
  EXPECT_FALSE(*peerRead.value());
  EXPECT_FALSE(stream->close());
}

}  // namespace
}  // namespace korvel::core::draxo::resumetest
