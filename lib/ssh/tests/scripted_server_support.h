#pragma once

// Test fixtures on virtual time: the layer's own transport as a peer scripted packet by
// packet (a logged-in server, or a client), to see exactly what our side answers and how
// it takes what no ordinary peer sends.

#include "lib/ssh/auth_client.h"
#include "lib/ssh/auth_server.h"
#include "lib/ssh/client.h"
#include "lib/ssh/connection_messages.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/tests/session_test_support.h"
#include "lib/ssh/wire.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvel::ssh::sessiontest {

// The raw transport of a server of ours over `conn`, logged in with any key when asked.
inline asio::awaitable<runtime::Result<std::shared_ptr<Transport>>> rawServer(runtime::Runtime& rt,
                                                                              std::shared_ptr<runtime::Conn> conn,
                                                                              Keys keys, bool logIn) {
  TransportSettings settings;
  settings.role = Role::server;
  settings.hostKeys = {keys.hostKey};
  auto transport = co_await Transport::start(rt, conn, settings);
  if (!transport || !logIn) co_return transport;
  ServerAuthSettings auth;
  auth.authorize = [](std::string_view, const PublicKey&) { return true; };
  auto result = co_await authenticateServer(*transport, auth);
  if (result.error) co_return result.error;
  co_return *transport;
}

// The raw transport of a client of ours, logged in with the keys' user key when asked.
inline asio::awaitable<runtime::Result<std::shared_ptr<Transport>>> rawClient(runtime::Runtime& rt,
                                                                              std::shared_ptr<runtime::Conn> conn,
                                                                              Keys keys, bool logIn) {
  TransportSettings settings;
  settings.role = Role::client;
  settings.pinnedHostKey = keys.hostKey->publicKey();
  auto transport = co_await Transport::start(rt, conn, settings);
  if (!transport || !logIn) co_return transport;
  ClientAuthSettings auth{"root", keys.user, false};
  auto result = co_await authenticateClient(*transport, std::move(auth));
  if (result.error) co_return result.error;
  co_return *transport;
}

// A virtual clock, a runtime on it and keys for both sides.
class SessionFixture : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  Keys keys;

  void TearDown() override { clock.runUntilIdle(); }

  // Runs a task until nothing is left to run and answers its value.
  template <class T>
  T run(asio::awaitable<T> task) {
    auto spawned = spawnOn(rt, std::move(task));
    clock.runUntilIdle();
    EXPECT_TRUE(spawned.done());
    return spawned.done() ? std::move(spawned.value()) : T{};
  }
};

// Our client, dialled with settings(), against a raw logged-in server transport.
class ScriptedServerFixture : public SessionFixture {
 protected:
  std::shared_ptr<Client> client;
  std::shared_ptr<Transport> server;

  virtual ClientSettings settings() const { return keys.client(); }

  void SetUp() override {
    auto pipe = runtime::makePipe(rt);
    auto dialled = spawnOn(rt, Client::dial(rt, pipe.first, settings()));
    auto peer = spawnOn(rt, rawServer(rt, pipe.second, keys, true));
    clock.runUntilIdle();
    ASSERT_TRUE(dialled.done() && peer.done());
    ASSERT_TRUE(dialled.value().client) << dialled.value().error;
    ASSERT_TRUE(peer.value()) << peer.value().error();
    client = dialled.value().client;
    server = *peer.value();
  }

  void send(Bytes packet) {
    auto written = spawnOn(rt, server->writePacket(std::move(packet)));
    clock.runUntilIdle();
    ASSERT_TRUE(written.done());
    ASSERT_FALSE(written.value()) << written.value();
  }
  // For a packet that makes the client hang up: the write may see the close first.
  void sendLast(Bytes packet) {
    spawnOn(rt, server->writePacket(std::move(packet)));
    clock.runUntilIdle();
  }
  Bytes receive() {
    auto packet = spawnOn(rt, server->readPacket());
    clock.runUntilIdle();
    EXPECT_TRUE(packet.done());
    if (!packet.done() || !packet.value()) return {};
    return *packet.value();
  }
  // The client's channel number in the CHANNEL_OPEN it sent next.
  std::uint32_t openerId() {
    const Bytes open = receive();
    EXPECT_FALSE(open.empty());
    if (open.empty() || open[0] != msg::kChannelOpen) return 0;
    WireReader r(open);
    r.byte();
    (void)r.text();
    return r.uint32();
  }
  // A session channel the scripted server confirmed (1 MiB of window, 32 KiB packets), and
  // the client's number for it; no channel when the open did not finish.
  struct Opened {
    std::shared_ptr<Channel> channel;
    std::uint32_t clientId = 0;
  };
  Opened openConfirmedSession() {
    auto opening = spawnOn(rt, client->openSession());
    Opened opened;
    opened.clientId = openerId();
    send(connection_message::openConfirmation(opened.clientId, 3, 1 << 20, 32768));
    EXPECT_TRUE(opening.done() && opening.value());
    if (opening.done() && opening.value()) opened.channel = *opening.value();
    return opened;
  }
};

}  // namespace korvel::ssh::sessiontest
