// The HTTPS download probe over real TLS: the speed-test point of testing/speed_point and the
// test backend's stateful lease routes. A measurement leases a point, downloads from it
// trusting only the lease's certificate, releases the lease on every way out, and records
// its event; the checks of the lease's endpoint and grant, the point's answer, the
// alternative point, the pending release, cancelling and the busy service.

#include "app/features/best_location/probes/https_download_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/probes/speed_point_port.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speed_check_routes.h"
#include "testing/speed_point/speed_point_server.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::speed_point::SpeedPointFault;
using korvel::testing::speed_point::SpeedPointServer;
using Routes = korvel::testing::backend::SpeedCheckRoutes;

// Each try at a lease is one POST here, so the tests count these requests to tell how many points
// were asked for.
constexpr const char* kLeaseRoute = "/speed-check/recoverable-lease-v1";

// The default id and location are the values the event checks look for as package_id and region.
VpnPackage package(std::string location = "de-fra") {
  VpnPackage p;
  p.id = "pkg-de-1";
  p.location = std::move(location);
  return p;
}

// One progress report as the tests keep it; the elapsed time is dropped.
struct Progress {
  DownloadStage stage;
  std::int64_t bytes;
};

// Joins the test backend, which hands out the leases, to a speed-test point on loopback. Tests
// change the next leases through Routes, the point's answers through queueFaults and the backend's
// through setFault, then read the outcome from the result, the request counts, the held leases and
// the events.
class HttpsDownloadProbeTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    // SpeedRecovery and SpeedTestGate are reached through static calls, so what an earlier test
    // left in them would carry over without these resets.
    SpeedRecovery::reset();
    SpeedRecovery::configure({.storage = storage});
    SpeedTestGate::reset();
    // The API base is chosen before the first lease: a choice made while a measurement runs
    // would leave the server clock's reading with another base.
    toolkit::async::Future<std::string> base = ApiEndpoint::ready();
    ASSERT_TRUE(pump(base));
    // Port 0 lets the system pick a free port; the environment variable set below then makes that
    // port the accepted one.
    point = startPoint("127.0.0.1", 0, {});
    if (!point) return;
    ::setenv(kSpeedPointPortVariable, std::to_string(point->port()).c_str(), 1);
    Routes::setSpeedPoint(state(), point->url(), point->certificatePem());
    // 64 KiB every 5 ms: a timed download that the short cap of these tests ends.
    point->setPace(64 * 1024, 5ms);
  }
  void TearDown() override {
    // Printed before anything is stopped, while the captured log and the server's list of requests
    // are still at hand.
    if (HasFailure()) {
      for (const std::string& line : logs.formatted()) std::cerr << line << "\n";
      for (const auto& r : server->requests()) std::cerr << r.method << " " << r.route << " " << r.body << "\n";
    }
    if (active) {
      if (point) point->stop();
      ::unsetenv(kSpeedPointPortVariable);
      SpeedRecovery::reset();
    }
    RefreshingTlsTest::TearDown();
  }

  // Answers null when the server cannot start, for instance because the address or port cannot be
  // bound, so callers test the pointer before use.
  std::unique_ptr<SpeedPointServer> startPoint(const std::string& address, int port, korvel::testing::backend::KeyPair presented) {
    try {
      return std::make_unique<SpeedPointServer>(SpeedPointServer::Settings{address, port, std::move(presented)});
    } catch (const std::exception& e) {
      // The lambda has no result, so a macro that leaves by a plain return can be used in a
      // function that returns a pointer.
      [&] { KORVEL_PEER_UNAVAILABLE(std::string("speed point: ") + e.what()); }();
      return nullptr;
    }
  }

  korvel::testing::backend::ServiceApiState& state() { return server->serviceApi().state(); }

  // At 64 KiB every 5 ms the 2 MiB warm-up is 32 pieces, about 160 ms, far inside its 20 s. The 62
  // MiB download would need 992 pieces, about 5 s, so the 800 ms cap ends it after some 10 MiB.
  HttpsDownloadProbeArgs args() {
    return {.limits = {.connectTimeout = 3s, .idleTimeout = 3s, .headTimeout = 2s, .pieceTimeout = 1s,
                       .downloadCap = 800ms, .warmUpCap = 20s, .progressEvery = 150ms, .busyPause = 100ms}};
  }

  // Runs the event loop until the measurement ends. The reports are added to `progress`, which is
  // not emptied here, so a test that measures twice and looks at the first report has to clear it
  // in between.
  DownloadMeasurement measure(HttpsDownloadProbe& probe, VpnPackage p = package()) {
    toolkit::async::Task<DownloadMeasurement> t =
        probe.measure(std::move(p), [this](DownloadStage stage, std::int64_t bytes, time::Duration) {
          progress.push_back({stage, bytes});
        });
    toolkit::async::Future<DownloadMeasurement> f = t.future();
    EXPECT_TRUE(pump(f, 60s));
    return f.value();
  }

  // The properties of each "download_speed_measurement" event, as recorded.
  std::vector<std::string> events() const {
    // Read from the captured log, so logs.clear() makes the count start again.
    std::vector<std::string> found;
    for (const std::string& line : logs.formatted()) {
      if (line.find("download_speed_measurement ") != std::string::npos) found.push_back(line);
    }
    return found;
  }

  std::unique_ptr<SpeedPointServer> point;
  std::vector<Progress> progress;
  log::ScopedLogCapture logs;
};

bool has(const std::string& line, const std::string& fragment) { return line.find(fragment) != std::string::npos; }

TEST_F(HttpsDownloadProbeTest, AMeasurementLeasesDownloadsReleasesAndRecordsItsEvent) {
  HttpsDownloadProbe probe(args());
  const DownloadMeasurement m = measure(probe);
  ASSERT_EQ(m.failure, std::nullopt);
  EXPECT_TRUE(m.valid());
  ASSERT_TRUE(m.mbps().has_value());
  EXPECT_GT(*m.mbps(), 0.0);
  // The download ran up to its 800 ms cap; together with the byte check below this shows that
  // time, not size, ended it.
  EXPECT_GE(m.elapsed, 800ms);
  EXPECT_LT(m.bytes, 65011712) << "the cap ended the timed download";

  // 2 MiB for the warm-up, then 62 MiB for the timed download, in that order.
  EXPECT_EQ(point->requestedBytes(), (std::vector<std::int64_t>{2097152, 65011712}));
  EXPECT_EQ(point->acceptEncodings(), (std::vector<std::string>{"identity", "identity"}));
  EXPECT_EQ(point->connections(), 1) << "the timed download reuses the warm-up's connection";
  // The backend's own state and the count of DELETE requests are both checked: the lease is gone,
  // and one request was enough.
  EXPECT_TRUE(Routes::heldLeases(state()).empty()) << "released";
  EXPECT_EQ(server->requestCount("DELETE", "/speed-check/lease"), 1u);
  const std::vector<std::string> tokens = point->tokens();
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].size(), 64u);

  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().stage, DownloadStage::waiting);
  EXPECT_EQ(progress.back().stage, DownloadStage::releasing);
  // The report for the release still carries the byte count of the timed download.
  EXPECT_EQ(progress.back().bytes, m.bytes);
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const Progress& p) { return p.stage == DownloadStage::warming; }));
  // 800 ms hold five full intervals of 150 ms; asking for three leaves room for a slow machine.
  EXPECT_GE(std::count_if(progress.begin(), progress.end(),
                          [](const Progress& p) { return p.stage == DownloadStage::downloading && p.bytes > 0; }),
            3) << "about every 150 ms of an 800 ms download";
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);

  const std::vector<std::string> recorded = events();
  ASSERT_EQ(recorded.size(), 1u);
  const std::string& e = recorded[0];
  EXPECT_TRUE(has(e, "package_id=pkg-de-1"));
  EXPECT_TRUE(has(e, "region=de-fra"));
  EXPECT_TRUE(has(e, "result=measured"));
  EXPECT_TRUE(has(e, "bytes=" + std::to_string(m.bytes)));
  EXPECT_TRUE(has(e, "elapsed_ms=" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m.elapsed).count())));
  EXPECT_TRUE(has(e, "attempt=1"));
  // The lease id is sent; being key-like, the debug copy of the event hides it.
  std::string leaseId;
  // The id is taken from the body of the release request, because the captured event does not show
  // it.
  for (const auto& r : server->requests()) {
    if (r.method == "DELETE" && r.route == "/speed-check/lease") leaseId = json::parse(r.body).value()["id"].get<std::string>();
  }
  ASSERT_FALSE(leaseId.empty()) << "the lease was released";
  EXPECT_FALSE(has(e, leaseId)) << e;
  EXPECT_TRUE(has(e, "<redacted>")) << e;
  EXPECT_FALSE(has(e, "reason=")) << "absent values are not sent";
  EXPECT_FALSE(has(e, "stage="));
}

TEST_F(HttpsDownloadProbeTest, APointWithAnotherCertificateIsRefusedWithoutAnAlternative) {
  std::unique_ptr<SpeedPointServer> other =
      startPoint("127.0.0.2", 0, korvel::testing::backend::TestCa::selfSigned({.ipAddresses = {"127.0.0.2"}}));
  ASSERT_NE(other, nullptr);
  ::setenv(kSpeedPointPortVariable, std::to_string(other->port()).c_str(), 1);
  // The lease names the point's own certificate; the point presents another.
  Routes::setSpeedPoint(state(), other->url(), other->certificatePem());
  HttpsDownloadProbe probe(args());
  const DownloadMeasurement m = measure(probe);
  EXPECT_EQ(m.failure, "connection_failed");
  // The TLS handshake failed, so no request, and with it no token, reached the point.
  EXPECT_EQ(other->requests(), 0);
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 1u) << "no alternative after a TLS failure";
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  ASSERT_EQ(events().size(), 1u);
  EXPECT_TRUE(has(events()[0], "stage=warmup"));
  other->stop();
}

TEST_F(HttpsDownloadProbeTest, AnUnacceptableEndpointOrGrantIsUnavailableAndTheLeaseIsReleased) {
  const std::string port = std::to_string(point->port());
  // Each entry spoils one field of a good lease: another port, a host name in place of an IPv4
  // address, a path, user information, plain http, a grant too small, a lease already expired. The
  // grant of 67108863 is one byte short of both downloads together, 2097152 + 65011712 = 67108864.
  const json::Json cases[] = {
      {{"url", "https://127.0.0.1:443"}},
      {{"url", "https://localhost:" + port}},
      {{"url", point->url() + "/speed"}},
      {{"url", "https://user@127.0.0.1:" + port}},
      {{"url", "http://127.0.0.1:" + port}},
      {{"max_bytes", 67108863}},
      {{"expires_in", -5}},
  };
  // One probe serves all the cases, which also shows that a refused lease leaves it ready for the
  // next measurement.
  HttpsDownloadProbe probe(args());
  std::size_t released = 0;
  for (const json::Json& change : cases) {
    SCOPED_TRACE(change.dump());
    Routes::queueLeaseChanges(state(), {change});
    const DownloadMeasurement m = measure(probe);
    EXPECT_EQ(m.failure, "unavailable");
    // The server's count runs on through the loop, so it must grow by exactly one for each case.
    EXPECT_EQ(server->requestCount("DELETE", "/speed-check/lease"), ++released);
    EXPECT_TRUE(Routes::heldLeases(state()).empty());
    ASSERT_EQ(events().size(), released);
    EXPECT_TRUE(has(events().back(), "stage=reserve"));
    EXPECT_TRUE(has(events().back(), "reason=unavailable"));
  }
  // The leases were refused before any contact with the point.
  EXPECT_EQ(point->requests(), 0);
}

TEST_F(HttpsDownloadProbeTest, ACutWarmUpGoesToOneAlternativePointAndTheSameAddressIsRefused) {
  // There is one accepted port, so the alternative has to differ from the first point by its
  // address and share the port.
  std::unique_ptr<SpeedPointServer> second = startPoint("127.0.0.2", point->port(), {});
  if (!second) GTEST_SKIP() << "no second loopback address with the same port";
  second->setPace(64 * 1024, 5ms);
  // The fault meets the next download from the first point, which is the warm-up.
  point->queueFaults({SpeedPointFault::cutDownload});
  // The changes are used up in order: the empty object leaves the first lease as it is, the second
  // one leads to the other point with its certificate.
  Routes::queueLeaseChanges(state(), {json::Json::object(), {{"url", second->url()}, {"certificate_pem", second->certificatePem()}}});
  HttpsDownloadProbe probe(args());
  const DownloadMeasurement m = measure(probe);
  EXPECT_EQ(m.failure, std::nullopt);
  EXPECT_TRUE(m.valid());
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 2u);
  EXPECT_EQ(second->requestedBytes(), (std::vector<std::int64_t>{2097152, 65011712}));
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  std::vector<std::string> recorded = events();
  // Each attempt records an event of its own, the failed one first.
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_TRUE(has(recorded[0], "reason=connection_failed") && has(recorded[0], "stage=warmup") && has(recorded[0], "attempt=1"));
  EXPECT_TRUE(has(recorded[1], "result=measured") && has(recorded[1], "attempt=2"));
  second->stop();

  // The alternative at the same address as the first point fails, and is released too.
  logs.clear();
  // No lease change is queued this time, so both leases name the fixture's point.
  point->queueFaults({SpeedPointFault::cutDownload});
  const DownloadMeasurement same = measure(probe);
  EXPECT_EQ(same.failure, "connection_failed");
  // Two from the measurement above and two from this one.
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 4u);
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  recorded = events();
  ASSERT_EQ(recorded.size(), 2u) << "no third point";
  // The second lease was turned down at the reserve stage, before any download from it.
  EXPECT_TRUE(has(recorded[1], "attempt=2") && has(recorded[1], "stage=reserve"));
}

TEST_F(HttpsDownloadProbeTest, AFailedReleaseIsPendingAndReleasedBeforeTheNextLease) {
  // The release goes unanswered: the backend still holds the lease.
  server->setFault("DELETE", "/speed-check/lease", {.dropConnection = true});
  HttpsDownloadProbe probe(args());
  const DownloadMeasurement first = measure(probe);
  // Nothing disturbed the download; the failed release alone makes the measurement fail.
  EXPECT_EQ(first.failure, "release_pending");
  EXPECT_TRUE(probe.releasePending());
  ASSERT_EQ(Routes::heldLeases(state()).size(), 1u);

  // While the release keeps failing, nothing is leased.
  const std::size_t releases = server->requestCount("DELETE", "/speed-check/lease");
  // This measurement tries the kept release first and stops when that fails, so the count of lease
  // requests below stays at the one from the first measurement.
  EXPECT_EQ(measure(probe).failure, "release_pending");
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 1u);
  // Compared with the count taken before, since the number of release tries in one measurement is
  // not the point here.
  EXPECT_GT(server->requestCount("DELETE", "/speed-check/lease"), releases);
  ASSERT_EQ(Routes::heldLeases(state()).size(), 1u);
  server->clearFaults();

  // Emptied so that the front entry below is the first report of this measurement.
  progress.clear();
  const DownloadMeasurement later = measure(probe);
  EXPECT_EQ(later.failure, std::nullopt);
  EXPECT_FALSE(probe.releasePending());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().stage, DownloadStage::releasing) << "the pending lease goes back first";
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 2u);
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
}

TEST_F(HttpsDownloadProbeTest, CancellingDuringTheDownloadReleasesTheLeaseAndKeepsTheBytes) {
  HttpsDownloadProbeArgs a = args();
  // With the usual 800 ms the cap could end the download before the cancel; at this pace the whole
  // download takes about 5 s, so 20 s leaves the ending to cancel.
  a.limits.downloadCap = 20s;
  HttpsDownloadProbe probe(a);
  toolkit::async::Task<DownloadMeasurement> t = probe.measure(package(), [this](DownloadStage stage, std::int64_t bytes, time::Duration) {
    progress.push_back({stage, bytes});
  });
  // Waiting for bytes of the timed stage makes sure the cancel lands there and not in the warm-up,
  // which the event's stage=download confirms.
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(progress.begin(), progress.end(), [](const Progress& p) { return p.stage == DownloadStage::downloading && p.bytes > 0; });
  }));
  // A second measurement meanwhile is refused at once.
  toolkit::async::Task<DownloadMeasurement> again = probe.measure(package());
  ASSERT_TRUE(pump(again.future(), 1s));
  EXPECT_EQ(again.future().value().failure, "release_pending");

  probe.cancel();
  ASSERT_TRUE(pump(t.future(), 5s));
  const DownloadMeasurement m = t.future().value();
  EXPECT_EQ(m.failure, "cancelled");
  EXPECT_GT(m.bytes, 0);
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  const std::vector<std::string> recorded = events();
  // The refused second measurement ended while the first was still running, so its event comes
  // first.
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_TRUE(has(recorded[0], "reason=release_pending") && has(recorded[0], "stage=reserve"));
  EXPECT_TRUE(has(recorded[1], "reason=cancelled") && has(recorded[1], "stage=download"));
  // A cancelled measurement must give its place at the gate back like a finished one.
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);
}

TEST_F(HttpsDownloadProbeTest, ATimedDownloadUnder500MsIsAShortSample) {
  HttpsDownloadProbeArgs a = args();
  // The timed download is cut by its cap long before 500 ms.
  a.limits.downloadCap = 50ms;
  HttpsDownloadProbe probe(a);
  const DownloadMeasurement m = measure(probe);
  EXPECT_EQ(m.failure, "short_sample");
  // Bytes did arrive, about ten pieces in 50 ms, yet no speed is worked out from so short a time.
  EXPECT_FALSE(m.mbps().has_value());
  EXPECT_GT(m.bytes, 0);
}

TEST_F(HttpsDownloadProbeTest, AnAnswerThatIsNotTheOneAskedForIsUnavailable) {
  const SpeedPointFault faults[] = {SpeedPointFault::moreBytes, SpeedPointFault::contentEncoding,
                                    SpeedPointFault::partialContent, SpeedPointFault::wrongLength};
  HttpsDownloadProbe probe(args());
  for (SpeedPointFault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    // One fault per pass, used up by the first download of that measurement, so the next pass
    // starts with a clean queue.
    point->queueFaults({fault});
    const DownloadMeasurement m = measure(probe);
    EXPECT_EQ(m.failure, "unavailable");
    EXPECT_TRUE(Routes::heldLeases(state()).empty());
  }
  // Four faults, four leases: one for each measurement.
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 4u) << "no alternative for a refused answer";
}

TEST_F(HttpsDownloadProbeTest, ABusyPointServiceIsTriedThreeTimesInAll) {
  // The fault lasts for exactly three answers; a fourth try would get a lease and the result would
  // no longer be "busy".
  server->setFault("POST", kLeaseRoute, {.status = 409, .times = 3});
  HttpsDownloadProbe probe(args());
  EXPECT_EQ(measure(probe).failure, "busy");
  EXPECT_EQ(server->requestCount("POST", kLeaseRoute), 3u);
  // This fault is spent after one answer, so a second try would succeed: "rate_limited" shows that
  // 429, unlike 409, is not tried again.
  server->setFault("POST", kLeaseRoute, {.status = 429, .times = 1});
  EXPECT_EQ(measure(probe).failure, "rate_limited");
}

}  // namespace
}  // namespace korvel::app
