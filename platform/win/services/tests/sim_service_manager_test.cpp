#include "platform/win/services/sim_service_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {
namespace {

using namespace std::chrono_literals;
using S = SimServiceManager;

const std::u16string kTunnel = u"WireGuardTunnel$KorvelVPN";

// One open-open-query round, as the runner's probe makes it, written as one short text.
std::string probe(ServicePort& port, const std::u16string& name) {
  auto manager = port.openManager(ManagerAccess::connect);
  if (!manager.handle) return "manager error " + std::to_string(manager.error);
  auto service = port.openService(*manager.handle, name, ServiceAccess::queryStatus);
  if (!service.handle) return "open error " + std::to_string(service.error);
  const auto status = port.queryStatus(*service.handle);
  if (!status.ok) return "query error " + std::to_string(status.error);
  return "state " + std::to_string(status.status.currentState);
}

struct TimelineCase {
  const char* name;
  std::vector<S::Step> timeline;
  // What a probe sees at each virtual time after the timeline was played.
  std::vector<std::pair<time::Duration, std::string>> seen;
};

class ServiceTimelineTable : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ServiceTimelineTable, ProbesSeeTheScriptedStatesAtTheirTimes) {
  time::VirtualClock clock;
  SimHost host(clock);
  auto port = makeSimServicePort(host);
  host.facet<SimServiceManager>().play(kTunnel, GetParam().timeline);
  const auto start = clock.now();
  for (const auto& [at, expected] : GetParam().seen) {
    clock.advanceTo(start + at);
    EXPECT_EQ(probe(*port, kTunnel), expected) << "at " << std::chrono::duration_cast<std::chrono::milliseconds>(at).count() << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Golden, ServiceTimelineTable,
    ::testing::Values(
        TimelineCase{"NeverAppears", {}, {{0ms, "open error 1060"}, {15s, "open error 1060"}}},
        TimelineCase{"RunsAfter600ms",
                     {S::becomes(0ms, ServiceState::startPending), S::becomes(600ms, ServiceState::running)},
                     {{0ms, "state 2"}, {599ms, "state 2"}, {600ms, "state 4"}, {20s, "state 4"}}},
        TimelineCase{"AppearsLateThenRuns",
                     {S::becomes(300ms, ServiceState::startPending), S::becomes(200ms, ServiceState::running)},
                     {{250ms, "open error 1060"}, {300ms, "state 2"}, {500ms, "state 4"}}},
        TimelineCase{"StaysStartPending",
                     {S::becomes(0ms, ServiceState::startPending)},
                     {{15s, "state 2"}}},
        TimelineCase{"StartsThenStops",
                     {S::becomes(0ms, ServiceState::running), S::becomes(1s, ServiceState::stopped)},
                     {{500ms, "state 4"}, {1s, "state 1"}}},
        TimelineCase{"UninstallMarksThenRemoves",
                     {S::becomes(0ms, ServiceState::running), S::markedForDelete(100ms), S::removed(400ms)},
                     {{100ms, "open error 1072"}, {499ms, "open error 1072"}, {500ms, "open error 1060"}}},
        TimelineCase{"MarkedForDeleteSeenByTheQuery",
                     {S::becomes(0ms, ServiceState::stopped), S::markedForDelete(0ms, S::DeletionSeen::atQuery)},
                     {{0ms, "query error 1072"}}},
        TimelineCase{"StateOutsideTheKnownOnes",
                     {S::becomes(0ms, static_cast<ServiceState>(0))},
                     {{0ms, "state 0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class SimServiceManagerTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  SimHost host{clock};
  SimServiceManager& scm = host.facet<SimServiceManager>();
  std::unique_ptr<ServicePort> port = makeSimServicePort(host);
};

TEST_F(SimServiceManagerTest, ANewTimelineReplacesTheStepsStillPending) {
  scm.play(kTunnel, {S::becomes(0ms, ServiceState::startPending), S::becomes(5s, ServiceState::running)});
  clock.advance(1s);
  scm.play(kTunnel, {S::becomes(0ms, ServiceState::stopPending), S::removed(300ms)});
  clock.advance(10s);
  EXPECT_EQ(probe(*port, kTunnel), "open error 1060");
  EXPECT_EQ(scm.pendingSteps(), 0u);
}

TEST_F(SimServiceManagerTest, NamesCompareWithoutCase) {
  scm.put(kTunnel, ServiceState::running);
  EXPECT_EQ(probe(*port, u"wireguardtunnel$korvelvpn"), "state 4");
  EXPECT_EQ(probe(*port, u"AmneziaWGTunnel$KorvelVPN-AWG"), "open error 1060");
}

TEST_F(SimServiceManagerTest, InjectedFailuresAnswerAtTheirStepUntilCleared) {
  scm.put(kTunnel, ServiceState::running);
  scm.failOpenManager(code(Win32Error::accessDenied));
  EXPECT_EQ(probe(*port, kTunnel), "manager error 5");
  scm.failOpenManager(0);
  scm.failOpenService(kTunnel, code(Win32Error::accessDenied));
  EXPECT_EQ(probe(*port, kTunnel), "open error 5");
  scm.failOpenService(kTunnel, 0);
  scm.failQuery(kTunnel, 1234);
  EXPECT_EQ(probe(*port, kTunnel), "query error 1234");
  scm.failQuery(kTunnel, 0);
  EXPECT_EQ(probe(*port, kTunnel), "state 4");
}

TEST_F(SimServiceManagerTest, ARemovedServiceHeldOpenStaysMarkedForDeletionUntilClosed) {
  scm.put(kTunnel, ServiceState::running);
  auto manager = port->openManager(ManagerAccess::connect);
  auto held = port->openService(*manager.handle, kTunnel, ServiceAccess::queryStatus);
  ASSERT_TRUE(held.handle);
  scm.remove(kTunnel);
  EXPECT_FALSE(scm.find(kTunnel).has_value());
  EXPECT_EQ(port->queryStatus(*held.handle).error, code(Win32Error::serviceMarkedForDelete));
  EXPECT_EQ(probe(*port, kTunnel), "open error 1072");
  held.handle.reset();
  EXPECT_EQ(probe(*port, kTunnel), "open error 1060");
}

TEST_F(SimServiceManagerTest, AServiceMadeAgainAfterItsRemovalIsANewService) {
  scm.play(kTunnel, {S::becomes(0ms, ServiceState::running), S::markedForDelete(0ms), S::removed(100ms),
                     S::becomes(100ms, ServiceState::startPending)});
  clock.advance(150ms);
  EXPECT_EQ(probe(*port, kTunnel), "open error 1060");
  clock.advance(50ms);
  EXPECT_EQ(probe(*port, kTunnel), "state 2");
}

}  // namespace
}  // namespace korvel::platform::win::sim
