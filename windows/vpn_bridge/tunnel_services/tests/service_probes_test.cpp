#include "windows/vpn_bridge/tunnel_services/service_probes.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/tunnel_services/tests/sim_services_fixture.h"

namespace korvel::runner {

void PrintTo(const ServiceQueryResult& r, std::ostream* os) {
  *os << "{queried " << r.queried << ", exists " << r.exists << ", state " << r.state << ", error " << r.error << "}";
}

namespace testing {
namespace {

using win::ServiceState;
using win::Win32Error;

constexpr char16_t kService[] = u"WireGuardTunnel$KorvelVPN";

struct QueryCase {
  const char* name;
  std::function<void(win::sim::SimServiceManager&)> arrange;
  ServiceQueryResult expected;
};

class ServiceQueries : public SimServicesTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(ServiceQueries, AnswerWhatTheManagerReports) {
  GetParam().arrange(scm);
  EXPECT_EQ(QueryServiceState(*services, kService), GetParam().expected);
}

using S = win::sim::SimServiceManager;
constexpr auto kDenied = win::code(Win32Error::accessDenied);

INSTANTIATE_TEST_SUITE_P(
    Golden, ServiceQueries,
    ::testing::Values(
        QueryCase{"absent", [](S&) {}, {true, false, 1, 0}},
        QueryCase{"running", [](S& m) { m.put(kService, ServiceState::running); }, {true, true, 4, 0}},
        QueryCase{"paused", [](S& m) { m.put(kService, ServiceState::paused); }, {true, true, 7, 0}},
        QueryCase{"nameInOtherCase", [](S& m) { m.put(u"wireguardtunnel$korvelvpn", ServiceState::startPending); },
                  {true, true, 2, 0}},
        QueryCase{"markedForDeleteAtOpen",
                  [](S& m) {
                    m.put(kService, ServiceState::running);
                    m.play(kService, {S::markedForDelete(0ms, S::DeletionSeen::atOpen)});
                  },
                  {true, true, 3, 0}},
        QueryCase{"markedForDeleteAtQuery",
                  [](S& m) {
                    m.put(kService, ServiceState::running);
                    m.play(kService, {S::markedForDelete(0ms, S::DeletionSeen::atQuery)});
                  },
                  {true, true, 3, 0}},
        QueryCase{"managerDenied", [](S& m) { m.failOpenManager(kDenied); }, {false, false, 1, kDenied}},
        QueryCase{"serviceDenied",
                  [](S& m) {
                    m.put(kService, ServiceState::running);
                    m.failOpenService(kService, kDenied);
                  },
                  {false, false, 1, kDenied}},
        QueryCase{"queryFails",
                  [](S& m) {
                    m.put(kService, ServiceState::running);
                    m.failQuery(kService, win::code(Win32Error::invalidHandle));
                  },
                  {false, false, 1, win::code(Win32Error::invalidHandle)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimServicesTest, AQueryLeavesNoServiceHandleOpen) {
  scm.put(kService, ServiceState::running);
  QueryServiceState(*services, kService);
  scm.remove(kService);
  // Were a handle still open, the service would linger marked for deletion.
  EXPECT_FALSE(scm.find(kService).has_value());
}

TEST_F(SimServicesTest, AWaitEndsWhenTheServiceRunsAtItsThirdPoll) {
  scm.play(kService, {S::becomes(0ms, ServiceState::startPending), S::becomes(400ms, ServiceState::running)});
  ServiceQueryResult last;
  const auto [running, took] = onWorker([&] { return WaitForServiceRunning(probes, kService, &last); });
  EXPECT_TRUE(running);
  EXPECT_EQ(took, 500ms);
  EXPECT_EQ(last, (ServiceQueryResult{true, true, 4, 0}));
  EXPECT_EQ(scm.queries(), 3);
}

TEST_F(SimServicesTest, AWaitPollsAnAbsentServiceUntilItsDeadline) {
  ServiceQueryResult last{.queried = false, .exists = true, .state = 4, .error = 9};
  const auto [running, took] = onWorker([&] { return WaitForServiceRunning(probes, kService, &last); });
  EXPECT_FALSE(running);
  EXPECT_EQ(took, 15000ms);
  EXPECT_EQ(last, (ServiceQueryResult{true, false, 1, 0}));
}

TEST_F(SimServicesTest, AWaitPollsOnWhileTheServiceIsBeingDeletedAndRecreated) {
  // A reinstall: the old service is marked for deletion, goes, and the new one comes up.
  scm.put(kService, ServiceState::running);
  scm.play(kService, {S::markedForDelete(0ms), S::removed(1000ms), S::becomes(1000ms, ServiceState::running)});
  const auto [running, took] = onWorker([&] { return WaitForServiceRunning(probes, kService, nullptr); });
  EXPECT_TRUE(running);
  EXPECT_EQ(took, 2000ms);
}

TEST_F(SimServicesTest, AWaitEndsAtTheFirstFailedQuery) {
  scm.failOpenManager(kDenied);
  ServiceQueryResult last;
  const auto [running, took] = onWorker([&] { return WaitForServiceRunning(probes, kService, &last); });
  EXPECT_FALSE(running);
  EXPECT_EQ(took, 0ms);
  EXPECT_EQ(last, (ServiceQueryResult{false, false, 1, kDenied}));
}

TEST(ServiceStateNames, NameEveryStateAndShowOthersAsNumbers) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {1, "stopped"},          {2, "start-pending"}, {3, "stop-pending"}, {4, "running"},
      {5, "continue-pending"}, {6, "pause-pending"}, {7, "paused"},       {0, "unknown (0)"},
      {8, "unknown (8)"},      {4294967295u, "unknown (4294967295)"}};
  for (const auto& [state, text] : cases) {
    EXPECT_EQ(ServiceStateName(state), text) << state;
  }
}

}  // namespace
}  // namespace testing
}  // namespace korvel::runner
