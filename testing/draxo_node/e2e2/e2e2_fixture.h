#pragma once

// What the protocol 2 end-to-end tests share. The test process enters a network namespace
// of its own before anything else runs (so sshd, the node's broker, the destinations and
// every socket of the client live there); each test starts sshd with the test node and its
// protocol 2 broker as its settings say, and dials the real client (Dial) with carriers made
// by DialSSH from a profile signed by the test trust root, the way the product makes them.

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::testing::draxo_node::e2e2 {

namespace draxo2 = core::draxo2;
using ConnPtr = std::shared_ptr<runtime::Conn>;
using SharedBytes = std::shared_ptr<const crypto::Bytes>;

// `n` bytes of the test pattern `seed`, shared by the movers.
SharedBytes sharedPattern(std::size_t n, unsigned seed);
// Writes `data` to the stream in slices of `slice` bytes, then half-closes it (when asked).
asio::awaitable<runtime::Error> sendAll(ConnPtr conn, SharedBytes data, std::size_t slice, bool halfClose = true);
// Reads the stream to its end (or, `toEnd` false, `expected`'s length of it), checking
// every byte against `expected`; empty when all of it came back and nothing more, else
// what went wrong.
asio::awaitable<std::string> receiveAndCheck(ConnPtr conn, SharedBytes expected, bool toEnd = true);
// Both at once on one stream: `data` out (the destination echoes it) and back, checked;
// empty when both ways completed. A stream that stops moving for a minute fails it.
asio::awaitable<std::string> echoRoundTrip(runtime::Runtime& rt, ConnPtr conn, SharedBytes data);
// The same without the half-close: `data` out and its echo back, the stream left open.
asio::awaitable<std::string> echoExchange(runtime::Runtime& rt, ConnPtr conn, SharedBytes data);
// One check of several run side by side: empty when it passed, else what went wrong.
using Check = std::function<asio::awaitable<std::string>()>;
// Runs every check at once; their results in order.
asio::awaitable<std::vector<std::string>> gatherAll(runtime::Runtime& rt, std::vector<Check> checks);
// echoRoundTrip on every stream at once (`data[i]` on `conns[i]`); the results in order.
asio::awaitable<std::vector<std::string>> echoRoundTrips(runtime::Runtime& rt, std::vector<ConnPtr> conns,
                                                         std::vector<SharedBytes> data);
// For every `data[i]` at once: a TCP flow through the client to 127.0.0.1:port, opened and
// then echoRoundTrip on it.
asio::awaitable<std::vector<std::string>> openAndEchoAll(runtime::Runtime& rt, draxo2::clientRef client,
                                                         std::uint16_t port, std::vector<SharedBytes> data);

class Draxo2EndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // sshd with the test node and its protocol 2 broker, set up by `settings`; false when it
  // cannot start (the test is then skipped, or failed under CI).
  bool startNode(const NodeSettings& settings);
  // The client's configuration: `carriers` slots, each carrier dialled with DialSSH over
  // the test's own TCP dialler to sshd, the routing revision of the session record offered.
  draxo2::ClientConfig clientConfig(int carriers);
  runtime::Result<draxo2::clientRef> dial(const draxo2::ClientConfig& cfg);
  // A TCP flow through the session to 127.0.0.1:port.
  runtime::Result<ConnPtr> openTcp(std::uint16_t port);
  // Waits (bounded by `limit`) until `until` holds: for states the client shows no event
  // of, such as its supervisors having joined every slot's carrier.
  static bool waitFor(const std::function<bool()>& until, std::chrono::milliseconds limit);

  static std::string whyNot;

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4}};
  draxo_signing::TestTrustRoot root = draxo_signing::TestTrustRoot::generate("draxo2-e2e-1");
  std::unique_ptr<DraxoNodePeer> peer;
  draxo2::clientRef client;
};

}  // namespace korvel::testing::draxo_node::e2e2
