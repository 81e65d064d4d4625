// The speed test runner over real TLS on loopback: the test backend's lease routes and the
// speed-test point of testing/speed_point. A test leases the point, probes "/health" and
// downloads the budget trusting only the lease's certificate with the lease's bearer token,
// releases the lease and records its event; a point that presents another certificate
// fails the test; a slow point hits the probe and download limits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/quality/speed/speed_test_runner.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "app/services/speed_test/speed_point_port.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speed_check_routes.h"
#include "testing/backend/core/test_ca.h"
#include "testing/speed_point/speed_point_server.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::speed_point::SpeedPointFault;
using korvel::testing::speed_point::SpeedPointServer;
using Routes = korvel::testing::backend::SpeedCheckRoutes;

// The peers are real sockets and so is the time, unlike in the tests with scripted calls; the
// checks here use bounds where a duration matters. Without an active base fixture or a started
// point, the pointer stays null and each test returns at once.
class SpeedTestRunnerTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    // Recovery state is static and would carry over from an earlier test, so it is reset before it
    // gets this fixture's storage.
    SpeedRecovery::reset();
    SpeedRecovery::configure({.storage = storage});
    toolkit::async::Future<std::string> base = ApiEndpoint::ready();
    // The runner's lease calls need the endpoint, so it has to be ready before a test begins.
    ASSERT_TRUE(pump(base));
    point = startPoint("127.0.0.1", {});
    if (!point) return;
    ::setenv(kSpeedPointPortVariable, std::to_string(point->port()).c_str(), 1);
    // This comes after the start because the point listens on a port the system picks (port 0 in
    // its settings), and its url is known only then. From here on the backend's leases name this
    // point and its certificate.
    Routes::setSpeedPoint(state(), point->url(), point->certificatePem());
  }
  void TearDown() override {
    // The request log is printed first, while the server of the base fixture still exists.
    if (HasFailure()) {
      for (const auto& r : server->requests()) std::cerr << r.method << " " << r.route << " " << r.body << "\n";
    }
    if (active) {
      // The point stops before the base fixture takes its server down. The port variable belongs
      // to the whole process and would reach later tests if it stayed set.
      if (point) point->stop();
      ::unsetenv(kSpeedPointPortVariable);
      SpeedRecovery::reset();
    }
    RefreshingTlsTest::TearDown();
  }

  // An empty key pair lets the point present its own certificate; any other pair is presented in
  // its place, while certificatePem still gives the point's own.
  std::unique_ptr<SpeedPointServer> startPoint(const std::string& address, korvel::testing::backend::KeyPair presented) {
    try {
      return std::make_unique<SpeedPointServer>(SpeedPointServer::Settings{address, 0, std::move(presented)});
    } catch (const std::exception& e) {
      // The macro sits in a lambda without a result, so a bare return inside it would compile, and
      // the null pointer is returned afterwards.
      [&] { KORVEL_PEER_UNAVAILABLE(std::string("speed point: ") + e.what()); }();
      return nullptr;
    }
  }

  korvel::testing::backend::ServiceApiState& state() { return server->serviceApi().state(); }

  // Only the recording and the limits are set; the other operations keep their defaults, which is
  // how the real lease calls and the real transport come into play.
  SpeedTestRunnerOps ops(SpeedTestLimits limits = {}) {
    SpeedTestRunnerOps o;
    o.record = [this](const json::Json& props) { recorded.push_back(props); };
    o.limits = limits;
    return o;
  }

  // The agent trigger makes request_id part of the event, and on wifi it has the full budget of
  // 5242880 bytes. The 60 s are real time, a bound for a run that hangs.
  std::optional<json::Json> run(SpeedTestRunner& runner) {
    SpeedTestRequest request{.trigger = SpeedTestTrigger::agent,
                             .serviceId = "42",
                             .protocol = "korvel-draxo",
                             .networkType = "wifi",
                             .region = "de-fra",
                             .budget = *SpeedTestBudget::forTrigger(SpeedTestTrigger::agent, "wifi"),
                             .requestId = 11};
    toolkit::async::Future<std::optional<json::Json>> f =
        runner.run(request, [] { return true; }, [] { return true; }).future();
    EXPECT_TRUE(pump(f, 60s));
    return f.isReady() ? f.value() : std::nullopt;
  }

  std::unique_ptr<SpeedPointServer> point;
  std::vector<json::Json> recorded;
};

TEST_F(SpeedTestRunnerTlsTest, ATestMeasuresTheLeasedPointAndGivesTheLeaseBack) {
  if (!point) return;
  // The budget is 80 pieces of 64 KiB, so at 1 ms each the download ends long before the time
  // limit and the full byte count can be expected.
  point->setPace(64 * 1024, 1ms);
  SpeedTestRunner runner(ops());
  const std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ((*props)["result"], "ok") << props->dump();
  EXPECT_EQ((*props)["via"], "tunnel");
  EXPECT_EQ((*props)["request_id"], 11);
  EXPECT_EQ((*props)["bytes_down"], 5242880);
  EXPECT_GT((*props)["down_kbps"].get<std::int64_t>(), 0);
  EXPECT_TRUE(props->contains("rtt_ms"));
  EXPECT_EQ((*props)["loss_pct"], 0);
  ASSERT_EQ(recorded.size(), 1u);

  EXPECT_EQ(point->requestedBytes(), std::vector<std::int64_t>{5242880});
  // With any other encoding the bytes received would not be the bytes asked for, and the budget
  // could not be checked against them.
  EXPECT_EQ(point->acceptEncodings(), std::vector<std::string>{"identity"});
  const std::vector<std::string> health = point->healthTokens();
  ASSERT_EQ(health.size(), 8u) << "eight probes, each on its own connection";
  // Eight probes and one download make nine.
  EXPECT_EQ(point->connections(), 9);
  for (const std::string& token : health) EXPECT_EQ(token, point->tokens().at(0)) << "the lease's bearer token";
  EXPECT_EQ(health[0].size(), 64u);
  EXPECT_TRUE(Routes::heldLeases(state()).empty()) << "released";
  EXPECT_EQ(server->requestCount("DELETE", "/speed-check/lease"), 1u);
}

TEST_F(SpeedTestRunnerTlsTest, APointPresentingAnotherCertificateFailsTheTest) {
  if (!point) return;
  // The presented certificate is issued for the address the point listens on, so the handshake
  // does not fail over the address but because this is not the certificate the lease names.
  std::unique_ptr<SpeedPointServer> other =
      startPoint("127.0.0.2", korvel::testing::backend::TestCa::selfSigned({.ipAddresses = {"127.0.0.2"}}));
  ASSERT_NE(other, nullptr);
  ::setenv(kSpeedPointPortVariable, std::to_string(other->port()).c_str(), 1);
  // The lease names the point's own certificate; the point presents another.
  Routes::setSpeedPoint(state(), other->url(), other->certificatePem());
  SpeedTestRunner runner(ops());
  const std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ((*props)["result"], "failed");
  EXPECT_EQ((*props)["reason"], "tls_failed");
  EXPECT_EQ((*props)["loss_pct"], 100) << "no probe got through";
  // The handshake ends before a request is written, so the bearer token does not leave either.
  EXPECT_EQ(other->requests(), 0) << "nothing was sent to it";
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
  // The fixture stops only its own point, so this second one is stopped here.
  other->stop();
}

TEST_F(SpeedTestRunnerTlsTest, ASlowPointHitsTheProbeAndDownloadLimits) {
  if (!point) return;
  // Shortened limits: probes of 400 ms within 1.2 s, the whole test within 3 s. Each probe's
  // answer comes after 700 ms, and the download brings 64 KiB every 40 ms (1.6 MiB/s).
  point->setHealthDelay(700ms);
  // Three probes of 400 ms fill the 1.2 s, which leaves about 1.8 s for the download: some 45
  // pieces, or 2.8 MiB. The whole budget would take 80 * 40 ms = 3.2 s, so the time limit is sure
  // to come first.
  point->setPace(64 * 1024, 40ms);
  SpeedTestRunner runner(ops({.whole = 3s, .latencyPhase = 1200ms, .probe = 400ms}));
  const std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ((*props)["result"], "ok") << props->dump();
  // Reaching the limit is no failure when enough was measured: the speed is kept and the reason
  // says why the sample is smaller.
  EXPECT_EQ((*props)["reason"], "time_cap");
  EXPECT_FALSE(props->contains("rtt_ms"));
  EXPECT_EQ((*props)["loss_pct"], 100);
  EXPECT_LT((*props)["bytes_down"].get<std::int64_t>(), 5242880);
  EXPECT_GT((*props)["down_kbps"].get<std::int64_t>(), 0);
  // The second above the 3 s limit leaves room for real scheduling and the closing steps.
  EXPECT_LT((*props)["elapsed_ms"].get<std::int64_t>(), 4000) << "the deadline cut the download";
  EXPECT_TRUE(Routes::heldLeases(state()).empty());

  // A point that stalls after the head: the deadline ends the test with what came (nothing).
  point->queueFaults({SpeedPointFault::stall});
  // Probes answer at once again, so only the stalled download can spoil this run.
  point->setHealthDelay(0ms);
  const std::optional<json::Json> stalled = run(runner);
  ASSERT_TRUE(stalled.has_value());
  EXPECT_EQ((*stalled)["result"], "failed") << stalled->dump();
  // A download cut by the deadline is judged by what it brought. Nothing is too little for a
  // speed, hence a short sample and not "time_cap".
  EXPECT_EQ((*stalled)["reason"], "short_sample");
  EXPECT_EQ((*stalled)["bytes_down"], 0);
  EXPECT_TRUE(Routes::heldLeases(state()).empty());
}

TEST_F(SpeedTestRunnerTlsTest, AWrongDownloadAnswerFailsTheTest) {
  if (!point) return;
  point->setPace(64 * 1024, 1ms);
  // A wrong length, an encoding and a partial answer share one reason. Too many bytes has a result
  // of its own, and a connection that breaks off counts as a failed connection.
  const std::vector<std::pair<SpeedPointFault, std::pair<std::string, std::string>>> cases = {
      {SpeedPointFault::wrongLength, {"failed", "invalid_download"}},
      {SpeedPointFault::contentEncoding, {"failed", "invalid_download"}},
      {SpeedPointFault::partialContent, {"failed", "invalid_download"}},
      {SpeedPointFault::moreBytes, {"budget", "budget_exceeded"}},
      {SpeedPointFault::cutDownload, {"failed", "connection_failed"}},
  };
  SpeedTestRunner runner(ops());
  for (const auto& [fault, outcome] : cases) {
    // One fault is queued for each run. The runner is the same throughout, so every case also
    // shows that it can start again after a failed test.
    point->queueFaults({fault});
    const std::optional<json::Json> props = run(runner);
    ASSERT_TRUE(props.has_value());
    EXPECT_EQ((*props)["result"], outcome.first) << props->dump();
    EXPECT_EQ((*props)["reason"], outcome.second) << props->dump();
    // Even when some bytes arrived before the failure, no speed is given.
    EXPECT_FALSE(props->contains("down_kbps"));
    EXPECT_TRUE(Routes::heldLeases(state()).empty()) << "released after " << props->dump();
  }
}

}  // namespace
}  // namespace korvel::app
