// Sequence arithmetic, option and segment encoding.

#include "lib/netstack/tcp/segment.h"
#include "lib/netstack/tcp/seq_num.h"
#include "lib/netstack/tcp/tcp_options.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp {
namespace {

struct SeqCase {
  std::uint32_t a;
  std::uint32_t b;
  bool lt;
  std::int32_t diff;
};

TEST(SeqNum, ComparesAcrossTheWrap) {
  const SeqCase cases[] = {
      {1, 2, true, -1},
      {2, 1, false, 1},
      {0xffffffffu, 0, true, -1},           // just before the wrap is below just after
      {0, 0xffffffffu, false, 1},
      {0xfffffff0u, 0x10, true, -32},
      {0x7fffffffu, 0x80000000u, true, -1},
      {5, 5, false, 0},
      {0x80000010u, 0x10, true, static_cast<std::int32_t>(0x80000000u)},  // 2^31 apart: no true order; stays stable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(seq::lt(c.a, c.b), c.lt);
    EXPECT_EQ(seq::diff(c.a, c.b), c.diff);
    EXPECT_EQ(seq::le(c.a, c.b), c.lt || c.a == c.b);
  }
  EXPECT_TRUE(seq::inWindow(2, 0xfffffffeu, 8));
  EXPECT_FALSE(seq::inWindow(6, 0xfffffffeu, 8));
  EXPECT_FALSE(seq::inWindow(0xfffffffdu, 0xfffffffeu, 8));
  EXPECT_EQ(seq::max(0xfffffffeu, 3), 3u);
  EXPECT_EQ(seq::min(0xfffffffeu, 3), 0xfffffffeu);
}

TEST(TcpOptions, RoundTripsEveryOptionWithinFortyBytes) {
  TcpOptions o;
  o.mss = 1460;
  o.windowScale = 7;
  o.sackPermitted = true;
  o.timestamps = Timestamps{0x01020304, 0xa0b0c0d0};
  std::vector<std::byte> out;
  appendOptions(out, o);
  EXPECT_EQ(out.size() % 4, 0u);
  EXPECT_EQ(out.size(), optionsLength(o));
  EXPECT_EQ(parseOptions(out), o);

  // Timestamps leave room for three SACK blocks; the fourth is dropped.
  TcpOptions s;
  s.timestamps = Timestamps{1, 2};
  s.sack = {{10, 20}, {30, 40}, {50, 60}, {70, 80}};
  out.clear();
  appendOptions(out, s);
  EXPECT_LE(out.size(), kMaxOptionBytes);
  const auto back = parseOptions(out);
  ASSERT_EQ(back.sack.size(), 3u);
  EXPECT_EQ(back.sack[2], (SackBlock{50, 60}));
  // Without timestamps all four fit.
  s.timestamps.reset();
  out.clear();
  appendOptions(out, s);
  EXPECT_EQ(parseOptions(out).sack.size(), 4u);
}

TEST(TcpOptions, MalformedOptionsEndTheWalkSafely) {
  auto bytes = [](std::initializer_list<int> v) {
    std::vector<std::byte> out;
    for (int x : v) out.push_back(static_cast<std::byte>(x));
    return out;
  };
  // MSS then an option whose length runs past the end.
  auto o = parseOptions(bytes({2, 4, 0x05, 0xb4, 8, 10, 1, 2}));
  EXPECT_EQ(o.mss, 1460);
  EXPECT_FALSE(o.timestamps);
  // A zero length would loop for ever.
  EXPECT_FALSE(parseOptions(bytes({3, 0, 7})).windowScale);
  // A kind without its length byte.
  EXPECT_FALSE(parseOptions(bytes({1, 1, 2})).mss);
  // A window scale above 14 reads as 14; SACK with a ragged length is ignored.
  EXPECT_EQ(parseOptions(bytes({3, 3, 20})).windowScale, 14);
  EXPECT_TRUE(parseOptions(bytes({5, 7, 0, 0, 0, 1, 0})).sack.empty());
  // Unknown options are skipped by their length; EOL ends the list.
  EXPECT_EQ(parseOptions(bytes({30, 4, 9, 9, 2, 4, 1, 0})).mss, 256);
  EXPECT_FALSE(parseOptions(bytes({0, 2, 4, 1, 0})).mss);
}

TEST(TcpSegment, BuildsAndParsesHeaderOptionsAndPayload) {
  TcpHeader h;
  h.sourcePort = 443;
  h.destinationPort = 50000;
  h.seq = 0xfffffff0u;
  h.ack = 77;
  h.flags = flag::ack | flag::psh;
  h.window = 1234;
  TcpOptions o;
  o.timestamps = Timestamps{5, 6};
  const std::vector<std::byte> payload = {std::byte{1}, std::byte{2}, std::byte{3}};
  auto buffer = buildSegment(h, o, payload);
  EXPECT_GE(buffer.headroom(), PacketBuffer::kHeadroom);
  const auto s = parseSegment(buffer.bytes());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->header.sourcePort, 443);
  EXPECT_EQ(s->header.destinationPort, 50000);
  EXPECT_EQ(s->header.seq, 0xfffffff0u);
  EXPECT_EQ(s->header.ack, 77u);
  EXPECT_EQ(s->header.flags, flag::ack | flag::psh);
  EXPECT_EQ(s->header.window, 1234);
  EXPECT_EQ(s->options, o);
  EXPECT_EQ(std::vector<std::byte>(s->payload.begin(), s->payload.end()), payload);
  EXPECT_EQ(s->seqLength(), 3u);
}

TEST(TcpSegment, RejectsTruncatedHeaders) {
  std::vector<std::byte> b(20);
  b[12] = std::byte{0x50};
  EXPECT_TRUE(parseSegment(b));
  EXPECT_FALSE(parseSegment(std::span(b).first(19)));
  b[12] = std::byte{0x40};  // data offset 4 words: below the header
  EXPECT_FALSE(parseSegment(b));
  b[12] = std::byte{0x60};  // 24 bytes of header in 20
  EXPECT_FALSE(parseSegment(b));
  // Every prefix of a valid segment with options parses or is refused without a crash.
  TcpOptions o;
  o.mss = 1000;
  o.sackPermitted = true;
  o.timestamps = Timestamps{1, 1};
  auto full = buildSegment(TcpHeader{}, o, std::vector<std::byte>(10)).release();
  for (std::size_t n = 0; n <= full.size(); ++n) (void)parseSegment(std::span(full).first(n));
}

}  // namespace
}  // namespace korvel::netstack::tcp
