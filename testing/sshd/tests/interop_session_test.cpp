// Authentication and channels of lib/ssh against OpenSSH's sshd: exec with exit statuses
// and standard error, the subsystem, many channels at once, pipelined authentication.

#include "testing/sshd/tests/interop_support.h"

#include "lib/runtime/chan.h"
#include "lib/ssh/ssh_error.h"

#include <gtest/gtest.h>


namespace korvel::testing::sshd::interop {
namespace {

using SessionInteropTest = SshdTest;

asio::awaitable<void> runIndexed(runtime::Runtime* rt, std::shared_ptr<ssh::Client> client, std::size_t index,
                                 std::string input, runtime::Chan<std::pair<std::size_t, ChannelOutcome>> finished) {
  auto outcome = co_await runChannel(rt, client, ChannelKind::exec, "echo", std::move(input));
  finished.trySend({index, std::move(outcome)});
}

TEST_F(SessionInteropTest, ExecDeliversExitStatusAndDropsStandardError) {
  auto client = dialOk(peer->clientSettings());
  ASSERT_TRUE(client);
  struct Case {
    std::string command;
    std::string output;
    std::uint32_t status;
  };
  // Standard error is read and thrown away: 3 MiB of it must not stall the channel on a
  // window that is never given back, and none of it may show up in read().
  const std::vector<Case> cases = {{"exit 0", "", 0},
                                   {"exit 3 something went wrong", "", 3},
                                   {"exit 255", "", 255},
                                   {"stderr 3145728", "out", 0},
                                   {"no-such-command", "", 127}};
  for (const auto& c : cases) {
    auto outcome = run(client, ChannelKind::exec, c.command);
    ASSERT_FALSE(outcome.openError) << c.command << ": " << outcome.openError;
    EXPECT_TRUE(runtime::is(outcome.readError, runtime::ErrorKind::endOfStream)) << c.command << ": " << outcome.readError;
    EXPECT_EQ(outcome.output, c.output) << c.command;
    EXPECT_EQ(outcome.exitStatus, std::optional<std::uint32_t>(c.status)) << c.command;
  }
}

TEST_F(SessionInteropTest, SubsystemEchoesAndUnknownSubsystemIsRefused) {
  auto client = dialOk(peer->clientSettings());
  ASSERT_TRUE(client);
  const std::string data = payload(300 * 1024, 3);
  auto echoed = run(client, ChannelKind::subsystem, "korvel-draxo", data);
  ASSERT_FALSE(echoed.openError) << echoed.openError;
  EXPECT_TRUE(echoed.output == data) << "echoed " << echoed.output.size() << " of " << data.size() << " bytes";
  EXPECT_EQ(echoed.exitStatus, std::optional<std::uint32_t>(0));

  auto refused = run(client, ChannelKind::subsystem, "korvel-unknown");
  EXPECT_TRUE(ssh::isSsh(refused.openError, ssh::SshErrorKind::channelRequestRefused)) << refused.openError;
  // The connection outlives a refused request.
  auto again = run(client, ChannelKind::exec, "exit 4");
  EXPECT_EQ(again.exitStatus, std::optional<std::uint32_t>(4));
}

// Runs every input on a channel of its own, all at once, and answers the outcomes in
// the inputs' order once all have ended (each channel's I/O bounded by its deadlines).
asio::awaitable<std::vector<ChannelOutcome>> runConcurrently(runtime::Runtime* rt, std::shared_ptr<ssh::Client> client,
                                                             std::vector<std::string> inputs) {
  runtime::Chan<std::pair<std::size_t, ChannelOutcome>> finished(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    rt->spawn(runIndexed(rt, client, i, inputs[i], finished));
  }
  std::vector<ChannelOutcome> outcomes(inputs.size());
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    auto one = co_await finished.recv();
    if (!one) break;
    outcomes[one->first] = std::move(one->second);
  }
  co_return outcomes;
}

TEST_F(SessionInteropTest, ThirtyTwoConcurrentChannelsOnOneConnection) {
  auto client = dialOk(peer->clientSettings());
  ASSERT_TRUE(client);
  std::vector<std::string> inputs;
  for (unsigned i = 0; i < 32; ++i) inputs.push_back(payload(256 * 1024 + i * 997, 100 + i));
  const auto outcomes = runtime::runBlocking(rt, runConcurrently(&rt, client, inputs));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    ASSERT_FALSE(outcomes[i].openError) << "channel " << i << ": " << outcomes[i].openError;
    EXPECT_TRUE(runtime::is(outcomes[i].readError, runtime::ErrorKind::endOfStream))
        << "channel " << i << ": " << outcomes[i].readError;
    EXPECT_TRUE(outcomes[i].output == inputs[i])
        << "channel " << i << " echoed " << outcomes[i].output.size() << " of " << inputs[i].size() << " bytes";
    EXPECT_EQ(outcomes[i].exitStatus, std::optional<std::uint32_t>(0)) << "channel " << i;
  }
}

TEST_F(SessionInteropTest, PipelinedAuthenticationIsAccepted) {
  auto settings = peer->clientSettings();
  settings.pipelinedAuth = true;
  auto client = dialOk(settings);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->pipelinedAuth(), ssh::PipelinedAuthOutcome::accepted);
  auto outcome = run(client, ChannelKind::exec, "exit 0");
  EXPECT_EQ(outcome.exitStatus, std::optional<std::uint32_t>(0));
  // sshd logs the acceptance before it starts the session, so once the command has ended the
  // line is in its log; read right after the dial, sshd may not have written it yet.
  EXPECT_NE(peer->log(0).find("Accepted publickey for " + peer->user()), std::string::npos);
}

}  // namespace
}  // namespace korvel::testing::sshd::interop
