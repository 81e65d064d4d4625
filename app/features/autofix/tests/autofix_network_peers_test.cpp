// The trouble-shooter's probes against loopback HTTPS peers: the connectivity fallback race
// over real TLS (what each endpoint answers decides, redirects are not followed, a silent
// endpoint is dropped once the race is decided) and reach probes of a location that answers
// and one that stays silent.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/features/autofix/autofix_network.h"
#include "app/features/best_location/probes/tests/probe_peers.h"
#include "testing/backend/core/test_ca.h"
#include "testing/speed_point/probe_target.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using korvel::testing::speed_point::ProbeTarget;

class FixedSession final : public AccountSessionState {
 public:
  int accountRevision() const override { return 1; }
  int authenticationGeneration() const override { return 1; }
  std::optional<std::string> accessToken() const override { return std::string("token"); }
  std::string accessTokenOwner(const std::optional<std::string>&) const override { return "owner-1"; }
};

// Three HTTPS peers, each under its own name.
class AutofixPeersTest : public testing::ProbeLoopTest {
 protected:
  void SetUp() override {
    ProbeLoopTest::SetUp();
    overrides->security->addTrustedCertificatesPem(ca.authority().certificatePem);
    try {
      for (const std::string& host : kHosts) {
        targets.push_back(std::make_unique<ProbeTarget>(ProbeTarget::Settings{
            .bindAddress = address, .port = 0, .certificate = ca.issue({.dnsNames = {host}, .ipAddresses = {address}})}));
        overrides->mainResolve.push_back(host + ":" + std::to_string(targets.back()->port()) + ":" + address);
      }
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("probe target: ") + e.what());
    }
    overrides->ipv4Resolve = overrides->mainResolve;
  }
  void TearDown() override {
    AutofixNetwork::configure({});
    for (const auto& target : targets) target->stop();
    ProbeLoopTest::TearDown();
  }

  std::string url(std::size_t i, const std::string& path) const {
    return "https://" + kHosts[i] + ":" + std::to_string(targets[i]->port()) + path;
  }
  std::vector<FallbackEndpoint> endpoints() const {
    return {{url(0, "/generate_204"), accept200To204},
            {url(1, "/generate_204"), accept200To204},
            {url(2, "/hotspot-detect.html"), accept200Only}};
  }

  static inline const std::vector<std::string> kHosts = {"one.korvel.test", "two.korvel.test", "three.korvel.test"};
  const std::string address = korvel::testing::peerSetting("KORVEL_TEST_PROBE_HOST", "127.0.0.1");
  korvel::testing::backend::TestCa ca{"autofix test authority"};
  std::vector<std::unique_ptr<ProbeTarget>> targets;
};

struct PeerRaceCase {
  const char* name;
  std::vector<int> statuses;  // 0: the peer stays silent
  bool online;
};

class AutofixPeerRaceTest : public AutofixPeersTest, public ::testing::WithParamInterface<PeerRaceCase> {};

TEST_P(AutofixPeerRaceTest, TheAnswersDecide) {
  const PeerRaceCase& c = GetParam();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (c.statuses[i] == 0) {
      targets[i]->setStalled(true);
    } else {
      targets[i]->setStatus(c.statuses[i]);
    }
  }
  const auto started = std::chrono::steady_clock::now();
  const async::Future<bool> raced = raceConnectivityFallback(endpoints());
  ASSERT_TRUE(pump(raced));
  EXPECT_EQ(raced.value(), c.online);
  // Decided by the answers, long before a silent endpoint's bounds run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

INSTANTIATE_TEST_SUITE_P(Peers, AutofixPeerRaceTest,
                         ::testing::Values(PeerRaceCase{"first_204_others_silent", {204, 0, 0}, true},
                                           PeerRaceCase{"all_redirect", {301, 301, 301}, false},
                                           PeerRaceCase{"third_204_is_no_answer", {500, 404, 204}, false},
                                           PeerRaceCase{"third_200", {503, 302, 200}, true}),
                         [](const ::testing::TestParamInfo<PeerRaceCase>& info) { return std::string(info.param.name); });

VpnPackage package(const std::string& location, std::string probeUrl) {
  VpnPackage p;
  p.id = location;
  p.location = location;
  p.probeUrl = std::move(probeUrl);
  return p;
}

VpnCountry country(const std::string& id, VpnPackage only, bool home) {
  VpnCountry c;
  c.id = id;
  c.clientCountry = home;
  c.packages = {std::move(only)};
  return c;
}

TEST_F(AutofixPeersTest, ReachProbesAnsweringAndSilentLocations) {
  targets[1]->setStalled(true);
  const std::vector<VpnCountry> countries = {country("home", package("home-1", url(0, "/probe")), true),
                                             country("far", package("far-1", url(1, "/probe")), false),
                                             country("near", package("near-1", url(2, "/probe")), false)};
  AutofixNetwork::configure(AutofixNetworkContext{
      .catalogue = [countries](AccountRequestScope, CurrencyTest) {
        return async::makeReadyFuture(DataOrFailure<std::vector<VpnCountry>>::data(countries));
      }});
  FixedSession session;
  const auto started = std::chrono::steady_clock::now();
  const async::Future<std::vector<AutofixReachProbe>> probed =
      AutofixNetwork::reachProbes(captureAccountRequestScope(session), [] { return true; });
  ASSERT_TRUE(pump(probed));
  const std::vector<AutofixReachProbe> reach = probed.value();
  ASSERT_EQ(reach.size(), 3u);
  EXPECT_EQ(reach[0].region, "home-1");
  EXPECT_TRUE(reach[0].ok);
  EXPECT_EQ(reach[1], (AutofixReachProbe{"far-1", false, 0}));
  EXPECT_EQ(reach[2].region, "near-1");
  EXPECT_TRUE(reach[2].ok);
  // One warm-up and one timed request each, the silent one given up within its bounds.
  EXPECT_EQ(targets[0]->requests(), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 12s);
}

}  // namespace
}  // namespace korvel::app
