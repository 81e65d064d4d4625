// The renewal of a running Draxo tunnel against the local HTTPS backend over real TLS and
// the fake runner channel: a fresh profile enrolled for the device's key goes to the
// runner's "renew" naming the running operation, a refused renewal keeps the running
// profile's record, and a profile bound to a replaced key restarts the tunnel with that key
// through the owner's restart continuation.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/services/draxo/cache/draxo_lease_ticket.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/tests/tls/draxo_tls_test.h"
#include "lib/log/capture.h"
#include "lib/time/system_clock.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/backend/draxo_feature_routes.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using json::Json;
using toolkit::async::Future;

const std::string kService = "1001";

class DraxoRenewalTlsTest : public testing::DraxoTlsTest {
 protected:
  // Enrolls, starts the tunnel with the enrolled profile as one owned operation and makes
  // the running session the owner's, as the connect leaves it.
  void startRunning(OwnedDraxoRestart restart = nullptr) {
    StartedProfile started;
    ASSERT_NO_FATAL_FAILURE(startEnrolled(kService, started));
    firstEnvelope = started.envelope;
    firstPayload = started.payload;
    firstKeyId = started.keyId;
    firstOperation = driver->windowsOperation->operationId();
    DraxoVPNProtocol::_holdRunningSession(kService, [] { return true; }, std::move(restart), ownedSession());
    DraxoVPNProtocol::_scheduleRenewal();
    DraxoVPNProtocol::_rememberRunning(kService, firstEnvelope, firstPayload);
    ASSERT_TRUE(pumpUntil([this] { return recordWritten(); })) << "the record reaches the preferences";
  }
  // Whether the running profile's record is in the preferences now, read without running
  // the loop.
  bool recordWritten() {
    const Future<std::shared_ptr<Preferences>> prefs = Preferences::getInstance();
    return prefs.isReady() && !prefs.hasError() && prefs.value()->getString(kRunningProfilePreference).has_value();
  }
  // The owner's session, counting the stops it is asked for.
  DraxoVPNProtocol::OwnedSession ownedSession() {
    return ownedSessionOf(kService, [this](std::function<bool()>) {
      ++stopsTaken;
      return OwnedTunnelStop([] { return toolkit::async::makeReadyFuture(true); });
    });
  }
  // The started profile as the service's warm copy (the cache keeps it in memory here).
  DraxoCachedProfile keepWarm() {
    std::optional<DraxoCachedProfile> warm = DraxoCachedProfile::fromEnvelope(
        firstEnvelope, kOwner, kService, firstKeyId, DraxoProfileCache::wallNow());
    EXPECT_TRUE(warm);
    wait(DraxoProfileCache::store(*warm, nullptr));
    return *warm;
  }
  // The backend answers the service's revision as one of a service it keeps none for.
  void keepNoRevision() {
    server->setFault("GET", "/services/" + kService + "/draxo/revision",
                     {.status = 404, .refusalCode = "not_found", .refusalMessage = "Service not found"});
  }
  std::optional<std::string> runningRecord() {
    auto prefs = wait(Preferences::getInstance());
    return prefs->getString(kRunningProfilePreference);
  }

  log::ScopedLogCapture logs;
  std::string firstEnvelope;
  Json firstPayload;
  std::string firstKeyId;
  std::string firstOperation;
  int stopsTaken = 0;
};

TEST_F(DraxoRenewalTlsTest, AFreshProfileGoesToTheRunnersRenewOfTheRunningOperation) {
  startRunning();
  const std::size_t enrolledBefore = server->requestCount("POST", "/services/" + kService + "/draxo/enroll");

  EXPECT_TRUE(wait(DraxoVPNProtocol::_renewCurrent(kService)));

  EXPECT_EQ(server->requestCount("POST", "/services/" + kService + "/draxo/enroll"), enrolledBefore + 1);
  ASSERT_EQ(runner->draxo.callCount("renew"), 1u);
  const auto* renew = runner->draxo.lastCall("renew");
  EXPECT_EQ(renew->text("operation_id"), firstOperation);
  EXPECT_EQ(renew->text("trust_roots"), kDraxoTrustRoots);
  EXPECT_EQ(renew->text("service_id"), kService);
  EXPECT_EQ(renew->argument("reconnect"), nullptr);
  EXPECT_TRUE(renew->argument("api_bases")->is<toolkit::channels::EncodableList>());
  const std::string renewed = renew->text("profile");
  EXPECT_EQ(DraxoLeaseTicket::stripFrom(renewed), renewed) << "no lease ticket goes to the runner";
  const Json payload = wait(DraxoVPNProtocol::verifyEnvelope(renewed));
  EXPECT_EQ(payload["credential"]["key_id"], firstKeyId);
  EXPECT_EQ(stopsTaken, 1) << "the owner's stop is taken for a revoked key";
  EXPECT_EQ(runner->draxo.callCount("connect"), 1u) << "renewed in place";

  // The node switch renews with reconnect.
  EXPECT_TRUE(wait(DraxoVPNProtocol::switchNodeInPlace(kService)));
  ASSERT_EQ(runner->draxo.callCount("renew"), 2u);
  EXPECT_EQ(*runner->draxo.lastCall("renew")->argument("reconnect"), toolkit::channels::EncodableValue(true));
}

TEST_F(DraxoRenewalTlsTest, ARefusedRenewalKeepsTheRunningProfilesRecord) {
  startRunning();
  const std::optional<std::string> before = runningRecord();
  ASSERT_TRUE(before);
  server->draxoEnrollment().setProfileLifetime(7200s);  // a renewed profile expires elsewhere
  runner->draxo.renewAccepted = false;

  EXPECT_FALSE(wait(DraxoVPNProtocol::_renewCurrent(kService)));
  EXPECT_EQ(runner->draxo.callCount("renew"), 1u);
  EXPECT_EQ(runningRecord(), before);

  runner->draxo.renewAccepted = true;
  EXPECT_TRUE(wait(DraxoVPNProtocol::_renewCurrent(kService)));
  EXPECT_NE(runningRecord(), before) << "an accepted renewal records the new expiry";
}

TEST_F(DraxoRenewalTlsTest, AProfileForAReplacedKeyRestartsTheTunnelWithThatKeyThroughTheOwner) {
  int restarts = 0;
  OwnedDraxoRestart restart = [&](DraxoPolicyRecoveryRestartAdmissionPtr admission,
                                  std::function<Future<bool>()> start) -> Future<bool> {
    ++restarts;
    // The controller adopts the restarted tunnel as its own continuation.
    if (!admission->admitOwnerContinuation(ownedSession().stop, [] { return true; }, [] { return true; },
                                           [](PhysicalStop) {}, nullptr)) {
      return toolkit::async::makeReadyFuture(false);
    }
    return start();
  };
  startRunning(restart);
  const int generation = DraxoVPNProtocol::operationEpoch();
  server->draxoEnrollment().revokeKey(firstKeyId);

  EXPECT_TRUE(wait(DraxoVPNProtocol::_renewCurrent(kService)));

  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(runner->draxo.callCount("renew"), 0u) << "a new key is not renewed in place";
  ASSERT_EQ(runner->draxo.callCount("connect"), 2u);
  EXPECT_EQ(runner->draxo.lastCall("disconnect")->text("operation_id"), firstOperation);
  const auto* connect = runner->draxo.lastCall("connect");
  EXPECT_NE(connect->text("key_id"), firstKeyId);
  EXPECT_NE(connect->text("operation_id"), firstOperation);
  EXPECT_EQ(DraxoVPNProtocol::operationEpoch(), generation) << "an accepted restart keeps the generation";
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->operation->operationId(), connect->text("operation_id"));
  EXPECT_EQ(DraxoVPNProtocol::_sessionService(), kService);
  EXPECT_TRUE(DraxoVPNProtocol::_renewalTimerActive());
  const std::optional<DraxoRunningProfile> record = readRunningProfile(runningRecord().value_or(""));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->keyId, connect->text("key_id"));
}

TEST_F(DraxoRenewalTlsTest, WithoutTheOwnersRestartAReplacedKeyChangesNothing) {
  startRunning(nullptr);
  server->draxoEnrollment().revokeKey(firstKeyId);

  EXPECT_FALSE(wait(DraxoVPNProtocol::_renewCurrent(kService)));
  EXPECT_EQ(runner->draxo.callCount("renew"), 0u);
  EXPECT_EQ(runner->draxo.callCount("connect"), 1u);
  EXPECT_EQ(runner->draxo.callCount("disconnect"), 0u);
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->operation->operationId(), firstOperation);
}

// The backend keeps no revision for the service: its revision route answers 404, which the
// check reads as "no revision kept".
TEST_F(DraxoRenewalTlsTest, WithoutARevisionAWarmProfileNearItsEndIsRenewedInPlace) {
  keepNoRevision();
  server->draxoEnrollment().setProfileLifetime(3600s);
  startRunning();
  keepWarm();

  wait(DraxoVPNProtocol::_checkRevision(kService));

  ASSERT_EQ(runner->draxo.callCount("renew"), 1u) << ::testing::PrintToString(logs.formatted());
  EXPECT_EQ(runner->draxo.lastCall("renew")->argument("reconnect"), nullptr);
  EXPECT_FALSE(wait(DraxoProfileCache::isCanary(kService))) << "no revision kept: canary off";
  const std::optional<DraxoCachedProfile> kept = wait(DraxoProfileCache::load(kService));
  ASSERT_TRUE(kept) << "the offline-first policy keeps the warm profile";
}

TEST_F(DraxoRenewalTlsTest, WithoutARevisionAWarmProfileFarFromItsEndIsLeftAlone) {
  keepNoRevision();
  server->draxoEnrollment().setProfileLifetime(86400s);
  startRunning();
  keepWarm();
  const std::size_t enrolledBefore = server->requestCount("POST", "/services/" + kService + "/draxo/enroll");

  wait(DraxoVPNProtocol::_checkRevision(kService));

  EXPECT_EQ(runner->draxo.callCount("renew"), 0u);
  EXPECT_EQ(server->requestCount("POST", "/services/" + kService + "/draxo/enroll"), enrolledBefore);
  const std::optional<DraxoCachedProfile> kept = wait(DraxoProfileCache::load(kService));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->envelope, firstEnvelope);
}

}  // namespace
}  // namespace korvel::app
