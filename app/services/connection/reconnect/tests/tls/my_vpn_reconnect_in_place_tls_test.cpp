// The in-place apply of a reconnect against the local HTTPS backend over real TLS and the
// fake runner channel: a connected Draxo tunnel of a canary service takes the server change
// through the driver's renewal with reconnect; the reconnect answers true, raises the
// connection revision once and never stops the tunnel or reads the services.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;

const std::string kService = "svc-1001";

class ReconnectInPlaceTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    runner = std::make_unique<korvel::testing::fakes::FakeRunner>(executor);
    controller = std::make_unique<testing::ScopedConnectionState>();
    DraxoVPNProtocol::configure({.messenger = &runner->appMessenger(), .clock = &time::SystemClock::instance()});
    ReconnectHold::configure({.messenger = &runner->appMessenger(), .executor = &executor});
    DraxoIdentityStore::configure({.storage = storage});
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({.memoryOnly = true});
  }
  void TearDown() override {
    if (!active) return;
    pumpUntil([] { return false; }, 50ms);
    ReconnectHold::configure({});
    DraxoVPNProtocol::configure({});
    MyAPI::_http().close(true);
    DraxoEnrollment::reset();
    controller.reset();
    SignedInTlsTest::TearDown();
  }

  template <class T>
  T wait(const Future<T>& f) {
    EXPECT_TRUE(pump(f));
    if (f.hasError()) ADD_FAILURE() << toolkit::async::describe(f.error());
    return f.value();
  }

  // Enrols, starts the tunnel with the enrolled profile as one owned operation, makes the
  // running session the owner's and hands the tunnel to the controller, as a connect leaves it.
  void startRunning() {
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    const std::string envelope = wait(DraxoEnrollment::_enrollShared(kService));
    const json::Json payload = wait(DraxoVPNProtocol::verifyEnvelope(envelope));
    DraxoIdentity identity = wait(DraxoEnrollment::_identity(kService, scope).future());
    driver = std::make_shared<DraxoVPNProtocol>();
    driver->serviceId = kService;
    DraxoVPNProtocol::NativeStart start{.scope = scope};
    start.envelope = envelope;
    start.generation = DraxoVPNProtocol::operationEpoch();
    start.payload = payload;
    start.identity = std::move(identity);
    ASSERT_EQ(wait(driver->_startNative(std::move(start))), std::nullopt);
    OwnedDraxoStop stop = [](std::function<bool()>) {
      return OwnedTunnelStop([] { return toolkit::async::makeReadyFuture(true); });
    };
    DraxoVPNProtocol::_holdRunningSession(kService, [] { return true; }, nullptr,
                                          DraxoVPNProtocol::OwnedSession{MyAPI::accountRevision().value(), stop,
                                                                         DraxoVPNProtocol::operationEpoch(), kOwner,
                                                                         kService});
    DraxoVPNProtocol::_rememberRunning(kService, envelope, payload);
    pumpUntil([] { return false; }, 50ms);
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = kService;
    MyVPN::state()._selectedProtocol = VPNProtocolType::korvelDraxo;
    runner->draxo.clearCalls();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<korvel::testing::fakes::FakeRunner> runner;
  std::unique_ptr<testing::ScopedConnectionState> controller;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<DraxoVPNProtocol> driver;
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
