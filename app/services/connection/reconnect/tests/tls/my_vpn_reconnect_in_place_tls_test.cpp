// The in-place apply of a reconnect against the local HTTPS backend over real TLS and the
// fake runner channel: a connected Draxo tunnel of a canary service takes the server change
// through the driver's renewal with reconnect; the reconnect answers true, raises the
// connection revision once and never stops the tunnel or reads the services.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/tests/tls/draxo_tls_test.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

const std::string kService = "1001";

class ReconnectInPlaceTlsTest : public testing::DraxoTlsTest {
 protected:
  void SetUp() override {
    DraxoTlsTest::SetUp();
    if (!active) return;
    controller = std::make_unique<testing::ScopedConnectionState>();
    ReconnectHold::configure({.messenger = &runner->appMessenger(), .executor = &executor});
  }
  void TearDown() override {
    if (!active) return;
    pumpUntil([] { return false; }, 50ms);
    ReconnectHold::configure({});
    controller.reset();
    DraxoTlsTest::TearDown();
  }

  // Enrols, starts the tunnel with the enrolled profile as one owned operation, makes the
  // running session the owner's and hands the tunnel to the controller, as a connect leaves it.
  void startRunning() {
    StartedProfile started;
    ASSERT_NO_FATAL_FAILURE(startEnrolled(kService, started));
    holdRunning(kService, started);
    pumpUntil([] { return false; }, 50ms);
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = kService;
    MyVPN::state()._selectedProtocol = VPNProtocolType::korvelDraxo;
    runner->draxo.clearCalls();
  }

  std::unique_ptr<testing::ScopedConnectionState> controller;
};

TEST_F(ReconnectInPlaceTlsTest, AConnectedDraxoTunnelTakesTheChangeInPlaceAndIsNeverStopped) {
  startRunning();
  ASSERT_TRUE(pump(DraxoProfileCache::setCanary(kService, true)));
  int reads = 0;
  const int revision = MyVPN::connectionRevision().value();
  const bool answer = wait(MyVPN::reconnectIfActive(kService, {.getActiveServices = [&reads] {
    ++reads;
    return toolkit::async::makeReadyFuture(DataOrFailure<ActiveServiceList>::data({}));
  }}));
  EXPECT_TRUE(answer);
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  EXPECT_EQ(runner->draxo.callCount("renew"), 1u) << "the renewal with reconnect carried the change";
  EXPECT_EQ(runner->draxo.callCount("disconnect"), 0u);
  EXPECT_EQ(runner->hold.callCount("arm"), 0u);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(MyVPN::state().activeProtocol, driver);
  EXPECT_TRUE(MyVPN::state().companyPolicy._policyIntentContinuations.empty());
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  (void)driver->disconnect();
  pumpUntil([] { return false; }, 50ms);
}

}  // namespace
}  // namespace korvel::app
