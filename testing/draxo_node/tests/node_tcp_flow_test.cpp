// A TCP flow through the node to a loopback echo server: bytes checked end to end, both
// directions under credit that the node grants back only as it consumes, and the orderly
// end (FIN both ways, Close both ways).

#include "lib/runtime/broadcast.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <functional>

namespace korvel::testing::draxo_node {
namespace {

using draxo::Type;

constexpr std::uint32_t kConnectionWindow = 131072;
constexpr std::uint32_t kStreamWindow = 65536;
constexpr std::uint64_t kFlow = 1;

// The client side of one TCP flow, its state touched only on the test's one runtime thread.
struct Exchange {
  crypto::Bytes out;
  crypto::Bytes in;
  std::size_t offset = 0;
  std::uint64_t sessionLimit = kConnectionWindow;
  std::uint64_t flowLimit = kStreamWindow;
  std::uint64_t sent = 0;
  std::uint64_t consumed = 0;
  std::uint64_t granted = 0;  // consumed bytes already granted back
  bool finSent = false;
  bool finReceived = false;
  bool closeSent = false;
  bool closeReceived = false;
  std::size_t connectionCredits = 0;
  std::size_t flowCredits = 0;
  runtime::Error failure;
  // The node's pings (it measures the round trip for its windows), answered as they come.
  std::vector<std::uint64_t> pings;
  std::size_t pongsSent = 0;
  std::vector<Type> unexpected;
  runtime::Broadcast changed;
  // Called each time the sender waits (for credit, or for the node's answers).
  std::function<void()> onWait;
  bool done() const { return closeSent && closeReceived; }
};

// The only writer of the channel: grants, data under credit, FIN, and Close once the
// node's FIN arrived.
asio::awaitable<void> sendSide(runtime::Runtime* rt, std::shared_ptr<ssh::Channel> channel,
                               std::shared_ptr<Exchange> x) {
  const time::MonoTime giveUp = rt->now() + std::chrono::seconds(30);
  while (!x->failure && !x->done()) {
    const auto seen = x->changed.generation();
    draxo::Frame next;
    bool have = true;
    if (x->pongsSent < x->pings.size()) {
      next = counterFrame(Type::Pong, 0, x->pings[x->pongsSent++]);
    } else if (x->consumed - x->granted >= 16384) {
      x->granted = x->consumed;
      const draxo::Frame session = counterFrame(Type::ConnectionCredit, 0, kConnectionWindow + x->granted);
      const runtime::Error wrote = co_await draxo::WriteFrame(*channel, session);
      if (wrote) x->failure = wrote;
      next = counterFrame(Type::FlowCredit, kFlow, kStreamWindow + x->granted);
    } else if (x->offset < x->out.size()) {
      const std::size_t n = std::min<std::size_t>(16384, x->out.size() - x->offset);
      const std::uint64_t cost = n + draxo::HeaderSize;
      if (x->sent + cost <= x->sessionLimit && x->sent + cost <= x->flowLimit) {
        next = makeFrame(Type::Data, kFlow, crypto::ByteView(x->out).subspan(x->offset, n));
        x->offset += n;
        x->sent += cost;
      } else {
        have = false;
      }
    } else if (!x->finSent) {
      next = makeFrame(Type::FIN, kFlow);
      x->finSent = true;
    } else if (x->finReceived && !x->closeSent && x->in.size() == x->out.size()) {
      next = makeFrame(Type::Close, kFlow);
      x->closeSent = true;
    } else {
      have = false;
    }
    if (have) {
      const runtime::Error wrote = co_await draxo::WriteFrame(*channel, next);
      if (wrote) x->failure = wrote;
      continue;
    }
    if (x->onWait) x->onWait();
    auto woke = co_await x->changed.waitChangeUntil(seen, *rt, giveUp);
    if (!woke) x->failure = woke.error();
  }
  x->changed.notify();
}

asio::awaitable<void> receiveSide(std::shared_ptr<ssh::Channel> channel, std::shared_ptr<Exchange> x) {
  while (!x->failure && !x->closeReceived) {
    auto frame = co_await draxo::ReadFrame(*channel, draxo::HardMaxPayload, true);
    if (!frame) {
      x->failure = frame.error();
      break;
    }
    switch (frame->Type) {
      case Type::ConnectionCredit:
        ++x->connectionCredits;
        x->sessionLimit = counterOf(*frame);
        break;
      case Type::FlowCredit:
        ++x->flowCredits;
        x->flowLimit = counterOf(*frame);
        break;
      case Type::Data: {
        const auto bytes = frame->Payload.view();
        x->in.insert(x->in.end(), bytes.begin(), bytes.end());
        x->consumed += bytes.size() + draxo::HeaderSize;
        break;
      }
      case Type::Ping:
        x->pings.push_back(counterOf(*frame));
        break;
      case Type::FIN:
        x->finReceived = true;
        break;
      case Type::Close:
        x->closeReceived = true;
        break;
      default:
        x->unexpected.push_back(frame->Type);
    }
    x->changed.notify();
  }
  x->changed.notify();
}

asio::awaitable<void> runExchange(runtime::Runtime* rt, std::shared_ptr<ssh::Channel> channel,
                                  std::shared_ptr<Exchange> x) {
  rt->spawn(receiveSide(channel, x));
  co_await sendSide(rt, channel, x);
  // The receiver ends with the node's Close or with the failure.
  while (!x->failure && !x->closeReceived) {
    const auto seen = x->changed.generation();
    if (x->failure || x->closeReceived) break;
    auto woke = co_await x->changed.waitChangeUntil(seen, *rt, rt->now() + std::chrono::seconds(10));
    if (!woke) x->failure = woke.error();
  }
}

class DraxoNodeTcpFlowTest : public DraxoNodeTest {
 protected:
  NodeSettings nodeSettings() const override {
    NodeSettings settings;
    settings.connectionWindow = kConnectionWindow;
    settings.streamWindow = kStreamWindow;
    settings.maxStreamWindow = kConnectionWindow;
    return settings;
  }
};

TEST_F(DraxoNodeTcpFlowTest, CarriesBytesBothWaysUnderCreditAndEndsInOrder) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  draxo::Limits selection;
  auto link = establishedLink(&selection);
  ASSERT_TRUE(link);
  ASSERT_EQ(selection.ConnectionWindow, kConnectionWindow);

  draxo::Endpoint destination;
  destination.Host = "127.0.0.1";
  destination.Port = echo.port();
  ASSERT_FALSE(link->send(makeFrame(Type::OpenTCP, kFlow, endpointBytes(destination))));
  auto opened = link->receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->Type, Type::OpenOK);
  auto bound = draxo::DecodeEndpoint(opened->Payload.view());
  ASSERT_TRUE(bound) << bound.error();
  EXPECT_EQ(bound->Host, "127.0.0.1");
  EXPECT_NE(bound->Port, 0);
  EXPECT_LT(opened->Payload.view()[0], 3);

  // More than either window in each direction: it only gets through when the node grants
  // credit back as it consumes, and when it honours the grants this side sends.
  auto x = std::make_shared<Exchange>();
  x->out = pattern(300000, 7);
  runtime::runBlocking(rt, runExchange(&rt, link->channel(), x));
  ASSERT_FALSE(x->failure) << x->failure;
  EXPECT_TRUE(x->unexpected.empty());
  EXPECT_TRUE(x->finReceived);
  EXPECT_TRUE(x->closeReceived);
  ASSERT_EQ(x->in.size(), x->out.size());
  EXPECT_TRUE(x->in == x->out);
  EXPECT_GE(x->connectionCredits, 1u);
  EXPECT_GE(x->flowCredits, 1u);

  // The session outlives the flow; an open that reuses its id breaks the rules.
  ASSERT_FALSE(link->send(counterFrame(Type::Ping, 0, 42)));
  auto pong = link->receiveSkippingCredit();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->Type, Type::Pong);
  ASSERT_FALSE(link->send(makeFrame(Type::OpenTCP, kFlow, endpointBytes(destination))));
  auto reused = link->receiveSkippingCredit();
  ASSERT_TRUE(reused) << reused.error();
  EXPECT_EQ(reused->Type, Type::SessionError);
  EXPECT_EQ(codeOf(*reused), draxo::ProtocolError);
}

// A destination that reads nothing until the client has used up its credit: the node's
// writes to it back up and the payloads behind them queue in the node, which then writes
// them on together. They reach the destination whole, in order and once, the FIN after
// them, as the echo shows.
TEST_F(DraxoNodeTcpFlowTest, PayloadsQueuedBehindAHeldDestinationReachItInOrder) {
  TcpEchoServer echo(true);
  ASSERT_TRUE(echo.ok());
  auto link = establishedLink();
  ASSERT_TRUE(link);
  draxo::Endpoint destination;
  destination.Host = "127.0.0.1";
  destination.Port = echo.port();
  ASSERT_FALSE(link->send(makeFrame(Type::OpenTCP, kFlow, endpointBytes(destination))));
  auto opened = link->receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->Type, Type::OpenOK);

  auto x = std::make_shared<Exchange>();
  x->out = pattern(1000000, 11);
  x->onWait = [&echo] { echo.release(); };
  runtime::runBlocking(rt, runExchange(&rt, link->channel(), x));
  echo.release();
  ASSERT_FALSE(x->failure) << x->failure;
  EXPECT_TRUE(x->unexpected.empty());
  EXPECT_TRUE(x->finReceived);
  ASSERT_EQ(x->in.size(), x->out.size());
  EXPECT_TRUE(x->in == x->out);
}

}  // namespace
}  // namespace korvel::testing::draxo_node
