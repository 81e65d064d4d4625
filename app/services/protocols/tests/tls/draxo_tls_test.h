#pragma once

// DraxoTlsTest: the fixture of tests of a running Draxo tunnel against the local HTTPS
// backend over real TLS. On top of the signed-in API client it puts the Draxo driver on a
// fake runner channel, the device identity in fake secure storage and the profile cache in
// memory; startEnrolled brings a service's tunnel up as the connect does.
//
//   class MyDraxoTlsTest : public testing::DraxoTlsTest {};
//   TEST_F(MyDraxoTlsTest, Runs) {
//     StartedProfile started;
//     ASSERT_NO_FATAL_FAILURE(startEnrolled("1001", started));
//     holdRunning("1001", started);
//   }
//
// A fixture that configures more does so in its SetUp after this one's, and undoes it in its
// TearDown before calling this one's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/reader.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::testing {

class DraxoTlsTest : public SignedInTlsTest {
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

  using SignedInTlsTest::wait;
  // Runs the loop until the future is done and gives its value; an error is a failure.
  template <class T>
  T wait(const toolkit::async::Future<T>& f) {
    EXPECT_TRUE(pump(f));
    if (f.hasError()) ADD_FAILURE() << toolkit::async::describe(f.error());
    return f.value();
  }

  // The profile a tunnel was started with.
  struct StartedProfile {
    std::string envelope;
    json::Json payload;
    std::string keyId;
  };

  // Enrols the device for the service and starts its tunnel on a new `driver` with the
  // enrolled profile, as one owned operation.
  void startEnrolled(const std::string& serviceId, StartedProfile& started) {
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    started.envelope = wait(DraxoEnrollment::_enrollShared(serviceId));
    started.payload = wait(DraxoVPNProtocol::verifyEnvelope(started.envelope));
    DraxoIdentity identity = wait(DraxoEnrollment::_identity(serviceId, scope).future());
    started.keyId = identity.keyId;
    driver = std::make_shared<DraxoVPNProtocol>();
    driver->serviceId = serviceId;
    DraxoVPNProtocol::NativeStart start{.scope = scope};
    start.envelope = started.envelope;
    start.generation = DraxoVPNProtocol::operationEpoch();
    start.payload = started.payload;
    start.identity = std::move(identity);
    ASSERT_EQ(wait(driver->_startNative(std::move(start))), std::nullopt);
  }

  // The owner's session of the running tunnel of the service; `stop` takes its owned stop.
  static DraxoVPNProtocol::OwnedSession ownedSessionOf(const std::string& serviceId, OwnedDraxoStop stop = stopAtOnce()) {
    return {MyAPI::accountRevision().value(), std::move(stop), DraxoVPNProtocol::operationEpoch(), kOwner, serviceId};
  }
  static OwnedDraxoStop stopAtOnce() {
    return [](std::function<bool()>) { return OwnedTunnelStop([] { return toolkit::async::makeReadyFuture(true); }); };
  }

  // Makes the started tunnel the owner's running session and remembers its profile, as the
  // connect leaves it.
  static void holdRunning(const std::string& serviceId, const StartedProfile& started) {
    DraxoVPNProtocol::_holdRunningSession(serviceId, [] { return true; }, nullptr, ownedSessionOf(serviceId));
    DraxoVPNProtocol::_rememberRunning(serviceId, started.envelope, started.payload);
  }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<korvel::testing::fakes::FakeRunner> runner;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<DraxoVPNProtocol> driver;
};

}  // namespace korvel::app::testing
