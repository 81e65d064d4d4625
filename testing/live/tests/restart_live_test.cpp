// The program killed (SIGKILL, as a crash ends it) while its tunnel comes up and while the
// tunnel carries a download, then started again in the same world and folders: what the
// killed run left in the client namespace (the carrier's host route through the gateway, the
// IPv6 blackhole, the adapter and its routes) is gone once it takes requests again, and a
// connect carries traffic again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/support/spawned_program.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string withoutTrailingBlanks(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// `ip monitor route link` in a namespace: every route and link change there, as `ip` shows
// them ("Deleted " before what went). mark() adds and removes a route of its own and waits
// until the monitor has shown its removal, so every change made before it has been read.
class NamespaceMonitor {
 public:
  NamespaceMonitor(const netns::NetworkNamespace& ns, const world::WorldSettings& settings)
      : _ns(ns),
        _settings(settings),
        _monitor({ipTool(), "-n", ns.name(), "monitor", "route", "link"}, {}, {.withStdout = true}) {}

  bool mark() {
    const std::string marker = "192.0.2." + std::to_string(100 + _marks++);
    if (!_ns.ip({"route", "add", marker, "via", _settings.gatewayAddress, "dev", _settings.clientLink}).ok()) return false;
    if (!_ns.ip({"route", "del", marker, "via", _settings.gatewayAddress, "dev", _settings.clientLink}).ok()) return false;
    return _monitor.waitForOutput("Deleted " + marker + " via", 10s);
  }

  // What the monitor showed as gone: routes as `ip route` shows them, links by name.
  std::set<std::string> deleted() const {
    std::set<std::string> gone;
    std::istringstream lines(_monitor.output());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Deleted ", 0) != 0) continue;
      std::string what = withoutTrailingBlanks(line.substr(8));
      // A link: "3: korvel-draxo: <...>" or "3: kv-uplink@if2: <...>".
      const auto colon = what.find(": ");
      if (colon != std::string::npos && colon > 0 && what.find_first_not_of("0123456789") == colon) {
        const auto end = what.find_first_of(":@", colon + 2);
        what = "link " + what.substr(colon + 2, end - colon - 2);
      }
      gone.insert(what);
    }
    return gone;
  }

  const std::string& output() const { return _monitor.output(); }

 private:
  const netns::NetworkNamespace& _ns;
  const world::WorldSettings& _settings;
  SpawnedProgram _monitor;
  int _marks = 0;
};

class RestartLiveTest : public LiveTunnelTest {
 protected:
  // The carrier's host route: the node's address through the client's gateway.
  bool carrierRouted() const {
    const std::string routes = w->network().client().ip({"-4", "route", "show", settings.nodeAddress}).output;
    return routes.find(settings.nodeAddress + " via " + settings.gatewayAddress) != std::string::npos;
  }

  // Starts the killed program again: every route and link the killed run left in the client
  // namespace is removed by the time the program takes requests. (A tunnel the program then
  // brings back by itself may add the same routes again, so what went is read from the
  // namespace's changes, not from its state.)
  void restartAndExpectACleanNamespace(const std::string& when) {
    const NetworkState left = networkStateOf(w->network().client());
    std::vector<std::string> leftovers;
    for (const std::string& route : left.routes) {
      if (std::find(baseline.routes.begin(), baseline.routes.end(), route) == baseline.routes.end()) {
        leftovers.push_back(withoutTrailingBlanks(route));
      }
    }
    for (const std::string& link : left.links) {
      if (std::find(baseline.links.begin(), baseline.links.end(), link) == baseline.links.end()) {
        leftovers.push_back("link " + link);
      }
    }
    NamespaceMonitor monitor(w->network().client(), settings);
    ASSERT_TRUE(monitor.mark()) << "the namespace's monitor does not follow its changes: " << monitor.output();
    std::string failure;
    ASSERT_TRUE(client->restart(failure)) << when << ": " << failure;
    ASSERT_TRUE(monitor.mark()) << monitor.output();
    const std::set<std::string> gone = monitor.deleted();
    for (const std::string& leftover : leftovers) {
      EXPECT_TRUE(gone.count(leftover) == 1)
          << when << ": the program runs again and the killed run's \"" << leftover << "\" is still there\n"
          << "what the killed run left:\n"
          << describe(left) << "what changed in the namespace since:\n"
          << monitor.output();
    }
  }
};

TEST_F(RestartLiveTest, AProgramKilledMidConnectOrMidDownloadLeavesNothingOnceItRunsAgain) {
  {
    SCOPED_TRACE("killed mid-connect");
    const ControlAnswer started = client->control({std::string(R"(connect {"service":")") + kLiveService + R"("})"});
    ASSERT_TRUE(started.ok()) << started.output;
    // The moment the carrier's host route is in: the core has its carrier, the bridge is
    // still routing the tunnel, and the connect has not answered.
    const auto end = Clock::now() + 120s;
    bool routed = false;
    while (!(routed = carrierRouted()) && Clock::now() < end && client->running()) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(routed) << "the connect never routed its carrier";
    client->kill();
    restartAndExpectACleanNamespace("after a kill mid-connect");
    if (HasFatalFailure()) return;
    connect();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(destinationFetched()) << "a connect after the restart carries traffic";
  }
  {
    SCOPED_TRACE("killed mid-download");
    const std::size_t requestsBefore = w->webPeers().size();
    SpawnedProgram download({ipTool(), "netns", "exec", settings.clientNamespace(), "/usr/bin/curl", "--silent",
                             "--limit-rate", "2M", "--max-time", "120", "--output", "/dev/null",
                             url(false, "/bytes/" + std::to_string(1ull << 30))},
                            {});
    ASSERT_TRUE(download.started());
    const auto end = Clock::now() + 30s;
    while (w->webPeers().size() == requestsBefore && Clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_GT(w->webPeers().size(), requestsBefore) << "the download never reached the destination";
    client->kill();
    restartAndExpectACleanNamespace("after a kill mid-download");
    if (HasFatalFailure()) return;
    // The connect before the kill succeeded, so the program remembers that tunnel and brings
    // it back by itself; a connect of its own here would only race that one.
    std::string state;
    std::string seen;
    const auto until = Clock::now() + 60s;
    while ((state = client->state()) != "connected" && Clock::now() < until) {
      if (seen.empty() || seen.substr(seen.rfind(' ') + 1) != state) seen += " " + state;
      std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(state, "connected") << "the program does not bring back the tunnel the kill ended within 60 s; its "
                                     "states:" << seen;
    if (state != "connected") {
      connect();
      if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(destinationFetched()) << "the tunnel carries traffic again";
  }
}

}  // namespace
}  // namespace korvel::testing::live
