/*
 * Runs logins between the client and a server over a pipe and checks what each end reports. Time
 * is virtual, so a test spawns both ends, then drives the clock, and only then reads the results.
 * Most tests use the library's own server, with faults switched on through its settings, while
 * scriptedServer answers packet by packet at the transport level. The case tables feed the
 * parameterised tests and supply their name suffixes.
 */
#include "lib/ssh/auth_client.h"
#include "lib/ssh/auth_server.h"
#include "lib/ssh/client.h"
#include "lib/ssh/server.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/userauth_messages.h"
#include "lib/ssh/tests/session_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel::ssh {
namespace {

using namespace std::chrono_literals;
using namespace sessiontest;

// Authentication between our client and our server role on virtual time.
class AuthTest : public ::testing::Test {
 protected:
  // The runtime is constructed from this clock, so the clock has to be declared first; it is then
  // also destroyed last.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  Keys keys;

  struct Outcome {
    DialResult client;
    runtime::Result<std::shared_ptr<ServerConnection>> server;
  };

  // Runs both ends until nothing is left to do. A result is read only from an end that is done, so
  // a login that hangs fails the expectations here and hands the test an empty result.
  Outcome dial(ClientSettings client, ServerSettings server) {
    auto d = dialOverPipe(rt, std::move(client), std::move(server));
    clock.runUntilIdle();
    EXPECT_TRUE(d.client.done());
    EXPECT_TRUE(d.server.done());
    Outcome out{d.client.done() ? d.client.value() : DialResult{},
                d.server.done() ? d.server.value() : runtime::Result<std::shared_ptr<ServerConnection>>()};
    return out;
  }
};

// The pipelined paths and the ordinary one, each against a server that takes, refuses
// with FAILURE or refuses with DISCONNECT.
struct PipelineCase {
  // Becomes the suffix of the test name, so it must be unique within its table and use only
  // letters, digits and underscores.
  const char* name;
  bool askPipelined;
  PipelinedRefusal serverRefuses;
  PipelinedAuthOutcome expected;
  // A refusal by FAILURE leaves the connection open for the ordinary sequence, so the login still
  // succeeds. A DISCONNECT ends the connection and with it the chance to fall back.
  bool loggedIn;
};

class PipelinedAuthTest : public AuthTest, public ::testing::WithParamInterface<PipelineCase> {};

TEST_P(PipelinedAuthTest, OutcomeIsReportedAndFallbackFollowsTheRules) {
  const auto& c = GetParam();
  auto client = keys.client();
  client.pipelinedAuth = c.askPipelined;
  auto server = keys.server(rt);
  // The fault concerns pipelined requests alone: OrdinaryIgnoresTheFault sets disconnect without
  // asking for pipelining and still expects a login.
  server.faults.refusePipelined = c.serverRefuses;

  auto out = dial(client, server);
  EXPECT_EQ(out.client.pipelined, c.expected) << pipelinedAuthOutcomeName(out.client.pipelined);
  if (c.loggedIn) {
    ASSERT_TRUE(out.client.client) << out.client.error;
    EXPECT_EQ(out.client.client->pipelinedAuth(), c.expected);
    ASSERT_TRUE(out.server) << out.server.error();
    EXPECT_EQ((*out.server)->user(), "root");
    // Compared with what the client asked for, not with what was accepted. In FailureFallsBack the
    // client reports refusedWithFailure, yet the server must still report true.
    EXPECT_EQ((*out.server)->pipelinedAuth(), c.askPipelined) << "the server saw the signed request first";
  } else {
    EXPECT_FALSE(out.client.client);
    // One error answers to both kinds because isSsh also searches the causes, so these two checks
    // hold whichever of them wraps the other.
    EXPECT_TRUE(isSsh(out.client.error, SshErrorKind::pipelinedAuthRefused)) << out.client.error;
    EXPECT_TRUE(isSsh(out.client.error, SshErrorKind::disconnectReceived)) << out.client.error;
    EXPECT_TRUE(pipelinedAuthRefused(out.client.pipelined));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelinedAuthTest,
    ::testing::Values(
        PipelineCase{"Ordinary", false, PipelinedRefusal::none, PipelinedAuthOutcome::notAttempted, true},
        PipelineCase{"OrdinaryIgnoresTheFault", false, PipelinedRefusal::disconnect,
                     PipelinedAuthOutcome::notAttempted, true},
        PipelineCase{"Accepted", true, PipelinedRefusal::none, PipelinedAuthOutcome::accepted, true},
        PipelineCase{"FailureFallsBack", true, PipelinedRefusal::failure, PipelinedAuthOutcome::refusedWithFailure,
                     true},
        PipelineCase{"DisconnectFails", true, PipelinedRefusal::disconnect,
                     PipelinedAuthOutcome::refusedWithDisconnect, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthTest, BannerIsSkippedNotTakenAsRefusal) {
  for (bool pipelined : {false, true}) {
    auto client = keys.client();
    client.pipelinedAuth = pipelined;
    auto server = keys.server(rt);
    // A client that took the banner for the server's answer would fail the login or, when
    // pipelining, report something other than accepted.
    server.banner = "authorised use only\r\n";
    auto out = dial(client, server);
    ASSERT_TRUE(out.client.client) << out.client.error;
    EXPECT_EQ(out.client.pipelined, pipelined ? PipelinedAuthOutcome::accepted : PipelinedAuthOutcome::notAttempted);
  }
}

TEST_F(AuthTest, WrongKeyIsRefused) {
  auto client = keys.client();
  // Only the client's signer changes. The server's settings still come from keys, which knows
  // nothing of this fresh key.
  client.signer = freshUserSigner();
  for (bool pipelined : {false, true}) {
    client.pipelinedAuth = pipelined;
    auto out = dial(client, keys.server(rt));
    EXPECT_FALSE(out.client.client);
    EXPECT_TRUE(isSsh(out.client.error, SshErrorKind::authFailed)) << out.client.error;
    // A pipelined request refused with FAILURE is followed by the ordinary sequence,
    // which fails on its own.
    EXPECT_EQ(out.client.pipelined,
              pipelined ? PipelinedAuthOutcome::refusedWithFailure : PipelinedAuthOutcome::notAttempted);
  }
}

TEST_F(AuthTest, WipedSignerFailsTheLogin) {
  auto client = keys.client();
  // The wipe comes after the client settings were made and must still reach them, so the settings
  // have to share the signer with keys and not hold a copy of the key.
  keys.user->wipe();
  auto out = dial(client, keys.server(rt));
  EXPECT_FALSE(out.client.client);
  EXPECT_TRUE(isSsh(out.client.error, SshErrorKind::keyWiped)) << out.client.error;
}

TEST_F(AuthTest, SettingsWithoutTrustAreRefusedBeforeAnyByte) {
  auto client = keys.client();
  // A default-constructed key means that no host key is pinned.
  client.pinnedHostKey = PublicKey();
  auto out = dial(client, keys.server(rt));
  EXPECT_TRUE(is(out.client.error, runtime::ErrorKind::invalidArgument)) << out.client.error;
  // The server's end fails as well, and dial() expects it to finish, so the refused client must
  // not leave it waiting on the pipe.
  EXPECT_FALSE(out.server);
}

// An RSA user key signs with an algorithm the server lists in server-sig-algs, so a
// server that verifies only one of the two still lets it in.
struct RsaCase {
  const char* name;
  // Left empty in the Both case, where the client is expected to settle on rsa-sha2-512.
  std::vector<std::string> serverTakes;
  std::string expected;
};

class RsaUserKeyTest : public AuthTest, public ::testing::WithParamInterface<RsaCase> {
 protected:
  static const std::shared_ptr<HostKeySigner>& rsaKey() {
    // Generated at the first call and then shared by the cases, because making an RSA key is slow.
    // A case that altered or wiped it would affect those that run later.
    static const auto key = generateRsaSigner(2048);
    return key;
  }
};

TEST_P(RsaUserKeyTest, SignsWithWhatTheServerVerifies) {
  const auto& c = GetParam();
  auto signer = KeySigner::make(rsaKey());
  ASSERT_TRUE(signer) << signer.error();
  auto client = keys.client();
  client.signer = *signer;
  auto server = keys.server(rt);
  // Replaces the authorisation that keys.server set up, so that the RSA key is allowed in and the
  // outcome depends on the algorithm alone.
  server.authorize = allowKeys({rsaKey()->publicKey()});
  server.userKeyAlgorithms = c.serverTakes;
  auto out = dial(client, server);
  ASSERT_TRUE(out.client.client) << out.client.error;
  ASSERT_TRUE(out.server) << out.server.error();
  EXPECT_EQ((*out.server)->userKeyAlgorithm(), c.expected);
}

// OnlySha512 lists ssh-ed25519 first, which an RSA key cannot use, so the client has to pick by
// key type and not simply take the first name.
INSTANTIATE_TEST_SUITE_P(Cases, RsaUserKeyTest,
                         ::testing::Values(RsaCase{"OnlySha256", {"rsa-sha2-256"}, "rsa-sha2-256"},
                                           RsaCase{"OnlySha512", {"ssh-ed25519", "rsa-sha2-512"}, "rsa-sha2-512"},
                                           RsaCase{"Both", {}, "rsa-sha2-512"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key that signs with one algorithm only, which the server does not list: it is tried
// anyway, and the refusal is the server's.
TEST_F(AuthTest, AKeyTheServerDoesNotListIsRefusedByTheServer) {
  auto client = keys.client();
  auto server = keys.server(rt);
  server.userKeyAlgorithms = {"rsa-sha2-256"};
  auto out = dial(client, server);
  EXPECT_FALSE(out.client.client);
  // The kind is authFailed and not a local one such as unsupportedAlgorithm, which is how the test
  // tells that the server did the refusing.
  EXPECT_TRUE(isSsh(out.client.error, SshErrorKind::authFailed)) << out.client.error;
}

// A server scripted message by message, for answers our server role never gives.
struct ScriptCase {
  const char* name;
  std::vector<std::string> methodsAfterNone;
  bool partialAfterKey;
  SshErrorKind expected;
};

// The connection, keys and case are taken by value because the coroutine runs on after the call
// that created it has returned; rt is a reference and must outlive it. What the reads return is
// not examined, so the script relies on the client sending one packet for each step.
asio::awaitable<runtime::Error> scriptedServer(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> conn, Keys keys,
                                               ScriptCase c) {
  TransportSettings settings;
  settings.role = Role::server;
  settings.hostKeys = {keys.hostKey};
  auto t = co_await Transport::start(rt, conn, settings);
  if (!t) co_return t.error();
  auto transport = *t;
  co_await transport->readPacket();  // the service request
  co_await transport->writePacket(serviceAcceptMessage(kServiceUserauth));
  co_await transport->readPacket();  // "none"
  // Sent ahead of the failure, so in both cases the client must pass over a banner before it finds
  // the answer.
  co_await transport->writePacket(userauthBannerMessage("hello"));
  co_await transport->writePacket(userauthFailureMessage(c.methodsAfterNone, false));
  // Reached only when the list offered "publickey"; otherwise the client gives up after the
  // failure and sends no signed request to read.
  if (c.partialAfterKey) {
    co_await transport->readPacket();  // the signed request
    const std::vector<std::string> more{"keyboard-interactive"};
    // The true flag marks partial success: the key was accepted, but a further method is required.
    co_await transport->writePacket(userauthFailureMessage(more, true));
  }
  co_await transport->readPacket();  // until the client hangs up
  co_return runtime::Error();
}

class ScriptedAuthTest : public AuthTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptedAuthTest, ClientStopsWithTheCause) {
  const auto& c = GetParam();
  auto pipe = runtime::makePipe(rt);
  auto server = spawnOn(rt, scriptedServer(rt, pipe.second, keys, c));
  auto client = spawnOn(rt, Client::dial(rt, pipe.first, keys.client()));
  clock.runUntilIdle();
  ASSERT_TRUE(client.done());
  EXPECT_TRUE(isSsh(client.value().error, c.expected)) << client.value().error;
  EXPECT_TRUE(server.done()) << "the failed dial closed the connection";
}

// The client has only a key to offer, so a list without "publickey" ends in authRefused before
// anything is signed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedAuthTest,
    ::testing::Values(ScriptCase{"NoPublicKeyMethod", {"password", "keyboard-interactive"}, false,
                                 SshErrorKind::authRefused},
                      ScriptCase{"PartialSuccess", {"publickey"}, true, SshErrorKind::partialSuccess}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that stops answering: the dial ends with the connection's deadline, which the
// caller set; the layer has no time-out of its own.
class SilentServerTest : public AuthTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentServerTest, DialEndsAtTheConnectionsDeadline) {
  auto server = keys.server(rt);
  if (GetParam()) {
    server.faults.silentAfterIdentification = true;
  } else {
    server.faults.silentAfterBanner = true;
  }
  auto pipe = runtime::makePipe(rt);
  // setDeadline returns an error, so false here means that the deadline was set.
  ASSERT_FALSE(pipe.first->setDeadline(clock.now() + 8s));
  auto client = spawnOn(rt, Client::dial(rt, pipe.first, keys.client()));
  auto accepted = spawnOn(rt, acceptClient(rt, pipe.second, server));
  // The clock stands at 7 s, short of the 8 s deadline; the next step takes it to 9 s, past it.
  clock.advance(7s);
  EXPECT_FALSE(client.done()) << "no time-out of its own";
  clock.advance(2s);
  ASSERT_TRUE(client.done());
  EXPECT_TRUE(is(client.value().error, runtime::ErrorKind::ioTimeout)) << client.value().error;
  // The dial has ended, but the server still needs to run to notice the close.
  clock.runUntilIdle();
  EXPECT_TRUE(accepted.done()) << "the server sees the client's close";
}

INSTANTIATE_TEST_SUITE_P(Faults, SilentServerTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "AfterIdentification" : "AfterAuthBanner");
});

}  // namespace
}  // namespace korvel::ssh
