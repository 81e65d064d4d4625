// Window updates a reader's reads send: the peer's data brings ACKs that carry the window,
// so a read answers with an ACK of its own only when the peer's window runs low.

#include "lib/netstack/tcp/tests/tcp_scripted.h"

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

class TcpWindowUpdate : public ScriptedTcp {
 protected:
  // Reads `pieces` times `size` bytes, answering the segments that went meanwhile.
  std::vector<SentSegment> readPieces(const std::shared_ptr<TcpStreamConn>& conn, std::size_t pieces, std::size_t size) {
    std::vector<SentSegment> out;
    for (std::size_t i = 0; i < pieces; ++i) {
      std::vector<std::byte> buffer(size);
      auto r = start(rt, conn->read(buffer));
      clock.runUntilIdle();
      EXPECT_EQ(r.value()->bytes, size);
      for (auto& s : takeSent()) out.push_back(std::move(s));
    }
    return out;
  }
  std::size_t windowOf(const SentSegment& s) { return std::size_t{s.header.window} << connection()->receiveWindowShift(); }
};

TEST_F(TcpWindowUpdate, ReadsWhileThePeerHasMostOfTheWindowSendNothing) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  for (unsigned i = 0; i < 4; ++i) send(flag::ack | flag::psh, pattern(1000, i));
  takeSent();
  EXPECT_TRUE(readPieces(conn, 4, 1000).empty());
}

TEST_F(TcpWindowUpdate, AReadThatReopensANearlyUsedWindowSendsOneUpdate) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  std::size_t sent = 0;
  std::size_t left = 0;
  for (unsigned i = 0;; ++i) {
    send(flag::ack | flag::psh, pattern(1460, i));
    sent += 1460;
    auto acks = takeSent();
    ASSERT_FALSE(acks.empty());
    left = windowOf(acks.back());
    if (left < 8000) break;
    ASSERT_LT(i, 1000u);
  }
  // Half the bytes back leaves the peer less than half the room: one update, with it.
  const auto updates = readPieces(conn, 2, sent / 4);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].payload.empty());
  EXPECT_EQ(updates[0].header.ack, kAppIss + 1 + sent);
  EXPECT_GE(windowOf(updates[0]), 2 * left);
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
