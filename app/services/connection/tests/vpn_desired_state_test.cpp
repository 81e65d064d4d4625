// The desired state, the launch restore of a running tunnel, and the connection history.

#include "app/services/connection/vpn_desired_state.h"

#include <gtest/gtest.h>

#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/vpn_connection_history.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::FakeServiceState;

class DesiredStateTest : public testing::ControllerTest {
 protected:
  DesiredStateTest() { prefs = await(Preferences::getInstance()); }
  bool stored() const { return prefs->containsKey(VpnDesiredState::kServiceIdKey); }
  void store(const std::string& id, const std::optional<std::string>& kind, std::optional<std::int64_t> since) {
    ASSERT_TRUE(await(prefs->setString(VpnDesiredState::kServiceIdKey, id)));
    if (kind) {
      ASSERT_TRUE(await(prefs->setString(VpnDesiredState::kProtocolKey, *kind)));
    }
    if (since) {
      ASSERT_TRUE(await(prefs->setInt(VpnDesiredState::kSinceKey, *since)));
    }
  }
  std::shared_ptr<Preferences> prefs;
};

TEST_F(DesiredStateTest, RememberAndForget) {
  await(VpnDesiredState::remember("", VPNProtocolType::wireguard));
  EXPECT_FALSE(stored());

  await(VpnDesiredState::remember("s1", VPNProtocolType::korvelDraxo));
  EXPECT_EQ(VpnDesiredState::sessionWish(), (VpnWish{VPNProtocolType::korvelDraxo, "s1"}));
  EXPECT_EQ(prefs->getString(VpnDesiredState::kProtocolKey), "korvelDraxo");
  EXPECT_EQ(prefs->getInt(VpnDesiredState::kSinceKey), time::toUnixMillis(clock.wallNow()));
  VpnDesiredState::markSessionResumeEligible();
  EXPECT_TRUE(VpnDesiredState::sessionResumeEligible());

  EXPECT_TRUE(await(VpnDesiredState::forget("disconnect_user")));
  EXPECT_FALSE(VpnDesiredState::sessionWish());
  EXPECT_FALSE(VpnDesiredState::sessionResumeEligible());
  for (const char* key : {VpnDesiredState::kServiceIdKey, VpnDesiredState::kProtocolKey, VpnDesiredState::kSinceKey}) {
    EXPECT_FALSE(prefs->containsKey(key)) << key;
  }
  EXPECT_FALSE(await(VpnDesiredState::forget("disconnect_user"))) << "nothing stored";
  VpnDesiredState::markSessionResumeEligible();
  EXPECT_FALSE(VpnDesiredState::sessionResumeEligible()) << "only while a wish is in memory";
}

TEST_F(DesiredStateTest, AForgetIssuedAfterARememberLandsAfterIt) {
  bool current = true;
  auto remembered = VpnDesiredState::remember("s1", VPNProtocolType::wireguard, [&] { return current; });
  auto forgotten = VpnDesiredState::forget("logout");
  await(remembered);
  await(forgotten);
  EXPECT_FALSE(VpnDesiredState::sessionWish());
  EXPECT_FALSE(stored());

  // A remember whose connect is no longer current writes nothing.
  current = false;
  await(VpnDesiredState::remember("s2", VPNProtocolType::wireguard, [&] { return current; }));
  EXPECT_FALSE(stored());
  EXPECT_FALSE(VpnDesiredState::sessionWish());
}

TEST_F(DesiredStateTest, RestoreTarget) {
  struct Case {
    std::string name;
    std::string id;
    std::optional<std::string> kind;
    std::optional<VpnWish> target;
    bool keysStay;
  };
  const std::vector<Case> cases = {
      {"known_kind", "s1", "wireguard", VpnWish{VPNProtocolType::wireguard, "s1"}, true},
      {"unknown_kind", "s1", "korvel-draxo", std::nullopt, false},
      {"empty_id", "", "wireguard", std::nullopt, true},
      {"no_kind", "s1", std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    await(prefs->clear());
    store(c.id, c.kind, std::nullopt);  // a missing since counts as 0
    EXPECT_EQ(await(VpnDesiredState::restoreTarget()), c.target);
    EXPECT_EQ(stored(), c.keysStay);
    EXPECT_FALSE(VpnDesiredState::sessionWish()) << "the memory copy is not filled";
  }
}

TEST_F(DesiredStateTest, ForgetUnlessListed) {
  await(VpnDesiredState::remember("s1", VPNProtocolType::wireguard));
  EXPECT_FALSE(await(VpnDesiredState::forgetUnlessListed({"s0", "s1"})));
  EXPECT_TRUE(VpnDesiredState::sessionWish());
  EXPECT_TRUE(await(VpnDesiredState::forgetUnlessListed({"s2"})));
  EXPECT_FALSE(VpnDesiredState::sessionWish());
  EXPECT_FALSE(stored());
}

TEST_F(DesiredStateTest, ASuccessfulConnectRemembersAndARawConnectForgets) {
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard)));
  executor.runUntilIdle();
  EXPECT_EQ(VpnDesiredState::sessionWish(), (VpnWish{VPNProtocolType::wireguard, "s1"}));
  EXPECT_EQ(prefs->getString(MyVPN::kActiveServiceIdKey), "s1");
  EXPECT_EQ(prefs->getString(MyVPN::kActiveProtocolKey), "wireguard");
  ASSERT_TRUE(await(MyVPN::connect(testing::base64Of(testing::kWireGuardProfile))));
  executor.runUntilIdle();
  EXPECT_FALSE(VpnDesiredState::sessionWish());
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveServiceIdKey));
  EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveProtocolKey));
}

// ---- launch restore

class LaunchRestoreTest : public DesiredStateTest {
 protected:
  void storeActive(const std::string& id, const std::string& kind) {
    ASSERT_TRUE(await(prefs->setString(MyVPN::kActiveServiceIdKey, id)));
    ASSERT_TRUE(await(prefs->setString(MyVPN::kActiveProtocolKey, kind)));
  }
};

TEST_F(LaunchRestoreTest, ARunningTunnelIsAdoptedWithoutStartingAnything) {
  storeActive("s1", "wireguard");
  runner.vpn.setWireguardService(FakeServiceState::running);
  runner.bridge.engineState = 2;
  runner.bridge.activeProtocol = "wireguard";
  const int revision = MyVPN::connectionRevision().value();
  await(MyVPN::restoreActiveService());
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
  ASSERT_TRUE(MyVPN::state().activeProtocol);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::wireguard);
  EXPECT_EQ(MyVPN::state()._selectedProtocol, VPNProtocolType::wireguard);
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  executor.runUntilIdle();
  EXPECT_TRUE(VpnConnectionHistory::instance().connectedAtMs("s1"));
}

TEST_F(LaunchRestoreTest, ARunningDraxoTunnelIsBoundToTheStoredService) {
  storeActive("d1", "korvelDraxo");
  stageDraxoOperation("0123456789abcdef0123456789abcdef");
  await(MyVPN::restoreActiveService());
  const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(MyVPN::state().activeProtocol);
  ASSERT_TRUE(draxo);
  EXPECT_EQ(draxo->serviceId, "d1");
}

TEST_F(LaunchRestoreTest, EnginesDownOrSilent) {
  storeActive("s1", "wireguard");
  for (const char* method : {"status", "wireguardStatus", "korvelStatus", "hysteriaStatus"}) {
    runner.vpn.setDefault(method, Reply::after(7s, Reply::behave()));
  }
  runner.draxo.setDefault("status", Reply::after(7s, Reply::behave()));
  await(MyVPN::restoreActiveService());
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_TRUE(prefs->containsKey(MyVPN::kActiveServiceIdKey)) << "kept for the next launch";

  runner.vpn.clearScripts();
  runner.draxo.clearScripts();
  await(MyVPN::restoreActiveService());
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveServiceIdKey));
  EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveProtocolKey));
}

TEST_F(LaunchRestoreTest, ARestoreOvertakenByAConnectGivesUp) {
  storeActive("s1", "wireguard");
  runner.vpn.setWireguardService(FakeServiceState::running);
  runner.vpn.script("wireguardStatus", {Reply::hold()});
  auto restore = MyVPN::restoreActiveService();
  executor.runUntilIdle();
  ++MyVPN::state().intentRevision;  // a connect took the next revision meanwhile
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardStatus"));
  runner.vpn.nextHeld("wireguardStatus")->release();
  await(restore);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_TRUE(prefs->containsKey(MyVPN::kActiveServiceIdKey));
}

TEST_F(LaunchRestoreTest, PlatformHooksAnswerAtOnce) {
  EXPECT_FALSE(await(MyVPN::isKillSwitchBlocked()));
  EXPECT_FALSE(await(MyVPN::reconcileAutoRestoreOnLaunch()));
  const time::MonoTime started = clock.now();
  await(MyVPN::dropAutoRestoreBounded("logout"));
  EXPECT_EQ(clock.now(), started);
}

// ---- connection history

class HistoryTest : public DesiredStateTest {
 protected:
  VpnConnectionHistory& history = VpnConnectionHistory::instance();
  static ActiveServicePtr svc(const std::string& id) { return service(R"({"id":")" + id + "\"}"); }
  static std::vector<std::string> ids(const ActiveServiceList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s->id());
    return out;
  }
};

TEST_F(HistoryTest, RecordsAreStrictlyLaterThanEveryStoredTime) {
  int notified = 0;
  const toolkit::async::ListenerHandle listening = history.addScopedListener([&] { ++notified; });
  await(history.recordConnected("a"));
  await(history.recordConnected("b"));
  const std::int64_t t = *history.connectedAtMs("a");
  EXPECT_EQ(t, time::toUnixMillis(clock.wallNow()));
  EXPECT_EQ(history.connectedAtMs("b"), t + 1);
  clock.setWallTime(clock.wallNow() - 1h);
  await(history.recordConnected("c"));
  EXPECT_EQ(history.connectedAtMs("c"), t + 2);
  EXPECT_EQ(history.lastConnectedServiceId(), "c");
  await(history.recordConnected(""));
  EXPECT_EQ(notified, 3);
  executor.runUntilIdle();
  EXPECT_EQ(prefs->getString(VpnConnectionHistory::kPreferenceKey),
            R"({"a":)" + std::to_string(t) + R"(,"b":)" + std::to_string(t + 1) + R"(,"c":)" + std::to_string(t + 2) + "}");
}

TEST_F(HistoryTest, LoadKeepsOnlyPositiveIntegersAndGivesTheActiveServiceThePlaceholder) {
  ASSERT_TRUE(await(prefs->setString(VpnConnectionHistory::kPreferenceKey, R"({"a":5,"b":0,"c":"7","d":-3,"e":1.5})")));
  ASSERT_TRUE(await(prefs->setString(MyVPN::kActiveServiceIdKey, "z")));
  await(history.load());
  EXPECT_EQ(history.connectedAtMs("a"), 5);
  for (const char* id : {"b", "c", "d", "e"}) EXPECT_FALSE(history.connectedAtMs(id)) << id;
  EXPECT_EQ(history.connectedAtMs("z"), 1);
  EXPECT_EQ(history.lastConnectedServiceId(), "a");
  ASSERT_TRUE(history.lastConnectedAt());
  EXPECT_EQ(time::toUnixMillis(*history.lastConnectedAt()), 5);
  EXPECT_EQ(ids(history.sorted({svc("n"), svc("z"), svc("a")}, std::nullopt)), (std::vector<std::string>{"a", "z", "n"}));
  EXPECT_EQ(ids(history.sorted({svc("n"), svc("z"), svc("a")}, "n")), (std::vector<std::string>{"n", "a", "z"}));
  EXPECT_EQ(ids(history.sorted({svc("m"), svc("n")}, "")), (std::vector<std::string>{"m", "n"}));
}

TEST_F(HistoryTest, OnlyThePlaceholder) {
  ASSERT_TRUE(await(prefs->setString(VpnConnectionHistory::kPreferenceKey, "not json")));
  ASSERT_TRUE(await(prefs->setString(MyVPN::kActiveServiceIdKey, "z")));
  await(history.load());
  EXPECT_EQ(history.lastConnectedServiceId(), "z");
  EXPECT_FALSE(history.lastConnectedAt());
}

TEST_F(HistoryTest, ARecordDuringTheLoadWaitsForIt) {
  ASSERT_TRUE(await(prefs->setString(VpnConnectionHistory::kPreferenceKey, R"({"a":5})")));
  auto loading = history.load();
  auto record = history.recordConnected("a");
  await(record);
  await(loading);
  EXPECT_GT(*history.connectedAtMs("a"), 5) << "the loaded time does not overwrite the newer record";
}

}  // namespace
}  // namespace korvel::app
