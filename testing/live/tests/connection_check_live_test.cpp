// The connection check against the real tunnel core in the world: korvel_vpn connects the
// test account's Draxo service, and the check runs on a thread inside the client namespace
// with its real probes where the namespace allows them: the exit trace over HTTPS (the
// app's HTTP client, trusting the world's authority) to the destination's "/cdn-cgi/trace",
// and name lookups sent to the resolver the tunnel serves (the one the client namespace's
// resolv.conf names, asked directly, since a thread that entered the namespace keeps the
// host's resolv.conf). The world makes each case:
//   - healthy: the destination's resolver answers the public probe names: working, the exit
//     being the address the node dials from, with the world's trace country;
//   - DNS blocked: a world whose resolver answers the public probe names "no such name";
//   - no traffic: the node stops after the connect, so nothing leaves through the tunnel;
//   - tunnel down: before any connect the trace cannot reach the destination.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/e2e/dns_test_server.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/security_context.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using app::ConnectionCheck;
using app::ConnectionCheckResult;
using app::ConnectionVerdict;
using app::StepResult;

class ConnectionCheckLiveTest : public LiveTunnelTest {
 protected:
  // One check with the tunnel's state as the program reports it now, run inside the client
  // namespace on an executor that follows real time.
  ConnectionCheckResult check() {
    const std::optional<bool> up = app::tunnelUpFromStatus(client->state());
    std::ifstream ca(w->caFile());
    std::stringstream pem;
    pem << ca.rdbuf();
    ConnectionCheckResult result;
    bool finished = false;
    const runtime::Error entered = w->network().client().runInside([&] {
      time::VirtualClock clock;
      async::VirtualExecutor executor(clock);
      async::Executor::Scope scope(executor);
      toolkit::http::SecurityContext::defaultContext()->addTrustedCertificatesPem(pem.str());
      app::ApiEndpoint::setContext({.executor = &executor});
      app::ConnectionCheckSettings s;
      s.publicDnsHosts = {"www.google.com", "www.microsoft.com", "www.apple.com"};
      s.traceHosts = {settings.destinationAddress + ":" + std::to_string(settings.httpsPort)};
      s.traceScheme = "https";
      const std::string resolver = settings.tunnelDns;
      const netns::NetworkNamespace* ns = &w->network().client();
      // Joined before the executor goes: a late answer still posts to it.
      std::vector<std::thread> lookups;
      app::ConnectionCheck::configure({
          .lookup = [&executor, &lookups, resolver, ns](std::string host) {
            async::Completer<std::vector<std::string>> done;
            // A blocking exchange on a thread of its own (made here, so in the namespace).
            lookups.emplace_back([&executor, done, resolver, ns, host] {
              std::vector<std::string> addresses;
              if (auto fd = ns->socket(AF_INET, SOCK_DGRAM)) {
                addresses = core::e2e::exchangeDns(*fd, false, resolver, 53, host, 2000).addresses;
                ::close(*fd);
              }
              executor.post([done, addresses] {
                if (addresses.empty()) {
                  done.completeError(std::make_exception_ptr(std::runtime_error("no such name")));
                } else {
                  done.complete(addresses);
                }
              });
            });
            return done.future();
          },
          .settings = s,
      });
      app::ConnectionProbes probes = ConnectionCheck::liveProbes([up] { return async::makeReadyFuture(up); });
      // The backend is reached by the program's own name mapping, not by these lookups.
      probes.apiReachable = nullptr;
      async::Future<ConnectionCheckResult> f = ConnectionCheck::run(
          false, probes, "korvelDraxo", "1001",
          {.expectedExitIps = {settings.providerDestinationAddress}, .usingDraxo = true});
      const auto end = std::chrono::steady_clock::now() + 90s;
      auto last = std::chrono::steady_clock::now();
      while (!f.isReady() && std::chrono::steady_clock::now() < end) {
        executor.pumpIo(20ms);
        const auto now = std::chrono::steady_clock::now();
        executor.advance(std::chrono::duration_cast<time::Duration>(now - last));
        last = now;
      }
      finished = f.isReady() && !f.hasError();
      if (finished) result = f.value();
      for (std::thread& lookup : lookups) lookup.join();
      executor.runUntilIdle();
      app::ConnectionCheck::configure({});
      app::ApiEndpoint::setContext({});
    });
    EXPECT_FALSE(entered) << entered.message();
    EXPECT_TRUE(finished) << "the check did not finish";
    return result;
  }
};

TEST_F(ConnectionCheckLiveTest, AHealthyTunnelIsWorking) {
  connect();
  ASSERT_TRUE(destinationAnswers(30s)) << "the tunnel carries no traffic";
  const ConnectionCheckResult r = check();
  EXPECT_EQ(r.facts.tunnel, StepResult::passed);
  EXPECT_EQ(r.facts.dns, StepResult::passed);
  EXPECT_EQ(r.facts.egress, StepResult::passed);
  EXPECT_EQ(r.dnsScope, app::DnsScope::publicOnly) << "the world's resolver knows no API host";
  EXPECT_EQ(r.exitIp, settings.providerDestinationAddress);
  EXPECT_EQ(r.exitCountry, settings.traceCountry);
  EXPECT_EQ(r.facts.leak, app::LeakStatus::none);
  EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::working) << app::buildSupportReport(r, "", "", "");
}

TEST_F(ConnectionCheckLiveTest, TheTunnelDownCannotReachTheDestination) {
  const ConnectionCheckResult r = check();
  EXPECT_EQ(r.facts.tunnel, StepResult::failed);
  EXPECT_EQ(r.facts.withoutVpn, StepResult::failed) << "only the tunnel reaches the destination";
  EXPECT_TRUE(r.facts.deviceLinkUp) << "the client's uplink is a link";
  EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::networkRestricted);
}

TEST_F(ConnectionCheckLiveTest, NoTrafficOutOfAStoppedNode) {
  connect();
  ASSERT_TRUE(destinationAnswers(30s));
  w->stopNode();
  const ConnectionCheckResult r = check();
  if (r.facts.tunnel == StepResult::passed) {
    EXPECT_EQ(r.facts.egress, StepResult::failed);
    EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::noEgress);
  } else {
    // The program already saw the tunnel go.
    EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::tunnelNotUp);
  }
}

class ConnectionCheckSilentDnsLiveTest : public ConnectionCheckLiveTest {
 protected:
  void adjustSettings(world::WorldSettings& s) override { s.publicProbeNames.clear(); }
};

TEST_F(ConnectionCheckSilentDnsLiveTest, PublicNamesThatDoNotResolveAreBlockedDns) {
  connect();
  ASSERT_TRUE(destinationAnswers(30s));
  const ConnectionCheckResult r = check();
  EXPECT_EQ(r.facts.egress, StepResult::passed) << "the trace goes by address";
  EXPECT_EQ(r.facts.dns, StepResult::failed);
  EXPECT_EQ(r.dnsScope, app::DnsScope::none);
  EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::dnsBlocked);
}

}  // namespace
}  // namespace korvel::testing::live
