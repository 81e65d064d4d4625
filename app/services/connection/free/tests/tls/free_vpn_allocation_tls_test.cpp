// Over real TLS against the local test backend: the free tier's saved configuration becomes
// a free session whose profile, signed by the backend with the build's default trust root,
// verifies; the service carries it and the backend's session belongs to this device's key.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/crypto/base64.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace backend = korvel::testing::backend;

// The classes configured here keep their state in static members, which outlive a single test. The
// fixture therefore resets them on the way in and again on the way out.
class FreeVpnAllocationTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here. The steps below dereference the server.
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    FreeVpnConnection::reset();
    Preferences::setStorage(nullptr);
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    // The sealer, the identity store and the connection share one storage and one file system, so
    // what the first allocation leaves behind is there for the second.
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure(
        {.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    DraxoVPNProtocol::configure({nullptr, &time::SystemClock::instance()});
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s", std::string("rt-fixture-0001"));
  }
  // GoogleTest calls this even when SetUp returned early, so nothing here touches the server.
  void TearDown() override {
    MyAPI::_http().close(true);
    MyAPI::reset();
    FreeVpnConnection::reset();
    // Empty configurations replace the ones that name this fixture's storage and files, so the
    // next test does not inherit them.
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
    DraxoVPNProtocol::configure({});
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  // Members are destroyed in reverse order, so the executor scope, declared first, is the last to
  // end.
  toolkit::async::Executor::Scope scope{executor};
  testing::ScopedConnectionState controller;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
};

TEST_F(FreeVpnAllocationTlsTest, TheSavedConfigurationBecomesAVerifiedFreeSession) {
  // The test passed in always answers true, so a result with neither service nor error would be
  // unexpected; the message below names it "abandoned".
  auto allocating = FreeVpnConnection::allocateSavedDetailed([] { return true; });
  ASSERT_TRUE(pump(allocating));
  ASSERT_FALSE(allocating.hasError()) << toolkit::async::describe(allocating.error());
  const FreeAllocationResult& got = allocating.value();
  ASSERT_TRUE(got.service) << (got.error ? got.error->reason + ": " + got.error->message : "abandoned");

  const std::vector<backend::FreeSession> sessions = server->freeVpn().sessions();
  ASSERT_EQ(sessions.size(), 1u);
  // The service id is the backend's session id behind the prefix "free:", which ties the local
  // service to the one session the backend holds.
  EXPECT_EQ(got.service->id(), "free:" + sessions[0].id);
  EXPECT_EQ(sessions[0].cityIds, std::vector<std::int64_t>{21});
  EXPECT_EQ(sessions[0].countryCode, "DE");
  EXPECT_TRUE(sessions[0].publicKey.starts_with("ssh-ed25519 "));
  ASSERT_EQ(got.service->serviceProtocols().size(), 1u);
  const std::optional<std::string> config = got.service->serviceProtocols()[0].firstArtefactByKeys({"config_json"});
  ASSERT_TRUE(config);
  // The artefact is base64 text around the signed envelope, so it is decoded before the envelope
  // is looked for.
  const std::optional<crypto::Bytes> envelope = crypto::base64Decode(*config);
  ASSERT_TRUE(envelope);
  EXPECT_TRUE(DraxoVPNProtocol::hasEnvelope(crypto::toString(*envelope)));
  EXPECT_FALSE(MyVPN::isFreeServiceLeaseExpired(*got.service));

  // The same device refreshes its own session the next time.
  auto again = FreeVpnConnection::allocateSavedDetailed([] { return true; });
  // Nothing is reset between the two calls, so the second one runs with the identity and files of
  // the first.
  ASSERT_TRUE(pump(again));
  ASSERT_TRUE(again.value().service);
  EXPECT_EQ(again.value().service->id(), got.service->id());
  EXPECT_EQ(server->freeVpn().sessions().size(), 1u);
  // One session with two leases, one from each allocation, shows a renewal; a new session would
  // have raised the count above to 2.
  EXPECT_EQ(server->freeVpn().sessions()[0].leases, 2);
}

}  // namespace
}  // namespace korvel::app
