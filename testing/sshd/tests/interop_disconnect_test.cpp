// sshd going away at each stage of a connection: lib/ssh reports an error promptly (the
// connection's hang-guard deadline never fires) and never hangs.

#include "lib/ssh/ssh_error.h"
#include "testing/sshd/tests/interop_support.h"

#include <gtest/gtest.h>

namespace korvel::testing::sshd::interop {
namespace {

enum class Stage { afterVersionExchange, afterKeyExchange, duringAuthentication };

struct StageCase {
  const char* name;
  Stage stage;
};

class DisconnectInteropTest : public SshdTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(DisconnectInteropTest, DialFailsCleanly) {
  const Stage stage = GetParam().stage;
  SshdPeer* server = peer.get();
  // Kills sshd (and its privilege-separated child) once the connection reaches the stage.
  auto hook = [server, stage](WireEvent event, std::uint32_t number) {
    const bool now = (stage == Stage::afterVersionExchange && event == WireEvent::serverVersionRead) ||
                     (stage == Stage::afterKeyExchange && event == WireEvent::clientEncryptedWrite && number == 1) ||
                     (stage == Stage::duringAuthentication && event == WireEvent::clientEncryptedWrite && number == 2);
    if (now) {
      server->killAll();
      server->waitExited(0, kHangGuard);
    }
  };
  auto watched = std::make_shared<WatchedConn>(connect(), hook);
  auto dialled = dial(peer->clientSettings(), watched);
  EXPECT_FALSE(dialled.client);
  ASSERT_TRUE(dialled.error);
  EXPECT_FALSE(runtime::is(dialled.error, runtime::ErrorKind::ioTimeout)) << dialled.error;
  if (stage != Stage::afterVersionExchange) {
    EXPECT_TRUE(watched->clientSentNewKeys());
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, DisconnectInteropTest,
                         ::testing::Values(StageCase{"AfterVersionExchange", Stage::afterVersionExchange},
                                           StageCase{"AfterKeyExchange", Stage::afterKeyExchange},
                                           StageCase{"DuringAuthentication", Stage::duringAuthentication}),
                         [](const auto& info) { return std::string(info.param.name); });

using ChannelDisconnectInteropTest = SshdTest;

TEST_F(ChannelDisconnectInteropTest, OpenChannelEndsWithAnError) {
  auto client = dialOk(peer->clientSettings());
  ASSERT_TRUE(client);
  auto channel = runtime::runBlocking(rt, client->openExec("hold"));
  ASSERT_TRUE(channel) << channel.error();
  (*channel)->setReadDeadline(rt.now() + kHangGuard);
  (*channel)->setWriteDeadline(rt.now() + kHangGuard);

  peer->killAll();
  auto [data, error] = runtime::runBlocking(rt, drain(*channel));
  EXPECT_TRUE(data.empty());
  ASSERT_TRUE(error);
  // A dead server is told apart from the channel's orderly EOF by the read itself.
  EXPECT_TRUE(ssh::isSsh(error, ssh::SshErrorKind::peerClosed)) << error;
  EXPECT_TRUE(client->error()) << "the connection must have ended";
  EXPECT_EQ((*channel)->exitStatus(), std::nullopt);

  // The connection is over, and says so to writers and to whoever waits on it.
  auto written = runtime::runBlocking(rt, (*channel)->write(toBytes("late")));
  EXPECT_FALSE(written.ok());
  auto ended = runtime::runBlocking(rt, client->done());
  EXPECT_TRUE(ended);
  EXPECT_FALSE(runtime::is(ended, runtime::ErrorKind::ioTimeout)) << ended;
}

}  // namespace
}  // namespace korvel::testing::sshd::interop
