// The window a channel grants its peer, sized to the path: our client against a server
// scripted packet by packet on virtual time. The server plays a path of a fixed round
// trip: each round it sends all the credit it has, the client's reader takes what arrives,
// and the client's grants and probe answers reach it one round trip later.

#include "lib/runtime/timer.h"
#include "lib/ssh/connection_messages.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/tests/scripted_server_support.h"
#include "lib/ssh/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::ssh {
namespace {

using namespace sessiontest;
using namespace std::chrono_literals;
namespace cm = connection_message;

constexpr std::uint32_t kStart = 256u << 10;
constexpr std::uint32_t kLargest = 2u << 20;
constexpr time::Duration kRoundTrip = 100ms;

class ChannelWindowTest : public ScriptedServerFixture {
 protected:
  ClientSettings settings() const override {
    ClientSettings s = keys.client();
    s.limits.window = kStart;
    s.limits.maxWindow = kLargest;
    return s;
  }

  void SetUp() override {
    ScriptedServerFixture::SetUp();
    if (HasFatalFailure()) return;
    auto opening = spawnOn(rt, client->openSession());
    const Bytes open = receive();
    ASSERT_FALSE(open.empty());
    WireReader r(open);
    r.byte();
    (void)r.text();
    clientId = r.uint32();
    credit = r.uint32();
    ASSERT_EQ(credit, kStart);
    send(cm::openConfirmation(clientId, 7, 1 << 20, 32768));
    ASSERT_TRUE(opening.done() && opening.value());
    channel = *opening.value();
    // Everything the client sends from now on, as it comes.
    spawnOn(rt, collect(server, inbox));
    spawnOn(rt, readAll(rt, channel, reading, taken));
  }

  static asio::awaitable<bool> collect(std::shared_ptr<Transport> from, std::shared_ptr<std::vector<Bytes>> into) {
    for (;;) {
      auto packet = co_await from->readPacket();
      if (!packet) co_return false;
      into->push_back(*packet);
    }
  }

  // The client's reader: takes everything while `reading` holds, else waits.
  static asio::awaitable<bool> readAll(runtime::Runtime& rt, std::shared_ptr<Channel> channel,
                                       std::shared_ptr<bool> reading, std::shared_ptr<std::uint64_t> taken) {
    std::vector<std::byte> buffer(64 * 1024);
    for (;;) {
      if (!*reading) {
        (void)co_await runtime::sleepFor(rt, 10ms);
        continue;
      }
      auto got = co_await channel->read(buffer);
      *taken += got.bytes;
      if (!got.ok()) co_return false;
    }
  }

  // One round trip: the server sends all its credit, then a round trip later takes the
  // client's grants and answers its probe. Answers what was sent.
  std::uint64_t round() {
    const std::uint64_t sending = credit;
    for (std::uint64_t left = sending; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 32768));
      send(packetOf(n));
      left -= n;
    }
    credit = 0;
    sentTotal += sending;
    clock.runUntilIdle();
    std::vector<Bytes> arrived;
    arrived.swap(*inbox);
    clock.advance(kRoundTrip);
    for (const Bytes& packet : arrived) {
      if (packet.empty()) continue;
      WireReader r(packet);
      const std::uint8_t number = r.byte();
      if (number == msg::kChannelWindowAdjust) {
        EXPECT_EQ(r.uint32(), 7u);
        const std::uint32_t grant = r.uint32();
        credit += grant;
      } else if (number == msg::kGlobalRequest) {
        EXPECT_EQ(r.text(), cm::kRoundTripProbe);
        EXPECT_TRUE(r.boolean());
        ++probes;
        send(cm::globalRequestFailure());
      }
    }
    clock.runUntilIdle();
    return sending;
  }

  Bytes packetOf(std::size_t n) const {
    const auto header = cm::dataHeader(clientId, false, n);
    Bytes packet(header.view().begin(), header.view().end());
    packet.resize(packet.size() + n, 'd');
    return packet;
  }

  std::uint32_t clientId = 0;
  std::shared_ptr<Channel> channel;
  std::uint64_t credit = 0;
  std::uint64_t sentTotal = 0;
  int probes = 0;
  std::shared_ptr<std::vector<Bytes>> inbox = std::make_shared<std::vector<Bytes>>();
  std::shared_ptr<bool> reading = std::make_shared<bool>(true);
  std::shared_ptr<std::uint64_t> taken = std::make_shared<std::uint64_t>(0);
};

// A reader that keeps up at a 100 ms round trip: the window, not the path, held the peer
// back at the start; it grows to the largest and stays there, and the round trip was
// measured with one probe, not one per grant.
TEST_F(ChannelWindowTest, GrowsWithASustainedTransferUpToTheLargest) {
  std::vector<std::uint64_t> sent;
  for (int i = 0; i < 10; ++i) sent.push_back(round());
  EXPECT_EQ(sent.front(), kStart);
  EXPECT_GT(sent[5], kStart) << "grown after a few round trips";
  EXPECT_EQ(sent.back(), kLargest) << "grown to the largest";
  for (std::uint64_t s : sent) EXPECT_LE(s, kLargest) << "never past the largest";
  EXPECT_EQ(*taken, sentTotal) << "the reader took everything";
  EXPECT_EQ(probes, 1);
  EXPECT_FALSE(client->error());
}

// A reader that stops gets no more credit however long the peer waits, and once it reads
// again after a pause its window is back at the start.
TEST_F(ChannelWindowTest, AStalledReaderGetsNoMoreAndShrinksBack) {
  for (int i = 0; i < 10; ++i) (void)round();
  ASSERT_EQ(credit, kLargest);
  *reading = false;
  clock.runUntilIdle();
  // A read in flight when the reader stopped takes one buffer at most.
  const std::uint64_t before = *taken;
  EXPECT_EQ(round(), kLargest);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(round(), 0u) << "no credit for a reader that takes nothing";
  EXPECT_LE(*taken - before, 64u * 1024);
  *reading = true;
  clock.advance(20ms);
  clock.runUntilIdle();
  std::vector<Bytes> arrived;
  arrived.swap(*inbox);
  std::uint64_t granted = 0;
  for (const Bytes& packet : arrived) {
    WireReader r(packet);
    if (r.byte() != msg::kChannelWindowAdjust) continue;
    (void)r.uint32();
    granted += r.uint32();
  }
  EXPECT_EQ(*taken, sentTotal) << "the reader took everything it had";
  EXPECT_LE(granted, kStart) << "after the pause the window is back at the start";
  EXPECT_GT(granted, 0u);
  EXPECT_FALSE(client->error());
}

}  // namespace
}  // namespace korvel::ssh
