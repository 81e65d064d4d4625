// A node change followed in place against the local HTTPS backend over real TLS and the fake
// runner channel: with a running Draxo tunnel of the service, MyVPN::followNodeChange renews
// its profile with a reconnect through the runner's "renew" of the running operation, raises
// the connection revision once and reconnects nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/trace_lines.h"
#include "lib/log/capture.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;

const std::string kService = "svc-1001";

class FollowNodeChangeTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    runner = std::make_unique<korvel::testing::fakes::FakeRunner>(executor);
    DraxoVPNProtocol::configure({.messenger = &runner->appMessenger(), .clock = &time::SystemClock::instance()});
    DraxoIdentityStore::configure({.storage = storage});
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({.memoryOnly = true});
  }
  void TearDown() override {
    if (!active) return;
    DraxoVPNProtocol::configure({});
    MyAPI::_http().close(true);
    DraxoEnrollment::reset();
    SignedInTlsTest::TearDown();
  }

  template <class T>
  T wait(const Future<T>& f) {
    EXPECT_TRUE(pump(f));
    if (f.hasError()) ADD_FAILURE() << toolkit::async::describe(f.error());
    return f.value();
  }

  // Enrols and starts the service's tunnel as one owned operation of the Draxo client, as
  // the controller's connect leaves it, and makes it the controller's tunnel.
  void startRunning() {
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    const std::string envelope = wait(DraxoEnrollment::_enrollShared(kService));
    const json::Json payload = wait(DraxoVPNProtocol::verifyEnvelope(envelope));
    DraxoIdentity identity = wait(DraxoEnrollment::_identity(kService, scope).future());
    auto driver = std::make_shared<DraxoVPNProtocol>();
    driver->serviceId = kService;
    DraxoVPNProtocol::NativeStart start{.scope = scope};
    start.envelope = envelope;
    start.generation = DraxoVPNProtocol::operationEpoch();
    start.payload = payload;
    start.identity = std::move(identity);
    ASSERT_EQ(wait(driver->_startNative(std::move(start))), std::nullopt);
    operation = driver->windowsOperation->operationId();
    OwnedDraxoStop stop = [](std::function<bool()>) {
      return OwnedTunnelStop([] { return toolkit::async::makeReadyFuture(true); });
    };
    DraxoVPNProtocol::_holdRunningSession(
        kService, [] { return true; }, nullptr,
        DraxoVPNProtocol::OwnedSession{MyAPI::accountRevision().value(), stop, DraxoVPNProtocol::operationEpoch(),
                                       kOwner, kService});
    DraxoVPNProtocol::_rememberRunning(kService, envelope, payload);
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = kService;
  }

  testing::ScopedConnectionState controller;
  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<korvel::testing::fakes::FakeRunner> runner;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  log::ScopedLogCapture logs;
  std::string operation;
};

TEST_F(FollowNodeChangeTlsTest, ARunningDraxoTunnelSwitchesToTheNewNodeInPlace) {
  startRunning();
  const int revision = MyVPN::connectionRevision().value();

  EXPECT_TRUE(wait(MyVPN::followNodeChange(kService)));

  ASSERT_EQ(runner->draxo.callCount("renew"), 1u);
  const auto* renew = runner->draxo.lastCall("renew");
  EXPECT_EQ(renew->text("operation_id"), operation);
  EXPECT_EQ(*renew->argument("reconnect"), toolkit::channels::EncodableValue(true));
  EXPECT_EQ(runner->draxo.callCount("connect"), 1u) << "no second start";
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  EXPECT_TRUE(testing::traceContains(logs, "server node change on svc-1001: switching in place"));
  EXPECT_FALSE(testing::traceContains(logs, "server node change on svc-1001: reconnecting"));
}

}  // namespace
}  // namespace korvel::app
