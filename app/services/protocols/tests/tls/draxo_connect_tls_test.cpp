// A Draxo connect from an enrolment descriptor against the local HTTPS backend over real
// TLS: the device enrols, the backend's signed profile is verified and bound to the device
// key, and the fake runner is asked to start it as one owned operation; the started profile
// becomes the offline copy and, for a personal service, the warm copy.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/tests/tls/draxo_tls_test.h"
#include "lib/time/system_clock.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

const std::string kPersonal = "1001";
const std::string kDescriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";

class DraxoConnectTlsTest : public testing::DraxoTlsTest {
 protected:
  void SetUp() override {
    DraxoTlsTest::SetUp();
    if (!active) return;
    DraxoEnrollment::configure({.clock = &time::SystemClock::instance()});
    DraxoProfileCache::configure({.clock = &time::SystemClock::instance()});
  }
  void TearDown() override {
    if (!active) return;
    DraxoProfileCache::configure({});
    DraxoTlsTest::TearDown();
  }
};

TEST_F(DraxoConnectTlsTest, ADescriptorEnrolsTheDeviceAndStartsTheSignedProfile) {
  auto driver = std::make_shared<DraxoVPNProtocol>();
  driver->serviceId = kPersonal;
  toolkit::async::Future<ConnectResult> connected = driver->connect(kDescriptor);
  ASSERT_TRUE(pump(connected));
  ASSERT_FALSE(connected.hasError());
  EXPECT_EQ(connected.value(), (ConnectResult{ConnectResultReason::success, std::nullopt}))
      << connected.value().detail.value_or("");
  EXPECT_EQ(server->requestCount("POST", "/services/" + kPersonal + "/draxo/enroll"), 1u);
  ASSERT_EQ(runner->draxo.callCount("connect"), 1u);
  const auto* call = runner->draxo.lastCall("connect");
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kPersonal), std::vector<std::string>{call->text("key_id")});
  EXPECT_EQ(driver->attemptFacts.value("draxo_cache", ""), "miss");  // enrolled for this connect, no warm profile
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->serviceId, kPersonal);
  // The running session is the connect's, with its renewal timer.
  EXPECT_EQ(DraxoVPNProtocol::_sessionService(), std::optional<std::string>(kPersonal));
  EXPECT_TRUE(DraxoVPNProtocol::_renewalTimerActive());

  auto offline = DraxoProfileCache::loadOffline(kPersonal);
  ASSERT_TRUE(pumpUntil([&] {
    offline = DraxoProfileCache::loadOffline(kPersonal);
    return offline.isReady() && offline.value().has_value();
  }));
  EXPECT_EQ(offline.value()->keyId, call->text("key_id"));

  // The driver's stop ends exactly the operation it started.
  toolkit::async::Future<bool> stopped = driver->disconnect();
  ASSERT_TRUE(pump(stopped));
  EXPECT_TRUE(stopped.value());
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_FALSE(DraxoVPNProtocol::_sessionService()) << "the session ended with its operation";
  EXPECT_FALSE(DraxoVPNProtocol::_renewalTimerActive());
}

}  // namespace
}  // namespace korvel::app
