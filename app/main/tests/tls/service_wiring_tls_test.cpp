// Over real TLS against the local test backend, with the services wired as the app's run
// wires them (wireServices): the requests carry their request ids and the device id, an
// answer's date becomes the server clock hint, and the back-off hears of every request: a
// backend that stops answering pauses the pollers, its next answer lifts the pause.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/main/service_wiring.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/utils/memory_file_system.h"
#include "lib/crypto/uuid.h"
#include "lib/time/http_date.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using toolkit::async::Future;

class ServiceWiringTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    TokenRefresh::reset();
    ClientIdentity::reset();
    ClientDiagnostics::reset();
    TrialOfferAnalytics::reset();
    ApiBackoff::instance().reset("test");
    wire(backendAddress());
    auto identity = ClientIdentity::load();
    ASSERT_TRUE(pump(identity));
    MyAPI::applyClientIdentity();
    active = true;
  }

  std::string backendAddress() const { return address + ":" + std::to_string(server->port()); }

  // The services as the app's run wires them, with every backend host reached at `at` (the
  // test authority joins the process's trust store once).
  void wire(const std::string& at, bool trustAuthority = true) {
    wireServices({
        .executor = &executor,
        .secureStorage = storage,
        .files = files,
        .supportFolder = [] { return std::string("/support"); },
        .backend = BackendAddress{.address = at,
                                  .trustedPem = trustAuthority ? std::optional(server->caCertificatePem()) : std::nullopt},
        .package = PackageInfo{"3.1.0", "7"},
    });
  }

  // A new world of the API client wired to `at`; the process's back-off stays as it is.
  void rewire(const std::string& at) {
    MyAPI::_http().close(true);
    MyAPI::reset();
    TokenRefresh::reset();
    wire(at, false);
  }
  void TearDown() override {
    if (!active) return;
    MyAPI::_http().close(true);
    TokenRefresh::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    SiteEndpoint::setContext({});
    DomainConfig::setContext({});
    ApiBackoff::instance().reset("test");
  }

  template <class T>
  T wait(const Future<T>& f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  std::vector<backend::ReceivedRequest> requestsTo(const std::string& route) const {
    std::vector<backend::ReceivedRequest> found;
    for (const backend::ReceivedRequest& r : server->requests()) {
      if (r.route == route) found.push_back(r);
    }
    return found;
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  bool active = false;
};

TEST_F(ServiceWiringTlsTest, RequestsCarryTheirIdsAndTheDeviceIdAndAnswersGiveTheClockHints) {
  const time::WallTime before = time::SystemClock::instance().wallNow() - std::chrono::seconds(2);
  DataOrFailure<> health = wait(MyAPI::healthCheck());
  ASSERT_TRUE(health.isSuccess()) << health.message().value_or("");
  DataOrFailure<> again = wait(MyAPI::healthCheck());
  ASSERT_TRUE(again.isSuccess()) << again.message().value_or("");

  // The API client's own requests (the base selection's bare probes aside).
  std::vector<backend::ReceivedRequest> checks;
  for (const backend::ReceivedRequest& r : requestsTo("/health")) {
    if (!r.header("X-Client-Platform").empty()) checks.push_back(r);
  }
  ASSERT_EQ(checks.size(), 2u);
  for (const backend::ReceivedRequest& r : checks) {
    EXPECT_TRUE(crypto::isUuidV4Text(r.header(ClientDiagnostics::kRequestIdHeader)))
        << "'" << r.header(ClientDiagnostics::kRequestIdHeader) << "'";
    EXPECT_EQ(r.header("X-Client-Version"), "3.1.0+7");
  }
  EXPECT_NE(checks[0].header(ClientDiagnostics::kRequestIdHeader), checks[1].header(ClientDiagnostics::kRequestIdHeader))
      << "each request has an id of its own";
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u) << "every finished request's record was closed";

  // The backend's "Date" is the server clock hint of the Draxo client and the speed clock.
  const std::optional<DraxoVPNProtocol::ServerClockObservation> hint = DraxoVPNProtocol::lastServerClockObservation();
  ASSERT_TRUE(hint.has_value());
  EXPECT_GE(hint->serverTime, before);
  const std::optional<SpeedClockSample>& speed = MyAPI::_speedClock().sample();
  ASSERT_TRUE(speed.has_value()) << "a fresh GET on the current base";
  EXPECT_EQ(speed->base, ApiEndpoint::current());
  EXPECT_GE(speed->serverTime, before);

  // A signed-in call that names the device carries the install's analytics id.
  MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s", std::string("rt-fixture-0001"));
  DataOrFailure<std::vector<std::string>> pending = wait(MyAPI::loginApprovalPending());
  ASSERT_TRUE(pending.isSuccess()) << pending.message().value_or("");
  const std::vector<backend::ReceivedRequest> approvals = requestsTo("/login-approval/pending");
  ASSERT_EQ(approvals.size(), 1u);
  const std::string deviceId = approvals[0].header("X-Device-ID");
  EXPECT_TRUE(crypto::isUuidV4Text(deviceId)) << "'" << deviceId << "'";
  EXPECT_EQ(deviceId, wait(TrialOfferAnalytics::deviceId())) << "the same id for the whole install";
}

TEST_F(ServiceWiringTlsTest, AnUnreachableBackendPausesThePollersAndItsFirstAnswerLiftsThePause) {
  ASSERT_TRUE(ApiBackoff::instance().allow());
  // Every backend host leads to a closed local port: the connections are refused.
  rewire("127.0.0.1:9");
  DataOrFailure<> refused = wait(MyAPI::healthCheck());
  ASSERT_FALSE(refused.isSuccess());
  EXPECT_FALSE(ApiBackoff::instance().allow()) << "a refused connection pauses the pollers";
  EXPECT_EQ(ApiBackoff::instance().failures(), 1) << "the failover's replay does not lengthen the pause";

  rewire(backendAddress());
  DataOrFailure<> answered = wait(MyAPI::healthCheck());
  ASSERT_TRUE(answered.isSuccess()) << answered.message().value_or("");
  EXPECT_TRUE(ApiBackoff::instance().allow()) << "an answer lifts the pause";
  EXPECT_EQ(ApiBackoff::instance().failures(), 0);
}

}  // namespace
}  // namespace korvel::app
