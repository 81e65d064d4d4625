#include "lib/ssh/transport.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/tcp_conn.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/packet.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/transport_test_support.h"
#include "lib/ssh/wire.h"
#include "lib/time/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace korvel::ssh {
namespace {

using namespace std::chrono_literals;
using runtime::conntest::bytes;
using transporttest::clientSettings;
using transporttest::ecdsaHostKey;
using transporttest::ed25519HostKey;
using transporttest::rsaHostKey;
using transporttest::serverSettings;
using transporttest::spawnOn;
using transporttest::Spawned;
using transporttest::TransportFixture;

// Numbered payloads (shaped like channel data) so that the receiver checks order and size.
Bytes numbered(int index, std::size_t size) {
  Bytes payload(size, static_cast<std::uint8_t>(index));
  payload[0] = msg::kChannelData;
  for (int i = 0; i < 4; ++i) payload[1 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));
  return payload;
}

// Writes `count` numbered payloads, asking for a re-key before payload `rekeyAt`.
asio::awaitable<runtime::Error> sendNumbered(std::shared_ptr<Transport> t, int count, std::size_t size, int rekeyAt) {
  for (int i = 0; i < count; ++i) {
    if (i == rekeyAt) {
      if (auto err = t->requestKeyExchange()) co_return err;
    }
    if (auto err = co_await t->writePacket(numbered(i, size))) co_return err;
  }
  co_return runtime::Error();
}

asio::awaitable<runtime::Error> receiveNumbered(std::shared_ptr<Transport> t, int count, std::size_t size) {
  for (int i = 0; i < count; ++i) {
    auto payload = co_await t->readPacket();
    if (!payload) co_return payload.error();
    if (*payload != numbered(i, size)) {
      co_return runtime::Error::make(runtime::ErrorKind::other, "payload " + std::to_string(i) + " differs");
    }
  }
  co_return runtime::Error();
}

asio::awaitable<bool> disconnectWith(std::shared_ptr<Transport> t, std::uint32_t reason, std::string text) {
  co_await t->disconnect(reason, std::move(text));
  co_return true;
}

asio::awaitable<runtime::Result<Bytes>> readOne(std::shared_ptr<Transport> t) { co_return co_await t->readPacket(); }

struct AlgorithmCase {
  std::string cipher;
  std::string hostKeyAlgorithm;
};

class TransportAlgorithmsTest : public TransportFixture, public ::testing::WithParamInterface<AlgorithmCase> {};

TEST_P(TransportAlgorithmsTest, HandshakeAgreesAndCarriesDataBothWays) {
  const auto& param = GetParam();
  const std::string keyType = keyTypeForAlgorithm(param.hostKeyAlgorithm);
  auto hostKey = keyType == kKeyTypeRsa ? rsaHostKey() : keyType == kKeyTypeEcdsaP256 ? ecdsaHostKey()
                                                                                      : ed25519HostKey();
  auto client = clientSettings(hostKey->publicKey());
  client.algorithms.ciphers = {param.cipher};
  client.algorithms.hostKey = {param.hostKeyAlgorithm};
  // The server holds another key too, so that it has to pick the offered one.
  auto [c, s] = startBoth(client, serverSettings({ecdsaHostKey(), hostKey, ed25519HostKey()}));
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(s) << s.error();
  for (const auto* t : {&*c, &*s}) {
    const auto algorithms = (*t)->algorithms();
    EXPECT_EQ(algorithms.kex, alg::kCurve25519Sha256);
    EXPECT_EQ(algorithms.hostKey, param.hostKeyAlgorithm);
    EXPECT_EQ(algorithms.cipherClientToServer, param.cipher);
    EXPECT_EQ(algorithms.cipherServerToClient, param.cipher);
    EXPECT_TRUE(algorithms.strictKex);
    EXPECT_EQ((*t)->keyExchanges(), 1u);
    EXPECT_EQ((*t)->hostKey(), hostKey->publicKey());
  }
  EXPECT_EQ((*c)->sessionId().size(), 32u);
  EXPECT_EQ((*c)->sessionId(), (*s)->sessionId());
  EXPECT_EQ((*c)->exchangeHash(), (*s)->exchangeHash());
  EXPECT_EQ((*c)->peerVersion(), (*s)->localVersion());

  auto toServer = spawnOn(rt, sendNumbered(*c, 3, 20000, -1));
  auto atServer = spawnOn(rt, receiveNumbered(*s, 3, 20000));
  auto toClient = spawnOn(rt, sendNumbered(*s, 3, 33000, -1));
  auto atClient = spawnOn(rt, receiveNumbered(*c, 3, 33000));
  clock.runUntilIdle();
  EXPECT_FALSE(toServer.value());
  EXPECT_FALSE(atServer.value());
  EXPECT_FALSE(toClient.value());
  EXPECT_FALSE(atClient.value());
  // The server's EXT_INFO came right after its NEWKEYS, before anything the client read.
  auto sigAlgs = (*c)->serverSigAlgs();
  ASSERT_TRUE(sigAlgs);
  EXPECT_EQ(sigAlgs->front(), "ssh-ed25519");
}

INSTANTIATE_TEST_SUITE_P(
    Algorithms, TransportAlgorithmsTest,
    ::testing::Values(AlgorithmCase{"aes128-gcm@openssh.com", "ssh-ed25519"},
                      AlgorithmCase{"aes256-gcm@openssh.com", "ecdsa-sha2-nistp256"},
                      AlgorithmCase{"chacha20-poly1305@openssh.com", "rsa-sha2-512"},
                      AlgorithmCase{"aes128-gcm@openssh.com", "rsa-sha2-256"},
                      AlgorithmCase{"chacha20-poly1305@openssh.com", "ssh-ed25519"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(TransportFixture, TheLibsshAliasOfTheKeyExchangeWorks) {
  auto client = clientSettings(ed25519HostKey()->publicKey());
  client.algorithms.kex = {std::string(alg::kCurve25519Sha256Libssh)};
  auto [c, s] = startBoth(client, serverSettings());
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ((*c)->algorithms().kex, alg::kCurve25519Sha256Libssh);
}

TEST_F(TransportFixture, NoCommonAlgorithmFailsBothSides) {
  auto client = clientSettings(ed25519HostKey()->publicKey());
  client.algorithms.ciphers = {std::string(alg::kAes128Gcm)};
  auto server = serverSettings();
  server.algorithms.ciphers = {std::string(alg::kChacha20Poly1305)};
  auto [c, s] = startBoth(client, server);
  EXPECT_TRUE(isSsh(c.error(), SshErrorKind::noCommonAlgorithm)) << c.error();
  EXPECT_FALSE(s);
}

TEST_F(TransportFixture, UnknownAlgorithmsInTheOfferAreRefusedBeforeDialling) {
  auto client = clientSettings(ed25519HostKey()->publicKey());
  client.algorithms.ciphers = {"aes128-ctr"};
  auto result = run(Transport::start(rt, pipe.first, client));
  EXPECT_TRUE(isSsh(result.error(), SshErrorKind::unsupportedAlgorithm)) << result.error();
  EXPECT_TRUE(runtime::is(result.error(), runtime::ErrorKind::invalidArgument));
}

// A host key whose signatures are garbage: the pin check must not get as far as them.
class GarbageSigner final : public HostKeySigner {
 public:
  explicit GarbageSigner(std::shared_ptr<HostKeySigner> inner) : _inner(std::move(inner)) {}
  const PublicKey& publicKey() const override { return _inner->publicKey(); }
  runtime::Result<Bytes> sign(std::string_view algorithm, ByteView) override {
    WireWriter w;
    w.string(algorithm).string(Bytes(64, 0x42));
    return w.take();
  }
  void wipe() override {}

 private:
  std::shared_ptr<HostKeySigner> _inner;
};

TEST_F(TransportFixture, HostKeyPinIsCheckedBeforeTheSignature) {
  struct Case {
    const char* name;
    PublicKey pin;
    SshErrorKind expected;
  };
  const Case cases[] = {
      {"another key pinned", generateEd25519Signer()->publicKey(), SshErrorKind::hostKeyMismatch},
      {"the key pinned, signature bad", ed25519HostKey()->publicKey(), SshErrorKind::hostKeySignatureInvalid},
  };
  for (const auto& c : cases) {
    auto ends = runtime::makePipe(rt);
    auto [client, server] = startBoth(clientSettings(c.pin),
                                      serverSettings({std::make_shared<GarbageSigner>(ed25519HostKey())}),
                                      ends.first, ends.second);
    EXPECT_TRUE(isSsh(client.error(), c.expected)) << c.name << ": " << client.error();
    // The client tells the server why it gives up.
    ASSERT_TRUE(isSsh(server.error(), SshErrorKind::disconnectReceived)) << c.name << ": " << server.error();
    EXPECT_EQ(sshDetail(server.error())->code, disconnect::kHostKeyNotVerifiable) << c.name;
  }
}

TEST_F(TransportFixture, APinnedRsaKeyOffersOnlyRsaAlgorithmsSoTheServerShowsIt) {
  auto [c, s] = startBoth(clientSettings(rsaHostKey()->publicKey()),
                          serverSettings({ed25519HostKey(), ecdsaHostKey(), rsaHostKey()}));
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ((*c)->algorithms().hostKey, alg::kRsaSha2_512);
}

// Inserts one packet into what the server writes: right after its version line, or right
// after its first packet (the KEXINIT), as an attacker on the path could.
class InjectingConn final : public runtime::ConnWrapper {
 public:
  enum class Where { afterVersion, afterKexInit };
  InjectingConn(std::shared_ptr<runtime::Conn> inner, Bytes packet, Where where)
      : ConnWrapper(std::move(inner)), _packet(std::move(packet)), _where(where) {}

  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    if (injected) co_return co_await inner()->write(data);
    // The first write holds the version line and the KEXINIT together.
    std::vector<std::byte> out(data.begin(), data.end());
    const std::string text = runtime::conntest::text(data);
    std::size_t at = text.find("\r\n");
    if (at == std::string::npos) co_return co_await inner()->write(data);
    at += 2;
    if (_where == Where::afterKexInit) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + at;
      at += 4 + ((std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3]);
    }
    if (at > out.size()) co_return co_await inner()->write(data);
    const auto* packet = reinterpret_cast<const std::byte*>(_packet.data());
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), packet, packet + _packet.size());
    injected = true;
    auto result = co_await inner()->write(out);
    co_return runtime::IoResult{result.error ? 0 : data.size(), result.error};
  }

  bool injected = false;

 private:
  Bytes _packet;
  Where _where;
};

Bytes plainPacket(Bytes payload) {
  PacketSealer sealer(kMinPacketSize);
  Bytes wire;
  EXPECT_FALSE(sealer.seal(payload, wire));
  return wire;
}

struct InjectionCase {
  const char* name;
  bool clientStrict;
  InjectingConn::Where where;
  std::uint8_t message;
};

class StrictKexTest : public TransportFixture, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(StrictKexTest, AnInjectedMessageDuringTheInitialExchangeIsFatalOnlyWhenStrict) {
  const auto& param = GetParam();
  const Bytes payload = param.message == msg::kIgnore ? WireWriter().byte(msg::kIgnore).string("x").take()
                                                      : WireWriter().byte(msg::kDebug).boolean(false).string("hi").string("").take();
  auto injecting = std::make_shared<InjectingConn>(pipe.second, plainPacket(payload), param.where);
  auto client = clientSettings(ed25519HostKey()->publicKey());
  client.strictKex = param.clientStrict;
  // AES-GCM counts its own nonces: the packet injected without the server's knowledge
  // shifts only the client's receive sequence number, which this cipher does not use.
  client.algorithms.ciphers = {std::string(alg::kAes256Gcm)};
  auto [c, s] = startBoth(client, serverSettings(), pipe.first, injecting);
  EXPECT_TRUE(injecting->injected);
  if (param.clientStrict) {
    EXPECT_TRUE(isSsh(c.error(), SshErrorKind::strictKexViolation)) << c.error();
    EXPECT_FALSE(s);
    return;
  }
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(s) << s.error();
  EXPECT_FALSE((*c)->algorithms().strictKex);
  auto sent = spawnOn(rt, sendNumbered(*s, 2, 100, -1));
  auto got = spawnOn(rt, receiveNumbered(*c, 2, 100));
  clock.runUntilIdle();
  EXPECT_FALSE(sent.value());
  EXPECT_FALSE(got.value());
}

INSTANTIATE_TEST_SUITE_P(
    Injection, StrictKexTest,
    ::testing::Values(InjectionCase{"strict_ignore_during", true, InjectingConn::Where::afterKexInit, msg::kIgnore},
                      InjectionCase{"strict_debug_during", true, InjectingConn::Where::afterKexInit, msg::kDebug},
                      InjectionCase{"strict_ignore_before_kexinit", true, InjectingConn::Where::afterVersion,
                                    msg::kIgnore},
                      InjectionCase{"lax_ignore_during", false, InjectingConn::Where::afterKexInit, msg::kIgnore},
                      InjectionCase{"lax_debug_before_kexinit", false, InjectingConn::Where::afterVersion,
                                    msg::kDebug}),
    [](const auto& info) { return std::string(info.param.name); });

struct RekeyCase {
  const char* name;
  int clientRekeyAt;
  int serverRekeyAt;
  std::string cipher;
};

class RekeyTest : public TransportFixture, public ::testing::WithParamInterface<RekeyCase> {};

// Both sides stream data at each other while a re-key runs; ChaCha20 binds sequence
// numbers, so both sides must reset them at the same packets.
TEST_P(RekeyTest, ReKeyInTheMiddleOfDataLosesNothing) {
  const auto& param = GetParam();
  auto client = clientSettings(ed25519HostKey()->publicKey());
  client.algorithms.ciphers = {param.cipher};
  auto [c, s] = startBoth(client, serverSettings());
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(s) << s.error();
  const Bytes firstHash = (*c)->exchangeHash();
  constexpr int kCount = 60;
  constexpr std::size_t kSize = 30000;
  auto toServer = spawnOn(rt, sendNumbered(*c, kCount, kSize, param.clientRekeyAt));
  auto atServer = spawnOn(rt, receiveNumbered(*s, kCount, kSize));
  auto toClient = spawnOn(rt, sendNumbered(*s, kCount, kSize, param.serverRekeyAt));
  auto atClient = spawnOn(rt, receiveNumbered(*c, kCount, kSize));
  clock.runUntilIdle();
  ASSERT_TRUE(toServer.done() && atServer.done() && toClient.done() && atClient.done());
  EXPECT_FALSE(toServer.value());
  EXPECT_FALSE(atServer.value());
  EXPECT_FALSE(toClient.value());
  EXPECT_FALSE(atClient.value());
  EXPECT_GE((*c)->keyExchanges(), 2u);
  EXPECT_EQ((*c)->keyExchanges(), (*s)->keyExchanges());
  EXPECT_NE((*c)->exchangeHash(), firstHash);
  EXPECT_EQ((*c)->exchangeHash(), (*s)->exchangeHash());
  EXPECT_EQ((*c)->sessionId(), firstHash);  // the session id stays that of the first exchange
}

INSTANTIATE_TEST_SUITE_P(Sides, RekeyTest,
                         ::testing::Values(RekeyCase{"client", 20, -1, "chacha20-poly1305@openssh.com"},
                                           RekeyCase{"server", -1, 25, "chacha20-poly1305@openssh.com"},
                                           RekeyCase{"both_at_once", 30, 30, "chacha20-poly1305@openssh.com"},
                                           RekeyCase{"client_gcm", 10, -1, "aes128-gcm@openssh.com"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportFixture, ByteLimitStartsReKeysOnItsOwn) {
  auto client = clientSettings(ed25519HostKey()->publicKey());
  client.rekeyAfterBytes = 100 * 1024;
  auto [c, s] = startBoth(client, serverSettings());
  ASSERT_TRUE(c && s);
  auto sent = spawnOn(rt, sendNumbered(*c, 40, 32000, -1));
  auto got = spawnOn(rt, receiveNumbered(*s, 40, 32000));
  // The client must keep reading for its own re-keys to finish.
  auto clientReader = spawnOn(rt, readOne(*c));
  clock.runUntilIdle();
  EXPECT_FALSE(sent.value());
  EXPECT_FALSE(got.value());
  EXPECT_GE((*c)->keyExchanges(), 10u);
  EXPECT_FALSE(clientReader.done());
  (*c)->close();
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(clientReader.value().error(), runtime::ErrorKind::closed));
}

TEST_F(TransportFixture, DisconnectReachesThePeerWithReasonAndText) {
  auto [c, s] = startBoth(clientSettings(ed25519HostKey()->publicKey()), serverSettings());
  ASSERT_TRUE(c && s);
  auto reading = spawnOn(rt, readOne(*c));
  run(disconnectWith(*s, disconnect::kByApplication, "going away"));
  clock.runUntilIdle();
  auto err = reading.value().error();
  ASSERT_TRUE(isSsh(err, SshErrorKind::disconnectReceived)) << err;
  EXPECT_EQ(sshDetail(err)->code, disconnect::kByApplication);
  EXPECT_EQ(sshDetail(err)->peerText, "going away");
  // Later calls answer the same error.
  EXPECT_TRUE(isSsh(run((*c)->writePacket(numbered(0, 10))), SshErrorKind::disconnectReceived));
}

TEST_F(TransportFixture, CloseEndsPendingAndLaterCallsWithTheClosedError) {
  auto [c, s] = startBoth(clientSettings(ed25519HostKey()->publicKey()), serverSettings());
  ASSERT_TRUE(c && s);
  auto reading = spawnOn(rt, readOne(*c));
  clock.runUntilIdle();
  (*c)->close();
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(reading.value().error(), runtime::ErrorKind::closed));
  EXPECT_TRUE(runtime::is(run((*c)->writePacket(numbered(0, 10))), runtime::ErrorKind::closed));
  // The server reads the end of the stream, marked as the peer going away without a word.
  auto serverRead = run(readOne(*s));
  EXPECT_TRUE(runtime::is(serverRead.error(), runtime::ErrorKind::endOfStream)) << serverRead.error();
  EXPECT_TRUE(isSsh(serverRead.error(), SshErrorKind::peerClosed)) << serverRead.error();
}

TEST_F(TransportFixture, AnOversizedPayloadIsRefusedAndTheTransportGoesOn) {
  auto [c, s] = startBoth(clientSettings(ed25519HostKey()->publicKey()), serverSettings());
  ASSERT_TRUE(c && s);
  EXPECT_GE((*c)->maxPayloadSize(), 32768u + 64);
  EXPECT_TRUE(isSsh(run((*c)->writePacket(Bytes((*c)->maxPayloadSize() + 1, 94))), SshErrorKind::packetTooLarge));
  auto sent = spawnOn(rt, sendNumbered(*c, 1, (*c)->maxPayloadSize(), -1));
  auto got = spawnOn(rt, receiveNumbered(*s, 1, (*c)->maxPayloadSize()));
  clock.runUntilIdle();
  EXPECT_FALSE(sent.value());
  EXPECT_FALSE(got.value());
}

TEST_F(TransportFixture, ConnectionDeadlinesBoundTheHandshakeAndPassThroughUnchanged) {
  // The server end reads the client's bytes and never answers.
  auto silent = spawnOn(rt, runtime::conntest::readSome(pipe.second, 4096));
  pipe.first->setDeadline(clock.now() + 5s);
  auto started = spawnOn(rt, Transport::start(rt, pipe.first, clientSettings(ed25519HostKey()->publicKey())));
  clock.runUntilIdle();
  EXPECT_FALSE(started.done());
  clock.advance(5s);
  ASSERT_TRUE(started.done());
  const auto err = started.value().error();
  EXPECT_TRUE(runtime::is(err, runtime::deadlineError())) << err;
  EXPECT_TRUE(err.isTimeout());
  EXPECT_FALSE(sshErrorKind(err));
}

// Writes `text` to the client as a server would, then reads what the client sends.
asio::awaitable<runtime::IoResult> writeText(std::shared_ptr<runtime::Conn> conn, std::string text) {
  co_return co_await conn->write(bytes(text));
}

TEST_F(TransportFixture, VersionExchangeRules) {
  struct Case {
    const char* name;
    std::string serverSends;
    bool versionMismatch;
  };
  std::string manyLines;
  for (int i = 0; i < 100; ++i) manyLines += "line " + std::to_string(i) + "\r\n";
  // Few lines, each within its own bound, but 20 KB of them.
  std::string muchText;
  for (int i = 0; i < 20; ++i) muchText += std::string(1000, 'b') + "\r\n";
  const Case cases[] = {
      {"protocol 1", "SSH-1.5-old\r\n", true},
      {"too many lines first", manyLines + "SSH-2.0-x\r\n", true},
      {"an overlong line", std::string(2000, 'a') + "\r\n", true},
      {"version line over 255 bytes", "SSH-2.0-" + std::string(250, 'v') + "\r\n", true},
      {"too much text first", muchText + "SSH-2.0-x\r\n", true},
  };
  for (const auto& c : cases) {
    auto ends = runtime::makePipe(rt);
    auto drain = spawnOn(rt, runtime::conntest::readSome(ends.second, 4096));
    auto writer = spawnOn(rt, writeText(ends.second, c.serverSends));
    auto started = spawnOn(rt, Transport::start(rt, ends.first, clientSettings(ed25519HostKey()->publicKey())));
    clock.runUntilIdle();
    ASSERT_TRUE(started.done()) << c.name;
    EXPECT_EQ(isSsh(started.value().error(), SshErrorKind::versionMismatch), c.versionMismatch)
        << c.name << ": " << started.value().error();
    ends.second->close();
    clock.runUntilIdle();
  }
}

// A peer that sends one line a second and never its version line (or, with
// `versionAfter`, its version line after that many lines and then nothing more).
// Answers the number of lines written.
asio::awaitable<int> trickleLines(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> conn, int versionAfter) {
  for (int i = 0;; ++i) {
    const std::string line = i == versionAfter ? "SSH-2.0-slow\r\n" : "line " + std::to_string(i) + "\r\n";
    if (!(co_await conn->write(bytes(line))).ok() || i == versionAfter) co_return i;
    if (co_await runtime::sleepFor(rt, 1s)) co_return i + 1;
  }
}

// The version line has a time limit of its own, which the connection's deadlines do not
// need to supply; it ends once the line is in.
TEST_F(TransportFixture, VersionLineHasATimeLimitOfItsOwn) {
  struct Case {
    const char* name;
    std::optional<time::Duration> limit;  // none: the default
    int versionAfter;                     // -1: never
    time::Duration endsAfter;             // zero: still going after a minute
  };
  const Case cases[] = {
      {"a trickle of lines, default limit", std::nullopt, -1, kDefaultVersionTimeout},
      {"a trickle of lines, 5 s limit", 5s, -1, 5s},
      {"the version after 3 s, then silence", 5s, 3, time::Duration::zero()},
  };
  for (const auto& c : cases) {
    auto ends = runtime::makePipe(rt);
    auto drain = spawnOn(rt, runtime::conntest::readSome(ends.second, 4096));
    auto peer = spawnOn(rt, trickleLines(rt, ends.second, c.versionAfter));
    auto settings = clientSettings(ed25519HostKey()->publicKey());
    if (c.limit) settings.versionTimeout = *c.limit;
    const time::MonoTime began = clock.now();
    auto started = spawnOn(rt, Transport::start(rt, ends.first, std::move(settings)));
    if (c.endsAfter == time::Duration::zero()) {
      clock.advance(60s);
      EXPECT_FALSE(started.done()) << c.name << ": the limit is only for the version line";
    } else {
      clock.advance(c.endsAfter - 1ms);
      EXPECT_FALSE(started.done()) << c.name;
      clock.advance(1ms);
      ASSERT_TRUE(started.done()) << c.name;
      const auto err = started.value().error();
      EXPECT_TRUE(isSsh(err, SshErrorKind::versionTimeout)) << c.name << ": " << err;
      EXPECT_TRUE(err.isTimeout()) << c.name << ": " << err;
      EXPECT_EQ(clock.now() - began, c.endsAfter) << c.name;
    }
    ends.first->close();
    ends.second->close();
    clock.runUntilIdle();
  }
}

// Prefixes the server's first write with lines before its version, as servers may.
class BannerConn final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    if (_sent) co_return co_await inner()->write(data);
    _sent = true;
    auto out = bytes("Welcome to the test server\r\nsecond line\n");
    const std::size_t prefix = out.size();
    out.insert(out.end(), data.begin(), data.end());
    auto result = co_await inner()->write(out);
    co_return runtime::IoResult{result.bytes >= prefix ? result.bytes - prefix : 0, result.error};
  }

 private:
  bool _sent = false;
};

TEST_F(TransportFixture, ClientSkipsLinesBeforeTheServersVersion) {
  auto banner = std::make_shared<BannerConn>(pipe.second);
  auto [c, s] = startBoth(clientSettings(ed25519HostKey()->publicKey()), serverSettings(), pipe.first, banner);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ((*c)->peerVersion(), (*s)->localVersion());
  EXPECT_EQ((*s)->peerVersion(), "SSH-2.0-KorvelSSH_1.0");
}

TEST_F(TransportFixture, ServerRefusesLinesBeforeTheClientsVersion) {
  auto banner = std::make_shared<BannerConn>(pipe.first);
  auto [c, s] = startBoth(clientSettings(ed25519HostKey()->publicKey()), serverSettings(), banner, pipe.second);
  EXPECT_TRUE(isSsh(s.error(), SshErrorKind::versionMismatch)) << s.error();
  EXPECT_FALSE(c);
}

TEST(TransportSettingsTest, SupportedAlgorithmsAreWhatIsImplemented) {
  const auto& supported = supportedAlgorithms();
  EXPECT_EQ(supported.kex, (std::vector<std::string>{"curve25519-sha256", "curve25519-sha256@libssh.org"}));
  EXPECT_EQ(supported.ciphers, (std::vector<std::string>{"aes128-gcm@openssh.com", "aes256-gcm@openssh.com",
                                                         "chacha20-poly1305@openssh.com"}));
  EXPECT_EQ(supported.hostKey, (std::vector<std::string>{"ssh-ed25519", "ecdsa-sha2-nistp256", "rsa-sha2-512",
                                                         "rsa-sha2-256"}));
  EXPECT_TRUE(supported.macs.empty());
}

}  // namespace
}  // namespace korvel::ssh

namespace korvel::ssh {
namespace {

// Several writers tag their payloads; the reader checks each writer's order. Writer 0 asks
// for a key exchange halfway unless `reKeyHalfway` is false.
asio::awaitable<runtime::Error> sendTagged(std::shared_ptr<Transport> t, int writer, int count, std::size_t size = 0,
                                           bool reKeyHalfway = true) {
  for (int i = 0; i < count; ++i) {
    Bytes payload = numbered(i, size != 0 ? size : 2000 + 1000 * writer);
    payload[5] = static_cast<std::uint8_t>(writer);
    if (reKeyHalfway && i == count / 2 && writer == 0) (void)t->requestKeyExchange();
    if (auto err = co_await t->writePacket(std::move(payload))) co_return err;
  }
  co_return runtime::Error();
}

// Checks each writer's order, signals `complete` once all arrived and keeps reading (a
// key exchange the peer starts later needs a reader) until the transport closes.
asio::awaitable<runtime::Error> receiveTagged(std::shared_ptr<Transport> t, int writers, int count,
                                              runtime::Chan<bool> complete) {
  std::vector<int> next(static_cast<std::size_t>(writers), 0);
  for (int n = 0; n < writers * count; ++n) {
    auto payload = co_await t->readPacket();
    if (!payload) co_return payload.error();
    const int writer = (*payload)[5];
    const int index = ((*payload)[1] << 24) | ((*payload)[2] << 16) | ((*payload)[3] << 8) | (*payload)[4];
    if (writer >= writers || index != next[static_cast<std::size_t>(writer)]++) {
      co_return runtime::Error::make(runtime::ErrorKind::other, "out of order");
    }
  }
  complete.trySend(true);
  for (;;) {
    auto more = co_await t->readPacket();
    if (!more) co_return runtime::is(more.error(), runtime::ErrorKind::closed) ? runtime::Error() : more.error();
  }
}

asio::awaitable<bool> waitFor(runtime::Chan<bool> signal) { co_return (co_await signal.recv()).ok(); }

// Where the readers of a transfer meet after their first packet, when each has made its
// first read: a reader on the runtime's one thread would otherwise read for as long as its
// socket has bytes before the next reader had its turn.
struct FirstReads {
  explicit FirstReads(int readers) : readers(readers) {}
  int readers;
  runtime::Chan<bool> arrived{16};
  runtime::Chan<bool> go{16};
};

asio::awaitable<bool> letGoTogether(std::shared_ptr<FirstReads> gate) {
  for (int i = 0; i < gate->readers; ++i) {
    if (!(co_await gate->arrived.recv())) co_return false;
  }
  for (int i = 0; i < gate->readers; ++i) gate->go.trySend(true);
  co_return true;
}

// Reads `writers` times `count` tagged payloads of `size` bytes (sendTagged), each writer's
// in its order and whole; with a `gate`, waits there after the first.
asio::awaitable<runtime::Error> receiveInOrder(std::shared_ptr<Transport> t, int writers, int count,
                                               std::size_t size, std::shared_ptr<FirstReads> gate = nullptr) {
  std::vector<int> next(static_cast<std::size_t>(writers), 0);
  for (int n = 0; n < writers * count; ++n) {
    auto payload = co_await t->readPacket();
    if (n == 0 && gate) {
      gate->arrived.trySend(true);
      (void)co_await gate->go.recv();
    }
    if (!payload) co_return payload.error();
    const int writer = (*payload)[5];
    if (writer >= writers) co_return runtime::Error::make(runtime::ErrorKind::other, "no such writer");
    Bytes expected = numbered(next[static_cast<std::size_t>(writer)]++, size);
    expected[5] = static_cast<std::uint8_t>(writer);
    if (*payload != expected) co_return runtime::Error::make(runtime::ErrorKind::other, "payload differs");
  }
  co_return runtime::Error();
}

// Bulk reads on a runtime of real time with one thread, as the product runs it: while
// more than one connection reads in bulk, the packets after the first of a read are opened
// on the opening thread.
class OpenAheadTest : public ::testing::Test {
 protected:
  // A connection that flips one byte of what it reads, at stream offset `at`.
  class FlippingConn final : public runtime::ConnWrapper {
   public:
    FlippingConn(std::shared_ptr<runtime::Conn> inner, std::uint64_t at) : ConnWrapper(std::move(inner)), _at(at) {}
    asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override {
      auto result = co_await ConnWrapper::read(buffer);
      if (_at >= _offset && _at < _offset + result.bytes) buffer[_at - _offset] ^= std::byte{0x40};
      _offset += result.bytes;
      co_return result;
    }

   private:
    std::uint64_t _at;
    std::uint64_t _offset = 0;
  };

  struct Pair {
    std::shared_ptr<Transport> client;
    std::shared_ptr<Transport> server;
    runtime::Error received;
  };

  // `pairs` clients at once each read what 8 tasks of their server send, 40 payloads of
  // 30000 bytes a task, re-keying every 512 KiB; the first client's connection flips the
  // byte at `flipAt` (none when 0).
  void transfer(std::size_t pairs, std::uint64_t flipAt) {
    constexpr int kWriters = 8;
    constexpr int kCount = 40;
    constexpr std::size_t kSize = 30000;
    for (std::size_t i = 0; i < pairs; ++i) {
      auto pipe = overTcp ? tcpPair() : runtime::makePipe(rt);
      std::shared_ptr<runtime::Conn> clientEnd = pipe.first;
      if (i == 0 && flipAt != 0) clientEnd = std::make_shared<FlippingConn>(pipe.first, flipAt);
      auto settings = clientSettings(ed25519HostKey()->publicKey());
      settings.algorithms.ciphers = {std::string(alg::kAes128Gcm)};
      settings.rekeyAfterBytes = 512 * 1024;
      auto c = spawnOn(rt, Transport::start(rt, clientEnd, settings));
      auto s = spawnOn(rt, Transport::start(rt, pipe.second, serverSettings()));
      ASSERT_TRUE(c.waitDone() && s.waitDone());
      ASSERT_TRUE(c.value()) << c.value().error();
      ASSERT_TRUE(s.value()) << s.value().error();
      made.push_back({*c.value(), *s.value(), {}});
      serverEnds.push_back(pipe.second);
    }
    std::vector<Spawned<runtime::Error>> tasks;
    std::vector<Spawned<runtime::Error>> readers;
    runtime::Chan<bool> none(1);
    for (auto& pair : made) {
      // The re-keys are the client's: one the server asked for before the client reads would
      // hold the server's writes before its socket is full.
      for (int w = 0; w < kWriters; ++w) {
        tasks.push_back(spawnOn(rt, sendTagged(pair.server, w, kCount, kSize, false)));
      }
      // The server reads too: the client's re-keys need its answers.
      tasks.push_back(spawnOn(rt, receiveTagged(pair.server, 0, 0, none)));
    }
    // Over TCP the clients start reading once their sockets are full, as a client behind
    // on a fast transfer finds them.
    if (overTcp) {
      for (auto& end : serverEnds) ASSERT_TRUE(runtime::conntest::waitUntilParked(*end, 0, 1));
    }
    // The readers go on together once each has made its first read (FirstReads).
    auto gate = std::make_shared<FirstReads>(static_cast<int>(made.size()));
    auto together = spawnOn(rt, letGoTogether(gate));
    for (auto& pair : made) {
      readers.push_back(spawnOn(rt, receiveInOrder(pair.client, kWriters, kCount, kSize, gate)));
    }
    ASSERT_TRUE(together.waitDone());
    for (std::size_t i = 0; i < made.size(); ++i) {
      ASSERT_TRUE(readers[i].waitDone());
      made[i].received = readers[i].value();
    }
    for (auto& pair : made) {
      pair.client->close();
      pair.server->close();
    }
    for (auto& task : tasks) ASSERT_TRUE(task.waitDone());
  }

  // Both ends on the test's runtime, over loopback TCP. The socket buffers have fixed sizes:
  // grown by the kernel they could hold most of the transfer, so that the server's writes
  // never wait and each re-key waits behind megabytes; the client's holds more than one of
  // the transport's reads, so what follows a read is there for the opening thread.
  runtime::PipeEnds tcpPair() {
    runtime::conntest::LoopbackTcpPair loopback;
    EXPECT_TRUE(loopback.open(rt, "127.0.0.1"));
    loopback.client->set_option(asio::socket_base::receive_buffer_size(1024 * 1024));
    loopback.server->set_option(asio::socket_base::send_buffer_size(128 * 1024));
    const auto protocol = loopback.server->local_endpoint().protocol();
    asio::ip::tcp::socket server(rt.executor(), protocol, loopback.server->release());
    return {runtime::TcpConn::adopt(rt, std::move(*loopback.client)), runtime::TcpConn::adopt(rt, std::move(server))};
  }

  time::SystemClock clock;
  runtime::Runtime rt{clock, runtime::Runtime::Options{.threads = 1}};
  bool overTcp = false;
  std::vector<Pair> made;
  std::vector<std::shared_ptr<runtime::Conn>> serverEnds;
};

TEST_F(OpenAheadTest, PacketsOfTwoBulkReadersAreOpenedAheadAndArriveWholeAcrossReKeys) {
  transfer(2, 0);
  for (const auto& pair : made) {
    EXPECT_FALSE(pair.received) << pair.received;
    EXPECT_GT(pair.client->packetsOpenedAhead(), 0u);
    EXPECT_GE(pair.client->keyExchanges(), 10u);
    EXPECT_EQ(pair.server->packetsOpenedAhead(), 0u);  // it read nothing in bulk
  }
}

TEST_F(OpenAheadTest, OverTcpTheOpeningThreadAlsoReadsWhatFollowsAndItAllArrivesWhole) {
  overTcp = true;
  transfer(2, 0);
  for (const auto& pair : made) {
    EXPECT_FALSE(pair.received) << pair.received;
    EXPECT_GT(pair.client->packetsOpenedAhead(), 0u);
    EXPECT_GT(pair.client->bytesReadAhead(), 0u);
    EXPECT_GE(pair.client->keyExchanges(), 5u);
  }
}

TEST_F(OpenAheadTest, ALoneBulkReaderOpensItsPacketsWhereItReadsThem) {
  transfer(1, 0);
  EXPECT_FALSE(made[0].received) << made[0].received;
  EXPECT_EQ(made[0].client->packetsOpenedAhead(), 0u);
}

TEST_F(OpenAheadTest, APacketWhoseTagFailsEndsTheTransportWhenTheReaderGetsThere) {
  transfer(2, 5'000'000);
  EXPECT_TRUE(isSsh(made[0].received, SshErrorKind::macFailure)) << made[0].received;
  EXPECT_TRUE(isSsh(made[0].client->error(), SshErrorKind::macFailure)) << made[0].client->error();
  EXPECT_GT(made[0].client->packetsOpenedAhead(), 0u);
  EXPECT_FALSE(made[1].received) << made[1].received;
}

// The same transport code on a pool of threads (run under ThreadSanitizer in the
// sanitizer build): concurrent writers, readers on both sides and re-keys from both.
TEST(TransportThreadsTest, ConcurrentWritersAndReKeysOnAThreadPool) {
  time::SystemClock clock;
  runtime::Runtime::Options options;
  options.threads = 4;
  runtime::Runtime rt(clock, options);
  auto pipe = runtime::makePipe(rt);
  auto c = spawnOn(rt, Transport::start(rt, pipe.first, clientSettings(ed25519HostKey()->publicKey())));
  auto s = spawnOn(rt, Transport::start(rt, pipe.second, serverSettings()));
  ASSERT_TRUE(c.waitDone() && s.waitDone());
  ASSERT_TRUE(c.value()) << c.value().error();
  ASSERT_TRUE(s.value()) << s.value().error();
  auto client = *c.value();
  auto server = *s.value();
  constexpr int kWriters = 4;
  constexpr int kCount = 50;
  std::vector<Spawned<runtime::Error>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(spawnOn(rt, sendTagged(client, w, kCount)));
    writers.push_back(spawnOn(rt, sendTagged(server, w, kCount)));
  }
  runtime::Chan<bool> serverComplete(1);
  runtime::Chan<bool> clientComplete(1);
  auto serverReader = spawnOn(rt, receiveTagged(server, kWriters, kCount, serverComplete));
  auto clientReader = spawnOn(rt, receiveTagged(client, kWriters, kCount, clientComplete));
  for (auto& writer : writers) {
    ASSERT_TRUE(writer.waitDone());
    EXPECT_FALSE(writer.value()) << writer.value();
  }
  auto serverDone = spawnOn(rt, waitFor(serverComplete));
  auto clientDone = spawnOn(rt, waitFor(clientComplete));
  ASSERT_TRUE(serverDone.waitDone() && clientDone.waitDone());
  EXPECT_GE(client->keyExchanges(), 2u);
  client->close();
  server->close();
  ASSERT_TRUE(serverReader.waitDone() && clientReader.waitDone());
  EXPECT_FALSE(clientReader.value()) << clientReader.value();
}

}  // namespace
}  // namespace korvel::ssh
