#pragma once

// What the end-to-end tests share: the client side as the product makes it (a signed
// profile naming the test sshd, its settings, DialSSHChannels), byte movers for flows that
// check every byte, and a small DNS responder the node forwards its DNS service to.

#include "lib/crypto/bytes.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel::testing::draxo_node::e2e {

namespace draxo = core::draxo;
using FlowPtr = std::shared_ptr<draxo::Flow>;
using SharedBytes = std::shared_ptr<const crypto::Bytes>;

// Writes `data` to the flow in slices of `slice` bytes, then half-closes it.
asio::awaitable<runtime::Error> sendAll(FlowPtr flow, SharedBytes data, std::size_t slice);
// Reads the flow to its end, checking every byte against `expected`; empty when all of it
// came back and nothing more, else what went wrong.
asio::awaitable<std::string> receiveAndCheck(FlowPtr flow, SharedBytes expected);
// One TCP flow to `address`: `data` there and back (the destination echoes), checked.
asio::awaitable<std::string> echoRoundTrip(draxo::SessionPtr session, std::string address, SharedBytes data);

// "127.0.0.1:<port>".
std::string loopback(std::uint16_t port);
// `n` bytes of the test pattern `seed`, shared by the movers.
SharedBytes sharedPattern(std::size_t n, unsigned seed);
// A flow of `network` ("tcp", "udp") to `address`; fails the test when it cannot open.
FlowPtr openFlow(runtime::Runtime& rt, const draxo::SessionPtr& session, const std::string& network,
                 const std::string& address);
// sendAll in 1 MiB slices, its result into `done`.
asio::awaitable<void> sendInBackground(FlowPtr flow, SharedBytes data, std::shared_ptr<std::promise<runtime::Error>> done);

// Answers every query to 127.0.0.1:port with one A record (192.0.2.53) for the question,
// under the query's id; counts the queries it answered.
class DnsResponder {
 public:
  DnsResponder();
  ~DnsResponder();
  std::uint16_t port() const { return _port; }
  bool ok() const { return _fd >= 0; }
  int answered() const { return _answered.load(); }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::thread _worker;
  std::atomic<bool> _stopping{false};
  std::atomic<int> _answered{0};
};

// A query for `name` (dot-separated labels) of type A under `id`.
crypto::Bytes dnsQuery(std::uint16_t id, const std::string& name);

// sshd with the test node and a client made the way the product makes it: a profile signed
// by the test trust root naming the test sshd, its host key pinned and sshd's client key
// as the device credential, then the settings SSHConfigOf derives from it.
class DraxoEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One session with the node set up by `settings` (written before the channel opens),
  // offering `offer` (empty: the profile's limits); fails the test when it fails.
  // `resume`: the session offers to survive the loss of its channel.
  draxo::SessionPtr connect(const NodeSettings& settings, draxo::Limits offer = {}, bool resume = false);
  runtime::Result<draxo::SessionPtr> tryConnect(const NodeSettings& settings, draxo::Limits offer = {},
                                                bool resume = false);
  std::shared_ptr<const draxo::Profile> signedProfile();
  // Runs `until` every few milliseconds for at most `limit`; true once it holds.
  static bool eventually(const std::function<bool()>& until, std::chrono::milliseconds limit);

  // The addresses the carrier dial was asked for.
  struct Asked {
    std::mutex mutex;
    std::vector<std::string> addresses;
  };
  std::shared_ptr<Asked> dialledAddresses = std::make_shared<Asked>();
  // The node keeps sessions in one broker process, so a session can resume on a new channel.
  bool withBroker = false;
  time::Clock& clock = time::SystemClock::instance();
  runtime::Runtime rt{clock, runtime::Runtime::Options{.threads = 4}};
  runtime::WithCancel lifetime = runtime::CancelToken::background().withCancel();
  draxo_signing::TestTrustRoot root = draxo_signing::TestTrustRoot::generate("draxo-e2e-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::vector<draxo::SessionPtr> opened;
};

}  // namespace korvel::testing::draxo_node::e2e
