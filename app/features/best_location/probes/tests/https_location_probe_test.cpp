// The HTTPS latency probe against loopback probe targets over real TLS: which packages can
// be measured, the median of the samples over the warm-up's connection, failed samples and
// warm-ups, answers of any status, time-outs, the IPv4-only retry and closing the probe
// under a measurement.

#include "app/features/best_location/probes/https_location_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/probes/tests/probe_peers.h"
#include "lib/log/capture.h"
#include "testing/backend/core/test_ca.h"
#include "testing/speed_point/probe_target.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::speed_point::ProbeTarget;
using Ms = std::chrono::milliseconds;

// The fixed id and location only fill the package in; the cases differ in the probe address alone.
// An empty optional gives a package without one, which is not the same input as an empty string.
VpnPackage packageWith(std::optional<std::string> probeUrl) {
  VpnPackage p;
  p.id = "pkg-1";
  p.location = "de-fra";
  p.probeUrl = std::move(probeUrl);
  return p;
}

// The cast truncates: 310.9 ms becomes 310. With bounds in whole milliseconds this lets no value
// slip past either check, since 399.9 ms is still below 400 and 309.9 ms is still short of 310.
Ms ms(time::Duration d) { return std::chrono::duration_cast<Ms>(d); }

class HttpsLocationProbeTest : public testing::ProbeLoopTest {
 protected:
  void SetUp() override {
    ProbeLoopTest::SetUp();
    overrides->security->addTrustedCertificatesPem(ca.authority().certificatePem);
    try {
      // Port 0 lets the system pick a free port, so the number is known only once the target
      // exists. That is why the name resolutions, which contain the port, are written after this
      // step.
      target = std::make_unique<ProbeTarget>(ProbeTarget::Settings{
          .bindAddress = address, .port = 0, .certificate = ca.issue({.dnsNames = {kHost}, .ipAddresses = {address}})});
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("probe target: ") + e.what());
    }
    const std::string port = std::to_string(target->port());
    overrides->mainResolve = {kHost + ":" + port + ":" + address};
    // Both routes lead to the same target by default, so the IPv4-only retry of a failed request
    // reaches it too and shows up in its request count.
    overrides->ipv4Resolve = overrides->mainResolve;
  }
  // GoogleTest runs this even when SetUp ended early, so the target may not exist.
  void TearDown() override {
    if (target) target->stop();
    ProbeLoopTest::TearDown();
  }

  std::string url(const std::string& host = kHost) const {
    return "https://" + host + ":" + std::to_string(target->port()) + "/probe";
  }

  // The answer arrives through the Qt loop, so the loop has to be pumped until the future is
  // ready. The check is an EXPECT because the ASSERT macros cannot be used in a function that
  // returns a value.
  std::optional<time::Duration> measure(HttpsLocationProbe& probe, const std::string& probeUrl) {
    toolkit::async::Task<std::optional<time::Duration>> t = probe.measure(packageWith(probeUrl));
    toolkit::async::Future<std::optional<time::Duration>> f = t.future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  static inline const std::string kHost = "probe.korvel.test";
  // A name with only an IPv6 address, fixed for both routes: over IPv4 only no resolver can
  // give it one, and none is asked (its first label is longer than DNS allows, so the
  // lookup ends before any query leaves).
  static inline const std::string kV6Host = std::string(64, 'p') + ".korvel.test";
  const std::string address = korvel::testing::peerSetting("KORVEL_TEST_PROBE_HOST", "127.0.0.1");
  korvel::testing::backend::TestCa ca{"probe test authority"};
  std::unique_ptr<ProbeTarget> target;
};

TEST_F(HttpsLocationProbeTest, OnlyHttpsAddressesWithAHostCanBeMeasured) {
  struct Case {
    std::optional<std::string> probeUrl;
    bool measurable;
  } cases[] = {
      {std::nullopt, false},       {"", false},           {"http://probe.korvel.test/x", false},
      {"https:/no-host", false},   {"not a url", false},  {"https://probe.korvel.test/p", true},
      {"HTTPS://Probe.Korvel.Test:8443/", true},
  };
  HttpsLocationProbe probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probeUrl.value_or("(none)"));
    // This local hides the fixture's target inside the loop, hence the this-> in the check after
    // it. A measurable address must come back unchanged, including the capitals in scheme and
    // host.
    const std::optional<std::string> target = HttpsLocationProbe::targetFor(packageWith(c.probeUrl));
    EXPECT_EQ(target.has_value(), c.measurable);
    if (c.measurable) {
      EXPECT_EQ(target, c.probeUrl);
    } else {
      // An unmeasurable package still yields a task that finishes, with no value, instead of
      // throwing or staying pending.
      toolkit::async::Task<std::optional<time::Duration>> t = probe.measure(packageWith(c.probeUrl));
      ASSERT_TRUE(pump(t.future(), 2s));
      EXPECT_FALSE(t.future().value().has_value());
    }
  }
  EXPECT_EQ(this->target->requests(), 0);
  probe.close();
}

// With three samples the sorted 250, 310, 400 give 310; with two, 250 and 400 give the upper one,
// 400, not their mean of 325. The second case also shows that the warm-up is not counted: 0, 250,
// 400 would give 250.
TEST_F(HttpsLocationProbeTest, TheAnswerIsTheUpperMedianOfTheSamplesOverTheWarmConnection) {
  struct Case {
    int samples;
    std::vector<Ms> delays;  // the warm-up's, then the samples'
    Ms atLeast;
    Ms below;
  } cases[] = {
      // The samples of 40, 25 and 31 ms and of 25 and 40 ms, ten times slower: far enough
      // apart that a loaded machine does not blur which one was answered.
      {3, {0ms, 400ms, 250ms, 310ms}, 310ms, 400ms},
      {2, {0ms, 250ms, 400ms}, 400ms, 600ms},
      {1, {0ms, 200ms}, 200ms, 400ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    // The time-out is far above the longest delay of 400 ms. A sample that timed out would be
    // tried again and break the exact request count below.
    HttpsLocationProbe probe({.samples = c.samples, .timeout = 3s});
    // The target and its counters outlive each case, so the checks compare differences, not
    // totals.
    const int connectionsBefore = target->connections();
    const int requestsBefore = target->requests();
    target->setDelays(c.delays);
    const std::optional<time::Duration> rtt = measure(probe, url());
    ASSERT_TRUE(rtt.has_value());
    EXPECT_GE(ms(*rtt), c.atLeast);
    EXPECT_LT(ms(*rtt), c.below);
    EXPECT_EQ(target->requests() - requestsBefore, 1 + c.samples);
    EXPECT_EQ(target->connections() - connectionsBefore, 1) << "the samples reuse the warm-up's connection";
    probe.close();
  }
  for (const auto& headers : target->headers()) EXPECT_EQ(headers.at("cache-control"), "no-store");
}

TEST_F(HttpsLocationProbeTest, FailedSamplesAreLeftOutAndAFailedWarmUpEndsTheMeasurement) {
  // The delays are used up in request order: 0 for the warm-up, two of 1000 for the first sample's
  // tries, 31 for the second sample, two of 1000 for the third. Only the 31 ms sample stays under
  // the 300 ms time-out, so it alone makes the median.
  HttpsLocationProbe probe({.samples = 3, .timeout = 300ms});
  // Each failed sample is tried twice (the normal route, then IPv4 only).
  target->setDelays({0ms, 1000ms, 1000ms, 31ms, 1000ms, 1000ms});
  const std::optional<time::Duration> rtt = measure(probe, url());
  ASSERT_TRUE(rtt.has_value());
  EXPECT_GE(ms(*rtt), 31ms);
  EXPECT_LT(ms(*rtt), 300ms) << "the one sample that succeeded, not a timed-out one";
  probe.close();

  HttpsLocationProbe second({.samples = 3, .timeout = 300ms});
  const int before = target->requests();
  // Two delays suffice: the warm-up takes one on each route, and no further request should follow.
  target->setDelays({1000ms, 1000ms});
  EXPECT_FALSE(measure(second, url()).has_value());
  EXPECT_EQ(target->requests() - before, 2) << "no sample after a failed warm-up";
  second.close();
}

TEST_F(HttpsLocationProbeTest, AnAnswerOfAnyStatusCounts) {
  // The probe measures the time to an answer, not its success, so a server error is as good as a
  // 200.
  target->setStatus(500);
  HttpsLocationProbe probe({.samples = 1});
  EXPECT_TRUE(measure(probe, url()).has_value());
  probe.close();
}

TEST_F(HttpsLocationProbeTest, AStalledRefusedOrUntrustedTargetGivesNoneWithinItsTimeOuts) {
  HttpsLocationProbe probe({.samples = 3, .timeout = 300ms});
  target->setStalled(true);
  // Two tries of 300 ms make about 0.6 s. If the three samples were tried as well, eight tries
  // would take 2.4 s and exceed the 2 s limit.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(measure(probe, url()).has_value());
  // The warm-up's two tries, each bounded by the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  target->setStalled(false);

  // This certificate is not issued by the authority the clients trust, so the TLS handshake fails
  // before any HTTP request is sent; the request count of 0 below confirms it.
  ProbeTarget untrusted({.bindAddress = address, .certificate = korvel::testing::backend::TestCa::selfSigned({.dnsNames = {kHost}})});
  const std::string port = std::to_string(untrusted.port());
  // Resolutions are per host and port, so the second target needs its own entry. It is added
  // before the next probe is made, because a transport copies the lists when it is created and
  // does not see later changes.
  overrides->mainResolve.push_back(kHost + ":" + port + ":" + address);
  overrides->ipv4Resolve = overrides->mainResolve;
  HttpsLocationProbe other({.samples = 1, .timeout = 1s});
  EXPECT_FALSE(measure(other, "https://" + kHost + ":" + port + "/probe").has_value());
  EXPECT_EQ(untrusted.requests(), 0);
  // Once stopped, nothing listens on the port, so the same address now tests a refused connection.
  // Reusing the probe also shows that a failed measurement does not prevent another one.
  untrusted.stop();
  EXPECT_FALSE(measure(other, "https://" + kHost + ":" + port + "/probe").has_value()) << "refused";
  other.close();
  probe.close();
}

TEST_F(HttpsLocationProbeTest, ARequestFailingOnTheNormalRouteIsTriedOnceMoreOverIpv4Only) {
  const std::string port = std::to_string(target->port());
  // The normal route leads to an IPv6 address where nothing listens; over IPv4 only, the
  // name's IPv4 address is taken.
  overrides->mainResolve = {kHost + ":" + port + ":[::1]", kV6Host + ":" + port + ":[::1]"};
  // The IPv6 address comes first in the list for the first host, so the IPv4-only client must pass
  // over it to reach the target. The second host has no other address to fall back on.
  overrides->ipv4Resolve = {kHost + ":" + port + ":[::1]," + address, kV6Host + ":" + port + ":[::1]"};
  log::ScopedLogCapture logs;
  HttpsLocationProbe probe({.samples = 2, .timeout = 1s});
  EXPECT_TRUE(measure(probe, url()).has_value());
  // The warm-up and two samples, each arriving only through its IPv4 retry, as the normal tries
  // never reach the target.
  EXPECT_EQ(target->requests(), 3);
  std::size_t normalFailures = 0;
  for (const std::string& line : logs.formatted()) normalFailures += line.find("] try failed") != std::string::npos;
  EXPECT_EQ(normalFailures, 3u) << "each request tries the normal route first";

  EXPECT_FALSE(measure(probe, url(kV6Host)).has_value());
  EXPECT_TRUE(logs.containsFragment("No IPv4 address for " + kV6Host));
  probe.close();
}

TEST_F(HttpsLocationProbeTest, ClosingTheProbeAbortsTheMeasurementInFlight) {
  target->setStalled(true);
  // The long time-out makes sure that a quick end can only come from close(), not from the request
  // expiring.
  HttpsLocationProbe probe({.samples = 3, .timeout = 20s});
  toolkit::async::Task<std::optional<time::Duration>> t = probe.measure(packageWith(url()));
  // Closing waits until the target has received the warm-up, so that the request is really in
  // flight.
  ASSERT_TRUE(pumpUntil([&] { return target->requests() == 1; }));
  const auto closed = std::chrono::steady_clock::now();
  probe.close();
  ASSERT_TRUE(pump(t.future(), 5s));
  EXPECT_FALSE(t.future().value().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 2s);
  // An aborted request must not be taken for a failed one: neither the IPv4 retry nor a sample may
  // follow.
  EXPECT_EQ(target->requests(), 1) << "nothing more after close";
}

}  // namespace
}  // namespace korvel::app
