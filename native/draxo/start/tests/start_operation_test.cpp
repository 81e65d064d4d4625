#include "native/draxo/start/start_operation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "lib/crypto/bytes.h"
#include "lib/log/capture.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/start/start_values.h"
#include "testing/draxo_signing/feature_grant.h"
#include "lib/time/system_clock.h"
#include "native/draxo/pools/tunnel_signer.h"
#include "native/draxo/split/block/block_index.h"
#include "native/draxo/startopts/startup_values.h"
#include "native/draxo/pump/packet_writer.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/netns/command.h"
#include "testing/support/peer.h"

namespace korvel::core::start {
namespace {

using namespace std::chrono_literals;
using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

class DiscardWriter final : public pump::PacketWriter {
 public:
  runtime::Error WritePacket(std::span<const std::byte>) override { return {}; }
  runtime::Error WritePackets(std::span<const std::byte>) override { return {}; }
};

class StartOperationTest : public ::testing::Test {
 protected:
  std::string envelope(const draxo::Profile& profile) const { return signProfile(root, profile).marshalJSON(); }

  time::Clock& clock = time::SystemClock::instance();
  runtime::Runtime rt{clock, runtime::Runtime::Options{.threads = 2}};
  TestTrustRoot root = TestTrustRoot::generate("draxo-start-1");
  std::string roots = root.trustRootsText();
  crypto::Bytes seed = crypto::Bytes(32, 3);
  DiscardWriter writer;
};

TEST_F(StartOperationTest, TicketsAreTakenOnceWhileUnused) {
  StartOperation op(rt, clock);
  EXPECT_FALSE(op.SetBlockedHistoryTicket("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_FALSE(op.SetBlockedHistoryTicket("0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(op.SetBlockedHistoryTicket("0123456789abcdef0123456789abcdeg"));
  EXPECT_TRUE(op.SetBlockedHistoryTicket("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(op.SetBlockedHistoryTicket("fedcba9876543210fedcba9876543210"));

  StartOperation used(rt, clock);
  (void)used.Start("{}", seed, roots, writer, nullptr);
  EXPECT_FALSE(used.SetBlockedHistoryTicket("0123456789abcdef0123456789abcdef"));
  const std::string snapshot = used.BlockedHistorySnapshot("0123456789abcdef0123456789abcdef", std::string(64, 'a'));
  EXPECT_NE(snapshot.find("\"supported\":false"), std::string::npos) << snapshot;
}

TEST_F(StartOperationTest, TheSeedIsCheckedBeforeTheEnvelopeAndAnOperationStartsOnce) {
  StartOperation op(rt, clock);
  const crypto::Bytes short31(31, 3);
  auto failed = op.Start("not an envelope", short31, roots, writer, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "DRAXO local key unavailable");
  EXPECT_TRUE(op.context().isDone());
  auto again = op.Start(envelope(sampleProfile(clock.wallNow())), seed, roots, writer, nullptr);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "DRAXO start operation already used");
}

TEST_F(StartOperationTest, ProfileAndKeyErrorsComeBackUnchanged) {
  struct Case {
    std::string name;
    std::string envelope;
    std::string roots;
    std::string text;
  };
  const std::string good = envelope(sampleProfile(clock.wallNow()));
  const std::vector<Case> cases{
      {"roots too large", good, std::string(16385, ' '), "DRAXO profile too large"},
      {"roots not an object", good, "[]", "DRAXO invalid roots"},
      {"short key", good, R"({"draxo-start-1":"AAAA"})", "DRAXO invalid signing key"},
      {"another device key", good, roots, "local device key does not match signed profile"},
  };
  for (const Case& c : cases) {
    StartOperation op(rt, clock);
    auto failed = op.Start(c.envelope, seed, c.roots, writer, nullptr);
    ASSERT_FALSE(failed) << c.name;
    EXPECT_EQ(failed.error().message(), c.text) << c.name;
  }
}

TEST_F(StartOperationTest, TheGrantOfTheStartOptionsSetsTheLatestStartValues) {
  // The test seed is not the profile's device key, so every start here ends after the grant
  // was read, before anything is dialled.
  const time::WallTime now = clock.wallNow();
  const draxo::Profile profile = sampleProfile(now);
  testing::draxo_signing::FeatureGrant grant;
  grant.DeviceID = profile.DeviceID;
  grant.ServiceID = 7;
  grant.Canary = true;
  grant.Features = {"v2", "v1_ssh_pipelined_auth"};
  grant.IssuedAt = now - std::chrono::hours(48);
  grant.ExpiresAt = now - std::chrono::hours(24);
  const std::string expired =
      testing::draxo_signing::signedStartOptionsText(root, grant, json::Json::object({{"diagnostic_mode", "d1"}}));
  {
    log::ScopedLogCapture logs;
    StartOperation op(rt, clock);
    op.SetFeatures(expired);
    (void)op.Start(envelope(profile), seed, roots, writer, nullptr);
    EXPECT_TRUE(logs.containsFragment("DRAXO feature grant expired " + time::formatRfc3339(grant.ExpiresAt) +
                                      ", kept offline until " +
                                      time::formatRfc3339(grant.ExpiresAt + std::chrono::hours(24 * 30))))
        << ::testing::PrintToString(logs.formatted());
    const StartValues values = latestStart();
    EXPECT_EQ(values.featureError, "");
    EXPECT_EQ(values.currentMode, "d1");
    EXPECT_TRUE(values.pipelinedAuthRequested);
  }

  testing::draxo_signing::FeatureGrant foreign = grant;
  foreign.DeviceID = std::string(32, 'f');
  foreign.ExpiresAt = now + std::chrono::hours(1);
  StartOperation other(rt, clock);
  other.SetFeatures(testing::draxo_signing::signedStartOptionsText(root, foreign));
  (void)other.Start(envelope(profile), seed, roots, writer, nullptr);
  const StartValues rejected = latestStart();
  EXPECT_EQ(rejected.featureError, "DRAXO feature grant is for another device");
  EXPECT_EQ(rejected.currentMode, "");
  EXPECT_FALSE(rejected.pipelinedAuthRequested);

  StartOperation plain(rt, clock);
  (void)plain.Start(envelope(profile), seed, roots, writer, nullptr);
  EXPECT_EQ(latestStart().featureError, "");

  // A service without a grant still sends its plain options: nothing was rejected, and the
  // previous start's rejection does not linger.
  StartOperation again(rt, clock);
  again.SetFeatures(testing::draxo_signing::signedStartOptionsText(root, foreign));
  (void)again.Start(envelope(profile), seed, roots, writer, nullptr);
  ASSERT_NE(latestStart().featureError, "");
  StartOperation ungranted(rt, clock);
  ungranted.SetFeatures(R"({"battery_saver":true,"carrier_ports":["443"]})");
  (void)ungranted.Start(envelope(profile), seed, roots, writer, nullptr);
  EXPECT_EQ(latestStart().featureError, "");

  // Options that do carry an envelope, however broken, are still checked.
  StartOperation broken(rt, clock);
  broken.SetFeatures(R"({"payload":"e30=","carrier_ports":["443"]})");
  (void)broken.Start(envelope(profile), seed, roots, writer, nullptr);
  EXPECT_EQ(latestStart().featureError, "DRAXO feature grant unreadable");
}

TEST_F(StartOperationTest, TheStartOptionsNameTheBackendThatNoBlockRuleRefuses) {
  // As above, every start here ends at the device key, after its start options were read.
  const draxo::Profile profile = sampleProfile(clock.wallNow());
  const auto backend = netstack::IpAddress::parse("203.0.113.80");
  StartOperation op(rt, clock);
  op.SetFeatures(R"({"battery_saver":true,"protected_addresses":["203.0.113.80"]})");
  (void)op.Start(envelope(profile), seed, roots, writer, nullptr);
  EXPECT_TRUE(split::splitProtected("203.0.113.80", backend));
  EXPECT_FALSE(split::splitProtected("203.0.113.10", netstack::IpAddress::parse("203.0.113.10")));

  // The next start brings its own list: none.
  StartOperation next(rt, clock);
  next.SetFeatures(R"({"battery_saver":true})");
  (void)next.Start(envelope(profile), seed, roots, writer, nullptr);
  EXPECT_FALSE(split::splitProtected("203.0.113.80", backend));
}

TEST_F(StartOperationTest, ACancelledOperationDialsNothing) {
  StartOperation op(rt, clock);
  op.Cancel();
  auto failed = op.Start(envelope(sampleProfile(clock.wallNow())), seed, roots, writer, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(runtime::is(failed.error(), runtime::ErrorKind::cancelled)) << failed.error().message();
}

// A node address that accepts connections and never speaks: a start dialling it waits in
// its SSH handshake until cancelled.
class CancelDuringStartTest : public StartOperationTest {
 protected:
  static void SetUpTestSuite() {
    if (::unshare(CLONE_NEWNET) != 0) {
      whyNot = "no network namespace of its own";
      return;
    }
    for (const auto& argv : std::vector<std::vector<std::string>>{{"ip", "link", "set", "lo", "up"},
                                                                   {"ip", "addr", "add", kNode + "/32", "dev", "lo"}}) {
      auto result = korvel::testing::netns::runCommand(argv);
      if (!result.ok()) whyNot = korvel::testing::netns::describe(argv, result);
    }
  }

  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, kNode.c_str(), &addr.sin_addr);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    port = ntohs(addr.sin_port);
  }

  void TearDown() override {
    if (listener >= 0) ::close(listener);
  }

  static inline std::string whyNot;
  static inline const std::string kNode = korvel::testing::peerSetting("KORVEL_START_SILENT_NODE", "10.201.0.9");
  int listener = -1;
  std::uint16_t port = 0;
};

TEST_F(CancelDuringStartTest, AStopOfPendingStartsEndsAStartInItsDial) {
  draxo::Profile profile = sampleProfile(clock.wallNow());
  profile.Endpoint.Host = kNode;
  profile.Endpoint.IPv6.clear();
  profile.Endpoint.Port = port;
  auto signer = pools::newTunnelSigner(seed);
  ASSERT_TRUE(signer);
  profile.Credential.PublicKey = (*signer)->publicKey().authorizedKeyText();
  (*signer)->close();
  const std::string env = envelope(profile);

  auto pending = startopts::startupValues().pendingStarts;
  ASSERT_NE(pending, nullptr);
  StartOperation op(rt, clock);
  auto started = std::async(std::launch::async, [&] { return op.Start(env, seed, roots, writer, nullptr); });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (pending->size() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(pending->size(), 1u);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(started.wait_for(0s), std::future_status::timeout) << "the start ended before it was cancelled";
  EXPECT_EQ(pending->cancelAll(), 1u);
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  auto result = started.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), runtime::ErrorKind::cancelled)) << result.error().message();
  EXPECT_EQ(pending->size(), 0u);
  EXPECT_EQ(op.tunnel(), nullptr);
}

}  // namespace
}  // namespace korvel::core::start
