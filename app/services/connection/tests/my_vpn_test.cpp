#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_vpn_driver.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class MyVpnTest : public testing::AppLoopTest {
 protected:
  MyVpnTest() {
    MyVPN::reset();
    MyVPN::setDriver(driver);
  }
  ~MyVpnTest() override { MyVPN::reset(); }

  static ActiveServicePtr service(const char* id) {
    return ActiveService::fromJson(json::parse(std::string(R"({"id": ")") + id + "\"}").value());
  }
  static std::string encoded(const std::string& text) {
    return crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  std::shared_ptr<testing::ScriptedVpnDriver> driver = std::make_shared<testing::ScriptedVpnDriver>();
};

TEST_F(MyVpnTest, StatusIsBoundedAndUnknownOnlyWhenAsked) {
  driver->statusAnswer = ConnectionStatus::connected;
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);

  driver->statusAnswer = ConnectionStatus::unknown;
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::disconnected);
  EXPECT_EQ(await(MyVPN::status({.preserveUnknown = true})), ConnectionStatus::unknown);

  driver->holdStatus = true;
  const auto started = clock.now();
  EXPECT_EQ(await(MyVPN::status({.preserveUnknown = true})), ConnectionStatus::unknown);
  EXPECT_EQ(clock.now() - started, MyVPN::kStatusBound);

  driver->holdStatus = false;
  driver->statusAnswer = ConnectionStatus::connected;
  EXPECT_EQ(await(MyVPN::status({.isCurrent = [] { return false; }})), ConnectionStatus::unknown);
}

TEST_F(MyVpnTest, StatusOfAnotherAccountIsUnknown) {
  driver->holdStatus = true;
  auto pending = MyVPN::status();
  MyAPI::accountRevision().raise();
  EXPECT_EQ(await(pending), ConnectionStatus::unknown);
}

TEST_F(MyVpnTest, ConnectServiceRecordsResultAndActiveService) {
  const int before = MyVPN::connectionRevision().value();
  EXPECT_TRUE(await(MyVPN::connectService(service("s1"), std::nullopt, std::string("d1"), true)));
  ASSERT_EQ(driver->connects.size(), 1u);
  EXPECT_EQ(driver->connects[0].protocol, VPNProtocolType::korvelDraxo);  // the selected protocol
  EXPECT_EQ(driver->connects[0].draxoMode, "d1");
  EXPECT_EQ(MyVPN::activeServiceId, "s1");
  EXPECT_EQ(MyVPN::connectionRevision().value(), before + 1);

  driver->connectAnswer = ConnectResult{ConnectResultReason::timeout, "no port candidate"};
  EXPECT_FALSE(await(MyVPN::connectService(service("s2"), VPNProtocolType::wireguard)));
  EXPECT_EQ(toString(*MyVPN::lastConnectResult), "ConnectResult(timeout: no port candidate)");
  EXPECT_EQ(MyVPN::activeServiceId, "s1");

  EXPECT_TRUE(await(MyVPN::disconnect({.source = DisconnectSource::cli})));
  EXPECT_EQ(driver->disconnects, std::vector{DisconnectSource::cli});
  EXPECT_FALSE(MyVPN::activeServiceId);
}

TEST_F(MyVpnTest, NewerIntentSupersedesAConnect) {
  driver->holdConnect = true;
  auto first = MyVPN::connectService(service("s1"), std::nullopt);
  driver->holdConnect = false;
  EXPECT_TRUE(await(MyVPN::connectService(service("s2"), std::nullopt)));
  EXPECT_EQ(MyVPN::activeServiceId, "s2");
  // The older start answers late: it was superseded and changes nothing.
  driver->heldConnects.at(0).complete(ConnectResult{ConnectResultReason::success, std::nullopt});
  EXPECT_FALSE(await(first));
  EXPECT_EQ(MyVPN::lastConnectResult->reason, ConnectResultReason::superseded);
  EXPECT_EQ(MyVPN::activeServiceId, "s2");
}

TEST_F(MyVpnTest, StopCancelledByItsCheck) {
  EXPECT_FALSE(await(MyVPN::disconnect({.beforeNativeStop = [] { return false; }})));
  EXPECT_TRUE(driver->disconnects.empty());
}

TEST_F(MyVpnTest, RawProfileMustBeWireGuard) {
  const std::string profile =
      "[Interface]\nPrivateKey = qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s=\nAddress = 10.0.0.2/32\n[Peer]\n"
      "PublicKey = 0xqalJ3hM6atnT++vgUz9stxq5n5hFo/1Cxm4BudOJg=\nAllowedIPs = 0.0.0.0/0\nEndpoint = h:1\n";
  MyVPN::activeServiceId = "s1";
  EXPECT_FALSE(await(MyVPN::connect("%%%")));
  EXPECT_FALSE(await(MyVPN::connect(encoded("[Interface]\n"))));
  EXPECT_TRUE(driver->connects.empty());

  EXPECT_TRUE(await(MyVPN::connect(encoded(profile))));
  ASSERT_EQ(driver->connects.size(), 1u);
  EXPECT_EQ(driver->connects[0].profile, profile);
  EXPECT_FALSE(MyVPN::activeServiceId);
  EXPECT_EQ(MyVPN::_selectedProtocol, VPNProtocolType::wireguard);
}

TEST_F(MyVpnTest, PreferredProtocolFromPreferences) {
  auto prefs = await(Preferences::getInstance());
  ASSERT_TRUE(await(prefs->setString(MyVPN::kPreferredProtocolKey, "vlessXhttp")));
  await(MyVPN::loadPreferredProtocol());
  EXPECT_EQ(MyVPN::preferredProtocol, VPNProtocolType::vlessXhttp);
  EXPECT_EQ(MyVPN::_selectedProtocol, VPNProtocolType::vlessXhttp);

  MyVPN::reset();
  ASSERT_TRUE(await(prefs->setString(MyVPN::kPreferredProtocolKey, "vless-xhttp")));  // a backend name is not a kind's name
  await(MyVPN::loadPreferredProtocol());
  EXPECT_FALSE(MyVPN::preferredProtocol);
  EXPECT_EQ(MyVPN::_selectedProtocol, VPNProtocolType::korvelDraxo);
}

TEST_F(MyVpnTest, ForgettingTheDesiredState) {
  auto prefs = await(Preferences::getInstance());
  for (const char* key : {VpnDesiredState::kServiceIdKey, VpnDesiredState::kProtocolKey, VpnDesiredState::kSinceKey}) {
    ASSERT_TRUE(await(prefs->setString(key, "x")));
  }
  VpnDesiredState::desiredServiceId = "s1";
  VpnDesiredState::desiredProtocol = VPNProtocolType::korvel;
  EXPECT_TRUE(await(VpnDesiredState::forget("tray_quit")));
  EXPECT_FALSE(VpnDesiredState::wanted());
  EXPECT_FALSE(prefs->getString(VpnDesiredState::kSinceKey));
  EXPECT_FALSE(await(VpnDesiredState::forget("tray_quit")));
}

}  // namespace
}  // namespace korvel::app
