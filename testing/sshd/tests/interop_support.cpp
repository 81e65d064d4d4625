#include "testing/sshd/tests/interop_support.h"

#include <span>

namespace korvel::testing::sshd::interop {

asio::awaitable<void> writeThenEof(std::shared_ptr<ssh::Channel> channel, std::string data) {
  const auto bytes = toBytes(data);
  auto written = co_await channel->write(bytes);
  if (written.ok()) channel->closeWrite();
}

asio::awaitable<std::pair<std::string, runtime::Error>> drain(std::shared_ptr<runtime::Conn> conn) {
  std::string data;
  std::vector<std::byte> buffer(64 * 1024);
  for (;;) {
    auto got = co_await conn->read(buffer);
    data.append(reinterpret_cast<const char*>(buffer.data()), got.bytes);
    if (!got.ok()) co_return std::pair{std::move(data), got.error};
  }
}

asio::awaitable<ChannelOutcome> runChannel(runtime::Runtime* rt, std::shared_ptr<ssh::Client> client,
                                           ChannelKind kind, std::string name, std::string input) {
  ChannelOutcome out;
  // Two statements: g++ 12 mishandles co_await in both arms of a conditional expression.
  runtime::Result<std::shared_ptr<ssh::Channel>> opened;
  if (kind == ChannelKind::exec) {
    opened = co_await client->openExec(name);
  } else {
    opened = co_await client->openSubsystem(name);
  }
  if (!opened) {
    out.openError = opened.error();
    co_return out;
  }
  auto channel = *opened;
  channel->setReadDeadline(rt->now() + kHangGuard);
  channel->setWriteDeadline(rt->now() + kHangGuard);
  rt->spawn(writeThenEof(channel, std::move(input)));
  // Named, not a converted temporary: the conversion's temporary would not outlive the
  // coroutine call on g++ 12.
  std::shared_ptr<runtime::Conn> conn = channel;
  auto drained = co_await drain(conn);
  out.output = std::move(drained.first);
  out.readError = drained.second;
  out.exitStatus = co_await channel->waitExitStatus();
  channel->close();
  co_return out;
}

namespace {

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialTcp(runtime::Runtime* rt, std::string address) {
  runtime::TcpDialer dialer(*rt);
  co_return co_await dialer.dial(runtime::CancelToken{}, address);
}

}  // namespace

std::shared_ptr<runtime::Conn> SshdTest::connect() {
  auto conn = runtime::runBlocking(rt, dialTcp(&rt, peer->address()));
  if (!conn) {
    ADD_FAILURE() << "cannot reach the test sshd: " << conn.error();
    return nullptr;
  }
  (*conn)->setReadDeadline(rt.now() + kHangGuard);
  (*conn)->setWriteDeadline(rt.now() + kHangGuard);
  return *conn;
}

ssh::DialResult SshdTest::dial(ssh::ClientSettings settings, std::shared_ptr<runtime::Conn> conn) {
  if (!conn) conn = connect();
  if (!conn) return {};
  return runtime::runBlocking(rt, ssh::Client::dial(rt, conn, std::move(settings)));
}

std::shared_ptr<ssh::Client> SshdTest::dialOk(ssh::ClientSettings settings) {
  auto conn = connect();
  if (!conn) return nullptr;
  auto dialled = dial(std::move(settings), conn);
  if (!dialled.client) {
    ADD_FAILURE() << "dial failed: " << dialled.error << "\nsshd log:\n" << peer->log(peer->connections() - 1);
    return nullptr;
  }
  conn->setReadDeadline({});
  conn->setWriteDeadline({});
  return dialled.client;
}

}  // namespace korvel::testing::sshd::interop
