// The speed-test point leases over real TLS against the local test backend: the bare-JSON
// speed-check calls without Authorization, the backend holding a lease until it is released,
// the recovery of a lease left by an interrupted run at the next reservation, the failure
// codes of refused calls, the server clock from the answers' "Date" and "Age" headers on
// virtual time, and the measurement requests feed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/speed_test/measurement_requests.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "lib/json/reader.h"
#include "lib/time/http_date.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speed_check_routes.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using backend = korvel::testing::backend::SpeedCheckRoutes;

const std::string kDevice = "00112233445566778899aabbccddeeff";
const std::string kKey = SpeedRecoveryJournal::kStorageKey;

class SpeedPointLeasesTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    // The speed clock runs on virtual monotonic time; the backend's dates are real.
    MyAPI::hooks().clock = &clock;
    restart();
  }
  void TearDown() override {
    if (active) SpeedRecovery::reset();
    RefreshingTlsTest::TearDown();
  }

  // A new run of the app: a new journal over the same secure storage.
  void restart() {
    SpeedRecovery::reset();
    SpeedRecovery::configure({.storage = storage});
  }

  json::Json reserve(std::string* failure = nullptr, toolkit::async::CancelToken cancel = {}) {
    auto f = reserveSpeedPoint({.deviceId = kDevice, .region = "de-fra", .cancel = cancel}).future();
    return finish(f, failure);
  }

  template <class T>
  T finish(toolkit::async::Future<T>& f, std::string* failure) {
    EXPECT_TRUE(pump(f));
    try {
      if constexpr (std::is_void_v<T>) {
        f.value();
        return;
      } else {
        return f.value();
      }
    } catch (const SpeedRecoveryFailure& e) {
      if (failure) {
        *failure = e.code();
      } else {
        ADD_FAILURE() << e.code();
      }
    }
    if constexpr (!std::is_void_v<T>) return T();
  }

  std::string release(const json::Json& lease) {
    std::string failure;
    auto f = releaseSpeedPoint({.id = lease["id"], .token = lease["token"]}).future();
    finish(f, &failure);
    return failure;
  }

  json::Json held() { return backend::heldLeases(server->serviceApi().state()); }
  json::Json storedRecord() { return json::parse(storage->stored(kKey).value_or("null")).value(); }

  time::VirtualClock clock;
};

TEST_F(SpeedPointLeasesTlsTest, ALeaseIsHeldUntilReleasedAndASecondReleaseIsRefused) {
  const json::Json lease = reserve();
  ASSERT_TRUE(lease.is_object()) << lease.dump();
  EXPECT_EQ(lease["recovery_supported"], true);
  const std::vector<korvel::testing::backend::ReceivedRequest> sent = server->requests();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const auto& r) { return r.route == "/health" && r.header("cache-control") == "no-cache"; }),
            1)
      << "the clock is read from the base first";
  const auto post = std::find_if(sent.begin(), sent.end(), [](const auto& r) {
    return r.method == "POST" && r.route == "/speed-check/recoverable-lease-v1";
  });
  ASSERT_NE(post, sent.end());
  EXPECT_EQ(post->header("Authorization"), "") << "the speed-check calls carry no token";
  const json::Json body = json::parse(post->body).value();
  const json::Json record = storedRecord();
  EXPECT_EQ(body["recovery_id"], record["recovery_id"]);
  EXPECT_EQ(body["recovery_key"], record["recovery_key"]);
  EXPECT_EQ(body["device_id"], kDevice);

  ASSERT_EQ(held().size(), 1u);
  EXPECT_EQ(held()[0]["id"], lease["id"]);
  EXPECT_TRUE(speedGrantHasTime(lease["expires"].get<std::int64_t>()));

  EXPECT_EQ(release(lease), "");
  EXPECT_TRUE(held().empty());
  EXPECT_FALSE(storage->stored(kKey).has_value());
  EXPECT_EQ(server->requestCount("DELETE", "/speed-check/lease"), 1u);

  EXPECT_EQ(release(lease), "unavailable") << "the backend no longer holds it";
  EXPECT_EQ(server->requestCount("DELETE", "/speed-check/lease"), 2u);

  // Another point in place of a lease gives the first one back.
  const json::Json first = reserve();
  auto f = reserveAlternativeSpeedPoint({.deviceId = kDevice, .region = "nl-ams", .previousId = first["id"],
                                         .previousToken = first["token"]})
               .future();
  std::string failure;
  // While a lease of this run is out, the journal asks for no other.
  (void)finish(f, &failure);
  EXPECT_EQ(failure, "release_pending");
  ASSERT_EQ(held().size(), 1u);
  EXPECT_EQ(held()[0]["id"], first["id"]);
}

TEST_F(SpeedPointLeasesTlsTest, ALeaseLeftByAnInterruptedRunIsReleasedAtTheNextReservation) {
  const json::Json stranded = reserve();
  ASSERT_TRUE(stranded.is_object());
  const json::Json left = storedRecord();
  ASSERT_EQ(held().size(), 1u);

  restart();  // the app was stopped during the speed test
  // A recovery that does not get through keeps the record for the next try.
  server->setFault("DELETE", "/speed-check/recoverable-lease-v1", {.status = 500, .times = 1});
  std::string failure;
  (void)reserve(&failure);
  EXPECT_EQ(failure, "unavailable");
  EXPECT_EQ(storedRecord()["recovery_id"], left["recovery_id"]);

  const json::Json fresh = reserve();
  ASSERT_TRUE(fresh.is_object());
  EXPECT_EQ(server->requestCount("DELETE", "/speed-check/recoverable-lease-v1"), 2u) << "sent again";
  ASSERT_EQ(held().size(), 1u) << "the stranded lease was given back";
  EXPECT_EQ(held()[0]["id"], fresh["id"]);
  EXPECT_NE(storedRecord()["recovery_id"], left["recovery_id"]);
  EXPECT_EQ(release(fresh), "");
}

TEST_F(SpeedPointLeasesTlsTest, RefusedSpeedCallsGiveTheirFailureCodes) {
  struct Case {
    korvel::testing::backend::RouteFault fault;
    const char* code;
  };
  const Case cases[] = {
      {{.status = 409, .times = 1}, "busy"},
      {{.status = 429, .times = 1}, "rate_limited"},
      {{.status = 403, .times = 1}, "release_pending"},
      {{.status = 500, .times = 1}, "unavailable"},
  };
  for (const Case& c : cases) {
    server->setFault("POST", "/speed-check/recoverable-lease-v1", c.fault);
    std::string failure;
    (void)reserve(&failure);
    EXPECT_EQ(failure, c.code);
    // The record written before the refused call is given back by the next reservation.
    EXPECT_TRUE(storage->stored(kKey).has_value()) << c.code;
  }
  const json::Json lease = reserve();
  ASSERT_TRUE(lease.is_object());
  EXPECT_EQ(held().size(), 1u);

  // A cancelled caller stops before anything is sent.
  const std::size_t posts = server->requestCount("POST", "/speed-check/recoverable-lease-v1");
  EXPECT_EQ(release(lease), "");
  toolkit::async::CancelToken cancel;
  cancel.cancel("stop");
  std::string failure;
  (void)reserve(&failure, cancel);
  EXPECT_EQ(failure, "account_changed");
  EXPECT_EQ(server->requestCount("POST", "/speed-check/recoverable-lease-v1"), posts);
}

TEST_F(SpeedPointLeasesTlsTest, TheServerClockComesFromFreshDateHeadersAndLastsThirtySeconds) {
  // The base is chosen and the reading its answer gave has run out.
  auto warm = MyAPI::healthCheck();
  ASSERT_TRUE(pump(warm));
  clock.advance(31s);

  // A cached answer ("Age" 12) or a date in an obsolete form is no reading: no lease.
  for (const std::vector<std::pair<std::string, std::string>>& headers :
       {std::vector<std::pair<std::string, std::string>>{{"Age", "12"}},
        std::vector<std::pair<std::string, std::string>>{{"Date", "Tuesday, 29-Dec-26 12:00:00 GMT"}}}) {
    server->setFault("GET", "/health", {.headers = headers});
    std::string failure;
    (void)reserve(&failure);
    EXPECT_EQ(failure, "clock_unavailable") << headers[0].first;
    server->clearFaults();
  }
  EXPECT_EQ(server->requestCount("POST", "/speed-check/recoverable-lease-v1"), 0u);

  // "Age" 0 is a fresh answer.
  const std::string date = time::formatHttpDate(time::SystemClock::instance().wallNow() + 1h);
  server->setFault("GET", "/health", {.headers = {{"Age", "0"}, {"Date", date}}});
  const json::Json lease = reserve();
  server->clearFaults();
  ASSERT_TRUE(lease.is_object());
  const std::int64_t noon = unixSecondsFloor(*time::toWallTime(*time::parseHttpDate(date, clock.wallNow())));
  EXPECT_EQ(storedRecord()["recovery_not_after"], noon + 120) << "the deadline is in the backend's time";

  clock.advance(29s);
  EXPECT_TRUE(speedGrantHasTime(noon + 30));
  EXPECT_FALSE(speedGrantHasTime(noon + 29)) << "an expiry equal to the server's second has no time";
  clock.advance(2s);
  EXPECT_THROW(speedGrantHasTime(noon + 3600), SpeedRecoveryFailure) << "31 s after the reading";

  // The release's answer carries the backend's real date, which becomes the new reading.
  EXPECT_EQ(release(lease), "");
  EXPECT_THROW(speedGrantHasTime(noon + 3600), SpeedRecoveryFailure) << "a DELETE answer is no reading";
}

TEST_F(SpeedPointLeasesTlsTest, TheMeasurementRequestsFeedIsTheBodyAsItCame) {
  const json::Json requests = json::Json::array({{{"id", "m-1"}, {"region", "de-fra"}}});
  backend::setMeasurementRequests(server->serviceApi().state(), requests);
  auto answered = getMeasurementRequests().future();
  ASSERT_TRUE(pump(answered));
  ASSERT_TRUE(answered.value().has_value());
  EXPECT_EQ(*answered.value(), (json::Json{{"requests", requests}}));

  auto dropped = getMeasurementRequests({.isCurrent = [] { return false; }}).future();
  ASSERT_TRUE(pump(dropped));
  EXPECT_FALSE(dropped.value().has_value());

  server->setFault("GET", "/measurement-requests", {.status = 500, .times = 1});
  auto failed = getMeasurementRequests().future();
  ASSERT_TRUE(pump(failed));
  EXPECT_FALSE(failed.value().has_value());

  const std::size_t sent = server->requestCount("GET", "/measurement-requests");
  MyAPI::_clearTokensForAccountChange();
  auto signedOut = getMeasurementRequests().future();
  ASSERT_TRUE(pump(signedOut));
  EXPECT_FALSE(signedOut.value().has_value());
  EXPECT_EQ(server->requestCount("GET", "/measurement-requests"), sent) << "nothing is sent while signed out";
}

}  // namespace
}  // namespace korvel::app
