#include "lib/ssh/channel.h"

#include "lib/runtime/conn_errors.h"
#include "lib/ssh/client.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/server.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/scripted_server_support.h"
#include "lib/ssh/tests/session_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

namespace korvel::ssh {
namespace {

using namespace std::chrono_literals;
using namespace sessiontest;

// A logged-in client and server on virtual time; tests open channels to the server's
// test commands.
class ChannelTest : public SessionFixture {
 protected:
  std::shared_ptr<Client> client;
  std::shared_ptr<ServerConnection> server;

  void connect(ClientSettings clientSettings, ServerSettings serverSettings) {
    auto d = dialOverPipe(rt, std::move(clientSettings), std::move(serverSettings));
    clock.runUntilIdle();
    ASSERT_TRUE(d.client.done() && d.server.done());
    ASSERT_TRUE(d.client.value().client) << d.client.value().error;
    ASSERT_TRUE(d.server.value()) << d.server.value().error();
    client = d.client.value().client;
    server = *d.server.value();
  }
  void connect() { connect(keys.client(), keys.server(rt)); }
  // Each side granting the window and packet size given.
  void connect(ChannelLimits client, ChannelLimits server) {
    auto clientSettings = keys.client();
    clientSettings.limits = client;
    auto serverSettings = keys.server(rt);
    serverSettings.limits = server;
    connect(clientSettings, serverSettings);
  }

  std::shared_ptr<Channel> exec(const std::string& command) {
    auto channel = run(client->openExec(command));
    EXPECT_TRUE(channel) << channel.error();
    return channel ? *channel : nullptr;
  }
};

TEST_F(ChannelTest, EchoBothWaysWithHalfClose) {
  connect();
  for (auto opener : {+[](Client& c) { return c.openExec("echo"); },
                      +[](Client& c) { return c.openSubsystem("korvel-draxo"); }}) {
    auto opened = run(opener(*client));
    ASSERT_TRUE(opened) << opened.error();
    auto channel = *opened;
    auto reader = spawnOn(rt, drain(channel));
    EXPECT_FALSE(run(writeThenEof(channel, "hello, node")));
    clock.runUntilIdle();
    ASSERT_TRUE(reader.done()) << "our EOF reached the server, which answered with its own";
    EXPECT_EQ(reader.value().data, "hello, node");
    EXPECT_TRUE(is(reader.value().error, runtime::ErrorKind::endOfStream)) << reader.value().error;
    EXPECT_EQ(channel->exitStatus(), 0u);
    auto late = run(writeAll(channel, "more"));
    EXPECT_TRUE(is(late.error, runtime::ErrorKind::closed)) << "no write after our own EOF";
    channel->close();
  }
  clock.runUntilIdle();
  EXPECT_EQ(client->mux().channelCount(), 0u) << "both CLOSEs exchanged, numbers given back";
}

// Several megabytes each way through windows much smaller than the data: the transfer
// relies on window adjustments, not on a window big enough to hold it all.
TEST_F(ChannelTest, MultiMegabyteTransferUnderSmallWindows) {
  connect({256u << 10, 32u << 10}, {128u << 10, 16u << 10});
  auto channel = exec("echo");
  ASSERT_TRUE(channel);
  const std::string data = pattern(6u << 20);
  auto reader = spawnOn(rt, drain(channel));
  auto writer = spawnOn(rt, writeThenEof(channel, data));
  clock.runUntilIdle();
  ASSERT_TRUE(writer.done() && reader.done());
  EXPECT_FALSE(writer.value());
  EXPECT_EQ(reader.value().data.size(), data.size());
  EXPECT_TRUE(reader.value().data == data) << "bytes arrive in order, none lost";
  EXPECT_TRUE(is(reader.value().error, runtime::ErrorKind::endOfStream));
}

asio::awaitable<runtime::IoResult> gatherThenEof(std::shared_ptr<Channel> channel,
                                                 std::vector<std::span<const std::byte>> parts) {
  auto written = co_await channel->writeGather(parts);
  if (!written.error) written.error = channel->closeWrite();
  co_return written;
}

// A write in parts arrives as the joined bytes, whatever the parts' sizes (empty ones,
// single bytes, parts larger than the peer's packets and its window) and wherever the
// peer's packet size cuts them.
TEST_F(ChannelTest, AWriteInPartsArrivesAsTheJoinedBytes) {
  auto clientSettings = keys.client();
  auto serverSettings = keys.server(rt);
  serverSettings.limits = {64u << 10, 16u << 10};
  connect(clientSettings, serverSettings);
  const std::string data = pattern(1u << 20);
  const auto bytes = std::as_bytes(std::span(data));
  std::vector<std::span<const std::byte>> parts;
  const std::size_t sizes[] = {0, 16, 1, 16384, 0, 16, 3, 40000, 16, 16400, 1, 100000};
  for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
    const std::size_t size = std::min(sizes[i % std::size(sizes)], bytes.size() - at);
    parts.push_back(bytes.subspan(at, size));
    at += size;
  }
  auto channel = exec("echo");
  ASSERT_TRUE(channel);
  // A write of nothing but empty parts writes nothing and answers at once.
  const std::span<const std::byte> none[] = {{}, {}};
  auto empty = run(channel->writeGather(none));
  EXPECT_FALSE(empty.error);
  EXPECT_EQ(empty.bytes, 0u);
  auto reader = spawnOn(rt, drain(channel));
  auto writer = spawnOn(rt, gatherThenEof(channel, parts));
  clock.runUntilIdle();
  ASSERT_TRUE(writer.done() && reader.done());
  EXPECT_FALSE(writer.value().error) << writer.value().error;
  EXPECT_EQ(writer.value().bytes, data.size());
  EXPECT_EQ(reader.value().data.size(), data.size());
  EXPECT_TRUE(reader.value().data == data) << "bytes arrive in order, none lost";
}

asio::awaitable<runtime::Error> noteWhenDone(asio::awaitable<runtime::Error> task, std::vector<std::string>* order,
                                             std::string name) {
  auto err = co_await std::move(task);
  order->push_back(std::move(name));
  co_return err;
}

asio::awaitable<runtime::Error> pingPong(std::shared_ptr<Channel> channel) {
  if (auto err = co_await writeThenEof(channel, "ping")) co_return err;
  auto got = co_await drain(channel);
  if (got.data != "ping") co_return runtime::Error::make(runtime::ErrorKind::other, "echo differs");
  co_return runtime::Error();
}

// Channels take turns packet by packet: a short exchange on one channel is not held up
// behind a long write on another (one that the window does not hold back).
TEST_F(ChannelTest, WritesOfChannelsTakeTurns) {
  connect();
  auto bulk = exec("sink");
  auto small = exec("echo");
  ASSERT_TRUE(bulk && small);
  std::vector<std::string> order;
  auto big = spawnOn(rt, noteWhenDone(writeThenEof(bulk, pattern(3u << 20)), &order, "bulk"));
  auto ping = spawnOn(rt, noteWhenDone(pingPong(small), &order, "small"));
  clock.runUntilIdle();
  ASSERT_TRUE(big.done() && ping.done());
  EXPECT_FALSE(big.value());
  EXPECT_FALSE(ping.value()) << ping.value();
  EXPECT_EQ(order, (std::vector<std::string>{"small", "bulk"}));
  EXPECT_EQ(run(drain(bulk)).data, std::to_string(3u << 20));
}

// The exit status travels on the request stream: it is there without reading any data,
// after EOF, and the first one counts.
TEST_F(ChannelTest, ExitStatusIsIndependentOfReadsAndTheFirstCounts) {
  connect();
  auto opened = run(client->openSession());
  ASSERT_TRUE(opened) << opened.error();
  auto channel = *opened;
  auto requests = channel->requests();  // taken before the command runs, so nothing is dropped
  ASSERT_FALSE(run(channel->requestExec("exit 75 0")));
  EXPECT_EQ(run(channel->waitExitStatus()), 75u) << "no data was read";
  auto rest = run(drain(channel));
  EXPECT_TRUE(is(rest.error, runtime::ErrorKind::endOfStream));
  EXPECT_EQ(channel->exitStatus(), 75u) << "a second status is dropped";
  std::vector<std::string> seen;
  while (auto request = requests.tryRecv()) seen.push_back(request->type);
  EXPECT_EQ(seen, (std::vector<std::string>{"exit-status", "exit-status"})) << "both pass the request stream";
}

TEST_F(ChannelTest, ExitStatusWaitEndsWithTheChannel) {
  connect();
  auto channel = exec("source 10");
  ASSERT_TRUE(channel);
  auto status = spawnOn(rt, channel->waitExitStatus());
  clock.runUntilIdle();
  ASSERT_TRUE(status.done());
  EXPECT_EQ(status.value(), 0u);
  auto none = exec("echo");
  ASSERT_TRUE(none);
  auto waiting = spawnOn(rt, none->waitExitStatus());
  clock.runUntilIdle();
  EXPECT_FALSE(waiting.done());
  none->close();
  clock.runUntilIdle();
  ASSERT_TRUE(waiting.done());
  EXPECT_EQ(waiting.value(), std::nullopt);
}

// Standard error is read and thrown away, with its window given back: far more stderr
// than one window does not stall the channel, and none of it shows in read().
TEST_F(ChannelTest, StandardErrorIsDiscarded) {
  auto clientSettings = keys.client();
  clientSettings.limits = {64u << 10, 16u << 10};
  connect(clientSettings, keys.server(rt));
  auto channel = exec("stderr 1000000");
  ASSERT_TRUE(channel);
  auto got = run(drain(channel));
  EXPECT_EQ(got.data, "out");
  EXPECT_TRUE(is(got.error, runtime::ErrorKind::endOfStream)) << got.error;
}

struct RefusalCase {
  const char* name;
  bool refuseExec;
  bool subsystem;
  const char* what;
};

class ChannelRefusalTest : public ChannelTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChannelRefusalTest, RefusedRequestClosesTheChannel) {
  const auto& c = GetParam();
  auto serverSettings = keys.server(rt);
  serverSettings.faults.refuseExec = c.refuseExec;
  connect(keys.client(), serverSettings);
  auto channel = run(c.subsystem ? client->openSubsystem(c.what) : client->openExec(c.what));
  EXPECT_TRUE(isSsh(channel.error(), SshErrorKind::channelRequestRefused)) << channel.error() << " ok=" << channel.ok();
  clock.runUntilIdle();
  EXPECT_EQ(client->mux().channelCount(), 0u);
  EXPECT_TRUE(run(client->openExec("echo")).ok() != c.refuseExec) << "the connection stays usable";
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelRefusalTest,
                         ::testing::Values(RefusalCase{"Exec", true, false, "echo"},
                                           RefusalCase{"UnknownSubsystem", false, true, "sftp"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, TheNthChannelIsRefused) {
  auto serverSettings = keys.server(rt);
  serverSettings.faults.refuseChannel = 3;
  connect(keys.client(), serverSettings);
  std::vector<runtime::Error> errors;
  std::vector<std::shared_ptr<Channel>> open;
  for (int i = 0; i < 4; ++i) {
    auto channel = run(client->openSession());
    errors.push_back(channel.error());
    if (channel) open.push_back(*channel);
  }
  EXPECT_FALSE(errors[0] || errors[1] || errors[3]);
  ASSERT_TRUE(isSsh(errors[2], SshErrorKind::channelOpenFailed)) << errors[2];
  EXPECT_EQ(sshDetail(errors[2])->code, open_failure::kAdministrativelyProhibited);
  EXPECT_EQ(open.size(), 3u);
}

// The server takes a bounded number of channels per connection; a refused open leaves
// the connection usable, and a channel that is gone makes room again.
TEST_F(ChannelTest, TheServerBoundsChannelsPerConnection) {
  auto serverSettings = keys.server(rt);
  serverSettings.maxChannels = 3;
  connect(keys.client(), serverSettings);
  std::vector<std::shared_ptr<Channel>> open;
  for (int i = 0; i < 3; ++i) {
    auto channel = run(client->openSession());
    ASSERT_TRUE(channel) << i << ": " << channel.error();
    open.push_back(*channel);
  }
  auto refused = run(client->openSession());
  ASSERT_TRUE(isSsh(refused.error(), SshErrorKind::channelOpenFailed)) << refused.error();
  EXPECT_EQ(sshDetail(refused.error())->code, open_failure::kResourceShortage);
  EXPECT_EQ(server->mux().channelCount(), 3u);
  open.front()->close();
  clock.runUntilIdle();
  auto again = run(client->openSession());
  EXPECT_TRUE(again) << again.error();
  EXPECT_FALSE(client->error());
}

// A peer that sends more than the window it was given breaks the protocol: the reader
// ends the connection instead of buffering without bound.
TEST_F(ChannelTest, WindowOverrunEndsTheConnection) {
  auto clientSettings = keys.client();
  clientSettings.limits = {64u << 10, 32u << 10};
  auto serverSettings = keys.server(rt);
  serverSettings.faults.ignorePeerWindow = true;
  connect(clientSettings, serverSettings);
  auto channel = exec("flood 1000000");
  ASSERT_TRUE(channel);
  auto got = run(drain(channel));
  EXPECT_TRUE(isSsh(got.error, SshErrorKind::windowOverrun)) << got.error;
  EXPECT_LE(got.data.size(), 64u << 10);
  EXPECT_TRUE(isSsh(client->error(), SshErrorKind::windowOverrun));
}

TEST_F(ChannelTest, DeadlinesWakeWaitingReadsAndWrites) {
  connect({64u << 10, 32u << 10}, {64u << 10, 32u << 10});
  auto channel = exec("hold");  // reads nothing: our writes stall once its window is spent
  ASSERT_TRUE(channel);
  channel->setDeadline(clock.now() + 5s);
  auto reader = spawnOn(rt, drain(channel));
  auto writer = spawnOn(rt, writeAll(channel, pattern(1u << 20)));
  clock.advance(4s);
  EXPECT_FALSE(writer.done());
  clock.advance(2s);
  ASSERT_TRUE(writer.done());
  EXPECT_TRUE(is(writer.value().error, runtime::ErrorKind::ioTimeout)) << writer.value().error;
  EXPECT_EQ(writer.value().bytes, 64u << 10) << "what the window let through";
  ASSERT_TRUE(reader.done());
  EXPECT_TRUE(is(reader.value().error, runtime::ErrorKind::ioTimeout)) << reader.value().error;
  channel->setDeadline({});
  EXPECT_EQ(run(writeAll(channel, "")).bytes, 0u) << "cleared, the channel works again";
}

// A write the peer's window holds back shows how far it has come: the bytes that went into
// packets while the write still waits for the rest.
TEST_F(ChannelTest, AWriteHeldByTheWindowCountsWhatWasTaken) {
  connect({64u << 10, 32u << 10}, {64u << 10, 32u << 10});
  auto channel = exec("hold");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->bytesTaken(), 0u);
  ASSERT_EQ(run(writeAll(channel, pattern(1000))).bytes, 1000u);
  EXPECT_EQ(channel->bytesTaken(), 1000u);
  auto writer = spawnOn(rt, writeAll(channel, pattern(1u << 20)));
  clock.runUntilIdle();
  EXPECT_FALSE(writer.done());
  EXPECT_EQ(channel->bytesTaken(), 64u << 10) << "the window's worth, the first write's included";
  client->abort();
  clock.runUntilIdle();
  EXPECT_TRUE(writer.done());
}

// Aborting the connection ends every waiting operation on every channel.
TEST_F(ChannelTest, AbortUnblocksEverything) {
  connect();
  std::vector<std::shared_ptr<Channel>> channels;
  std::vector<Spawned<Drained>> reads;
  std::vector<Spawned<std::optional<std::uint32_t>>> statuses;
  for (int i = 0; i < 3; ++i) {
    channels.push_back(exec("echo"));
    ASSERT_TRUE(channels.back());
    reads.push_back(spawnOn(rt, drain(channels.back())));
    statuses.push_back(spawnOn(rt, channels.back()->waitExitStatus()));
  }
  auto opening = spawnOn(rt, client->openSession());
  clock.runUntilIdle();
  for (auto& r : reads) EXPECT_FALSE(r.done());
  client->abort();
  clock.runUntilIdle();
  for (auto& r : reads) {
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(is(r.value().error, runtime::ErrorKind::closed)) << r.value().error;
  }
  for (auto& s : statuses) EXPECT_TRUE(s.done());
  EXPECT_TRUE(opening.done());
  auto after = run(writeAll(channels[0], "x"));
  EXPECT_TRUE(is(after.error, runtime::ErrorKind::closed));
  auto server_done = spawnOn(rt, server->done());
  clock.runUntilIdle();
  EXPECT_TRUE(server_done.done()) << "the server sees the connection end";
}

}  // namespace
}  // namespace korvel::ssh
