// The best-location test with the ordinary HTTPS latency probe against loopback probe
// targets over real TLS: the ranking, a location that does not answer, and the fresh
// latencies stored under the vantage's context.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/probes/https_download_probe.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/features/best_location/probes/tests/probe_peers.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/preferences/preferences.h"
#include "testing/backend/core/test_ca.h"
#include "testing/speed_point/probe_target.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::speed_point::ProbeTarget;
namespace async = toolkit::async;

// The stored context is built from this fingerprint, so the test compares against the same
// constant.
constexpr const char* kNetwork = "eth0=192.168.7.9";

// Runs one probe target per host name, which lets a test delay or stop one location without
// touching the others.
class BestLocationWireTest : public testing::ProbeLoopTest {
 protected:
  void SetUp() override {
    ProbeLoopTest::SetUp();
    Preferences::setStorage(nullptr);
    LocationRttCache::reset();
    // controllerConnected is fixed to false, and the expected context text in the test passes the
    // same false.
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>(kNetwork)); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
    overrides->security->addTrustedCertificatesPem(ca.authority().certificatePem);
    try {
      // The order of this list fixes the indexes used later: targets[0] is fast, targets[1] slow
      // and targets[2] gone. Each target gets a certificate for its own host only.
      for (const std::string& host : {kFast, kSlow, kGone}) {
        targets.push_back(std::make_unique<ProbeTarget>(ProbeTarget::Settings{
            .bindAddress = address, .port = 0, .certificate = ca.issue({.dnsNames = {host}, .ipAddresses = {address}})}));
        // Each entry maps host:port to the bind address, so it can be written only after the
        // target has its port.
        overrides->mainResolve.push_back(host + ":" + std::to_string(targets.back()->port()) + ":" + address);
      }
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("probe target: ") + e.what());
    }
    // Copied after the loop, so that both lists hold all three hosts.
    overrides->ipv4Resolve = overrides->mainResolve;
  }
  // The controller and probe are shut down while the targets still run, and the shared sources and
  // cache are put back before the base goes.
  void TearDown() override {
    if (controller) controller->dispose();
    controller.reset();
    if (probe) probe->close();
    for (auto& target : targets) target->stop();
    RttVantage::setSources({});
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
    ProbeLoopTest::TearDown();
  }

  // target and host must belong together, as with 1 and kSlow: the port comes from the index,
  // while the resolve entry and certificate are tied to the host.
  VpnPackage packageAt(std::string id, std::string location, std::size_t target, const std::string& host) const {
    VpnPackage p;
    p.id = std::move(id);
    p.location = std::move(location);
    p.ready = 3;
    p.probeUrl = "https://" + host + ":" + std::to_string(targets[target]->port()) + "/probe";
    return p;
  }

  static inline const std::string kFast = "fast.probe.korvel.test";
  static inline const std::string kSlow = "slow.probe.korvel.test";
  static inline const std::string kGone = "gone.probe.korvel.test";
  // The peer setting can replace the loopback default; the targets bind to this address and their
  // certificates name it.
  const std::string address = korvel::testing::peerSetting("KORVEL_TEST_PROBE_HOST", "127.0.0.1");
  korvel::testing::backend::TestCa ca{"best location test authority"};
  std::vector<std::unique_ptr<ProbeTarget>> targets;
  std::shared_ptr<HttpsLocationProbe> probe;
  std::shared_ptr<BestLocationController> controller;
};

TEST_F(BestLocationWireTest, RanksTheAnsweringLocationsAndStoresTheirLatencies) {
  // The slow target holds each timed answer back; the third is gone before the run.
  targets[0]->setDelays({5ms, 5ms});  // under 1 ms would be 0 whole milliseconds, never cached
  // With one sample the first answer is not timed and the second is, so a delay of 0 and then 400
  // ms gives a latency of at least 400 ms.
  targets[1]->setDelays({0ms, 400ms});
  // The target stays in the list, so TearDown calls stop() on it a second time.
  targets[2]->stop();
  VpnCountry de;
  de.id = "de";
  de.packages = {packageAt("slow", "fra-1", 1, kSlow), packageAt("gone", "fra-2", 2, kGone)};
  VpnCountry nl;
  nl.id = "nl";
  // Makes nl the client's country, which is the country the expected cache context carries.
  nl.clientCountry = true;
  nl.packages = {packageAt("fast", "ams-1", 0, kFast)};

  probe = std::make_shared<HttpsLocationProbe>(HttpsLocationProbeArgs{.samples = 1, .timeout = 2s});
  // The controller takes a download probe in any case; the full check is not switched on here, so
  // only latencies are compared.
  auto downloads = std::make_shared<HttpsDownloadProbe>(
      HttpsDownloadProbeArgs{.accountScope = captureAccountRequestScope(MyApiAccountClient::instance())});
  controller = std::make_shared<BestLocationController>(std::vector<VpnCountry>{de, nl}, downloads, probe);
  async::Future<void> run = controller->start();
  ASSERT_TRUE(pump(run));

  EXPECT_EQ(controller->phase(), BestLocationPhase::done);
  // The silent location counts as completed too: completed means tried, not answered.
  EXPECT_EQ(controller->completed(), 3);
  const BestLocationResult out = controller->outcome();
  ASSERT_EQ(out.entries.size(), 3u);
  EXPECT_EQ(out.entries[0].package.id, "fast");
  EXPECT_EQ(out.entries[1].package.id, "slow");
  EXPECT_GE(out.entries[1].ms(), 400);
  // A location without an answer is kept and ranked last, with an empty rtt.
  EXPECT_EQ(out.entries[2].package.id, "gone");
  EXPECT_FALSE(out.entries[2].rtt);

  // Built from the same three inputs as the run: no controller connected, the fixed fingerprint
  // and the client country nl.
  const std::string context = RttVantage::contextText(false, kNetwork, std::string("nl"));
  ASSERT_TRUE(LocationRttCache::of("ams-1"));
  EXPECT_EQ(LocationRttCache::of("ams-1")->ms, out.entries[0].ms());
  EXPECT_EQ(LocationRttCache::of("ams-1")->ctx, context);
  EXPECT_EQ(LocationRttCache::of("fra-1")->ms, out.entries[1].ms());
  // Only answers are cached, so the silent location leaves no entry and has to be measured again
  // next time.
  EXPECT_FALSE(LocationRttCache::of("fra-2"));

  // Right away again: every answering location is reused, only the silent one measured.
  const int fastRequests = targets[0]->requests();
  async::Future<void> again = controller->start();
  ASSERT_TRUE(pump(again));
  // Two of the three locations, fast and slow, come from the cache.
  EXPECT_EQ(controller->reused(), 2);
  EXPECT_EQ(targets[0]->requests(), fastRequests);
  EXPECT_EQ(controller->outcome().entries[0].package.id, "fast");
}

}  // namespace
}  // namespace korvel::app
