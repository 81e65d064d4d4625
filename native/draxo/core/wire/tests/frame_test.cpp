#include "native/draxo/core/wire/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/fuzz/memory_carrier.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/wire/tests/frame_test_support.h"

namespace korvel::core::draxo {
namespace {

using crypto::Bytes;
using fuzz::MemoryCarrier;
using fuzz::runToCompletion;
using testing::bytesOf;
using testing::frameOf;
using testing::header;
using testing::wireFrame;

const Bytes kEndpoint1234 = bytesOf({0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16});
const Bytes kGoAway60000 = bytesOf({0x00, 0x0e, 0x00, 0x00, 0xea, 0x60});
const Bytes kGoAway60001 = bytesOf({0x00, 0x0e, 0x00, 0x00, 0xea, 0x61});

runtime::Result<Frame> readFrom(MemoryCarrier& carrier, std::uint32_t max, bool established) {
  return runToCompletion(ReadFrame(carrier, max, established));
}

TEST(FrameWireTest, WritesHeaderAndPayloadInOneWrite) {
  struct Case {
    const char* name;
    Frame frame;
    Bytes wire;
  };
  const auto code = codePayload(IdleTimeout);
  const auto counter = counterPayload(0x0102030405060708);
  const std::vector<Case> cases = {
      {"ping", frameOf(Type::Ping, 0, counter),
       bytesOf({0, 0, 0, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"reset", frameOf(Type::Reset, 0x0100000000000003, code),
       bytesOf({0, 0, 0, 2, 23, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0x00, 0x0c})},
      {"openTcp", frameOf(Type::OpenTCP, 1, kEndpoint1234),
       bytesOf({0, 0, 0, 7, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 4, 0, 0x16})},
      {"fin", frameOf(Type::FIN, 5, {}), bytesOf({0, 0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5})},
      {"extension", frameOf(Type{9}, 0, bytesOf({0xaa}), 1),
       bytesOf({0, 0, 0, 1, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xaa})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCarrier out;
    EXPECT_FALSE(runToCompletion(WriteFrame(out, c.frame)));
    EXPECT_EQ(out.written(), c.wire);
    EXPECT_EQ(out.writeCalls(), 1u);

    MemoryCarrier in(c.wire, 1);  // one byte per read: the reader must gather
    auto read = readFrom(in, HardMaxPayload, true);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->Type, c.frame.Type);
    EXPECT_EQ(read->Flags, c.frame.Flags);
    EXPECT_EQ(read->FlowID, c.frame.FlowID);
    EXPECT_EQ(Bytes(read->Payload.view().begin(), read->Payload.view().end()),
              Bytes(c.frame.Payload.view().begin(), c.frame.Payload.view().end()));
    EXPECT_EQ(read->Payload.pool(), nullptr);
    EXPECT_EQ(read->Payload.capacity(), c.frame.Payload.size());
  }
}

TEST(FrameWireTest, BadHeadersFailBeforeThePayloadIsRead) {
  struct Case {
    const char* name;
    Bytes header;
    std::uint32_t max;
    bool established;
  };
  const std::vector<Case> cases = {
      {"over 65535", header(65536, 21, 0, 1), HardMaxPayload, true},
      {"over the reader's max", header(2000, 21, 0, 1), 1999, true},
      {"settings of 4097 during the exchange", header(4097, 2, 0, 0), HardMaxPayload, false},
      {"reserved byte 6", header(8, 4, 0, 0, 1, 0), HardMaxPayload, true},
      {"reserved byte 7", header(8, 4, 0, 0, 0, 0x80), HardMaxPayload, true},
      {"ping with flow id 1", header(8, 4, 0, 1), HardMaxPayload, true},
      {"data with flow id 0", header(4, 20, 0, 0), HardMaxPayload, true},
      {"data with the even flow id 2", header(4, 20, 0, 2), HardMaxPayload, true},
      {"empty data", header(0, 20, 0, 1), HardMaxPayload, true},
      {"data of 16385", header(16385, 20, 0, 1), HardMaxPayload, true},
      {"ready of 15", header(15, 3, 0, 0), HardMaxPayload, false},
      {"open of 258", header(258, 16, 0, 1), HardMaxPayload, true},
      {"open of 2", header(2, 18, 0, 1), HardMaxPayload, true},
      {"fin with flags 1", header(0, 22, 1, 1), HardMaxPayload, true},
      {"fin with a payload", header(1, 22, 0, 1), HardMaxPayload, true},
      {"extension with flags 0", header(10, 9, 0, 0), HardMaxPayload, true},
      {"extension with flow id 1", header(10, 9, 1, 1), HardMaxPayload, true},
      {"extension of 4097", header(4097, 9, 1, 0), HardMaxPayload, true},
      {"extension during the exchange", header(10, 9, 1, 0), HardMaxPayload, false},
      {"type 0", header(0, 0, 1, 0), HardMaxPayload, false},
      {"type 255 with flags 2", header(0, 255, 2, 0), HardMaxPayload, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes wire = c.header;
    wire.resize(wire.size() + 70000, 0x11);  // plenty of payload behind the header
    MemoryCarrier in(wire);
    auto read = readFrom(in, c.max, c.established);
    ASSERT_FALSE(read);
    EXPECT_TRUE(runtime::is(read.error(), ErrProtocol())) << read.error();
    EXPECT_EQ(in.readOffset(), HeaderSize);
  }
}

TEST(FrameWireTest, PayloadChecksAfterReading) {
  struct Case {
    const char* name;
    Bytes wire;
    bool established;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"goaway with a delay of 60000", wireFrame(6, 0, 0, kGoAway60000), true, true},
      {"goaway with a delay of 60001", wireFrame(6, 0, 0, kGoAway60001), true, false},
      {"empty datagram", wireFrame(21, 0, 7, {}), true, true},
      {"open with a broken endpoint", wireFrame(16, 0, 1, bytesOf({13, 0, 1})), true, false},
      {"open ok with an endpoint", wireFrame(18, 0, 1, kEndpoint1234), true, true},
      {"extension of 10 once established", wireFrame(9, 1, 0, Bytes(10, 0x5a)), true, true},
      {"empty hello during the exchange", wireFrame(1, 0, 0, {}), false, true},
      {"data of 16384", wireFrame(20, 0, 3, Bytes(16384, 1)), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCarrier in(c.wire);
    auto read = readFrom(in, HardMaxPayload, c.established);
    EXPECT_EQ(read.ok(), c.ok) << read.error();
    if (!c.ok) {
      EXPECT_TRUE(runtime::is(read.error(), ErrProtocol())) << read.error();
    }
  }
}

TEST(FrameWireTest, StreamErrorsComeBackUnchanged) {
  const Bytes ping = wireFrame(4, 0, 0, counterPayload(1));
  struct Case {
    const char* name;
    std::size_t keep;
  };
  for (const Case c : {Case{"nothing", 0}, Case{"ten header bytes", 10}, Case{"inside the payload", 20}}) {
    SCOPED_TRACE(c.name);
    MemoryCarrier in(Bytes(ping.begin(), ping.begin() + static_cast<long>(c.keep)));
    auto read = readFrom(in, HardMaxPayload, true);
    ASSERT_FALSE(read);
    EXPECT_TRUE(runtime::is(read.error(), runtime::ErrorKind::endOfStream)) << read.error();
    EXPECT_FALSE(runtime::is(read.error(), ErrProtocol()));
  }
}

TEST(FrameWireTest, ReadsFramesOneAfterAnother) {
  Bytes wire = wireFrame(4, 0, 0, counterPayload(7));
  const Bytes data = wireFrame(20, 0, 9, bytesOf({'h', 'i'}));
  wire.insert(wire.end(), data.begin(), data.end());
  MemoryCarrier in(wire, 3);
  auto first = readFrom(in, HardMaxPayload, true);
  auto second = readFrom(in, HardMaxPayload, true);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Type, Type::Ping);
  EXPECT_EQ(second->FlowID, 9u);
  EXPECT_EQ(second->Payload.size(), 2u);
  EXPECT_TRUE(runtime::is(readFrom(in, HardMaxPayload, true).error(), runtime::ErrorKind::endOfStream));
}

TEST(FrameValidateTest, RulesSharedByReadingAndWriting) {
  struct Case {
    const char* name;
    Frame frame;
    std::uint32_t max;
    bool established;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"data over max", frameOf(Type::Data, 1, Bytes(100)), 99, true, false},
      {"data of 16385 is kept by callers, not here", frameOf(Type::Data, 1, Bytes(16385)), HardMaxPayload,
       true, true},
      {"payload over 65535", frameOf(Type::Datagram, 1, Bytes(65536)), 70000, true, false},
      {"hello of 4097", frameOf(Type::Hello, 0, Bytes(4097)), HardMaxPayload, true, false},
      {"pong of 7", frameOf(Type::Pong, 0, Bytes(7)), HardMaxPayload, true, false},
      {"session error of 2", frameOf(Type::SessionError, 0, codePayload(AccessRevoked)), HardMaxPayload, true,
       true},
      {"flow credit with flow id 0", frameOf(Type::FlowCredit, 0, counterPayload(1)), HardMaxPayload, true,
       false},
      {"connection credit with flow id 3", frameOf(Type::ConnectionCredit, 3, counterPayload(1)),
       HardMaxPayload, true, false},
      {"close with flags 1", frameOf(Type::Close, 1, {}, 1), HardMaxPayload, true, false},
      {"extension before establishment", frameOf(Type{200}, 0, {}, 1), HardMaxPayload, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const runtime::Error err = c.frame.validate(c.max, c.established);
    EXPECT_EQ(!err, c.ok) << err;
    if (err) {
      EXPECT_TRUE(runtime::is(err, ErrProtocol()));
    }
  }
}

TEST(FrameWriteTest, RefusedFramesWriteNothing) {
  MemoryCarrier out;
  const runtime::Error err = runToCompletion(WriteFrame(out, frameOf(Type::Data, 1, {})));
  EXPECT_TRUE(runtime::is(err, ErrProtocol()));
  EXPECT_EQ(out.writeCalls(), 0u);
  EXPECT_TRUE(out.written().empty());
}

TEST(FrameWriteTest, LargePayloadStillGoesInOneWriteAndTheGrownBufferIsKept) {
  FrameBufferPool& pool = frameBuffers();
  MemoryCarrier out;
  ASSERT_FALSE(runToCompletion(WriteFrame(out, frameOf(Type::Datagram, 1, Bytes(65507, 3)))));
  EXPECT_EQ(out.writeCalls(), 1u);
  EXPECT_EQ(out.written().size(), HeaderSize + 65507);
  // This test's thread is the only writer: the buffer it used is back, grown, and empty.
  ASSERT_GE(pool.available(), 1u);
  const Bytes staged = pool.take();
  EXPECT_TRUE(staged.empty());
  EXPECT_GE(staged.capacity(), HeaderSize + 65507);
  pool.giveBack(staged);
}

TEST(FrameWriteTest, WriteAllTakesPartialWritesAndRefusesShortOnes) {
  const Bytes bytes(10, 7);
  {
    MemoryCarrier out;
    out.scriptWrite(4);
    out.scriptWrite(5);
    EXPECT_FALSE(runToCompletion(writeAll(out, bytes)));
    EXPECT_EQ(out.written(), bytes);
    EXPECT_EQ(out.writeCalls(), 3u);
  }
  struct Case {
    const char* name;
    std::size_t claimed;
    runtime::Error error;
    runtime::ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"nothing without an error", 0, {}, runtime::ErrorKind::shortWrite},
      {"more than it was given", 11, {}, runtime::ErrorKind::shortWrite},
      {"the stream's error", 3, runtime::Error::make(runtime::ErrorKind::closed), runtime::ErrorKind::closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCarrier out;
    out.scriptWrite(c.claimed, c.error);
    const runtime::Error err = runToCompletion(writeAll(out, bytes));
    EXPECT_TRUE(runtime::is(err, c.kind)) << err;
  }
  MemoryCarrier out;
  out.scriptWrite(0);
  EXPECT_EQ(runToCompletion(writeAll(out, bytes)).message(), "short write");
}

TEST(CodeTest, TextsAndErrorValues) {
  EXPECT_EQ(IdleTimeout.Error(), "draxo error 12");
  EXPECT_EQ(Code(999).Error(), "draxo error 999");
  EXPECT_EQ(SessionUnavailable, Draining);
  EXPECT_EQ(codeName(InternalError), "InternalError");
  EXPECT_EQ(codeName(Code(16)), "");

  const runtime::Error err = LimitExceeded.err().wrap("open 1.2.3.4:22");
  EXPECT_EQ(err.message(), "open 1.2.3.4:22: draxo error 7");
  EXPECT_EQ(codeOf(err), LimitExceeded);
  EXPECT_EQ(codeOf(ErrProtocol()), std::nullopt);
  EXPECT_EQ(ErrProtocol().message(), "invalid DRAXO frame or state");
  EXPECT_EQ(codePayload(Code(0x1234)), (std::array<std::uint8_t, 2>{0x12, 0x34}));
}

}  // namespace
}  // namespace korvel::core::draxo
