// The gates around a service connect: whether a service can connect with a kind and, when
// not, which translation key says why; the lookups of the home screen; the preferred
// protocol the user picks.

#include <gtest/gtest.h>

#include <string>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"

namespace korvel::app {
namespace {

using T = VPNProtocolType;

// Adds one step to the controller fixture: marking the Draxo engine missing. Nothing here takes
// that back within a test, so cases that need the engine must run before it.
class ConnectGatesTest : public testing::ControllerTest {
 protected:
  // Marks the Draxo engine missing for good, as a runner without the engine's ABI answers.
  void markDraxoMissing() {
    runner.draxo.setDefault("capabilities", Reply::value(toolkit::channels::EncodableMap{
                                                {"wire_major", 1}, {"packet_adapter", true}, {"abi_available", false}}));
    // The driver has to ask once before nativeMissing can answer; the reply's abi_available of
    // false is what settles it.
    EXPECT_FALSE(await(DraxoVPNProtocol::nativeAvailable()));
    ASSERT_TRUE(DraxoVPNProtocol::nativeMissing());
  }
};

// A summary lists the kinds of artefact a service has, without the artefacts themselves.
const std::string kDraxoAndWireGuard =
    R"({"id":"s1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})";
// Offers the same two kinds as the service above; split_tunneling is the difference the gates
// react to.
const std::string kSplitWithWireGuard =
    R"({"id":"s2","split_tunneling":true,"configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})";
const std::string kIkev2Only = R"({"id":"s3","configuration_summary":true,"protocols":[{"id":"ikev2-ipsec","artefact_kinds":["credentials_json"]}]})";
const std::string kDraxoOnly =
    R"({"id":"s4","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})";
// Neither a summary nor a holder of artefacts: it names a protocol but has nothing to connect
// with.
const std::string kNothing = R"({"id":"s5","protocol_id":"openvpn"})";

struct GateCase {
  std::string name;
  // Empty stands for a full WireGuard service that carries its profile.
  std::string service;
  // Without a value the service is asked with no particular kind.
  std::optional<T> kind;
  bool draxoMissing;
  bool canConnect;
  // The expected translation key, absent exactly in the rows that can connect.
  std::optional<std::string> blocked;
};

TEST_F(ConnectGatesTest, CanConnectAndWhyNot) {
  // The rows with a missing engine come last, because the mark stays for the rest of the test.
  const std::vector<GateCase> cases = {
      // A summary connects with what it offers; its configuration comes at connect time.
      {"summary_preferred", kDraxoAndWireGuard, std::nullopt, false, true, std::nullopt},
      {"summary_wireguard", kDraxoAndWireGuard, T::wireguard, false, true, std::nullopt},
      {"summary_kind_not_offered", kDraxoAndWireGuard, T::openvpn, false, false, "protocol_configuration_unavailable"},
      {"full_without_configuration", kNothing, std::nullopt, false, false, "protocol_configuration_unavailable"},
      {"full_with_profile", "", T::wireguard, false, true, std::nullopt},
      {"ikev2_only", kIkev2Only, std::nullopt, false, false, "no_supported_protocol_for_device"},
      // With the engine missing.
      {"draxo_asked_engine_missing", kDraxoAndWireGuard, T::korvelDraxo, true, false, "draxo_engine_unavailable"},
      {"draxo_only_engine_missing", kDraxoOnly, std::nullopt, true, false, "draxo_engine_unavailable"},
      {"wireguard_still_fine", kDraxoAndWireGuard, T::wireguard, true, true, std::nullopt},
      // A split service is asked with Draxo whatever kind was given.
      {"split_engine_missing", kSplitWithWireGuard, T::wireguard, true, false, "split_needs_draxo_unavailable"},
  };
  bool missing = false;
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Marks the engine once, at the first row that needs it.
    if (c.draxoMissing && !missing) {
      markDraxoMissing();
      missing = true;
    }
    const ActiveServicePtr s = c.service.empty() ? wireGuardService("s6") : service(c.service);
    // Both gates are asked with the same arguments and must agree. With the engine missing and
    // WireGuard asked for, "s1" connects, while the split service "s2" is refused with
    // split_needs_draxo_unavailable.
    EXPECT_EQ(MyVPN::canConnect(*s, c.kind), c.canConnect);
    EXPECT_EQ(MyVPN::connectBlockedReasonKey(*s, c.kind), c.blocked);
  }
  // Asked after the engine was marked missing, so WireGuard alone has to be enough for "s1".
  EXPECT_EQ(MyVPN::unsupportedProtocolsReasonKey(*service(kDraxoAndWireGuard)), std::nullopt) << "WireGuard runs";
  EXPECT_EQ(MyVPN::unsupportedProtocolsReasonKey(*service(kNothing)), std::nullopt) << "configures nothing";
}

TEST_F(ConnectGatesTest, ExactKindsAndLookups) {
  const ActiveServicePtr s = service(kDraxoAndWireGuard);
  EXPECT_EQ(MyVPN::_resolveExactProtocol(*s, T::wireguard), T::wireguard);
  // An exact kind has no fallback: the service offers two other kinds, yet asking for VLESS gives
  // nothing.
  EXPECT_EQ(MyVPN::_resolveExactProtocol(*s, T::vless), std::nullopt);
  EXPECT_EQ(MyVPN::_resolveExactProtocol(*service(kIkev2Only), T::ikev2Ipsec), std::nullopt) << "cannot run here";
  EXPECT_EQ(MyVPN::availableProtocolsForService(nullptr), std::vector<T>{});
  EXPECT_EQ(MyVPN::availableProtocolsForService(s.get()), (std::vector<T>{T::korvelDraxo, T::wireguard}));

  EXPECT_EQ(MyVPN::activeProtocolType(), std::nullopt);
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s6"), T::wireguard)));
  EXPECT_EQ(MyVPN::activeProtocolType(), T::wireguard);

  const ActiveServiceList list = {s, service(kSplitWithWireGuard), service(kDraxoOnly)};
  // The last argument turns the lookup to split services. Over "s1", "s2", "s4" with "s4" pinned,
  // false gives "s4" and true gives "s2"; a list holding only "s1" has no split service and gives
  // nothing.
  EXPECT_EQ(MyVPN::pinnedServiceId(std::string("s4"), list, false), "s4");
  EXPECT_EQ(MyVPN::pinnedServiceId(std::nullopt, list, false), std::nullopt);
  EXPECT_EQ(MyVPN::pinnedServiceId(std::string("s4"), list, true), "s2") << "the first split service";
  EXPECT_EQ(MyVPN::pinnedServiceId(std::string("s4"), {s}, true), std::nullopt);
}

// The two free rows differ only in the last flag, which decides there. A personal Draxo connect
// needs the backend with both flags false and not with both true, and the WireGuard row does not
// need it although its first flag is false.
TEST_F(ConnectGatesTest, ConnectsThatNeedTheBackendDuringAHold) {
  const ActiveServicePtr free = service(R"({"id":"free:1","service_tier":"free"})");
  const ActiveServicePtr personal = wireGuardService("s6");
  EXPECT_TRUE(MyVPN::connectNeedsApiInWindow(*free, T::korvelDraxo, true, true)) << "allocates a pair first";
  EXPECT_FALSE(MyVPN::connectNeedsApiInWindow(*free, T::korvelDraxo, true, false));
  EXPECT_TRUE(MyVPN::connectNeedsApiInWindow(*personal, T::korvelDraxo, false, false)) << "enrols first";
  EXPECT_FALSE(MyVPN::connectNeedsApiInWindow(*personal, T::korvelDraxo, true, true));
  EXPECT_FALSE(MyVPN::connectNeedsApiInWindow(*personal, T::wireguard, false, true));
}

TEST_F(ConnectGatesTest, ThePreferredProtocolIsSetAtOnceAndStoredInTheBackground) {
  MyVPN::rememberPreferredProtocol(T::vless);
  EXPECT_EQ(MyVPN::state().preferredProtocol, T::vless);
  // The write to the preferences runs on the executor, so it has to drain before the stored value
  // can be read.
  executor.runUntilIdle();
  auto prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getString(MyVPN::kPreferredProtocolKey), "vless");
  // Empties the value in memory, so what is read back can only come from the preferences.
  MyVPN::state().preferredProtocol.reset();
  await(MyVPN::loadPreferredProtocol());
  EXPECT_EQ(MyVPN::state().preferredProtocol, T::vless) << "read back";

  MyVPN::clearPreferredProtocol();
  EXPECT_FALSE(MyVPN::state().preferredProtocol);
  executor.runUntilIdle();
  EXPECT_FALSE(prefs->getString(MyVPN::kPreferredProtocolKey));
}

TEST_F(ConnectGatesTest, ARawAmneziaProfileStartsWithTheWireGuardDriverWhenItPassesTheCheck) {
  const std::string amnezia = samples::korvel();
  // The text and its base64 round trip must get the same verdict, since the raw connect checks the
  // decoded form.
  ASSERT_EQ(VPNProtocolFactory::isValidWireGuardConfig(amnezia),
            VPNProtocolFactory::isValidWireGuardConfig(VPNProtocolFactory::decodeBase64ToString(testing::base64Of(amnezia))));
  const bool accepted = await(MyVPN::connect(testing::base64Of(amnezia)));
  // The expectation follows the check itself, so the test holds whether or not the sample passes
  // it.
  EXPECT_EQ(accepted, VPNProtocolFactory::isValidWireGuardConfig(amnezia));
  if (accepted) {
    EXPECT_EQ(MyVPN::state().activeProtocol->type(), T::wireguard);
    // A raw connect uses the WireGuard driver even for this sample, so the call of the korvel
    // driver must not appear.
    EXPECT_EQ(runner.vpn.callCount("korvelConnect"), 0u);
  }
}

TEST_F(ConnectGatesTest, ARawConnectForgetsTheActiveService) {
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s6"), T::wireguard)));
  // connectService stores the active service in the background, and the raw connect clears it the
  // same way, so each read of the preferences waits for the executor to go idle.
  executor.runUntilIdle();
  auto prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getString(MyVPN::kActiveServiceIdKey), "s6");
  ASSERT_TRUE(await(MyVPN::connect(testing::base64Of(testing::kWireGuardProfile))));
  executor.runUntilIdle();
  // The service must be gone from memory as well as from both stored keys; a leftover key would
  // still name "s6" as active.
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_FALSE(prefs->getString(MyVPN::kActiveServiceIdKey));
  EXPECT_FALSE(prefs->getString(MyVPN::kActiveProtocolKey));
}

}  // namespace
}  // namespace korvel::app
