// Peers that break the rules on purpose, made of the layer's own transport on an in-memory
// pipe (a write waits until the other end reads, so a peer that stops reading holds our
// writer as a full socket would): floods of messages that must be answered, a connection
// that must be closed while our writer is stuck, numbers nobody here knows, and channel
// opens or requests that are confirmed but never answered.

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/ssh/auth_client.h"
#include "lib/ssh/auth_server.h"
#include "lib/ssh/client.h"
#include "lib/ssh/connection_messages.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/mux_core.h"
#include "lib/ssh/server.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/scripted_server_support.h"
#include "lib/ssh/tests/session_test_support.h"
#include "lib/ssh/wire.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace korvel::ssh {
namespace {

using namespace std::chrono_literals;
using namespace sessiontest;
namespace cm = connection_message;

// Sends `count` messages numbered `number` and reads nothing.
asio::awaitable<int> flood(std::shared_ptr<Transport> transport, std::uint8_t number, int count) {
  for (int i = 0; i < count; ++i) {
    if (co_await transport->writePacket(WireWriter().byte(number).uint32(static_cast<std::uint32_t>(i)).take())) {
      co_return i;
    }
  }
  co_return count;
}

// Notes whether close() was called on the connection.
class CloseWatch final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  runtime::Error close() override {
    closed = true;
    return ConnWrapper::close();
  }
  std::atomic<bool> closed{false};
};

// Flips one byte of the next write once armed, as a broken or hostile peer would send.
class CorruptingConn final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    if (!armed.exchange(false)) co_return co_await inner()->write(data);
    std::vector<std::byte> copy(data.begin(), data.end());
    copy[copy.size() / 2] ^= std::byte{0x40};
    co_return co_await inner()->write(copy);
  }
  std::atomic<bool> armed{false};
};

// Sends `data` to the client's channel one byte per packet.
asio::awaitable<runtime::Error> sendBytes(std::shared_ptr<Transport> transport, std::uint32_t channel,
                                          std::string data) {
  for (char c : data) {
    const std::uint8_t byte = static_cast<std::uint8_t>(c);
    if (auto err = co_await transport->writePacket(cm::data(channel, false, ByteView(&byte, 1)))) co_return err;
  }
  co_return runtime::Error();
}

using HostilePeerTest = SessionFixture;

// A peer that sends messages we must answer (UNIMPLEMENTED: transport numbers and
// connection numbers that we do not know) and never reads the answers: they wait in a
// bounded queue, and past its bound the connection ends with an error that names the
// flood, in either role, before and after the login. Late authentication messages are
// not answered at all (RFC 4252 section 5.1), so any number of them passes.
struct FloodCase {
  const char* name;
  Role ours;
  bool loggedIn;
  std::uint8_t number;
  bool answered = true;
};

class FloodTest : public HostilePeerTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodTest, UnreadAnswersAreBoundedAndTheFloodEndsTheConnection) {
  const auto& c = GetParam();
  auto pipe = runtime::makePipe(rt);
  constexpr int kMessages = static_cast<int>(3 * kTransportQueueLimit);
  std::shared_ptr<Client> client;
  std::shared_ptr<ServerConnection> server;
  runtime::Error ours;
  std::optional<Spawned<int>> sent;
  if (c.ours == Role::client) {
    auto dialled = spawnOn(rt, Client::dial(rt, pipe.first, keys.client()));
    auto peer = spawnOn(rt, rawServer(rt, pipe.second, keys, c.loggedIn));
    clock.runUntilIdle();
    ASSERT_TRUE(peer.done());
    ASSERT_TRUE(peer.value()) << peer.value().error();
    sent = spawnOn(rt, flood(*peer.value(), c.number, kMessages));
    clock.runUntilIdle();
    ASSERT_TRUE(dialled.done()) << "the dial must end, not wait on the flood";
    client = dialled.value().client;
    ours = client ? client->error() : dialled.value().error;
    EXPECT_EQ(client != nullptr, c.loggedIn) << dialled.value().error;
  } else {
    auto accepted = spawnOn(rt, acceptClient(rt, pipe.second, keys.server(rt)));
    auto peer = spawnOn(rt, rawClient(rt, pipe.first, keys, c.loggedIn));
    clock.runUntilIdle();
    ASSERT_TRUE(peer.done());
    ASSERT_TRUE(peer.value()) << peer.value().error();
    sent = spawnOn(rt, flood(*peer.value(), c.number, kMessages));
    clock.runUntilIdle();
    ASSERT_TRUE(accepted.done()) << "the accept must end, not wait on the flood";
    if (accepted.value()) server = *accepted.value();
    ours = server ? server->mux().error() : accepted.value().error();
    EXPECT_EQ(server != nullptr, c.loggedIn) << accepted.value().error();
  }
  if (!c.answered) {
    EXPECT_FALSE(ours) << ours;
    ASSERT_TRUE(sent->done());
    EXPECT_EQ(sent->value(), kMessages);
    return;
  }
  ASSERT_TRUE(isSsh(ours, SshErrorKind::protocolError)) << ours;
  EXPECT_NE(ours.message().find("flood"), std::string::npos) << ours;
  EXPECT_TRUE(!sent->done() || sent->value() < kMessages) << "the flood was cut off before all of it got through";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloodTest,
    ::testing::Values(FloodCase{"ClientLoggedIn", Role::client, true, 15},
                      FloodCase{"ClientLoggingIn", Role::client, false, 15},
                      FloodCase{"ServerLoggedIn", Role::server, true, 15},
                      FloodCase{"ServerLoggingIn", Role::server, false, 15},
                      FloodCase{"ClientConnectionNumbers", Role::client, true, 120},
                      FloodCase{"ServerConnectionNumbers", Role::server, true, 120},
                      FloodCase{"ClientLastConnectionNumber", Role::client, true, 127},
                      FloodCase{"ClientLateAuthentication", Role::client, true, msg::kUserauthSuccess, false},
                      FloodCase{"ServerLateAuthentication", Role::server, true, msg::kUserauthPkOk, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer that reads nothing while our side keeps opening channels: the control queue fills
// with our own opens, and the text says so instead of blaming the peer for a flood.
TEST_F(HostilePeerTest, OurOwnMessagesFillingTheQueueAreNamedAsOurs) {
  auto pipe = runtime::makePipe(rt);
  auto dialled = spawnOn(rt, Client::dial(rt, pipe.first, keys.client()));
  auto peer = spawnOn(rt, rawServer(rt, pipe.second, keys, true));
  clock.runUntilIdle();
  ASSERT_TRUE(dialled.done() && peer.done());
  auto client = dialled.value().client;
  ASSERT_TRUE(client) << dialled.value().error;
  std::vector<Spawned<runtime::Result<std::shared_ptr<Channel>>>> opens;
  for (std::size_t i = 0; i <= detail::kControlQueueLimit + 1; ++i) opens.push_back(spawnOn(rt, client->openSession()));
  clock.runUntilIdle();
  const runtime::Error ours = client->error();
  ASSERT_TRUE(isSsh(ours, SshErrorKind::protocolError)) << ours;
  EXPECT_EQ(ours.message().find("flood"), std::string::npos) << ours;
  EXPECT_NE(ours.message().find("ssh: our control queue towards the peer is full: the peer does not read what this "
                                "side sends (8192 control messages wait for the peer, 0 of them answers to its "
                                "requests)"),
            std::string::npos)
      << ours;
}

// A protocol error found while our writer is stuck on a peer that stopped reading leaves
// a DISCONNECT waiting for that peer; whoever closes the connection must not wait for it.
enum class Closer { transportClose, clientAbort, clientDestroyed };

class StuckWriterTest : public HostilePeerTest, public ::testing::WithParamInterface<Closer> {};

TEST_P(StuckWriterTest, CloseClosesTheConnectionAtOnce) {
  auto pipe = runtime::makePipe(rt);
  auto watched = std::make_shared<CloseWatch>(pipe.first);
  auto corrupting = std::make_shared<CorruptingConn>(pipe.second);
  auto dialled = spawnOn(rt, Client::dial(rt, watched, keys.client()));
  auto peer = spawnOn(rt, rawServer(rt, corrupting, keys, true));
  clock.runUntilIdle();
  ASSERT_TRUE(dialled.done() && peer.done());
  auto client = dialled.value().client;
  ASSERT_TRUE(client) << dialled.value().error;
  ASSERT_TRUE(peer.value()) << peer.value().error();
  auto server = *peer.value();

  // A channel with room for far more than the pipe takes without a reader.
  auto opening = spawnOn(rt, client->openSession());
  auto open = spawnOn(rt, server->readPacket());
  clock.runUntilIdle();
  ASSERT_TRUE(open.done() && open.value());
  WireReader r(*open.value());
  r.byte();
  (void)r.text();
  const std::uint32_t clientId = r.uint32();
  auto confirmed = spawnOn(rt, server->writePacket(cm::openConfirmation(clientId, 5, 64u << 20, 32768)));
  clock.runUntilIdle();
  ASSERT_TRUE(opening.done() && opening.value());
  auto channel = *opening.value();
  // The peer reads no more: our writer waits inside the first write of this.
  auto writing = spawnOn(rt, writeAll(channel, pattern(4u << 20)));
  clock.runUntilIdle();
  EXPECT_FALSE(writing.done());

  // A broken packet: the client finds the protocol error and leaves a DISCONNECT to the
  // writer, which cannot send it.
  corrupting->armed = true;
  spawnOn(rt, server->writePacket(WireWriter().byte(msg::kIgnore).string("x").take()));
  clock.runUntilIdle();
  ASSERT_TRUE(isSsh(client->error(), SshErrorKind::macFailure)) << client->error();
  EXPECT_FALSE(watched->closed) << "the DISCONNECT still waits for the peer";

  switch (GetParam()) {
    case Closer::transportClose: client->transport()->close(); break;
    case Closer::clientAbort: client->abort(); break;
    case Closer::clientDestroyed: {
      dialled.value().client.reset();
      client.reset();
      break;
    }
  }
  EXPECT_TRUE(watched->closed) << "closed at once, without running anything";
  clock.runUntilIdle();
  auto serverRead = spawnOn(rt, server->readPacket());
  clock.runUntilIdle();
  ASSERT_TRUE(serverRead.done()) << "the peer sees the end";
}

INSTANTIATE_TEST_SUITE_P(Closers, StuckWriterTest,
                         ::testing::Values(Closer::transportClose, Closer::clientAbort, Closer::clientDestroyed),
                         [](const auto& info) {
                           switch (info.param) {
                             case Closer::transportClose: return std::string("TransportClose");
                             case Closer::clientAbort: return std::string("ClientAbort");
                             case Closer::clientDestroyed: return std::string("ClientDestroyed");
                           }
                           return std::string();
                         });

using ScriptedPeerTest = ScriptedServerFixture;

// An exec whose open or request the server never answers is bounded by the caller's
// token; the channel is closed once the server lets it exist.
struct SilenceCase {
  const char* name;
  bool confirmOpen;
};

class UnansweredOpenTest : public ScriptedPeerTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(UnansweredOpenTest, TheTokenBoundsOpenExecAndTheChannelIsClosed) {
  auto [token, cancel] = runtime::CancelToken().withTimeout(rt, 5s);
  auto opening = spawnOn(rt, client->openExec("echo", token));
  const std::uint32_t clientId = openerId();
  if (GetParam().confirmOpen) {
    send(cm::openConfirmation(clientId, 9, 1 << 20, 32768));
    const Bytes request = receive();
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[0], msg::kChannelRequest);
  }
  clock.advance(4s);
  EXPECT_FALSE(opening.done()) << "the server has time until the token ends";
  clock.advance(2s);
  ASSERT_TRUE(opening.done());
  EXPECT_TRUE(runtime::is(opening.value().error(), runtime::ErrorKind::deadlineExceeded)) << opening.value().error();
  if (!GetParam().confirmOpen) send(cm::openConfirmation(clientId, 9, 1 << 20, 32768));
  const Bytes close = receive();
  ASSERT_EQ(close.size(), 5u);
  EXPECT_EQ(close[0], msg::kChannelClose);
  EXPECT_EQ(WireReader(ByteView(close).subspan(1)).uint32(), 9u);
  send(cm::close(clientId));
  EXPECT_EQ(client->mux().channelCount(), 0u) << "the channel number is given back";
  EXPECT_FALSE(client->error()) << "the connection goes on";
  cancel();
}

INSTANTIATE_TEST_SUITE_P(Cases, UnansweredOpenTest,
                         ::testing::Values(SilenceCase{"OpenNeverConfirmed", false},
                                           SilenceCase{"RequestNeverAnswered", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Data in one-byte packets costs what it holds: the buffer stays within the window we
// granted, whatever the packets' overhead.
class TinyPacketTest : public ScriptedPeerTest {
 protected:
  static constexpr std::uint32_t kWindow = 8u << 10;
  ClientSettings settings() const override {
    auto s = keys.client();
    s.limits = {kWindow, 32u << 10};
    return s;
  }
};

TEST_F(TinyPacketTest, OneBytePacketsCostNoMoreThanTheWindow) {
  const auto [channel, clientId] = openConfirmedSession();
  ASSERT_TRUE(channel);

  const std::string data = pattern(kWindow);
  auto sending = spawnOn(rt, sendBytes(server, clientId, data));
  clock.runUntilIdle();
  ASSERT_TRUE(sending.done());
  ASSERT_FALSE(sending.value()) << sending.value();
  EXPECT_LE(channel->receiveBufferCapacity(), std::size_t{kWindow}) << "the whole window, in one-byte packets";
  std::vector<std::byte> buffer(kWindow + 1);
  auto got = run(channel->read(buffer));
  EXPECT_EQ(got.bytes, data.size());
  EXPECT_TRUE(runtime::conntest::text(std::span(buffer).first(got.bytes)) == data) << "in order, none lost";
  EXPECT_FALSE(client->error());
}

}  // namespace
}  // namespace korvel::ssh
