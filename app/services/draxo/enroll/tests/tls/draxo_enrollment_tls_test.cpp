// Device enrollment against the local HTTPS backend over real TLS: the challenge signed with
// the device key, the signed profile checked and bound to that key, one rotation of a
// revoked key, the company key rules and the ownership checks.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/draxo/backend/draxo_request_errors.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/enroll/draxo_enrollment_errors.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/http_exception.h"
#include "testing/backend/draxo_enrollment_backend.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace backend = korvel::testing::backend;
namespace http = toolkit::http;
using json::Json;
using toolkit::async::Future;

const std::string kPersonal = "1001";
const std::string kCompany = "1004";
const std::string kCompanyScope(64, 'a');

class DraxoEnrollmentTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    DraxoVPNProtocol::configure({.messenger = nullptr, .clock = &time::SystemClock::instance()});
    DraxoIdentityStore::configure({.storage = storage});
    DraxoEnrollment::reset();
    DraxoEnrollment::configure({.storeProfile = [this](const std::string& owner, const std::string& service,
                                                       const std::string& envelope) {
      stored.push_back(owner + " " + service + " " + std::to_string(envelope.size()));
      return toolkit::async::makeReadyFuture();
    },
                                .clock = &ageClock});
  }
  void TearDown() override {
    if (!active) return;
    DraxoEnrollment::reset();
    SignedInTlsTest::TearDown();
  }

  // The settled result of an enrollment (a failure is kept, not thrown).
  Future<std::string> enroll(const std::string& service, DraxoEnrollOptions options = {}) {
    Future<std::string> f = DraxoEnrollment::_enrollShared(service, std::move(options));
    EXPECT_TRUE(pump(f));
    return f;
  }
  std::string keyIdInStore(const std::optional<std::string>& corporateScope = std::nullopt) {
    const auto entry = storage->stored(DraxoIdentityStore::nameFor(kOwner, corporateScope));
    if (!entry) return "";
    return json::parse(*entry).value().value("key_id", "");
  }
  Json payloadOf(const std::string& envelope) {
    Future<Json> payload = DraxoVPNProtocol::verifyEnvelope(envelope);
    EXPECT_TRUE(pump(payload));
    return payload.hasError() ? Json() : payload.value();
  }
  std::size_t posts(const std::string& service, const std::string& action) const {
    return server->requestCount("POST", "/services/" + service + "/draxo/" + action);
  }
  void setCompanyScope() {
    auto prefs = Preferences::getInstance();
    ASSERT_TRUE(pump(prefs));
    auto written = prefs.value()->setString(std::string(DraxoEnrollment::kCorporateScopePrefix) + kOwner + "." + kCompany,
                                            kCompanyScope);
    ASSERT_TRUE(pump(written));
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::vector<std::string> stored;
  log::ScopedLogCapture logs;
  // Only the age of kept envelopes is read on it.
  time::VirtualClock ageClock;
};

TEST_F(DraxoEnrollmentTlsTest, EnrollsTheDeviceKeyAndAnswersAProfileSignedForIt) {
  Future<std::string> envelope = enroll(kPersonal);

  ASSERT_FALSE(envelope.hasError()) << toolkit::async::describe(envelope.error());
  const std::string keyId = keyIdInStore();
  ASSERT_EQ(keyId.size(), 32u);
  const Json payload = payloadOf(envelope.value());
  EXPECT_EQ(payload["credential"]["key_id"], keyId);
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kPersonal), std::vector<std::string>{keyId});
  EXPECT_EQ(stored, std::vector<std::string>{kOwner + " " + kPersonal + " " + std::to_string(envelope.value().size())});
  // Both steps carried the session and the client's Draxo capabilities.
  for (const backend::ReceivedRequest& r : server->requests()) {
    if (r.route.find("/draxo/") == std::string::npos) continue;
    EXPECT_EQ(r.header("Authorization"), "Bearer " + *MyAPI::accessToken) << r.route;
    EXPECT_EQ(r.header("X-Korvel-Capabilities"), "draxo_extra_port") << r.route;
  }
}

TEST_F(DraxoEnrollmentTlsTest, ConcurrentCallersShareOneChallengeAndOneEnrollment) {
  Future<std::string> first = DraxoEnrollment::_enrollShared(kPersonal);
  Future<std::string> second = DraxoEnrollment::_enrollShared(kPersonal);
  ASSERT_TRUE(pump(first));
  ASSERT_TRUE(pump(second));

  ASSERT_FALSE(first.hasError()) << toolkit::async::describe(first.error());
  ASSERT_FALSE(second.hasError());
  EXPECT_EQ(first.value(), second.value());
  EXPECT_EQ(posts(kPersonal, "challenge"), 1u);
  EXPECT_EQ(posts(kPersonal, "enroll"), 1u);
}

TEST_F(DraxoEnrollmentTlsTest, ARevokedKeyIsReplacedOnceAndTheExchangeRepeatedWithTheNewKey) {
  ASSERT_FALSE(enroll(kPersonal).hasError());
  const std::string refused = keyIdInStore();
  server->draxoEnrollment().revokeKey(refused);
  server->clearRequests();

  Future<std::string> envelope = enroll(kPersonal);

  ASSERT_FALSE(envelope.hasError()) << toolkit::async::describe(envelope.error());
  const std::string fresh = keyIdInStore();
  EXPECT_NE(fresh, refused);
  EXPECT_EQ(payloadOf(envelope.value())["credential"]["key_id"], fresh);
  EXPECT_EQ(posts(kPersonal, "challenge"), 2u);
  EXPECT_EQ(posts(kPersonal, "enroll"), 1u);
  EXPECT_TRUE(logs.containsFragment("draxo_key_rotated"));
}

TEST_F(DraxoEnrollmentTlsTest, ASecondRefusalOfTheFreshKeyIsPassedOnWithItsRefusalCode) {
  server->setFault("POST", "/services/" + kPersonal + "/draxo/challenge",
                   {.status = 403, .refusalCode = "device_revoked", .refusalMessage = "Device key is revoked or unavailable"});

  Future<std::string> envelope = enroll(kPersonal);

  ASSERT_TRUE(envelope.hasError());
  const http::HttpException* e = http::asHttpException(envelope.error());
  ASSERT_NE(e, nullptr) << toolkit::async::describe(envelope.error());
  EXPECT_EQ(e->statusCode(), 403);
  EXPECT_EQ(posts(kPersonal, "challenge"), 2u);
  EXPECT_EQ(DraxoEnrollment::enrollmentFailureDetail(envelope.error()),
            "DRAXO_DEVICE_REVOKED: DRAXO enrollment failed: server refused it (HTTP 403)");
  EXPECT_FALSE(DraxoEnrollment::enrollmentUnanswered(envelope.error()));
  EXPECT_TRUE(stored.empty());
}

TEST_F(DraxoEnrollmentTlsTest, ACompanyKeyIsReplacedOnlyOnAConnectTheUserStarted) {
  setCompanyScope();
  ASSERT_FALSE(enroll(kCompany).hasError());
  const std::string companyKey = keyIdInStore(kCompanyScope);
  ASSERT_EQ(companyKey.size(), 32u);
  EXPECT_TRUE(keyIdInStore().empty()) << "the company service uses its own key";
  server->draxoEnrollment().revokeKey(companyKey);

  Future<std::string> automatic = enroll(kCompany);

  ASSERT_TRUE(automatic.hasError());
  EXPECT_EQ(toolkit::async::typeNameOf(automatic.error()), "CorporateDeviceKeyRevoked");
  EXPECT_EQ(DraxoEnrollment::corporateKeyRevoked().value(), std::make_pair(kOwner, kCompany));
  EXPECT_EQ(keyIdInStore(kCompanyScope), companyKey);
  EXPECT_TRUE(DraxoEnrollment::enrollmentRefusedFinally(automatic.error()));
  EXPECT_EQ(DraxoEnrollment::enrollmentFailureDetail(automatic.error()),
            "CORPORATE_DEVICE_REVOKED: explicit connection required");

  Future<std::string> byUser = enroll(kCompany, {.allowCorporateKeyRotation = true});

  ASSERT_FALSE(byUser.hasError()) << toolkit::async::describe(byUser.error());
  EXPECT_NE(keyIdInStore(kCompanyScope), companyKey);
}

TEST_F(DraxoEnrollmentTlsTest, AFreeTierServiceNeverReplacesItsKey) {
  const std::string freeService = "free:0c9e4a51-7d2b-4c1e-9f3a-2b8d6e5f4a10";
  server->setFault("POST", "/services/" + freeService + "/draxo/challenge",
                   {.status = 403, .refusalCode = "device_revoked", .refusalMessage = "Device revoked"});

  Future<std::string> envelope = enroll(freeService);

  ASSERT_TRUE(envelope.hasError());
  const http::HttpException* e = http::asHttpException(envelope.error());
  ASSERT_NE(e, nullptr) << toolkit::async::describe(envelope.error());
  EXPECT_EQ(e->statusCode(), 403);
  EXPECT_EQ(posts(freeService, "challenge"), 1u);
  EXPECT_FALSE(logs.containsFragment("draxo_key_rotated"));
}

TEST_F(DraxoEnrollmentTlsTest, SigningInAsSomeoneElseWhileTheEnrollmentWaitsLeavesNothingBehind) {
  server->setFault("POST", "/services/" + kPersonal + "/draxo/enroll", {.delay = 300ms});
  Future<std::string> envelope = DraxoEnrollment::_enrollShared(kPersonal);
  ASSERT_TRUE(pumpUntil([&] { return posts(kPersonal, "enroll") == 1u; }));

  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(pump(envelope));

  ASSERT_TRUE(envelope.hasError());
  EXPECT_TRUE(toolkit::async::typeNameOf(envelope.error()) == "StateError" ||
              toolkit::async::typeNameOf(envelope.error()) == "AccountRequestSuperseded")
      << toolkit::async::describe(envelope.error());
  EXPECT_FALSE(DraxoEnrollment::enrollmentAllowsOffline(envelope.error()));
  EXPECT_TRUE(stored.empty());
}

TEST_F(DraxoEnrollmentTlsTest, APreEnrolledEnvelopeIsTakenOnceAndOnlyForTheSameKey) {
  Future<bool> kept = DraxoEnrollment::preEnroll(kPersonal);
  ASSERT_TRUE(pump(kept));
  ASSERT_TRUE(kept.value());

  const std::optional<std::string> taken = DraxoEnrollment::_takePreEnrolled(kPersonal);

  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(payloadOf(*taken)["credential"]["key_id"], keyIdInStore());
  EXPECT_FALSE(DraxoEnrollment::_takePreEnrolled(kPersonal).has_value());
}

TEST_F(DraxoEnrollmentTlsTest, APreEnrolledEnvelopeIsKeptForTwoMinutesAndNoLonger) {
  Future<bool> first = DraxoEnrollment::preEnroll(kPersonal);
  ASSERT_TRUE(pump(first));
  ASSERT_TRUE(first.value());
  ageClock.advance(120s);
  EXPECT_TRUE(DraxoEnrollment::_takePreEnrolled(kPersonal).has_value());

  Future<bool> second = DraxoEnrollment::preEnroll(kPersonal);
  ASSERT_TRUE(pump(second));
  ASSERT_TRUE(second.value());
  ageClock.advance(121s);
  EXPECT_FALSE(DraxoEnrollment::_takePreEnrolled(kPersonal).has_value());
}

TEST_F(DraxoEnrollmentTlsTest, AServiceWithoutDraxoFailsAndThePreEnrollmentDefersToTheConnect) {
  Future<bool> kept = DraxoEnrollment::preEnroll("1002");
  ASSERT_TRUE(pump(kept));

  EXPECT_FALSE(kept.value());
  EXPECT_TRUE(logs.containsFragment("DRAXO pre-enroll deferred to the connect: server refused it (HTTP 404)"));
  EXPECT_FALSE(DraxoEnrollment::_takePreEnrolled("1002").has_value());
}

TEST_F(DraxoEnrollmentTlsTest, AProfileNamesTheMovedDraxoPortOnlyOnceThePlanHoldsIt) {
  const auto profilePort = [this] {
    Future<std::string> envelope = enroll(kPersonal);
    EXPECT_FALSE(envelope.hasError());
    return envelope.hasError() ? 0 : payloadOf(envelope.value())["endpoint"].value("port", 0);
  };
  // The port the ports page asks for after an apply, before the backend's plan holds it.
  MyAPI::setDraxoPortOverride(kPersonal, std::string("8443"));
  EXPECT_EQ(profilePort(), 22);
  EXPECT_EQ(server->requests().back().header("X-Korvel-Draxo-Port"), "8443");

  // The plan's second Draxo port, saved with the ports call the page sends.
  DataOrFailure<ProtocolPortsState> saved = wait(updateProtocolPorts(kPersonal, {{"draxo:1", 8443}}));
  ASSERT_TRUE(saved.isSuccess()) << saved.message().value_or("");
  EXPECT_EQ(profilePort(), 8443);
  // Without the override the device keeps the node's own port.
  MyAPI::setDraxoPortOverride(kPersonal, std::nullopt);
  EXPECT_EQ(profilePort(), 22);
  EXPECT_EQ(server->requests().back().header("X-Korvel-Draxo-Port"), "");
}

}  // namespace
}  // namespace korvel::app
