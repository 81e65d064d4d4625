// Connecting through the real drivers against the fake runner: the results a connect
// leaves, the intents that supersede it, the raw profile connect and the preferred protocol.

#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include "app/services/connection/tests/controller_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::FakeServiceState;

// The empty subclass only gives these tests a suite name of their own; GoogleTest builds a new
// fixture object for each test, so members set in one test do not reach the next.
class ConnectTest : public testing::ControllerTest {};

// What a Draxo connect answers while nobody is signed in.
const std::string kNoDeviceKey = std::string(DraxoVPNProtocol::kDeviceKeyUnavailable) + "StateError";

TEST(ConnectResultTest, EqualityAndText) {
  const ConnectResult plain{ConnectResultReason::timeout, std::nullopt};
  EXPECT_EQ(plain, (ConnectResult{ConnectResultReason::timeout, std::nullopt}));
  // The detail takes part in equality, so two timeouts with different details are different
  // results. The tests below compare whole results and depend on this.
  EXPECT_NE(plain, (ConnectResult{ConnectResultReason::timeout, "no port candidate"}));
  EXPECT_EQ(toString(ConnectResult{ConnectResultReason::timeout, "no port candidate"}),
            "ConnectResult(timeout: no port candidate)");
  EXPECT_EQ(toString(ConnectResult{ConnectResultReason::success, std::nullopt}), "ConnectResult(success)");
  EXPECT_EQ(toString(ConnectResultReason::platformRejected), "ConnectResultReason.platformRejected");
  // The status keeps its index order.
  EXPECT_EQ(static_cast<int>(ConnectionStatus::connecting), 0);
  // Checking the first index and this one catches an insertion in between: one more status before
  // unknown would make it 5.
  EXPECT_EQ(static_cast<int>(ConnectionStatus::unknown), 4);
  EXPECT_EQ(toString(ConnectionStatus::disconnecting), "ConnectionStatus.disconnecting");
}

// One row of the table: the service as JSON, the protocol the caller asks for (nullopt asks for
// none) and the whole result that must be left in the state.
struct ResultCase {
  std::string name;
  std::string service;
  std::optional<VPNProtocolType> kind;
  ConnectResult left;
};

// Nobody signs in here, so both rows get as far as the Draxo driver and end at the missing device
// key. The second row asks for WireGuard and would give another result if that request were
// honoured.
TEST_F(ConnectTest, WhatAFailedConnectLeaves) {
  const std::vector<ResultCase> cases = {
      // A summary service with Draxo hands the Draxo driver its enrolment-first start; signed
      // out, there is no device key to enrol.
      {"draxo_enrolment_first",
       R"({"id":"d1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})",
       std::nullopt, {ConnectResultReason::platformRejected, kNoDeviceKey}},
      // Split tunnelling always connects with Draxo, whatever was asked.
      {"split_tunnel_is_draxo",
       R"({"id":"d2","split_tunneling":true,"configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})",
       VPNProtocolType::wireguard, {ConnectResultReason::platformRejected, kNoDeviceKey}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded with a value no row uses, so that either clearing or overwriting the active service
    // on failure would show.
    MyVPN::state().activeServiceId = "before";
    // Read anew in each round because an earlier row has already raised the revision; only the
    // difference means something.
    const int revision = MyVPN::connectionRevision().value();
    EXPECT_FALSE(await(MyVPN::connectService(service(c.service), c.kind)));
    EXPECT_EQ(MyVPN::state().lastConnectResult, c.left);
    EXPECT_EQ(MyVPN::state().activeServiceId, "before") << "only a success changes it";
    // A rejection by the platform means the driver was started, which raises the revision by one
    // even though the connect failed. A row with another reason would expect no change.
    const bool reachedDriver = c.left.reason == ConnectResultReason::platformRejected;
    EXPECT_EQ(MyVPN::connectionRevision().value(), revision + (reachedDriver ? 1 : 0));
  }
  // One capabilities query for each of the two rows and no connect: the driver gives up between
  // the two calls.
  EXPECT_EQ(runner.draxo.callCount("capabilities"), 2u);
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptResult->detail, kNoDeviceKey);
}

TEST_F(ConnectTest, ADraxoConnectWithoutTheEngineSaysSo) {
  // Only abi_available is false; the other two answers are good, so the result can be put down to
  // the engine alone.
  runner.draxo.setDefault("capabilities", Reply::value(toolkit::channels::EncodableMap{
                                              {"wire_major", 1}, {"packet_adapter", true}, {"abi_available", false}}));
  EXPECT_FALSE(await(MyVPN::connectService(
      service(R"({"id":"d1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})"), std::nullopt)));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kRuntimeUnavailable}));
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptFailureCode, "DRAXO_NATIVE_UNAVAILABLE");
  // The first connect leaves this mark behind, and the second connect below depends on it.
  EXPECT_TRUE(DraxoVPNProtocol::nativeMissing());
  // While the engine is marked missing, the Draxo kind is not started at all.
  const int revision = MyVPN::connectionRevision().value();
  EXPECT_FALSE(await(MyVPN::connectService(
      service(R"({"id":"d1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})"), std::nullopt)));
  // An unchanged revision is the sign that no driver was started; compare the failure in the next
  // test, which does raise it.
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision);
}

TEST_F(ConnectTest, ADriverFailureIsReportedAndKeepsTheActiveService) {
  // A successful connect comes first so that the failing one has an active service to leave alone.
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard)));
  // Removed only after s1 is up, so just the start of s2 runs into the missing tool.
  runner.vpn.missingTools.insert("wireguard.exe");
  const int revision = MyVPN::connectionRevision().value();
  EXPECT_FALSE(await(MyVPN::connectService(wireGuardService("s2"), VPNProtocolType::wireguard)));
  EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::unknown);
  EXPECT_NE(MyVPN::state().lastConnectResult->detail->find("MISSING_BINARY"), std::string::npos);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  // The attempt record follows the latest try, s2, while the active service stays s1; the two must
  // not be read as one.
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, "s2");
  EXPECT_TRUE(traced("connectService: wireguard result=FAILED "));
}

TEST_F(ConnectTest, TheNewerOfTwoConnectsWins) {
  // Just one reply is scripted, so the first start hangs in the engine and the second gets the
  // fake's normal behaviour.
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto first = MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard);
  // Brings the first start as far as the held reply. Without this step the second connect could
  // supersede it before it reached the engine, and there would be nothing to release.
  executor.runUntilIdle();
  auto second = MyVPN::connectService(wireGuardService("s2"), VPNProtocolType::wireguard);
  runner.vpn.nextHeld("wireguardConnect")->release();
  EXPECT_FALSE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
  // The superseded connect answered false to its caller but must not write its own outcome over
  // the winner's.
  EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::success);
  // The superseded start's tunnel was stopped before the newer one started.
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  // The last connect call is the one for s2, so a smaller index on the disconnect proves the
  // order: stop the old tunnel, then start the new one.
  EXPECT_LT(runner.vpn.lastCall("wireguardDisconnect")->index, runner.vpn.lastCall("wireguardConnect")->index);
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::running);
}

TEST_F(ConnectTest, AConnectStartedSignedOutEndsWhenSomebodySignsIn) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto connect = MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard);
  executor.runUntilIdle();
  // The token is set directly while the start is held. A check of the revision alone would miss
  // this change, so the connect has to notice the new account in another way.
  MyAPI::accessToken = testing::accessTokenOf("someone");  // the account revision does not move
  runner.vpn.nextHeld("wireguardConnect")->release();
  EXPECT_FALSE(await(connect));
  EXPECT_FALSE(MyVPN::state().lastConnectResult) << "left unchanged";
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  // The caller gets its answer before the clean-up has to be finished, so the remaining work is
  // run before the service is looked at.
  executor.runUntilIdle();
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent) << "its tunnel nobody owns was stopped";
}

TEST_F(ConnectTest, RawProfiles) {
  // Even a refused profile supersedes the attempt in flight.
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto inFlight = MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard);
  executor.runUntilIdle();
  // Not valid Base64, so it is refused before there is a profile to read.
  EXPECT_FALSE(await(MyVPN::connect("%%%")));
  runner.vpn.nextHeld("wireguardConnect")->release();
  EXPECT_FALSE(await(inFlight));
  // This one decodes, but holds nothing except an empty section, and is refused as well.
  EXPECT_FALSE(await(MyVPN::connect(testing::base64Of("[Interface]\n"))));
  // Counted after both refusals, so the one extra start below belongs to the valid profile.
  const std::size_t starts = runner.vpn.callCount("wireguardConnect");

  // Set by hand to show that a raw connect clears it: the profile belongs to no service.
  MyVPN::state().activeServiceId = "s1";
  EXPECT_TRUE(await(MyVPN::connect(testing::base64Of(testing::kWireGuardProfile))));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), starts + 1);
  // The decoded profile, trimmed.
  EXPECT_EQ(runner.vpn.lastCall("wireguardConnect")->text("config") + "\n", testing::kWireGuardProfile);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_EQ(MyVPN::state()._selectedProtocol, VPNProtocolType::wireguard);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::wireguard);
  EXPECT_FALSE(MyVPN::state().lastAttempt._lastAttemptId) << "a raw connect reports no attempt";
}

TEST_F(ConnectTest, PreferredProtocolFromPreferences) {
  auto prefs = await(Preferences::getInstance());
  ASSERT_TRUE(await(prefs->setString(MyVPN::kPreferredProtocolKey, "vlessXhttp")));
  await(MyVPN::loadPreferredProtocol());
  EXPECT_EQ(MyVPN::state().preferredProtocol, VPNProtocolType::vlessXhttp);
  EXPECT_EQ(MyVPN::state()._selectedProtocol, VPNProtocolType::vlessXhttp);

  // A backend name is not a kind's name; an active driver keeps the selection.
  drivers.controller.renew();
  ASSERT_TRUE(await(prefs->setString(MyVPN::kPreferredProtocolKey, "korvel-draxo")));
  await(MyVPN::loadPreferredProtocol());
  // The unknown name clears the vlessXhttp preference loaded earlier instead of leaving it in
  // place.
  EXPECT_FALSE(MyVPN::state().preferredProtocol);
  ASSERT_TRUE(await(prefs->setString(MyVPN::kPreferredProtocolKey, "wireguard")));
  MyVPN::state().activeProtocol = std::make_shared<DraxoVPNProtocol>();
  await(MyVPN::loadPreferredProtocol());
  EXPECT_EQ(MyVPN::state().preferredProtocol, VPNProtocolType::wireguard);
  // Preference and selection part here: the stored choice becomes WireGuard, while the selection
  // takes the kind of the active Draxo driver.
  EXPECT_EQ(MyVPN::state()._selectedProtocol, VPNProtocolType::korvelDraxo);
}

TEST_F(ConnectTest, TheDraxoModeGoesToTheCanary) {
  (void)await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard, std::string("d2")));
  // The mode is kept under the service id even though this connect runs over WireGuard.
  EXPECT_EQ(DraxoCanary::connectionModeFor("s1"), "d2");
  (void)await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard));
  // Leaving out the mode erases the stored one; a later connect does not inherit d2.
  EXPECT_FALSE(DraxoCanary::connectionModeFor("s1"));
}

}  // namespace
}  // namespace korvel::app
