// Protocol 2 carriers end to end: OpenSSH's sshd runs "korvel-draxo2" as the test node,
// whose settings make it serve the carrier (writing back what it reads) or refuse it with
// an exit status. Settings as the product makes them: a profile signed by the test trust
// root naming the test sshd, its host key pinned and sshd's client key as the device key,
// and the carrier dial (as the host supplies one) taking the profile's address to sshd.

#include "native/draxo/core/draxo2/carrier/dial_ssh.h"

#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Error;
using testing::draxo_node::DraxoNodePeer;
using testing::draxo_node::NodeSettings;
using CarrierPtr = std::shared_ptr<SSHCarrier>;
namespace signing = testing::draxo_signing;

crypto::Bytes bytesOf(const std::string& text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return crypto::Bytes(data, data + text.size());
}

// Writes `data`, half-closes, and reads to the end: what came back and the error that
// ended the stream.
struct RoundTrip {
  std::string back;
  Error end;
};

asio::awaitable<RoundTrip> roundTrip(CarrierPtr carrier, std::string data) {
  RoundTrip out;
  const crypto::Bytes payload = bytesOf(data);
  auto wrote = co_await carrier->write(std::as_bytes(std::span(payload)));
  if (!wrote.ok()) {
    out.end = wrote.error;
    co_return out;
  }
  (void)carrier->closeWrite();
  std::vector<std::byte> buffer(4096);
  for (;;) {
    auto got = co_await carrier->read(buffer);
    out.back.append(reinterpret_cast<const char*>(buffer.data()), got.bytes);
    if (!got.ok()) {
      out.end = got.error;
      co_return out;
    }
  }
}

class CarrierOverSshdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
  void TearDown() override {
    for (auto& carrier : carriers) carrier->close();
  }

  runtime::Result<draxo::SSHConfig> profileConfig() {
    return peerSSHConfig(rt, *peer, root, time::SystemClock::instance().wallNow());
  }

  runtime::Result<CarrierPtr> dial(const NodeSettings& settings) {
    if (!peer->writeSettings(settings)) return Error::make(runtime::ErrorKind::other, "cannot write the settings");
    auto cfg = profileConfig();
    if (!cfg) return cfg.error();
    auto got = runtime::runBlocking(rt, DialSSH(rt, CancelToken::background(), *cfg));
    if (got) carriers.push_back(*got);
    return got;
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 2}};
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo2-carrier-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::vector<CarrierPtr> carriers;
};

TEST_F(CarrierOverSshdTest, TheNodeRunsTheCarrierAndItsBytesComeBack) {
  NodeSettings echo;
  echo.draxo2Echo = true;
  auto carrier = dial(echo);
  ASSERT_TRUE(carrier) << carrier.error();
  EXPECT_EQ((*carrier)->Conn()->remoteAddress().toString(), peer->sshd().address());
  const std::string data(100000, 'x');
  const RoundTrip trip = runtime::runBlocking(rt, roundTrip(*carrier, data));
  EXPECT_EQ(trip.back.size(), data.size());
  EXPECT_EQ(trip.back, data);
  // The command ended with status 0: the plain end of the stream.
  EXPECT_TRUE(runtime::is(trip.end, runtime::ErrorKind::endOfStream)) << trip.end;
}

// The node accepts the exec request and then exits: the status says why, at the end of the
// carrier's stream.
TEST_F(CarrierOverSshdTest, TheNodesExitStatusSaysWhyItRefusedTheCarrier) {
  struct Case {
    std::uint8_t status;
    Error want;  // none: the plain end of stream
    const char* text;
  };
  for (const Case& c : {Case{75, errNoSlot(), "draxo2: node has no free session slot"},
                        Case{126, ErrUnsupported(), "draxo2: node does not offer DRAXO/2"}, Case{3, {}, ""}}) {
    SCOPED_TRACE(static_cast<int>(c.status));
    NodeSettings settings;
    settings.draxo2ExitStatus = c.status;
    auto carrier = dial(settings);
    ASSERT_TRUE(carrier) << carrier.error();
    const RoundTrip trip = runtime::runBlocking(rt, roundTrip(*carrier, "hello"));
    EXPECT_EQ(trip.back, "");
    if (c.want) {
      EXPECT_TRUE(runtime::is(trip.end, c.want)) << trip.end;
      EXPECT_EQ(trip.end.message(), c.text);
    } else {
      EXPECT_TRUE(runtime::is(trip.end, runtime::ErrorKind::endOfStream)) << trip.end;
    }
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
