// The entry candidates of a service: what an enrollment reply leaves behind, the entry
// endpoint of an envelope, and the ranking by a real SSH-banner probe against loopback
// listeners (one greeting at once, one greeting late, one port nobody listens on), with
// the probe's timers on virtual time.

#include "app/services/draxo/entry/draxo_entry_candidates.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/draxo/cache/tests/draxo_test_envelope.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/reader.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace net = toolkit::io::net;
using toolkit::async::Future;

// A loopback address the probe does not treat as local (127.0.0.1 never is probed).
const std::string kNodeHost = korvel::testing::peerSetting("KORVEL_TEST_PROBE_HOST", "127.0.0.2");

std::string envelopeAt(const json::Json& endpoint, const std::string& tag = "") {
  json::Json payload = testing::draxoTestPayload(time::WallTime{} + std::chrono::hours(24 * 365 * 60));
  payload["endpoint"] = endpoint;
  if (!tag.empty()) payload["tag"] = tag;
  return testing::draxoTestEnvelope(payload);
}

// Greets each connection with an SSH banner after `delay` of virtual time.
class BannerPeer {
 public:
  BannerPeer(toolkit::async::VirtualExecutor& executor, time::Duration delay)
      : _executor(executor), _delay(delay),
        _listener(net::TcpListener::bind(executor, {*net::IpAddress::parse(kNodeHost), 0})) {
    _listener->start([this](std::shared_ptr<net::TcpStream> client) {
      ++_connections;
      _clients.push_back(client);
      std::weak_ptr<net::TcpStream> weak = client;
      client->listen([](std::span<const std::uint8_t>) {}, [weak](std::error_code) {
        if (auto c = weak.lock()) c->close();
      });
      const auto greet = [weak] {
        if (auto c = weak.lock()) c->write(std::string("SSH-2.0-TestNode\r\n"));
      };
      if (_delay == time::Duration::zero()) {
        greet();
      } else {
        _executor.postAfter(_delay, greet);
      }
    });
  }
  int port() const { return _listener->localAddress().port; }
  int connections() const { return _connections; }

 private:
  toolkit::async::VirtualExecutor& _executor;
  time::Duration _delay;
  std::unique_ptr<net::TcpListener> _listener;
  std::vector<std::shared_ptr<net::TcpStream>> _clients;
  int _connections = 0;
};

class DraxoEntryCandidatesTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    DraxoEntryCandidates::reset();
    try {
      fast = std::make_unique<BannerPeer>(executor, 0ms);
      slow = std::make_unique<BannerPeer>(executor, 300ms);
      auto spare = net::TcpListener::bind(executor, {*net::IpAddress::parse(kNodeHost), 0});
      closedPort = spare->localAddress().port;
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("loopback listeners on ") + kNodeHost + ": " + e.what());
    }
    // No fallback ports: a refused entry stays unanswered instead of reaching whatever
    // listens on this machine's well-known ports.
    DraxoEntryCandidates::Settings settings;
    settings.fallbackPorts = {};
    DraxoEntryCandidates::configure(settings);
  }
  void TearDown() override { DraxoEntryCandidates::reset(); }

  // Real sockets, virtual timers: pump I/O while it moves, step virtual time otherwise.
  std::vector<std::string> rank(const std::string& primary) {
    Future<std::vector<std::string>> f = DraxoVPNProtocol::rankEntryCandidateEnvelopes(std::string("svc-1"), primary);
    for (int i = 0; i < 400 && !f.isReady(); ++i) {
      executor.pumpUntil([&] { return f.isReady(); }, 20ms);
      if (!f.isReady()) executor.advance(10ms);
    }
    EXPECT_TRUE(f.isReady());
    return f.isReady() ? f.value() : std::vector<std::string>{};
  }
  std::string at(int port, const std::string& tag = "") {
    return envelopeAt({{"host", kNodeHost}, {"port", port}}, tag);
  }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<BannerPeer> fast, slow;
  int closedPort = 0;
};

TEST_F(DraxoEntryCandidatesTest, AReplyKeepsItsEnvelopesOnceAndInOrder) {
  const std::string a = envelopeAt({{"host", "198.18.0.1"}}, "a");
  const std::string b = envelopeAt({{"host", "198.18.0.2"}}, "b");
  json::Json asObject = json::parseStrict(a).value();
  DraxoEntryCandidates::record(" svc-1 ", json::Json::array({a, asObject, "not an envelope", 7, b, a}));
  EXPECT_EQ(DraxoEntryCandidates::candidatesFor(std::string("svc-1")), (std::vector<std::string>{a, b}));

  struct Case {
    const char* what;
    json::Json value;
  };
  for (const Case& c : std::vector<Case>{{"no envelope in the list", json::Json::array({"x", 1})},
                                         {"an empty list", json::Json::array()},
                                         {"not a list", json::Json(a)},
                                         {"no member", json::Json()}}) {
    DraxoEntryCandidates::record("svc-1", json::Json::array({a}));
    DraxoEntryCandidates::record("svc-1", c.value);
    EXPECT_TRUE(DraxoEntryCandidates::candidatesFor(std::string("svc-1")).empty()) << c.what;
  }
  DraxoEntryCandidates::record("  ", json::Json::array({a}));
  EXPECT_TRUE(DraxoEntryCandidates::candidatesFor(std::string("")).empty());
  EXPECT_TRUE(DraxoEntryCandidates::candidatesFor(std::nullopt).empty());
}

TEST_F(DraxoEntryCandidatesTest, TheEntryEndpointOfAnEnvelope) {
  struct Case {
    const char* what;
    std::string envelope;
    std::optional<DraxoEntryEndpoint> endpoint;
  };
  const std::vector<Case> cases = {
      {"host and port", envelopeAt({{"host", " 198.18.0.1 "}, {"port", 2222}}), DraxoEntryEndpoint{"198.18.0.1", 2222}},
      {"no port: 22", envelopeAt({{"host", "198.18.0.1"}}), DraxoEntryEndpoint{"198.18.0.1", 22}},
      {"port as text", envelopeAt({{"host", "198.18.0.1"}, {"port", "443"}}), DraxoEntryEndpoint{"198.18.0.1", 443}},
      {"port 0", envelopeAt({{"host", "198.18.0.1"}, {"port", 0}}), std::nullopt},
      {"port too large", envelopeAt({{"host", "198.18.0.1"}, {"port", 65536}}), std::nullopt},
      {"port not a number", envelopeAt({{"host", "198.18.0.1"}, {"port", "ssh"}}), DraxoEntryEndpoint{"198.18.0.1", 22}},
      {"no host", envelopeAt({{"port", 22}}), std::nullopt},
      {"endpoint not an object", envelopeAt("198.18.0.1"), std::nullopt},
      {"not JSON", "{", std::nullopt},
      {"payload not base64", R"({"schema_version":1,"key_id":"k","payload":"%%%","signature":""})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DraxoEntryCandidates::endpointOf(c.envelope), c.endpoint) << c.what;
}

TEST_F(DraxoEntryCandidatesTest, AnsweringEntriesComeFirstByTheirTime) {
  const std::string closed = at(closedPort, "closed");
  const std::string late = at(slow->port(), "slow");
  const std::string quick = at(fast->port(), "fast");

  // The primary is silent; the two others answer, the quicker first.
  DraxoEntryCandidates::record("svc-1", json::Json::array({late, quick}));
  EXPECT_EQ(rank(closed), (std::vector<std::string>{quick, late, closed}));

  // The primary answers, though later than a candidate: it stays first.
  DraxoEntryCandidates::record("svc-1", json::Json::array({closed, quick}));
  EXPECT_EQ(rank(late), (std::vector<std::string>{late, quick, closed}));
  EXPECT_GE(fast->connections(), 2);
}

TEST_F(DraxoEntryCandidatesTest, TheOrderStaysWhenNothingCanBeLearnt) {
  const std::string quick = at(fast->port(), "fast");
  const std::string late = at(slow->port(), "slow");
  const std::string closed = at(closedPort, "closed");
  const std::string local = envelopeAt({{"host", "10.1.2.3"}, {"port", fast->port()}}, "local");
  const std::string noEndpoint = envelopeAt("none", "none");

  // Only the primary: nothing to rank.
  EXPECT_EQ(rank(closed), (std::vector<std::string>{closed}));
  // A private entry: nobody is probed.
  DraxoEntryCandidates::record("svc-1", json::Json::array({quick, local}));
  EXPECT_EQ(rank(late), (std::vector<std::string>{late, quick, local}));
  EXPECT_EQ(fast->connections(), 0);
  EXPECT_EQ(slow->connections(), 0);
  // One endpoint to probe is not enough to compare.
  DraxoEntryCandidates::record("svc-1", json::Json::array({noEndpoint}));
  EXPECT_EQ(rank(quick), (std::vector<std::string>{quick, noEndpoint}));
  EXPECT_EQ(fast->connections(), 0);
  // The primary among the candidates is not repeated; nobody answering keeps the order.
  const std::string closed2 = at(closedPort, "closed2");
  DraxoEntryCandidates::record("svc-1", json::Json::array({closed, closed2}));
  EXPECT_EQ(rank(closed), (std::vector<std::string>{closed, closed2}));
}

TEST_F(DraxoEntryCandidatesTest, AProbePastItsBoundKeepsTheOrder) {
  // The late entry answers after the whole probe's bound: the ranking gives up on it.
  DraxoEntryCandidates::Settings settings = DraxoEntryCandidates::settings();
  settings.bound = 200ms;
  DraxoEntryCandidates::configure(settings);
  const std::string closed = at(closedPort, "closed");
  const std::string late = at(slow->port(), "slow");
  DraxoEntryCandidates::record("svc-1", json::Json::array({late}));
  EXPECT_EQ(rank(closed), (std::vector<std::string>{closed, late}));
}

TEST(DraxoEntryOrderTest, PrimaryThenAnsweringByTimeThenTheRest) {
  const std::vector<std::string> c = {"p", "a", "b", "d"};
  const auto ok = [](const char* label, std::int64_t ms) { return ProbeResult{label, true, ms, 1, "", 22}; };
  const auto no = [](const char* label) { return ProbeResult{label, false, 0, 1, "refused", 0}; };
  struct Case {
    const char* what;
    std::vector<ProbeResult> results;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"primary slower than a candidate", {ok("c0", 300), ok("c1", 80), no("c2"), no("c3")}, {"p", "a", "b", "d"}},
      {"primary silent", {no("c0"), ok("c1", 120), ok("c2", 60)}, {"b", "a", "p", "d"}},
      {"equal times keep the order", {no("c0"), ok("c3", 50), ok("c2", 50)}, {"b", "d", "p", "a"}},
      {"none answering", {no("c0"), no("c1")}, {"p", "a", "b", "d"}},
  };
  for (const Case& k : cases) EXPECT_EQ(DraxoEntryCandidates::order(c, k.results), k.order) << k.what;
}

}  // namespace
}  // namespace korvel::app
