/*
 * Pins the byte layouts of the two acknowledgement bodies and the rules parseAckFrame enforces on
 * them. Encoder output is compared with literal bytes and also parsed back, so a mistake shared by
 * encoder and parser still fails the golden comparison. Malformed bodies come from ackBody, which
 * can write counts and ranges that the encoders would not produce together. Each refusal must
 * match ErrProtocol.
 */
#include "native/draxo/core/draxo2/wire/ack.h"

#include <gtest/gtest.h>

#include <vector>

#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/draxo2/wire/tests/frame2_test_support.h"

namespace korvel::core::draxo2 {
namespace {

using crypto::Bytes;
using testing::bytesOf;

TEST(AckTest, EncodesBothLayoutsToGoldenBytes) {
  ackFrame a;
  a.stream = 0x01020304;
  a.cum = 10;
  a.window = 0x00100000;
  a.edge = 0xdeadbeef;
  a.sedge = 0x0badf00d;
  a.sack = {{12, 14}, {20, 0x01000000}};
  // The fixed part is 13 bytes: stream, cum and window in big-endian order, then the range count
  // at offset 12. Each range adds 8 bytes.
  EXPECT_EQ(encodeAck(a), bytesOf({0x01, 0x02, 0x03, 0x04, 0, 0, 0, 10, 0x00, 0x10, 0x00, 0x00, 2,  //
                                   0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0, 20, 0x01, 0, 0, 0}));
  // Here edge and sedge take the place of window, which moves the count to offset 16 and makes the
  // fixed part 17 bytes.
  EXPECT_EQ(encodeAck2(a), bytesOf({0x01, 0x02, 0x03, 0x04, 0, 0, 0, 10, 0xde, 0xad, 0xbe, 0xef, 0x0b, 0xad, 0xf0,
                                    0x0d, 2,  //
                                    0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0, 20, 0x01, 0, 0, 0}));
  ackFrame empty;
  EXPECT_EQ(encodeAck(empty), Bytes(13, 0));
  EXPECT_EQ(encodeAck2(empty), Bytes(17, 0));
}

TEST(AckTest, EncodersKeepTheFirstSixteenRanges) {
  ackFrame a;
  a.cum = 1;
  // The ranges run from [5,7) to [195,197), ascending, apart and above cum, so the shortened body
  // still parses and only the number of ranges is over the limit.
  for (std::uint32_t i = 0; i < 20; ++i) a.sack.push_back({10 * i + 5, 10 * i + 7});
  const Bytes body = encodeAck(a);
  ASSERT_EQ(body.size(), 13u + 8 * 16);
  EXPECT_EQ(body[12], 16);
  auto back = parseAckFrame(frameType::fAck, body);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->sack, std::vector<sackRange>(a.sack.begin(), a.sack.begin() + 16));
  const Bytes body2 = encodeAck2(a);
  ASSERT_EQ(body2.size(), 17u + 8 * 16);
  EXPECT_EQ(body2[16], 16);
}

TEST(AckTest, ParsesWhatTheEncodersWrite) {
  ackFrame a;
  a.stream = 7;
  // Sequences at the top of the 32-bit range must survive the round trip, up to an end of
  // 0xffffffff.
  a.cum = 0xfffffff0;
  a.window = 65536;
  a.sack = {{0xfffffff2, 0xfffffff4}, {0xfffffff8, 0xffffffff}};
  auto plain = parseAckFrame(frameType::fAck, encodeAck(a));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, a);

  ackFrame c = a;
  // The credit layout carries no window, so a nonzero value here would make the comparison with
  // the parsed record fail.
  c.window = 0;
  c.credit = true;
  c.edge = 1;
  c.sedge = 2;
  auto credit = parseAckFrame(frameType::fAck2, encodeAck2(c));
  ASSERT_TRUE(credit) << credit.error();
  EXPECT_EQ(*credit, c);
  // The credit layout leaves window 0 even when the record given to the encoder had one.
  ackFrame withWindow = c;
  withWindow.window = 99;
  EXPECT_EQ(parseAckFrame(frameType::fAck2, encodeAck2(withWindow))->window, 0u);
}

// An fAck body: stream 1, cum (5 unless given), window 4096, the count, then the given
// range bounds.
Bytes ackBody(std::uint8_t count, std::vector<std::uint32_t> bounds, std::uint8_t cum = 5) {
  // The count is written as given, whatever the number of bounds, which lets a case announce
  // ranges it does not carry.
  Bytes out = bytesOf({0, 0, 0, 1, 0, 0, 0, cum, 0, 0, 0x10, 0, count});
  for (std::uint32_t v : bounds) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

TEST(AckTest, RefusesMalformedBodies) {
  struct Case {
    const char* name;
    frameType type;
    Bytes body;
    bool accepted;
  };
  Bytes count17 = ackBody(17, {});
  // Room for all 17 ranges, 13 + 136 = 149 bytes, so the length agrees with the count.
  count17.resize(13 + 8 * 17, 0);
  // A range must start above cum, hold at least one sequence and leave a gap after the one before:
  // following [5,7), a start of 7 is refused and 8 passes. Read as fAck2, the 21-byte fAck body
  // has the low byte of its range start, 6, at the count's offset 16, and six ranges would need 65
  // bytes.
  const std::vector<Case> cases = {
      {"no ranges", frameType::fAck, ackBody(0, {}), true},
      {"one range", frameType::fAck, ackBody(1, {6, 8}), true},
      {"two separate ranges", frameType::fAck, ackBody(2, {6, 8, 9, 12}), true},
      {"one byte too many", frameType::fAck, [] { Bytes b = ackBody(0, {}); b.push_back(0); return b; }(), false},
      {"12 bytes", frameType::fAck, Bytes(12, 0), false},
      {"fAck2 of 16 bytes", frameType::fAck2, Bytes(16, 0), false},
      {"fAck2 of 17 bytes", frameType::fAck2, Bytes(17, 0), true},
      {"fAck layout read as fAck2", frameType::fAck2, ackBody(1, {6, 8}), false},
      {"count 17 with its ranges", frameType::fAck, count17, false},
      {"count without ranges", frameType::fAck, ackBody(1, {}), false},
      {"range starting at cum", frameType::fAck, ackBody(1, {5, 7}), false},
      {"range below cum", frameType::fAck, ackBody(1, {2, 4}), false},
      {"empty range", frameType::fAck, ackBody(1, {7, 7}), false},
      {"reversed range", frameType::fAck, ackBody(1, {9, 7}), false},
      {"touching ranges [5,7) and [7,9)", frameType::fAck, ackBody(2, {5, 7, 7, 9}, 4), false},
      {"ranges [5,7) and [8,9)", frameType::fAck, ackBody(2, {5, 7, 8, 9}, 4), true},
      {"ranges [6,7) and [7,9)", frameType::fAck, ackBody(2, {6, 7, 7, 9}), false},
      {"ranges out of order", frameType::fAck, ackBody(2, {10, 12, 6, 8}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ack = parseAckFrame(c.type, c.body);
    if (c.accepted) {
      EXPECT_TRUE(ack) << ack.error();
    } else {
      ASSERT_FALSE(ack);
      EXPECT_TRUE(runtime::is(ack.error(), ErrProtocol())) << ack.error();
    }
  }
  auto two = parseAckFrame(frameType::fAck, ackBody(2, {6, 8, 9, 12}));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->stream, 1u);
  EXPECT_EQ(two->cum, 5u);
  EXPECT_EQ(two->window, 4096u);
  EXPECT_FALSE(two->credit);
  EXPECT_EQ(two->sack, (std::vector<sackRange>{{6, 8}, {9, 12}}));
}

}  // namespace
}  // namespace korvel::core::draxo2
