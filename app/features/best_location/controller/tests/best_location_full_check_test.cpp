// The full check of the best-location test with the real probes: latency against loopback
// probe targets, download speed at the speed-test point of testing/speed_point through the
// test backend's lease routes, all over real TLS. The candidates measured, a failed release
// ending the download phase, and a cancel while a download runs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/probes/https_download_probe.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/features/best_location/probes/speed_point_port.h"
#include "app/features/best_location/probes/tests/probe_peers.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speed_check_routes.h"
#include "testing/backend/core/test_ca.h"
#include "testing/speed_point/probe_target.h"
#include "testing/speed_point/speed_point_server.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::speed_point::ProbeTarget;
using korvel::testing::speed_point::SpeedPointServer;
using Routes = korvel::testing::backend::SpeedCheckRoutes;
namespace async = toolkit::async;

// Stands in for the network fingerprint in RttVantage, so the tests do not depend on the
// interfaces of the machine they run on.
constexpr const char* kNetwork = "eth0=192.168.7.9";

// Everything is built in SetUp only when the base has set active; otherwise the smart pointers
// stay null, which is why TearDown tests each one before use. One probe target serves every
// package, while the speed point serves the downloads.
class BestLocationFullCheckWireTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    // These stores are reached through static calls and outlive a single test, so each test clears
    // them before the controller can read a leftover recovery record, gate entry or latency.
    SpeedRecovery::reset();
    SpeedRecovery::configure({.storage = storage});
    SpeedTestGate::reset();
    LocationRttCache::reset();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>(kNetwork)); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
    try {
      point = std::make_unique<SpeedPointServer>(SpeedPointServer::Settings{address, 0, {}});
      // Port 0 lets the system pick a free port, so the real number can be read from port() only
      // once the target exists. The certificate names both the host used in the URLs and the bind
      // address.
      target = std::make_unique<ProbeTarget>(ProbeTarget::Settings{
          .bindAddress = address, .port = 0, .certificate = ca.issue({.dnsNames = {kHost}, .ipAddresses = {address}})});
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("speed point or probe target: ") + e.what());
    }
    ::setenv(kSpeedPointPortVariable, std::to_string(point->port()).c_str(), 1);
    // The lease routes need the address and certificate of the running point, so this has to
    // follow its construction.
    Routes::setSpeedPoint(state(), point->url(), point->certificatePem());
    point->setPace(64 * 1024, 5ms);
    // Every answer a few milliseconds late: a latency under 1 ms is 0 whole milliseconds,
    // which the latency cache does not take.
    target->setDelays(std::vector<std::chrono::milliseconds>(12, 5ms));
    overrides->security->addTrustedCertificatesPem(ca.authority().certificatePem);
    // The entry has the form host:port:address, for example
    // probe.best.korvel.test:40123:127.0.0.1. It sends the made-up host name to the target without
    // a DNS lookup, and the port must be the one just bound.
    overrides->mainResolve = {kHost + ":" + std::to_string(target->port()) + ":" + address};
    overrides->ipv4Resolve = overrides->mainResolve;
    toolkit::http::HttpOverrides::setCurrent(overrides);
  }
  // The captured log is printed only for a failed test. The controller goes first, then its
  // latency probe, and only then the peers they talk to; the base, which holds the backend server,
  // is torn down last.
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& line : logs.formatted()) std::cerr << line << "\n";
    }
    if (active) {
      if (controller) controller->dispose();
      controller.reset();
      if (probe) probe->close();
      if (target) target->stop();
      if (point) point->stop();
      toolkit::http::HttpOverrides::setCurrent(nullptr);
      ::unsetenv(kSpeedPointPortVariable);
      RttVantage::setSources({});
      LocationRttCache::reset();
      SpeedRecovery::reset();
    }
    RefreshingTlsTest::TearDown();
  }

  korvel::testing::backend::ServiceApiState& state() { return server->serviceApi().state(); }

  // The URL carries the host name, not the address, so the request goes through the resolve entry
  // and matches the certificate. All packages differ in id and location but share this one
  // endpoint.
  VpnPackage packageAt(std::string id, std::string location) const {
    VpnPackage p;
    p.id = std::move(id);
    p.location = std::move(location);
    p.ready = 2;
    p.probeUrl = "https://" + kHost + ":" + std::to_string(target->port()) + "/probe";
    return p;
  }

  // DE and NL abroad, the client's own RU: the full check measures DE and NL.
  BestLocationController& make(time::Duration downloadCap = 800ms) {
    VpnCountry de;
    de.id = "de";
    de.packages = {packageAt("de-1", "fra-1")};
    VpnCountry nl;
    nl.id = "nl";
    nl.packages = {packageAt("nl-1", "ams-1")};
    VpnCountry ru;
    ru.id = "ru";
    ru.clientCountry = true;
    ru.packages = {packageAt("ru-1", "mow-1")};
    // One sample per location keeps the latency phase short.
    probe = std::make_shared<HttpsLocationProbe>(HttpsLocationProbeArgs{.samples = 1, .timeout = 2s});
    // downloadCap bounds one timed download. The default of 800 ms keeps complete runs quick,
    // while the cancel test passes 20 s so that the cap does not end the download before the
    // cancel does.
    HttpsDownloadProbeArgs args{.limits = {.connectTimeout = 3s, .idleTimeout = 3s, .headTimeout = 2s,
                                           .pieceTimeout = 1s, .downloadCap = downloadCap,
                                           .progressEvery = 150ms, .busyPause = 100ms}};
    downloads = std::make_shared<HttpsDownloadProbe>(args);
    controller = std::make_shared<BestLocationController>(std::vector<VpnCountry>{de, nl, ru}, downloads, probe,
                                                          BestLocationControllerArgs{.clientCountryId = "ru"});
    // Has to be set before start(), since the tests start the controller right after make()
    // returns.
    controller->setFullCheck(true);
    // The reference points into the controller member, so it is valid until TearDown or another
    // make() replaces that member.
    return *controller;
  }

  bool logged(const std::string& fragment) const { return logs.containsFragment(fragment); }

  static inline const std::string kHost = "probe.best.korvel.test";
  korvel::testing::backend::TestCa ca{"best location full check authority"};
  std::shared_ptr<testing::ProbeTestOverrides> overrides = std::make_shared<testing::ProbeTestOverrides>();
  std::unique_ptr<SpeedPointServer> point;
  std::unique_ptr<ProbeTarget> target;
  std::shared_ptr<HttpsLocationProbe> probe;
  std::shared_ptr<HttpsDownloadProbe> downloads;
  std::shared_ptr<BestLocationController> controller;
  log::ScopedLogCapture logs;
};

TEST_F(BestLocationFullCheckWireTest, DownloadsFromTheBestCandidateOfEachCountryAbroad) {
  BestLocationController& c = make();
  async::Future<void> run = c.start();
  // The future completes only while the loop is pumped; 60 s is the upper limit for the whole run,
  // not an expected duration.
  ASSERT_TRUE(pump(run, 60s));

  EXPECT_EQ(c.phase(), BestLocationPhase::done);
  // Three locations are measured for latency, but only the DE and NL candidates are planned for a
  // download.
  EXPECT_EQ(c.speedPlanned(), 2);
  EXPECT_EQ(c.speedDone(), 2);
  // Warm-up and timed download at one point per candidate.
  EXPECT_EQ(point->requestedBytes().size(), 4u);
  // Each lease taken for a download must have been given back by the time the run completes.
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  const BestLocationResult out = c.outcome();
  ASSERT_EQ(out.entries.size(), 3u);
  ASSERT_TRUE(out.entries[0].download && out.entries[0].download->valid());
  ASSERT_TRUE(out.entries[1].download && out.entries[1].download->valid());
  // Entries with a measured speed are ordered fastest first, so the first may equal but not fall
  // below the second.
  EXPECT_GE(*out.entries[0].download->mbps(), *out.entries[1].download->mbps());
  // The client's own location has no download and ranks after both measured ones.
  EXPECT_EQ(out.entries[2].package.id, "ru-1");
  EXPECT_FALSE(out.entries[2].download);
  EXPECT_TRUE(logged("best_location_test_finished result=done locations=3 reachable=3 full_speed=true "
                     "speed_measured=2 speed_failed=0"));
  // The RU latency is stored even though that location took no part in the download phase.
  EXPECT_TRUE(LocationRttCache::of("mow-1"));
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);
}

TEST_F(BestLocationFullCheckWireTest, AReleaseThatFailsEndsTheDownloadPhase) {
  // Only the first DELETE is answered with 503, so the failure hits the release that follows the
  // first candidate's download.
  server->setFault("DELETE", "/speed-check/lease", {.status = 503, .times = 1});
  BestLocationController& c = make();
  async::Future<void> run = c.start();
  ASSERT_TRUE(pump(run, 60s));

  // A failed release does not fail the run: the latencies still stand and the phase is done.
  EXPECT_EQ(c.phase(), BestLocationPhase::done);
  EXPECT_EQ(c.speedPlanned(), 2);
  // The first candidate counts as done although its download ended in a failure; the second is
  // planned but never reached, giving 1 of 2.
  EXPECT_EQ(c.speedDone(), 1);
  EXPECT_EQ(point->requestedBytes().size(), 2u) << "the second candidate is not measured";
  int withDownload = 0;
  for (const LocationLatency& e : c.results()) {
    if (!e.download) continue;
    ++withDownload;
    // The entry keeps a download object that carries the failure code instead of a speed, so the
    // summary line counts it as failed and not as measured.
    EXPECT_EQ(e.download->failure, "release_pending");
  }
  EXPECT_EQ(withDownload, 1);
  EXPECT_TRUE(logged("speed_measured=0 speed_failed=1"));
}

TEST_F(BestLocationFullCheckWireTest, ACancelDuringADownloadReleasesTheLeaseAndDropsTheRun) {
  BestLocationController& c = make(20s);
  async::Future<void> run = c.start();
  // Waiting for received bytes makes sure the cancel lands in a running transfer, with a lease
  // held, rather than between two steps.
  ASSERT_TRUE(pumpUntil([&] { return c.downloadStage() == DownloadStage::downloading && c.downloadBytes() > 0; }));
  // Read before the cancel, while an entry is still being downloaded. Either country may come
  // first, because the order depends on the latencies just measured.
  const std::string measuring = c.downloadEntry()->package.id;
  EXPECT_TRUE(measuring == "de-1" || measuring == "nl-1") << measuring;

  c.cancel();
  // The phase is back at intro as soon as cancel() returns, while the run's future still has to be
  // pumped to its end below.
  EXPECT_EQ(c.phase(), BestLocationPhase::intro);
  EXPECT_TRUE(logged("best_location_test_cancelled locations=3 completed=3"));
  ASSERT_TRUE(pump(run, 10s));
  EXPECT_FALSE(c.running());
  EXPECT_EQ(c.phase(), BestLocationPhase::intro);
  EXPECT_EQ(c.speedDone(), 0);
  // The latency results survive the cancel, but the interrupted download leaves no trace in them.
  for (const LocationLatency& e : c.results()) EXPECT_FALSE(e.download) << e.package.id;
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  // The warm-up and the interrupted download of one candidate; nothing is requested for the other.
  EXPECT_EQ(point->requestedBytes().size(), 2u);
  EXPECT_FALSE(logged("best_location_test_finished"));
  // A cancelled run stores no latencies, even though all three had been measured.
  EXPECT_FALSE(LocationRttCache::of("fra-1"));
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);
}

}  // namespace
}  // namespace korvel::app
