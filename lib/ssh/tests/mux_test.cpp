#include "lib/ssh/mux.h"

#include "lib/runtime/task_group.h"
#include "lib/ssh/auth_server.h"
#include "lib/ssh/client.h"
#include "lib/ssh/connection_messages.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/scripted_server_support.h"
#include "lib/ssh/tests/session_test_support.h"
#include "lib/ssh/wire.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <string>
#include <vector>

namespace korvel::ssh {
namespace {

using namespace sessiontest;
namespace cm = connection_message;

// Our client against a server scripted packet by packet, to see exactly what the client
// answers to the peer's requests.
class ScriptedServerTest : public ScriptedServerFixture {
 protected:
  static Bytes globalRequest(std::string_view name, bool wantReply) {
    return WireWriter().byte(msg::kGlobalRequest).string(name).boolean(wantReply).take();
  }
};

TEST_F(ScriptedServerTest, GlobalRequestsAreRefusedOrIgnored) {
  send(globalRequest("hostkeys-00@openssh.com", false));
  send(globalRequest("keepalive@openssh.com", true));
  const Bytes answer = receive();
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0], msg::kRequestFailure) << "the request without reply got none: this answers the second";
  EXPECT_FALSE(client->error());
}

// A client answers every channel request that wants an answer with failure. Without a
// taker it keeps none of them (a server sending many cannot make it hold them); once
// requests() is taken, they arrive there too.
TEST_F(ScriptedServerTest, ChannelRequestsThatWantAnAnswerAreRefused) {
  auto opening = spawnOn(rt, client->openSession());
  const Bytes open = receive();
  ASSERT_FALSE(open.empty());
  ASSERT_EQ(open[0], msg::kChannelOpen);
  WireReader r(open);
  r.byte();
  EXPECT_EQ(r.text(), "session");
  const std::uint32_t clientId = r.uint32();
  EXPECT_GE(r.uint32(), 2u << 20) << "a window that does not cap a fast transfer";
  const std::uint32_t maxPacket = r.uint32();
  EXPECT_GE(maxPacket, 32u << 10);
  EXPECT_LE(maxPacket, 35000u);
  send(cm::openConfirmation(clientId, 7, 1 << 20, 32768));
  ASSERT_TRUE(opening.done());
  ASSERT_TRUE(opening.value()) << opening.value().error();
  auto channel = *opening.value();

  auto expectRefusal = [&](const char* when) {
    const Bytes answer = receive();
    ASSERT_EQ(answer.size(), 5u) << when;
    EXPECT_EQ(answer[0], msg::kChannelFailure) << when;
    EXPECT_EQ(WireReader(ByteView(answer).subspan(1)).uint32(), 7u) << "addressed to the server's channel number";
  };
  constexpr int kUntaken = 100;  // more than the queue of a taker holds
  for (int i = 0; i < kUntaken; ++i) send(cm::request(clientId, "keepalive@openssh.com", true, Bytes(1000, 'x')));
  for (int i = 0; i < kUntaken; ++i) expectRefusal("before a taker");
  auto requests = channel->requests();
  EXPECT_FALSE(requests.tryRecv()) << "requests nobody took are not kept";

  send(cm::request(clientId, "keepalive@openssh.com", true, {}));
  expectRefusal("with a taker");
  auto queued = requests.tryRecv();
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->type, "keepalive@openssh.com") << "delivered on the request stream once it is taken";
  EXPECT_FALSE(client->error());
}

// Data that finds its reader waiting goes straight into the reader's buffer, without the
// receive buffer; what the reader's buffer has no room for waits there, behind it in order.
TEST_F(ScriptedServerTest, DataForAWaitingReadGoesIntoItsBufferAndTheRestWaitsInOrder) {
  const auto [channel, clientId] = openConfirmedSession();
  ASSERT_TRUE(channel);
  const std::string data = pattern(325);
  const auto slice = [&](std::size_t at, std::size_t n) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(data.data()) + at, n);
  };

  std::vector<std::byte> roomy(4096);
  auto whole = spawnOn(rt, channel->read(roomy));
  clock.runUntilIdle();
  ASSERT_FALSE(whole.done());
  send(cm::data(clientId, false, slice(0, 300)));
  ASSERT_TRUE(whole.done());
  ASSERT_EQ(whole.value().bytes, 300u);
  EXPECT_EQ(runtime::conntest::text(std::span(roomy).first(300)), data.substr(0, 300));
  EXPECT_EQ(channel->receiveBufferCapacity(), 0u) << "the bytes went past the receive buffer";

  std::vector<std::byte> small(10);
  auto front = spawnOn(rt, channel->read(small));
  clock.runUntilIdle();
  send(cm::data(clientId, false, slice(300, 25)));
  ASSERT_TRUE(front.done());
  ASSERT_EQ(front.value().bytes, 10u);
  EXPECT_EQ(runtime::conntest::text(small), data.substr(300, 10));
  EXPECT_GT(channel->receiveBufferCapacity(), 0u) << "what did not fit waits in the receive buffer";
  std::vector<std::byte> rest(4096);
  auto behind = run(channel->read(rest));
  ASSERT_EQ(behind.bytes, 15u);
  EXPECT_EQ(runtime::conntest::text(std::span(rest).first(15)), data.substr(310, 15));
  EXPECT_FALSE(client->error());
}

// A message for a channel number that was never given out breaks the protocol.
TEST_F(ScriptedServerTest, MessageForAnUnknownChannelEndsTheConnection) {
  sendLast(cm::data(42, false, crypto::toBytes("stray")));
  clock.runUntilIdle();
  EXPECT_TRUE(isSsh(client->error(), SshErrorKind::protocolError)) << client->error();
}

// Many channels on one connection, each with its own reader and writer task at once, on a
// real thread pool: bytes stay in order per channel and no channel starves.
asio::awaitable<void> drainInto(std::shared_ptr<Channel> channel, runtime::Chan<Drained> out) {
  out.trySend(co_await drain(channel));
}

asio::awaitable<runtime::Error> echoOnce(std::shared_ptr<Client> client, std::size_t size, std::size_t seed) {
  auto opened = co_await client->openExec("echo");
  if (!opened) co_return opened.error();
  auto channel = *opened;
  std::string data = pattern(size + seed);
  data = data.substr(seed);
  runtime::Chan<Drained> result(1);
  asio::co_spawn(co_await asio::this_coro::executor, drainInto(channel, result), asio::detached);
  // Writes in uneven pieces while the reader runs.
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 1000 + (at * 31 + seed) % 50000);
    auto written = co_await channel->write(bytes(data.substr(at, n)));
    if (!written.ok()) co_return written.error;
    at += n;
  }
  if (auto err = channel->closeWrite()) co_return err;
  auto got = co_await result.recv();
  if (!got) co_return got.error();
  if (got->data != data) co_return runtime::Error::make(runtime::ErrorKind::other, "echo differs");
  if (!is(got->error, runtime::ErrorKind::endOfStream)) co_return got->error;
  channel->close();
  co_return runtime::Error();
}

TEST(MuxConcurrencyTest, ThirtyTwoChannelsWithConcurrentReadersAndWriters) {
  time::SystemClock clock;
  runtime::Runtime rt{clock, {.threads = 4}};
  Keys keys;
  auto d = dialOverPipe(rt, keys.client(), keys.server(rt));
  ASSERT_TRUE(d.client.waitDone() && d.server.waitDone());
  auto client = d.client.value().client;
  ASSERT_TRUE(client) << d.client.value().error;

  std::vector<Spawned<runtime::Error>> runs;
  for (std::size_t i = 0; i < 32; ++i) runs.push_back(spawnOn(rt, echoOnce(client, 200'000 + i * 1000, i)));
  for (auto& r : runs) {
    ASSERT_TRUE(r.waitDone());
    EXPECT_FALSE(r.value()) << r.value();
  }
  EXPECT_FALSE(client->error());
  client->abort();
  auto server = *d.server.value();
  auto ended = spawnOn(rt, server->done());
  ASSERT_TRUE(ended.waitDone());
}

}  // namespace
}  // namespace korvel::ssh
