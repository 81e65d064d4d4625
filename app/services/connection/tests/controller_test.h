#pragma once

// The fixture of the controller's tests: virtual time, the fake runner channels, the real
// drivers (the Draxo driver and the Windows engine driver) and the reconnect hold configured
// on the fake runner's messenger, and a fresh controller, API client and preferences.
//
// RealDrivers alone gives a fixture of its own the real drivers on its fake runner:
//
//   FakeRunner runner{executor};
//   RealDrivers drivers{runner, clock};   // after the runner, so it goes first

#include <gtest/gtest.h>

#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/test_sign_in.h"
#include "app/utils/testing/trace_lines.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/config_samples.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "platform/toolkit/channels/method_channel.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::testing {

// A complete WireGuard profile with an endpoint port.
inline const std::string kWireGuardProfile = std::string("[Interface]\nPrivateKey = ") + samples::kPrivateKey +
                                             "\nAddress = 10.0.0.2/32\n[Peer]\nPublicKey = " + samples::kPublicKey +
                                             "\nAllowedIPs = 0.0.0.0/0\nEndpoint = 192.0.2.1:51820\n";

inline AccountRequestScope captureScopeForTest() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

inline std::string base64Of(const std::string& text) {
  return crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The Draxo driver and the Windows engine driver on a fake runner's messenger, with a fresh
// controller (its own connection state: renew it through `controller`), API client and Draxo
// canary; all undone when it goes, while the runner still stands.
class RealDrivers {
 public:
  RealDrivers(korvel::testing::fakes::FakeRunner& runner, const time::Clock& clock) {
    MyAPI::reset();
    DraxoCanary::reset();
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    WindowsVPNProtocol::configure({&runner.appMessenger()});
  }
  ~RealDrivers() {
    DraxoVPNProtocol::configure({});
    WindowsVPNProtocol::configure({});
    MyAPI::reset();
  }
  RealDrivers(const RealDrivers&) = delete;
  RealDrivers& operator=(const RealDrivers&) = delete;

  ScopedConnectionState controller;
};

class ControllerTest : public AppLoopTest {
 protected:
  using Reply = korvel::testing::fakes::Reply;

  ControllerTest() { ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor}); }
  ~ControllerTest() override {
    executor.runUntilIdle();
    ReconnectHold::configure({});
  }

  // A service as the services list gives it.
  static ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }
  // A full service carrying the legacy WireGuard profile.
  static ActiveServicePtr wireGuardService(const std::string& id, const std::string& profile = kWireGuardProfile) {
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" + base64Of(profile) + "\"}");
  }

  void signIn(const std::string& owner) { signInForTest(owner); }
  void signOut() { signOutForTest(); }

  // Stages a Draxo operation as the Draxo client's native start issues it: "connect" with
  // its own operation id on the fake runner's channel.
  void stageDraxoOperation(const std::string& operationId) {
    toolkit::channels::EncodableMap arguments{{"operation_id", operationId},
                                              {"profile", "signed-profile"},
                                              {"trust_roots", "{}"},
                                              {"seed", "c2VlZA=="}};
    auto started = draxoChannel.invokeMethod("connect", std::move(arguments));
    executor.runUntilIdle();
    ASSERT_TRUE(started.isReady() && started.value().isSuccess()) << started.value().debugString();
  }
  // The stop that names exactly that operation, as the Draxo client hands it out.
  PhysicalStop stopOf(const std::string& operationId) {
    return makePhysicalStop([this, operationId](PhysicalStopRequest request) {
      toolkit::channels::EncodableMap arguments{{"operation_id", operationId}};
      if (request.moving) arguments.set("moving", true);
      return draxoChannel.call("disconnect", std::move(arguments))
          .then([](const toolkit::channels::EncodableValue& v) {
            const bool* b = v.getIf<bool>();
            return b != nullptr && *b;
          });
    });
  }

  std::vector<std::string> traces() const { return traceLines(logs); }
  bool traced(const std::string& fragment) const { return traceContains(logs, fragment); }

  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  RealDrivers drivers{runner, clock};
  toolkit::channels::MethodChannel draxoChannel{korvel::testing::fakes::FakeDraxoChannel::kChannel, runner.appMessenger()};
};

}  // namespace korvel::app::testing
