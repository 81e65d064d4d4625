/*
 * Checks how frames are written and read: golden bytes for the writers, then readFrame against
 * body bounds, reserved bytes, cut streams and carrier errors. The read tests put wire bytes into
 * a MemoryCarrier and run the readFrame coroutine to its end with runToCompletion. Three outcomes
 * must stay distinct: a protocol violation, a stream that ended, and an error from the carrier
 * itself. The established flag selects the phase, which decides which frame types are legal.
 */
#include "native/draxo/core/draxo2/wire/frame2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/draxo2/wire/tests/frame2_test_support.h"
#include "native/draxo/core/wire/fuzz/memory_carrier.h"

namespace korvel::core::draxo2 {
namespace {

using crypto::Bytes;
using draxo::fuzz::MemoryCarrier;
using draxo::fuzz::runToCompletion;
using testing::bytesOf;
using testing::filledFrame;
using testing::header;
using testing::wireFrame;

// The carrier stays with the caller, which can then check how far the read went. The header buffer
// may live here because runToCompletion returns only once the coroutine has its result.
runtime::Result<readFrameResult> readOne(MemoryCarrier& in, bool established) {
  std::array<std::uint8_t, headerSize> hdr{};
  return runToCompletion(readFrame(in, hdr, established));
}

runtime::Result<readFrameResult> readBytes(const Bytes& wire, bool established) {
  MemoryCarrier in(wire);
  return readOne(in, established);
}

TEST(Frame2WriteTest, AppendsGoldenBytes) {
  // All three frames go into one buffer, so the golden bytes also show that the writers append and
  // leave earlier content alone.
  Bytes out;
  appendFrame(out, frameType::fSessionError, bytesOf({0x00, 0x41}));
  // The three fields count towards the body length: 12 bytes plus 2 of data give the 14 in the
  // golden header, and the datagram without data still announces 12.
  append3(out, frameType::fChunk, 0x01020304, 7, 0xa0b0c0d0, bytesOf({0xee, 0xff}));
  append3(out, frameType::fDgram, 3, 0xfffffffe, 1, {});
  const Bytes golden = bytesOf({
      0, 0, 0, 2, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x41,                          // fSessionError 65
      0, 0, 0, 14, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                     // fChunk header
      0x01, 0x02, 0x03, 0x04, 0, 0, 0, 7, 0xa0, 0xb0, 0xc0, 0xd0, 0xee, 0xff,                 // fields, data
      0, 0, 0, 12, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xff, 0xff, 0xff, 0xfe,  // fDgram
      0, 0, 0, 1,                                                                             // empty datagram
  });
  EXPECT_EQ(out, golden);

  std::array<std::uint8_t, headerSize> hdr;
  // The buffer starts out dirty so that a reserved byte which putHeader failed to clear would show
  // in the comparison.
  hdr.fill(0xaa);
  putHeader(hdr, frameType::fCreditProbe, 0x00010004);
  EXPECT_EQ(Bytes(hdr.begin(), hdr.end()), header(0x00010004, 0x2a));
  // Reading from offset 1 must skip the 9 and needs no alignment.
  EXPECT_EQ(u32(bytesOf({9, 0x12, 0x34, 0x56, 0x78}), 1), 0x12345678u);
}

TEST(Frame2ReadTest, ReadsFramesInTurnReusingTheHeader) {
  Bytes wire;
  appendFrame(wire, frameType::fProbe, bytesOf({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9}));
  append3(wire, frameType::fChunk, 5, 0, 1, bytesOf({0x61}));
  appendFrame(wire, frameType::fBye, bytesOf({0, 0}));
  MemoryCarrier in(wire, 1);  // one byte per read: the reader gathers
  std::array<std::uint8_t, headerSize> hdr{};
  std::vector<readFrameResult> frames;
  for (;;) {
    auto frame = runToCompletion(readFrame(in, hdr, true));
    if (!frame) {
      // After the last whole frame the reader must report a plain end of stream; any other error
      // here means a frame was misread.
      EXPECT_TRUE(runtime::is(frame.error(), runtime::ErrorKind::endOfStream)) << frame.error();
      break;
    }
    frames.push_back(std::move(*frame));
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].type, frameType::fProbe);
  EXPECT_EQ(frames[0].body, bytesOf({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(frames[1].type, frameType::fChunk);
  EXPECT_EQ(frames[1].body, bytesOf({0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0x61}));
  // A capacity equal to the length shows that the one-byte reads left no slack in the body buffer.
  EXPECT_EQ(frames[1].body.capacity(), 13u);
  EXPECT_EQ(frames[2].type, frameType::fBye);
}

TEST(Frame2ReadTest, BodyLengthsByTypeAndPhase) {
  struct Case {
    const char* name;
    std::uint8_t type;
    std::uint32_t length;
    bool established;
    bool accepted;
  };
  // Most limits are tried on both sides. A chunk needs at least one data byte after its 12 field
  // bytes, so 13 is its minimum and 16396 (12 + 16384) its maximum, while a datagram may be empty
  // and ends at 65519 (12 + 65507). The session error is the type accepted in both phases.
  const std::vector<Case> cases = {
      {"hello before", 0x01, 2, false, true},
      {"hello of 4096", 0x01, 4096, false, true},
      {"hello of 4097", 0x01, 4097, false, false},
      {"hello of 1", 0x01, 1, false, false},
      {"hello after", 0x01, 2, true, false},
      {"settings before", 0x02, 100, false, true},
      {"settings after", 0x02, 100, true, false},
      {"ready of 16", 0x03, 16, false, true},
      {"ready of 15", 0x03, 15, false, false},
      {"ready after", 0x03, 16, true, false},
      {"session error before", 0x07, 2, false, true},
      {"session error after", 0x07, 2, true, true},
      {"session error of 3", 0x07, 3, true, false},
      {"chunk before", 0x20, 13, false, false},
      {"chunk without data", 0x20, 12, true, false},
      {"chunk of one byte", 0x20, 13, true, true},
      {"chunk of 16396", 0x20, 16396, true, true},
      {"chunk of 16397", 0x20, 16397, true, false},
      {"empty datagram", 0x22, 12, true, true},
      {"datagram of 11", 0x22, 11, true, false},
      {"datagram of 65519", 0x22, 65519, true, true},
      {"datagram of 65520", 0x22, 65520, true, false},
      {"probe", 0x23, 12, true, true},
      {"probe of 13", 0x23, 13, true, false},
      {"probe ack", 0x24, 12, true, true},
      {"fin", 0x25, 8, true, true},
      {"fin of 9", 0x25, 9, true, false},
      {"resume", 0x26, 16, true, true},
      {"resume before", 0x26, 16, false, false},
      {"bye", 0x27, 2, true, true},
      {"bye of 0", 0x27, 0, true, false},
      {"parity after", 0x28, 16, true, false},
      {"parity before", 0x28, 16, false, false},
      {"credit probe", 0x2a, 4, true, true},
      {"credit probe of 5", 0x2a, 5, true, false},
      {"type 0", 0x00, 2, true, false},
      {"type 0 before", 0x00, 2, false, false},
      {"type 0x2b", 0x2b, 2, true, false},
      {"type 0xff", 0xff, 2, true, false},
      {"type 4", 0x04, 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filler bytes are enough because these types are judged by type, phase and length.
    // Acknowledgements are left out of the table: the reader parses them, and a filler count of
    // 0x5a would announce 90 ranges.
    auto frame = readBytes(filledFrame(c.type, c.length), c.established);
    if (c.accepted) {
      ASSERT_TRUE(frame) << frame.error();
      EXPECT_EQ(static_cast<std::uint8_t>(frame->type), c.type);
      EXPECT_EQ(frame->body.size(), c.length);
    } else {
      ASSERT_FALSE(frame);
      EXPECT_TRUE(runtime::is(frame.error(), ErrProtocol())) << frame.error();
      // These refusals carry the bare text, without the detail that protocolErrorWith appends.
      EXPECT_EQ(frame.error().message(), "draxo2: protocol violation");
    }
  }
}

TEST(Frame2ReadTest, BoundsTableAnswersZeroForRefusedTypes) {
  // A type that is illegal in the given phase yields the default bounds, and parity does so even
  // when established.
  EXPECT_EQ(frameBounds(frameType::fChunk, false), frameBodyBounds{});
  EXPECT_EQ(frameBounds(frameType::fHello, true), frameBodyBounds{});
  EXPECT_EQ(frameBounds(frameType::fParity, true), frameBodyBounds{});
  // The upper limits are the fixed part plus sixteen ranges of 8 bytes: 13 + 128 = 141 here and 17
  // + 128 = 145 for fAck2.
  EXPECT_EQ(frameBounds(frameType::fAck, true), (frameBodyBounds{13, 141, true}));
  EXPECT_EQ(frameBounds(frameType::fAck2, true), (frameBodyBounds{17, 145, true}));
  EXPECT_EQ(frameBounds(frameType::fDgram, true), (frameBodyBounds{12, 65519, true}));
  EXPECT_EQ(frameBounds(frameType::fSessionError, false), (frameBodyBounds{2, 2, true}));
}

TEST(Frame2ReadTest, NonZeroReservedBytesFailWhateverTheFrame) {
  // Bytes 0 to 3 hold the length and byte 4 the type, so the reserved bytes are 5 to 15.
  for (std::size_t at = 5; at < headerSize; ++at) {
    SCOPED_TRACE(at);
    // This frame is valid as built, which leaves the changed byte as the only cause for refusal.
    Bytes wire = filledFrame(0x07, 2);
    wire[at] = 1;
    auto frame = readBytes(wire, true);
    ASSERT_FALSE(frame);
    EXPECT_TRUE(runtime::is(frame.error(), ErrProtocol()));
  }
  // Byte 15 set on a header whose type and length are otherwise fine in either phase.
  Bytes chunk = filledFrame(0x20, 20);
  chunk[15] = 1;
  EXPECT_TRUE(runtime::is(readBytes(chunk, true).error(), ErrProtocol()));
}

TEST(Frame2ReadTest, LengthIsCheckedBeforeAnyBodyIsRead) {
  // A header announcing 4 GiB of chunk fails at once: nothing follows it, so a reader that
  // tried to take a body would report the end of the stream instead.
  MemoryCarrier in(header(0xffffffff, 0x20));
  auto frame = readOne(in, true);
  ASSERT_FALSE(frame);
  EXPECT_TRUE(runtime::is(frame.error(), ErrProtocol()));
  // Exactly the header was consumed, and no body byte was asked for.
  EXPECT_EQ(in.readOffset(), headerSize);
}

TEST(Frame2ReadTest, StreamEndsAreToldApart) {
  struct Case {
    const char* name;
    Bytes wire;
    runtime::ErrorKind kind;
  };
  Bytes shortBody = filledFrame(0x25, 8);
  // The header still announces 8 body bytes, but only 3 follow.
  shortBody.resize(headerSize + 3);
  Bytes shortHeader = header(8, 0x25);
  shortHeader.resize(10);
  // Only a stream that stops before the first header byte is a plain end. A full header with no
  // body counts as cut short, although the body read meets the end at its very first byte.
  const std::vector<Case> cases = {
      {"nothing", {}, runtime::ErrorKind::endOfStream},
      {"10 of 16 header bytes", shortHeader, runtime::ErrorKind::unexpectedEnd},
      {"one header byte", bytesOf({0}), runtime::ErrorKind::unexpectedEnd},
      {"header without body", header(8, 0x25), runtime::ErrorKind::unexpectedEnd},
      {"part of the body", shortBody, runtime::ErrorKind::unexpectedEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = readBytes(c.wire, true);
    ASSERT_FALSE(frame);
    EXPECT_TRUE(runtime::is(frame.error(), c.kind)) << frame.error();
    // A lost carrier must not look like a peer that broke the protocol.
    EXPECT_FALSE(runtime::is(frame.error(), ErrProtocol()));
  }
}

TEST(Frame2ReadTest, OtherReadErrorsComeBackUnchanged) {
  class ResetConn final : public runtime::Conn {
   public:
    asio::awaitable<runtime::IoResult> read(std::span<std::byte>) override {
      // The very first read fails with no bytes delivered, and the reader must hand this kind on
      // instead of reporting an end of stream. The other overrides only complete the interface.
      co_return runtime::IoResult{0, runtime::Error::make(runtime::ErrorKind::reset)};
    }
    asio::awaitable<runtime::IoResult> write(std::span<const std::byte> d) override {
      co_return runtime::IoResult{d.size(), {}};
    }
    runtime::Error close() override { return {}; }
    runtime::ConnAddress localAddress() const override { return runtime::ConnAddress::named("memory", "l"); }
    runtime::ConnAddress remoteAddress() const override { return runtime::ConnAddress::named("memory", "r"); }
    runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
    runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }
  };
  ResetConn conn;
  std::array<std::uint8_t, headerSize> hdr{};
  auto frame = runToCompletion(readFrame(conn, hdr, true));
  ASSERT_FALSE(frame);
  EXPECT_TRUE(runtime::is(frame.error(), runtime::ErrorKind::reset));
}

TEST(Frame2ReadTest, MalformedAcknowledgementsNeverLeaveTheReader) {
  // fAck of 14 bytes with count 0: the length does not match the count.
  EXPECT_TRUE(runtime::is(readBytes(wireFrame(0x21, Bytes(14, 0)), true).error(), ErrProtocol()));
  // Stream 1, cum 5, window 4096 and no ranges: 13 bytes that match their count, so this one
  // passes.
  Bytes ack = bytesOf({0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0x10, 0, 0});
  EXPECT_TRUE(readBytes(wireFrame(0x21, ack), true));
  ack[12] = 1;  // announces a range it does not carry
  EXPECT_TRUE(runtime::is(readBytes(wireFrame(0x21, ack), true).error(), ErrProtocol()));
  // A well-formed fAck2 with one range.
  const Bytes ack2 = bytesOf({0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 8, 1, 0, 0, 0, 6, 0, 0, 0, 7});
  // The 25 bytes are the 17 fixed ones and the range [6,7) above cum 5. The body must come back
  // unchanged after the reader's check, since callers parse it again.
  auto frame = readBytes(wireFrame(0x29, ack2), true);
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_EQ(frame->body, ack2);
}

}  // namespace
}  // namespace korvel::core::draxo2
