// A sender whose link cuts large segments itself: what it sends is, slice for slice, what
// it sends segment by segment on a link that does not, at the window edges, at the end of
// the data and when a slice of a large segment is lost.

#include "lib/netstack/tcp/tests/tcp_scripted.h"
#include "lib/runtime/conn_errors.h"

#include <algorithm>

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

constexpr std::size_t kLargest = 65535;

// One packet as the receiver gets it, after the link cut the segment it belongs to.
struct Slice {
  std::uint32_t seq = 0;
  std::vector<std::byte> payload;
  std::uint8_t flags = 0;
  bool operator==(const Slice&) const = default;
};

std::vector<Slice> slicesOf(const std::vector<SentSegment>& sent) {
  std::vector<Slice> out;
  for (const auto& s : dataSegments(sent)) {
    const bool large = s.offload.gso != GsoType::none;
    const std::size_t step = large ? s.offload.gsoSize : s.payload.size();
    for (std::size_t at = 0; at < s.payload.size(); at += step) {
      const std::size_t n = std::min(step, s.payload.size() - at);
      const bool last = at + n == s.payload.size();
      const auto begin = s.payload.begin() + static_cast<std::ptrdiff_t>(at);
      out.push_back({s.header.seq + static_cast<std::uint32_t>(at), {begin, begin + static_cast<std::ptrdiff_t>(n)},
                     static_cast<std::uint8_t>(last ? s.header.flags : s.header.flags & ~(flag::psh | flag::fin))});
    }
  }
  return out;
}

class TcpLargeSegments : public ScriptedTcp {
 protected:
  // A new flow on a link that cuts segments of up to `largest` bytes (0: none), the
  // peer's window set by an ACK, and `data` queued; answers what went at once.
  std::vector<SentSegment> sendOnNewFlow(std::size_t largest, std::uint16_t window, const std::vector<std::byte>& data) {
    host.setLargestSegment(largest);
    auto conn = establish(_nextPort++);
    if (!conn) return {};
    mss = connection()->sendMss();
    base = stackIss + 1;
    ackAll(base, window);
    takeSent();
    writers.push_back(start(rt, writeOnce(conn, data)));
    clock.runUntilIdle();
    return takeSent();
  }

  std::uint32_t mss = 0;
  std::uint32_t base = 0;
  std::vector<runtime::testing::Outcome<runtime::IoResult>> writers;

 private:
  std::uint16_t _nextPort = 2000;
};

TEST_F(TcpLargeSegments, LargeSegmentsCarryWhatSmallOnesWouldAtEveryWindowEdge) {
  // The window field is scaled by 4 (the handshake's window scale of 2); the congestion
  // window starts at ten slices.
  struct Case {
    const char* name;
    std::size_t data;
    std::uint16_t windowField;
    std::size_t expectedBytes;  // what goes in the first flight
    std::size_t expectedLarge;  // of it, in segments of many slices
  };
  const Case cases[] = {
      {"less than every window: all of it, the short slice last", 5000, 16383, 5000, 1},
      {"the congestion window: ten whole slices", 40000, 16383, 14600, 1},
      {"a peer window of two and a half slices: two, the half waits", 40000, 912, 2920, 1},
      {"a peer window that ends with the data", 3000, 750, 3000, 1},
      {"a peer window of one slice and a little", 40000, 400, 1460, 0},
      {"a peer window below one slice: nothing yet", 40000, 250, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = pattern(c.data, static_cast<std::uint32_t>(c.data));
    const auto small = sendOnNewFlow(0, c.windowField, data);
    const std::uint32_t smallBase = base;
    const auto large = sendOnNewFlow(kLargest, c.windowField, data);
    ASSERT_EQ(mss, 1460u);
    // The same bytes at the same offsets with the same flags, slice by slice.
    auto smallSlices = slicesOf(small);
    for (auto& p : smallSlices) p.seq = p.seq - smallBase + base;
    EXPECT_EQ(slicesOf(large), smallSlices);
    std::size_t bytes = 0, largeOnes = 0;
    for (const auto& s : dataSegments(large)) {
      bytes += s.payload.size();
      if (s.payload.size() > mss) {
        ++largeOnes;
        EXPECT_EQ(s.offload.gso, GsoType::tcpV4);
        EXPECT_EQ(s.offload.gsoSize, mss);
        EXPECT_TRUE(s.offload.needsChecksum);
        // The device copies a large segment's payload from the send queue itself.
        EXPECT_TRUE(s.sharedPayload);
      } else {
        EXPECT_TRUE(s.offload.plain());
        EXPECT_FALSE(s.sharedPayload);
      }
      // Never past the window the peer offered.
      EXPECT_LE(s.header.seq - base + s.payload.size(), std::size_t{c.windowField} << 2);
    }
    EXPECT_EQ(bytes, c.expectedBytes);
    EXPECT_EQ(largeOnes, c.expectedLarge);
    for (const auto& s : dataSegments(small)) EXPECT_TRUE(s.offload.plain());
  }
}

TEST_F(TcpLargeSegments, ALostSliceOfALargeSegmentGoesAgainAlone) {
  // One large segment of ten slices, then the peer's ACKs tell of a loss: only the lost
  // slice goes again, as a segment of its own, as it would after ten small segments.
  struct Case {
    const char* name;
    std::uint32_t ackedSlices;                // the cumulative ACK
    std::optional<std::pair<int, int>> sack;  // slices [first, end) SACKed
    std::vector<std::uint32_t> resent;        // the slices that go again, in order
  };
  const Case cases[] = {
      {"a middle slice, found by SACK", 4, std::pair{5, 10}, {4}},
      {"the first slice, found by SACK", 0, std::pair{1, 10}, {0}},
      {"the last slice, by the tail probe", 9, std::nullopt, {9}},
      {"nothing acknowledged: the probe sends the last slice, the timer the first", 0, std::nullopt, {9, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = pattern(14600, 5);
    for (const std::size_t largest : {std::size_t{0}, kLargest}) {
      SCOPED_TRACE(largest ? "large segments" : "small segments");
      const auto first = sendOnNewFlow(largest, 16383, data);
      ASSERT_EQ(dataSegments(first).size(), largest ? 1u : 10u);
      const auto slice = [&](std::uint32_t n) { return base + n * mss; };
      clock.advance(100ms);
      if (c.ackedSlices > 0 || c.sack) {
        auto ack = fromApp();
        ack.ack = slice(c.ackedSlices);
        if (c.sack) ack.options.sack = {SackBlock{slice(static_cast<std::uint32_t>(c.sack->first)),
                                                  slice(static_cast<std::uint32_t>(c.sack->second))}};
        inject(ack);
      }
      std::vector<SentSegment> again;
      ASSERT_TRUE(clock.advanceUntil(
          [&] {
            for (auto& s : dataSegments(takeSent())) again.push_back(std::move(s));
            return again.size() >= c.resent.size();
          },
          5s));
      for (std::size_t i = 0; i < c.resent.size(); ++i) {
        const std::uint32_t n = c.resent[i];
        EXPECT_EQ(again[i].header.seq, slice(n)) << i;
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(n * mss);
        EXPECT_EQ(again[i].payload, std::vector<std::byte>(begin, begin + mss)) << i;
        EXPECT_TRUE(again[i].offload.plain()) << i;
      }
      // Nothing the peer SACKed goes again.
      for (const auto& s : again) {
        const std::uint32_t n = (s.header.seq - base) / mss;
        if (c.sack) {
          EXPECT_FALSE(n >= static_cast<std::uint32_t>(c.sack->first) && n < static_cast<std::uint32_t>(c.sack->second))
              << n;
        }
      }
      // The flow is done with: the next case starts a new one.
      connection()->abortWithReset(runtime::closedError());
      clock.runUntilIdle();
      takeSent();
    }
  }
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
