/*
 * Runs both roles of the SSH key exchange against each other in memory, with the messages passed
 * as plain payloads. Each side turns an incoming payload into queued replies and, when keys
 * change, into new ciphers; a loop carries the queues across until both are empty, and some tests
 * deliver single messages by hand to stop midway. The tests cover agreement, re-keying, and
 * messages that come out of turn or carry a bad value.
 */
#include "lib/ssh/handshake.h"

#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/test_bytes.h"
#include "lib/ssh/wire.h"

#include <gtest/gtest.h>

#include <deque>

namespace korvel::ssh {
namespace {

const std::shared_ptr<HostKeySigner>& hostKey() {
  static const auto key = makeEd25519Signer(testing::sequenceBytes(32, 40));
  return key;
}

HandshakeConfig config(Role role) {
  HandshakeConfig c{role, {}, hostKey()->publicKey(), {hostKey()}, true, nullptr, "", ""};
  EXPECT_FALSE(resolveOffer({}, c.offer));
  // The versions are mirrored between the roles. Both strings go into the exchange hash, so a
  // differing text on one side would give different hashes and the host key's signature would not
  // verify.
  c.localVersion = role == Role::client ? "SSH-2.0-client" : "SSH-2.0-server";
  c.peerVersion = role == Role::client ? "SSH-2.0-server" : "SSH-2.0-client";
  return c;
}

// One side of the exchange with the ciphers it ends up with.
struct Side {
  explicit Side(Role role) : handshake(config(role)) {}
  Handshake handshake;
  std::unique_ptr<PacketCipher> out;
  std::unique_ptr<PacketCipher> in;
  std::deque<Bytes> outbox;

  void queue(std::vector<HandshakeOutput>& outputs) {
    for (auto& output : outputs) {
      if (output.isNewKeys()) out = std::move(output.switchTo);
      outbox.push_back(std::move(output.payload));
    }
    outputs.clear();
  }
  void start() {
    std::vector<HandshakeOutput> outputs;
    if (auto kexInit = handshake.start()) outputs.push_back(std::move(*kexInit));
    queue(outputs);
  }
  runtime::Error receive(const Bytes& payload) {
    std::vector<HandshakeOutput> outputs;
    std::unique_ptr<PacketCipher> cipherIn;
    auto err = handshake.onMessage(payload, outputs, cipherIn);
    // Set only by a message that switches the receiving direction; otherwise the old cipher stays.
    // Replies are queued even when an error is returned.
    if (cipherIn) in = std::move(cipherIn);
    queue(outputs);
    return err;
  }
};

// Delivers queued messages both ways until both sides are quiet; the first error stops.
runtime::Error pump(Side& a, Side& b) {
  // Takes at most one message from each side per turn. Replies made by receive() join the queues
  // and keep the loop going; after an error the undelivered messages stay queued.
  while (!a.outbox.empty() || !b.outbox.empty()) {
    for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      if (from->outbox.empty()) continue;
      const Bytes message = std::move(from->outbox.front());
      from->outbox.pop_front();
      if (message[0] == msg::kExtInfo) continue;  // the transport's business
      if (auto err = to->receive(message)) return err;
    }
  }
  return {};
}

// Both ends get the same sequence number, so a failure points to the keys. A cipher that counts
// its own packets moves on with each call, so a pair must be used in step.
bool carries(PacketCipher& sealer, PacketCipher& opener) {
  Bytes packet{0, 0, 0, 16};
  packet.resize(4 + 16 + sealer.tagSize(), 0x61);
  sealer.seal(3, packet);
  return opener.open(3, packet);
}

TEST(HandshakeTest, BothRolesAgreeOnKeysThatFitEachOther) {
  Side client(Role::client);
  Side server(Role::server);
  client.start();
  server.start();
  ASSERT_FALSE(pump(client, server));
  EXPECT_EQ(client.handshake.exchanges(), 1u);
  EXPECT_EQ(server.handshake.exchanges(), 1u);
  EXPECT_EQ(client.handshake.sessionId(), server.handshake.sessionId());
  EXPECT_TRUE(client.handshake.strictKex());
  EXPECT_TRUE(server.handshake.peerWantsExtInfo());
  ASSERT_TRUE(client.out && client.in && server.out && server.in);
  EXPECT_TRUE(carries(*client.out, *server.in));
  EXPECT_TRUE(carries(*server.out, *client.in));
  // Comes last for these ciphers: it seals with client.out without server.in opening the packet,
  // which puts counting ciphers out of step. The re-key brings new ones.
  EXPECT_FALSE(carries(*client.out, *client.in));  // each direction has its own keys

  // A re-key started by the server: new keys, same session id.
  const Bytes sessionId = client.handshake.sessionId();
  // Only the server starts; the client has to answer with its own KEXINIT from within receive(),
  // or the second exchange could not complete.
  server.start();
  ASSERT_FALSE(pump(client, server));
  EXPECT_EQ(client.handshake.exchanges(), 2u);
  EXPECT_EQ(client.handshake.sessionId(), sessionId);
  EXPECT_NE(client.handshake.exchangeHash(), sessionId);
  EXPECT_TRUE(carries(*client.out, *server.in));
}

TEST(HandshakeTest, ThePeerMaySendOnlyTransportMessagesBetweenItsKexInitAndNewKeys) {
  Side client(Role::client);
  Side server(Role::server);
  client.start();
  server.start();
  ASSERT_FALSE(pump(client, server));

  server.start();
  // Before the server's KEXINIT arrives, its channel data is fine.
  EXPECT_FALSE(client.handshake.onOtherMessage(msg::kChannelData));
  // Handed over without pump(), which would run the exchange to its end and close the interval
  // being tested.
  ASSERT_FALSE(client.receive(server.outbox.front()));
  server.outbox.pop_front();
  EXPECT_TRUE(client.handshake.holdingWrites());
  EXPECT_FALSE(client.handshake.onOtherMessage(msg::kIgnore));
  EXPECT_TRUE(isSsh(client.handshake.onOtherMessage(msg::kChannelData), SshErrorKind::unexpectedMessage));
  EXPECT_TRUE(isSsh(client.handshake.onOtherMessage(msg::kServiceAccept), SshErrorKind::unexpectedMessage));
}

TEST(HandshakeTest, MessagesOutOfTurnAreRefused) {
  struct Case {
    const char* name;
    Role role;
    bool afterPeerKexInit;
    Bytes message;
  };
  const Case cases[] = {
      {"NEWKEYS before any agreement", Role::client, false, Bytes{msg::kNewKeys}},
      {"ECDH reply before KEXINIT", Role::client, false, Bytes{msg::kKexEcdhReply, 0, 0, 0, 0}},
      {"ECDH init sent to a client", Role::client, true, WireWriter().byte(msg::kKexEcdhInit).string(Bytes(32, 9)).take()},
      {"unknown key exchange message", Role::server, true, Bytes{40}},
  };
  for (const auto& c : cases) {
    Side side(c.role);
    Side peer(c.role == Role::client ? Role::server : Role::client);
    side.start();
    peer.start();
    // Without the peer's KEXINIT the side has started but nothing is agreed. With it the exchange
    // is under way, and only the message itself is out of place.
    if (c.afterPeerKexInit) {
      ASSERT_FALSE(side.receive(peer.outbox.front())) << c.name;
    }
    EXPECT_TRUE(isSsh(side.receive(c.message), SshErrorKind::unexpectedMessage)) << c.name;
  }
}

TEST(HandshakeTest, ASecondKexInitDuringAnExchangeIsRefused) {
  Side server(Role::server);
  Side client(Role::client);
  client.start();
  const Bytes kexInit = client.outbox.front();
  // The server was not started, so it has to join the exchange on the peer's KEXINIT alone. The
  // identical second one is refused for its timing, not its content.
  ASSERT_FALSE(server.receive(kexInit));
  EXPECT_TRUE(isSsh(server.receive(kexInit), SshErrorKind::unexpectedMessage));
}

TEST(HandshakeTest, AWrongGuessOfTheFirstKexPacketIsDropped) {
  Side server(Role::server);
  KexInit guessing;
  // The guess belongs to the first name, ecdh-sha2-nistp256, while the exchange settles on
  // curve25519-sha256, so the packet that follows has to be skipped.
  guessing.kex = {"ecdh-sha2-nistp256", "curve25519-sha256"};
  guessing.hostKey = {"ssh-ed25519"};
  guessing.ciphersClientToServer = guessing.ciphersServerToClient = {"aes128-gcm@openssh.com"};
  guessing.compressionClientToServer = guessing.compressionServerToClient = {"none"};
  guessing.firstKexPacketFollows = true;
  ASSERT_FALSE(server.receive(guessing.encode()));
  // Removes what the server queued on the KEXINIT, so an empty outbox below proves the guessed
  // packet got no answer.
  server.outbox.clear();
  // The guessed packet (for the other method) is dropped without an answer ...
  ASSERT_FALSE(server.receive(WireWriter().byte(msg::kKexEcdhInit).string(Bytes(65, 4)).take()));
  EXPECT_TRUE(server.outbox.empty());
  // ... and the real one is answered.
  Curve25519Exchange mine(crypto::defaultRandomSource());
  ASSERT_FALSE(server.receive(WireWriter().byte(msg::kKexEcdhInit).string(mine.publicKey()).take()));
  ASSERT_FALSE(server.outbox.empty());
  EXPECT_EQ(server.outbox.front()[0], msg::kKexEcdhReply);
}

TEST(HandshakeTest, ALowOrderPublicValueFailsTheExchange) {
  Side server(Role::server);
  Side client(Role::client);
  client.start();
  ASSERT_FALSE(server.receive(client.outbox.front()));
  // The message has the right length and comes in its turn, so the value itself must cause the
  // refusal: with a low order point X25519 gives the same shared secret whatever the private key.
  // Hence kexFailed, not unexpectedMessage.
  EXPECT_TRUE(isSsh(server.receive(WireWriter().byte(msg::kKexEcdhInit).string(Bytes(32, 0)).take()),
                    SshErrorKind::kexFailed));
}

}  // namespace
}  // namespace korvel::ssh
