#include "testing/draxo_node/e2e2/e2e2_fixture.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/wake_signal.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_node/tests/node_test_support.h"
#include "testing/netns/command.h"
#include "testing/support/peer.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::testing::draxo_node::e2e2 {

namespace draxo = core::draxo;
using runtime::CancelToken;
using namespace std::chrono_literals;

std::string Draxo2EndToEndTest::whyNot;

SharedBytes sharedPattern(std::size_t n, unsigned seed) { return std::make_shared<const crypto::Bytes>(pattern(n, seed)); }

asio::awaitable<runtime::Error> sendAll(ConnPtr conn, SharedBytes data, std::size_t slice, bool halfClose) {
  const auto bytes = std::as_bytes(std::span(*data));
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min(slice, bytes.size() - at);
    const runtime::IoResult wrote = co_await conn->write(bytes.subspan(at, n));
    if (!wrote.ok()) co_return wrote.error;
    at += n;
  }
  if (!halfClose) co_return runtime::Error{};
  auto* half = conn->as<runtime::HalfCloser>();
  if (!half) co_return runtime::Error::make(runtime::ErrorKind::other, "the stream cannot half-close");
  co_return half->closeWrite();
}

asio::awaitable<std::string> receiveAndCheck(ConnPtr conn, SharedBytes expected, bool toEnd) {
  std::vector<std::byte> buffer(256 * 1024);
  std::size_t at = 0;
  while (toEnd || at < expected->size()) {
    const std::size_t room = toEnd ? buffer.size() : std::min(buffer.size(), expected->size() - at);
    const runtime::IoResult got = co_await conn->read(std::span(buffer).first(room));
    if (got.bytes > 0) {
      if (at + got.bytes > expected->size()) co_return "more bytes than were sent";
      if (std::memcmp(buffer.data(), expected->data() + at, got.bytes) != 0) {
        std::size_t i = 0;
        while (static_cast<std::uint8_t>(buffer[i]) == (*expected)[at + i]) ++i;
        co_return "byte " + std::to_string(at + i) + " differs";
      }
      at += got.bytes;
    }
    if (got.error) {
      if (!runtime::is(got.error, runtime::endOfStreamError())) {
        co_return "read failed after " + std::to_string(at) + " bytes: " + got.error.message();
      }
      break;
    }
  }
  if (at != expected->size()) co_return "ended after " + std::to_string(at) + " of " + std::to_string(expected->size());
  co_return "";
}

namespace {

struct Halves {
  runtime::Error sent;
  std::atomic<bool> sendDone{false};
};

asio::awaitable<void> sendHalf(ConnPtr conn, SharedBytes data, bool halfClose, std::shared_ptr<Halves> halves,
                               std::shared_ptr<runtime::WakeSignal> done) {
  halves->sent = co_await sendAll(std::move(conn), std::move(data), 1 << 20, halfClose);
  halves->sendDone = true;
  done->post();
}

}  // namespace

namespace {

// A stream that stops moving fails the exchange after this, rather than hanging the test.
constexpr auto kExchangeLimit = 60s;

asio::awaitable<std::string> bothWays(runtime::Runtime& rt, ConnPtr conn, SharedBytes data, bool toEnd) {
  auto halves = std::make_shared<Halves>();
  auto done = std::make_shared<runtime::WakeSignal>();
  (void)conn->setDeadline(rt.now() + kExchangeLimit);
  rt.spawn(sendHalf(conn, data, toEnd, halves, done));
  std::string checked = co_await receiveAndCheck(conn, data, toEnd);
  // A failed read ends the writer too; else everything came back, so everything was
  // written, and the half-close follows the last write.
  if (!checked.empty()) (void)conn->close();
  while (!halves->sendDone) co_await done->wait();
  (void)conn->setDeadline(time::MonoTime{});
  if (halves->sent) checked += (checked.empty() ? "" : "; ") + std::string("send failed: ") + halves->sent.message();
  co_return checked;
}

}  // namespace

asio::awaitable<std::string> echoRoundTrip(runtime::Runtime& rt, ConnPtr conn, SharedBytes data) {
  return bothWays(rt, std::move(conn), std::move(data), true);
}

asio::awaitable<std::string> echoExchange(runtime::Runtime& rt, ConnPtr conn, SharedBytes data) {
  return bothWays(rt, std::move(conn), std::move(data), false);
}

namespace {

struct Gathered {
  std::mutex mutex;
  std::vector<std::string> results;
  std::size_t finished = 0;
  runtime::WakeSignal done;
};

asio::awaitable<void> gatherOne(Check check, std::size_t index, std::shared_ptr<Gathered> gathered) {
  std::string result = co_await check();
  {
    std::lock_guard lock(gathered->mutex);
    gathered->results[index] = std::move(result);
    ++gathered->finished;
  }
  gathered->done.post();
}

asio::awaitable<std::string> openAndEcho(runtime::Runtime& rt, draxo2::clientRef client, std::uint16_t port,
                                         SharedBytes data) {
  draxo::Endpoint to;
  to.Host = "127.0.0.1";
  to.Port = port;
  auto flow = co_await client->DialEndpoint(CancelToken::background(), "tcp", to);
  if (!flow) co_return "open failed: " + flow.error().message();
  co_return co_await echoRoundTrip(rt, *flow, std::move(data));
}

}  // namespace

asio::awaitable<std::vector<std::string>> gatherAll(runtime::Runtime& rt, std::vector<Check> checks) {
  auto gathered = std::make_shared<Gathered>();
  gathered->results.resize(checks.size());
  for (std::size_t i = 0; i < checks.size(); ++i) rt.spawn(gatherOne(std::move(checks[i]), i, gathered));
  for (;;) {
    {
      std::lock_guard lock(gathered->mutex);
      if (gathered->finished == checks.size()) co_return gathered->results;
    }
    co_await gathered->done.wait();
  }
}

asio::awaitable<std::vector<std::string>> echoRoundTrips(runtime::Runtime& rt, std::vector<ConnPtr> conns,
                                                         std::vector<SharedBytes> data) {
  std::vector<Check> checks;
  for (std::size_t i = 0; i < conns.size(); ++i) {
    checks.push_back([&rt, conn = conns[i], bytes = data[i]] { return echoRoundTrip(rt, conn, bytes); });
  }
  return gatherAll(rt, std::move(checks));
}

asio::awaitable<std::vector<std::string>> openAndEchoAll(runtime::Runtime& rt, draxo2::clientRef client,
                                                         std::uint16_t port, std::vector<SharedBytes> data) {
  std::vector<Check> checks;
  for (const SharedBytes& bytes : data) {
    checks.push_back([&rt, client, port, bytes] { return openAndEcho(rt, client, port, bytes); });
  }
  return gatherAll(rt, std::move(checks));
}

void Draxo2EndToEndTest::SetUpTestSuite() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // Before the fixture's runtime makes a thread, so that every thread and child lives here.
  if (::unshare(CLONE_NEWNET) != 0) {
    whyNot = std::string("cannot enter a network namespace of its own: ") + std::strerror(errno);
    return;
  }
  const std::vector<std::string> up{"ip", "link", "set", "lo", "up"};
  const netns::CommandResult result = netns::runCommand(up);
  if (!result.ok()) whyNot = netns::describe(up, result);
}

void Draxo2EndToEndTest::SetUp() {
  if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
}

void Draxo2EndToEndTest::TearDown() {
  if (client) (void)runtime::runBlocking(rt, client->Close());
  client.reset();
}

bool Draxo2EndToEndTest::startNode(const NodeSettings& settings) {
  std::string reason;
  peer = DraxoNodePeer::start(settings, reason, {}, true);
  if (!peer) [&] { KORVEL_PEER_UNAVAILABLE("sshd with the test node: " + reason); }();
  return peer != nullptr;
}

namespace {

asio::awaitable<draxo2::preDial> sshDial(runtime::Runtime& rt, CancelToken ctx, draxo::SSHConfig cfg) {
  auto got = co_await draxo2::DialSSH(rt, std::move(ctx), std::move(cfg));
  if (!got) co_return draxo2::preDial{nullptr, "ssh", got.error()};
  co_return draxo2::preDial{*got, "ssh", runtime::Error{}};
}

}  // namespace

draxo2::ClientConfig Draxo2EndToEndTest::clientConfig(int carriers) {
  draxo2::ClientConfig cfg;
  cfg.Carriers = carriers;
  cfg.Limits = draxo2::DefaultLimits();
  cfg.Limits.RoutingRevision = 7;
  cfg.Session.Session.RoutingRevision = 7;
  auto ssh = peerSSHConfig(rt, *peer, root, time::SystemClock::instance().wallNow());
  EXPECT_TRUE(ssh) << ssh.error();
  if (!ssh) return cfg;
  cfg.Dial = [this, base = *ssh](CancelToken ctx, int) { return sshDial(rt, std::move(ctx), base); };
  return cfg;
}

runtime::Result<draxo2::clientRef> Draxo2EndToEndTest::dial(const draxo2::ClientConfig& cfg) {
  auto made = runtime::runBlocking(rt, draxo2::Dial(rt, CancelToken::background(), cfg));
  if (made) client = *made;
  return made;
}

runtime::Result<ConnPtr> Draxo2EndToEndTest::openTcp(std::uint16_t port) {
  draxo::Endpoint to;
  to.Host = "127.0.0.1";
  to.Port = port;
  return runtime::runBlocking(rt, client->DialEndpoint(CancelToken::background(), "tcp", to));
}

bool Draxo2EndToEndTest::waitFor(const std::function<bool()>& until, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!until()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace korvel::testing::draxo_node::e2e2
