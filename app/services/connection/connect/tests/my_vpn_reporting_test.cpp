// Attempt reporting and the port ladder, against the fake runner.

#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include "app/utils/testing/config_samples.h"

#include <set>

#include "app/services/api/zel_local_failure_code.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/connect/vpn_port_ladder.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;

// Its endpoint uses port 51820, which is why the ladder tests expect that port on the first rung.
const std::string kKorvelProfile = samples::korvel();

class ReportingTest : public testing::ControllerTest {
 protected:
  // Builds an attempt that would be reported: both of its tests answer true and the scope is the
  // present one. A test then changes the one field it is about. Without a driver it gets a new
  // WireGuard one.
  ConnectAttempt attempt(ConnectResult result, VpnDriver driver = nullptr) {
    return ConnectAttempt{.scope = testing::captureScopeForTest(),
                          .port = 443,
                          .driver = driver ? driver : VPNProtocolFactory::createByType(VPNProtocolType::wireguard),
                          .isCurrent = [] { return true; },
                          .stillThisAttempt = [] { return true; },
                          .kind = VPNProtocolType::wireguard,
                          .result = std::move(result),
                          .serviceId = "s1"};
  }
  // The connection events written so far, once their bounded waits (network label, connect
  // stages, split summary: at most 3.5 s each) are over.
  std::vector<std::string> eventLines() {
    // Moves the executor's clock, not real time, so the bounded waits end at once for the test.
    executor.advance(std::chrono::seconds(6));
    std::vector<std::string> out;
    for (const std::string& line : logs.formatted()) {
      // The prefix stops at "connect" on purpose: it matches both "connected" and "connect_failed"
      // events.
      if (line.starts_with("[connection_events] connect")) out.push_back(line);
    }
    return out;
  }
  // A korvel ladder: the service hands the driver the profile; the ladder's rungs follow.
  Future<bool> connectKorvel() {
    // Calls the ladder directly, without the start gate or the service lookup, so that only the
    // rungs and their reports are under test. The attempt counts as current throughout.
    return MyVPN::_connectWithPortLadder({.scope = testing::captureScopeForTest(),
                                          .config = kKorvelProfile,
                                          .driver = VPNProtocolFactory::createByType(VPNProtocolType::korvel),
                                          .isCurrent = [] { return true; },
                                          .markNativeIssued = [] {},
                                          .kind = VPNProtocolType::korvel,
                                          .serviceId = "k1"})
        .then([](const ConnectResult& r) { return r.succeeded(); });
  }
};

// A row pairs a result with the code expected from its detail; nullopt means that no code may be
// recorded.
struct FailureCodeCase {
  ConnectResult result;
  std::optional<std::string> code;
};

TEST_F(ReportingTest, TheLastAttemptRecordKeepsTheLocalFailureCode) {
  // A code counts only at the start of the detail, after blanks are trimmed, and must end there or
  // at a colon. "failed: VPN_PERMISSION_DENIED" has it too late, and the extra X in the fourth row
  // makes it a different word.
  const std::vector<FailureCodeCase> cases = {
      {{ConnectResultReason::platformRejected, "VPN_PERMISSION_DENIED: the user said no"}, "VPN_PERMISSION_DENIED"},
      {{ConnectResultReason::platformRejected, "  DRAXO_NATIVE_UNAVAILABLE  "}, "DRAXO_NATIVE_UNAVAILABLE"},
      {{ConnectResultReason::unknown, "failed: VPN_PERMISSION_DENIED"}, std::nullopt},
      {{ConnectResultReason::unknown, "VPN_PERMISSION_DENIEDX"}, std::nullopt},
      {{ConnectResultReason::success, std::nullopt}, std::nullopt},
  };
  std::set<std::string> ids;
  for (const FailureCodeCase& c : cases) {
    SCOPED_TRACE(toString(c.result));
    MyVPN::_reportConnectAttempt(attempt(c.result));
    // The rows share one state, so the third also shows that the code recorded by the second is
    // cleared, not kept.
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptFailureCode, c.code);
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptResult, c.result);
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, "s1");
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptRevision, MyVPN::state().intentRevision);
    ASSERT_TRUE(MyVPN::state().lastAttempt._lastAttemptId);
    EXPECT_TRUE(crypto::isUuidV4Text(*MyVPN::state().lastAttempt._lastAttemptId));
    ids.insert(*MyVPN::state().lastAttempt._lastAttemptId);
  }
  EXPECT_EQ(ids.size(), cases.size()) << "each report draws its own attempt id";
}

TEST_F(ReportingTest, StaleAttemptsAndCompanyStartsOfAnotherAccountReportNothing) {
  auto stale = attempt({ConnectResultReason::timeout, "t"});
  // The attempt is complete in all other respects; this test alone keeps it from being recorded.
  stale.isCurrent = [] { return false; };
  MyVPN::_reportConnectAttempt(stale);
  EXPECT_FALSE(MyVPN::state().lastAttempt._lastAttemptId);

  signIn("owner");
  auto company = std::make_shared<DraxoVPNProtocol>();
  company->corporateOrganizationId = "org-7001";
  // The driver remembers the revision at which it was started, and the report compares it with the
  // present one.
  company->accountRevision = MyAPI::accountRevision().value();
  company->analyticsOwner = "owner";
  company->nodeDeviceId = "node-1";
  auto draxoAttempt = attempt({ConnectResultReason::success, std::nullopt}, company);
  draxoAttempt.kind = VPNProtocolType::korvelDraxo;
  MyAPI::accountRevision().raise();  // the account changed during the start
  // The scope is taken again after the change, so it is up to date. What blocks the report is the
  // old revision in the driver.
  draxoAttempt.scope = testing::captureScopeForTest();
  MyVPN::_reportConnectAttempt(draxoAttempt);
  EXPECT_FALSE(MyVPN::state().lastAttempt._lastAttemptId);
  EXPECT_TRUE(eventLines().empty());

  // With the driver's revision brought up to date, the same attempt is reported. The single event
  // below also proves that the two earlier calls wrote none.
  company->accountRevision = MyAPI::accountRevision().value();
  MyVPN::_reportConnectAttempt(draxoAttempt);
  ASSERT_EQ(eventLines().size(), 1u);
  EXPECT_NE(eventLines()[0].find("organization_id=org-7001"), std::string::npos);
}

TEST_F(ReportingTest, AnEarlyFailureIsRecordedWithoutAnAttemptId) {
  // A marker from a supposed earlier attempt; it must survive, since an early failure draws no id
  // of its own.
  MyVPN::state().lastAttempt._lastAttemptId = "kept";
  MyVPN::_recordEarlyConnectFailure({ConnectResultReason::invalidConfig, "free_error:free_unavailable"},
                                    {.scope = testing::captureScopeForTest(),
                                     .serviceId = "free:saved",
                                     .kind = VPNProtocolType::korvelDraxo,
                                     .accountRevision = 3,
                                     .userInitiated = true});
  EXPECT_EQ(MyVPN::state().lastConnectResult->detail, "free_error:free_unavailable");
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptId, "kept");
  // The revision comes from the context passed in, not from the account's present state.
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptAccountRevision, 3);
  EXPECT_TRUE(eventLines().empty()) << "no connection event for an early failure";
  EXPECT_TRUE(logs.containsFragment("[autofix] connect korvel-draxo service=free:saved"));
}

TEST_F(ReportingTest, ALadderOfThreeRungsReportsThreeAttemptsAndRemembersThePortThatWorked) {
  // The first two rungs never see a handshake (the service never runs); the third comes up.
  runner.vpn.script("korvelConnect", {Reply::value(true), Reply::value(true)});
  // The two scripted replies accept the start without bringing the service up, so those rungs time
  // out. The third call finds no scripted reply and behaves normally.
  EXPECT_TRUE(await(connectKorvel()));
  const std::vector<std::string> events = eventLines();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NE(events[0].find("connect_failed service_id=k1"), std::string::npos);
  // The rungs follow the order for a configured 51820 with nothing remembered: 51820, then 443,
  // then 3478.
  EXPECT_NE(events[0].find("port=51820 reason=timeout"), std::string::npos);
  EXPECT_NE(events[1].find("port=443 reason=timeout"), std::string::npos);
  EXPECT_NE(events[2].find("connected service_id=k1"), std::string::npos);
  EXPECT_NE(events[2].find("port=3478 reason=success"), std::string::npos);
  std::set<std::string> ids;
  // Cuts out 47 characters: 11 for "attempt_id=" and 36 for the UUID.
  for (const std::string& e : events) ids.insert(e.substr(e.find("attempt_id="), 47));
  EXPECT_EQ(ids.size(), 3u);
  // The rungs rewrote the endpoint; the remembered port leads the next ladder.
  const auto connects = runner.vpn.calls("korvelConnect");
  ASSERT_EQ(connects.size(), 3u);
  EXPECT_EQ(VpnPortLadder::endpointPortOf(connects[1].text("config")), 443);
  EXPECT_EQ(VpnPortLadder::endpointPortOf(connects[2].text("config")), 3478);
  EXPECT_TRUE(traced("port ladder: korvel no handshake on 51820"));
  // Lets any remaining work of the ladder finish before the stored port is read.
  executor.runUntilIdle();
  EXPECT_EQ(await(VpnPortLadder::rememberedPort("k1")), 3478);
  // The port that worked moves to the front and is not repeated, so 3478, 51820 and 443 fill the
  // three places.
  EXPECT_EQ(VpnPortLadder::order(51820, 3478), (std::vector<int>{3478, 51820, 443}));
}

TEST_F(ReportingTest, AFailureOtherThanATimeoutEndsTheLadder) {
  runner.vpn.missingTools.insert("amneziawg.exe");
  EXPECT_FALSE(await(connectKorvel()));
  // Another port cannot supply a missing tool, so only a timeout leads to the next rung.
  EXPECT_EQ(runner.vpn.callCount("korvelConnect"), 1u);
  ASSERT_EQ(eventLines().size(), 1u);
}

TEST_F(ReportingTest, ASupersededStartIsNeverReported) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto connect = MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard);
  executor.runUntilIdle();
  // The start must be in the engine when the stop arrives; then its late success belongs to an
  // intent that is over.
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardConnect"));
  auto stop = MyVPN::disconnect();
  runner.vpn.nextHeld("wireguardConnect")->release();
  EXPECT_FALSE(await(connect));
  (void)await(stop);
  EXPECT_TRUE(eventLines().empty());
  // Neither the log nor the attempt record may show it, as the customer's stop is not a failure of
  // the connection.
  EXPECT_FALSE(MyVPN::state().lastAttempt._lastAttemptId);
}

struct EndpointCase {
  std::string config;
  std::optional<int> port;
};

TEST(VpnPortLadderTest, EndpointPorts) {
  // An IPv6 host needs brackets, because in 2001:db8::1 the last group could pass for a port.
  // Comment lines are skipped, and so is an endpoint without a usable port: "h:port" followed by
  // "h:7" gives 7.
  const std::vector<EndpointCase> cases = {
      {"Endpoint = h:51820", 51820},
      {"  endPOINT=h.example:443\r", 443},
      {"Endpoint = [2001:db8::1]:51820", 51820},
      {"Endpoint = 2001:db8::1", std::nullopt},
      {"Endpoint = []:1", std::nullopt},
      {"# Endpoint = h:1\n; Endpoint = h:2\nEndpoint = h:3", 3},
      {"Endpoint = h:port\nEndpoint = h:7", 7},
      {"Endpoint =\nEndpoint = h", std::nullopt},
      {"PublicKey = k:1", std::nullopt},
      {"[Peer] # node\nEndpoint = h.example:51820 # the node", 51820},
      {"Endpoint = h.example : 51820", 51820},
  };
  for (const EndpointCase& c : cases) EXPECT_EQ(VpnPortLadder::endpointPortOf(c.config), c.port) << c.config;
}

TEST(VpnPortLadderTest, RewritingKeepsTheBlanksAroundTheValue) {
  // Only the digits of the port change. The double blank before the host and the one after the
  // port stay, as do line ends and trailing comments in the cases below.
  EXPECT_EQ(VpnPortLadder::withEndpointPort("[Peer]\nEndpoint =  h.example:51820 \nPublicKey = k", 443),
            "[Peer]\nEndpoint =  h.example:443 \nPublicKey = k");
  EXPECT_EQ(VpnPortLadder::withEndpointPort("Endpoint=[2001:db8::1]:51820\r\n# Endpoint = x:1", 3478),
            "Endpoint=[2001:db8::1]:3478\r\n# Endpoint = x:1");
  // No port can be read from an address without brackets, so the text comes back unchanged rather
  // than with a port guessed into it.
  EXPECT_EQ(VpnPortLadder::withEndpointPort("Endpoint = 2001:db8::1", 443), "Endpoint = 2001:db8::1");
  EXPECT_EQ(VpnPortLadder::withEndpointPort("\tendpoint = h.example:51820 # the node\n", 585),
            "\tendpoint = h.example:585 # the node\n");
}

TEST(VpnPortLadderTest, TheOrderOfTheRungs) {
  // The remembered port comes first, then the configured one, then 443, 3478 and 585 until there
  // are three different rungs.
  EXPECT_EQ(VpnPortLadder::order(443, 51820), (std::vector<int>{51820, 443, 3478}));
  // 70000 is above the highest port, 65535, so it is dropped and the fixed ports fill the ladder.
  EXPECT_EQ(VpnPortLadder::order(70000, std::nullopt), (std::vector<int>{443, 3478, 585}));
  EXPECT_EQ(VpnPortLadder::order(51820, 51820), (std::vector<int>{51820, 443, 3478}));
  // Port 443 is remembered, configured and fixed at once but is tried a single time, which leaves
  // room for 585.
  EXPECT_EQ(VpnPortLadder::order(443, 443), (std::vector<int>{443, 3478, 585}));
  // A remembered 0 is not a port and is ignored, so the configured 585 leads.
  EXPECT_EQ(VpnPortLadder::order(585, 0), (std::vector<int>{585, 443, 3478}));
}

TEST(ZelLocalFailureCodeTest, CodesAtTheStartOnly) {
  EXPECT_EQ(zelLocalFailureCode("SYSTEM_EXTENSION_APPROVAL_REQUIRED"), "SYSTEM_EXTENSION_APPROVAL_REQUIRED");
  EXPECT_EQ(zelLocalFailureCode("DRAXO_START_DECLINED:policy"), "DRAXO_START_DECLINED");
  // A blank does not end a code the way a colon does, so this detail yields none.
  EXPECT_EQ(zelLocalFailureCode("DRAXO_START_DECLINED policy"), std::nullopt);
  EXPECT_EQ(zelLocalFailureCode(""), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
