// A Draxo connect from the warm profile, wired as the app's entry wires the Draxo client,
// against the local HTTPS backend over real TLS and the fake runner: the first connect enrols
// and keeps the started profile warm; a later connect starts from it through the cached
// start, and when the runner refuses that profile, the failed attempt is stopped and the
// profile refreshed once by a fresh enrolment, whose profile then starts.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/main/draxo_wiring.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::Reply;

const std::string kPersonal = "1001";
const std::string kDescriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";
const std::string kEnroll = "/services/" + kPersonal + "/draxo/enroll";

class DraxoWarmConnectTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    runner = std::make_unique<korvel::testing::fakes::FakeRunner>(executor);
    DraxoIdentityStore::configure({.storage = storage});
    DraxoEnrollment::reset();
    wireDraxo({.messenger = &runner->appMessenger(),
               .clock = &time::SystemClock::instance(),
               .files = nullptr,
               .secureStorage = storage});
  }
  void TearDown() override {
    if (!active) return;
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
    SignedInTlsTest::TearDown();
  }

  // One connect of a fresh driver for the service, and its stop when it started.
  ConnectResult connectOnce(std::shared_ptr<DraxoVPNProtocol>& driver) {
    driver = std::make_shared<DraxoVPNProtocol>();
    driver->serviceId = kPersonal;
    toolkit::async::Future<ConnectResult> connected = driver->connect(kDescriptor);
    EXPECT_TRUE(pump(connected, 60s));
    if (!connected.isReady() || connected.hasError()) return ConnectResult{};
    return connected.value();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::unique_ptr<korvel::testing::fakes::FakeRunner> runner;
};

TEST_F(DraxoWarmConnectTlsTest, ARefusedWarmProfileIsStoppedAndRefreshedOnceThenTheFreshOneStarts) {
  const ConnectResult success{ConnectResultReason::success, std::nullopt};
  std::shared_ptr<DraxoVPNProtocol> first;
  ASSERT_EQ(connectOnce(first), success);
  EXPECT_EQ(first->attemptFacts.value("draxo_cache", ""), "miss");
  ASSERT_TRUE(pumpUntil([] {
    auto warm = DraxoProfileCache::load(kPersonal);
    return warm.isReady() && !warm.hasError() && warm.value().has_value();
  })) << "the started profile of a personal service is kept warm";
  toolkit::async::Future<bool> stopped = first->disconnect();
  ASSERT_TRUE(pump(stopped));
  ASSERT_TRUE(stopped.value());
  ASSERT_EQ(server->requestCount("POST", kEnroll), 1u);

  // The next connect takes the warm profile without enrolling; the runner refuses it.
  runner->draxo.script("connect", {Reply::hold(), Reply::behave()});
  const std::size_t stopsBefore = runner->draxo.callCount("disconnect");
  auto second = std::make_shared<DraxoVPNProtocol>();
  second->serviceId = kPersonal;
  toolkit::async::Future<ConnectResult> connected = second->connect(kDescriptor);
  ASSERT_TRUE(pumpUntil([this] { return runner->draxo.nextHeld("connect").has_value(); }));
  ASSERT_TRUE(runner->draxo.nextHeld("connect")->fail("DRAXO_START_FAILED", "draxo: profile rejected: draxo error 4"));
  ASSERT_TRUE(pump(connected, 60s));
  ASSERT_FALSE(connected.hasError());
  EXPECT_EQ(connected.value(), success);
  EXPECT_EQ(second->attemptFacts.value("draxo_cache", ""), "stale") << second->attemptFacts.dump();
  EXPECT_EQ(second->attemptFacts.value("start_attempts", 0), 1) << "a refused profile is not retried as it is";
  EXPECT_EQ(server->requestCount("POST", kEnroll), 2u) << "one refresh";
  ASSERT_EQ(runner->draxo.callCount("connect"), 3u);
  EXPECT_GT(runner->draxo.callCount("disconnect"), stopsBefore) << "the refused attempt was stopped";
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->operation->operationId(),
            runner->draxo.lastCall("connect")->text("operation_id"));
  EXPECT_EQ(DraxoVPNProtocol::_sessionService(), std::optional<std::string>(kPersonal));

  toolkit::async::Future<bool> end = second->disconnect();
  ASSERT_TRUE(pump(end));
  EXPECT_TRUE(end.value());
}

}  // namespace
}  // namespace korvel::app
