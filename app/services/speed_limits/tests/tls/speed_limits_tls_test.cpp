// The speed-limit calls of a share over real TLS against the local backend, which keeps the
// limits set: what each call sends, what the next read answers, the refusal texts; and the
// store of the limits on the shares this account receives.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/services/speed_limits/share_speed_limit_calls.h"
#include "lib/time/virtual_clock.h"
#include "testing/backend/service_api/sharing_routes.h"
#include "testing/backend/service_api/speed_limit_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;
using korvel::testing::backend::SharingRoutes;
using korvel::testing::backend::SpeedLimitRoutes;

// The store under test is static and outlives each test, so the fixture empties it on both sides
// of a test and puts it on a clock that the test moves by hand.
class SpeedLimitsTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base fixture can leave the test inactive; the store is then left untouched here and in
    // TearDown.
    if (!active) return;
    IncomingSpeedLimits::reset();
    IncomingSpeedLimits::setClock(&wall);
  }
  void TearDown() override {
    if (active) IncomingSpeedLimits::reset();
    SignedInTlsTest::TearDown();
  }

  korvel::testing::backend::ServiceApiState& world() { return server->serviceApi().state(); }

  // A share the account gives (and, playing the guest, receives): an invitation claimed.
  std::int64_t claimedShare() {
    // Failures are recorded with EXPECT and answered as share id 0, because ASSERT needs a
    // function that returns void.
    DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account}));
    EXPECT_TRUE(created.isSuccess()) << created.message().value_or("");
    if (!created.isSuccess()) return 0;
    // The same account claims its own invitation. That lets one sign-in set a limit as the owner
    // and then find it among the incoming shares.
    DataOrFailure<ShareClaimResult> claimed = wait(claimShareInvite(SharingRoutes::inviteToken(created.data()->inviteId)));
    EXPECT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
    return claimed.isSuccess() ? claimed.data()->shareId : 0;
  }

  // Handed to the store by pointer; the store's freshness changes only when a test advances it.
  time::VirtualClock wall;
};

TEST_F(SpeedLimitsTlsTest, ALimitSetIsWhatTheNextReadAnswers) {
  const std::int64_t share = claimedShare();
  SpeedLimitRoutes::addDevice(world(), share, "dev 1", "Laptop");
  // The unsupported device is there to show that a limit can be in force for a device whose state
  // still says it is not applied.
  SpeedLimitRoutes::addDevice(world(), share, "d-2", "Phone", /*unsupported=*/true);

  DataOrFailure<ShareSpeedLimit> initial = wait(getShareSpeedLimit({.shareId = share}));
  ASSERT_TRUE(initial.isSuccess()) << initial.message().value_or("");
  EXPECT_TRUE(initial.data()->available);
  EXPECT_EQ(initial.data()->guest.mode, SpeedLimitMode::unlimited);
  ASSERT_EQ(initial.data()->devices.size(), 2u);
  // Without a service the key is left out of the query, not sent with an empty value.
  EXPECT_FALSE(server->requests().back().hasQuery("service_id"));

  const SpeedLimit guests{.mode = SpeedLimitMode::limit, .downloadKbps = 8000};
  DataOrFailure<ShareSpeedLimit> set = wait(putShareSpeedLimit({.shareId = share, .limit = guests, .serviceId = "42"}));
  ASSERT_TRUE(set.isSuccess()) << set.message().value_or("");
  // A copy, so it does not depend on the request list, which grows with the calls that follow.
  const auto sent = server->requests().back();
  EXPECT_EQ(sent.method, "PUT");
  EXPECT_EQ(sent.queryValue("service_id"), "42");
  // Compared as parsed JSON, so key order and spacing do not matter.
  EXPECT_EQ(json::Json::parse(sent.body), guests.toJson());
  EXPECT_EQ(set.data()->guest, guests);

  const SpeedLimit own{.mode = SpeedLimitMode::limit, .uploadKbps = 640};
  DataOrFailure<ShareSpeedLimit> device =
      wait(putShareSpeedLimit({.shareId = share, .limit = own, .deviceId = "dev 1"}));
  ASSERT_TRUE(device.isSuccess()) << device.message().value_or("");
  // Sent percent-encoded (a blank cannot stand in a request line); the backend decodes it.
  EXPECT_EQ(server->requests().back().route, "/shares/" + std::to_string(share) + "/devices/dev 1/speed-limit");

  DataOrFailure<ShareSpeedLimit> read = wait(getShareSpeedLimit({.shareId = share}));
  ASSERT_TRUE(read.isSuccess());
  EXPECT_EQ(read.data()->guest, guests);
  EXPECT_EQ(read.data()->devices[0].limit, own);
  // The device's own limit replaces the guests' limit as a whole. The two are not merged: the
  // guests' download of 8000 does not show up beside the device's upload of 640.
  EXPECT_EQ(read.data()->devices[0].effective, (SpeedLimitValue{.uploadKbps = 640}));
  EXPECT_EQ(read.data()->devices[0].state, SpeedLimitState::applied);
  EXPECT_EQ(read.data()->devices[1].effective, (SpeedLimitValue{.downloadKbps = 8000})) << "inherits the guests' limit";
  EXPECT_EQ(read.data()->devices[1].state, SpeedLimitState::unsupported);
}

TEST_F(SpeedLimitsTlsTest, RefusalsReadAsTheirTexts) {
  const std::int64_t share = claimedShare();
  struct Case {
    const char* name;
    PutShareSpeedLimitArgs args;
    std::string message;
  };
  // The first two rows meet a 404 and the last two a 400. A missing device reads the same as a
  // missing share, since the text depends on the status alone. Inherit is a valid mode for a
  // device, so the second row fails on its device id, while the guests' limit has nothing to
  // inherit from. The expected messages are the translation keys themselves, which is what the
  // translation gives back in this test.
  const std::vector<Case> cases = {
      {"no such share", {.shareId = share + 100, .limit = {.mode = SpeedLimitMode::unlimited}}, "speed_limit_share_gone"},
      {"no such device", {.shareId = share, .limit = {.mode = SpeedLimitMode::inherit}, .deviceId = "x"}, "speed_limit_share_gone"},
      {"below the range", {.shareId = share, .limit = {.mode = SpeedLimitMode::limit, .downloadKbps = 10}}, "speed_limit_invalid"},
      {"guests cannot inherit", {.shareId = share, .limit = {.mode = SpeedLimitMode::inherit}}, "speed_limit_invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(wait(putShareSpeedLimit(c.args)).message(), std::optional<std::string>(c.message)) << c.name;

  // Comes after the table, so that the rows above run against a share that still takes limits.
  SpeedLimitRoutes::setUnavailable(world(), share);
  EXPECT_EQ(wait(getShareSpeedLimit({.shareId = share})).message(), std::optional<std::string>("speed_limit_unavailable"))
      << "the code is read from \"error\" without an \"error_code\"";
  // The share is unavailable by now, yet the answer names the device id: the path segment is
  // refused before a request is made, so the backend's 403 never comes into play.
  EXPECT_EQ(wait(putShareSpeedLimit({.shareId = share, .limit = {.mode = SpeedLimitMode::inherit}, .deviceId = ".."})).message(),
            std::optional<std::string>("device_id is invalid"));
}

TEST_F(SpeedLimitsTlsTest, TheIncomingLimitsLoadAtMostEveryFiveMinutes) {
  const std::int64_t share = claimedShare();
  // Set without a service, so it is the share's general limit; the lookups for service 42 below
  // must fall back to it.
  ASSERT_TRUE(wait(putShareSpeedLimit({.shareId = share, .limit = {.mode = SpeedLimitMode::limit, .downloadKbps = 2000}}))
                  .isSuccess());
  // An incoming share whose limits object is empty, to check that the store leaves it out.
  const std::int64_t unlimited = SharingRoutes::addIncomingShare(world(), {{"scope", "service"}, {"speed_limits", json::Json::object()}});

  int changes = 0;
  const auto listener = IncomingSpeedLimits::limits().addListener([&changes] { ++changes; });
  // Drops the requests of the setup, so the counts below start from zero.
  server->clearRequests();
  // Both refreshes start before the loop is pumped, so the second one finds the first one's load
  // still under way.
  toolkit::async::Future<void> first = IncomingSpeedLimits::refresh();
  toolkit::async::Future<void> joined = IncomingSpeedLimits::refresh();
  ASSERT_TRUE(pump(first));
  ASSERT_TRUE(pump(joined));
  EXPECT_EQ(server->requestCount("GET", "/shares/incoming"), 1u) << "the second refresh joined the load in flight";
  // Two refreshes but one load, hence one notification.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(IncomingSpeedLimits::of(share, "42"), (SpeedLimitValue{.downloadKbps = 2000}));
  EXPECT_EQ(IncomingSpeedLimits::of(unlimited, "42"), std::nullopt) << "a share without a limit is not kept";
  // The lookup above would also answer none for a share that was kept without a limit, so the map
  // itself is checked.
  EXPECT_EQ(IncomingSpeedLimits::limits().value().count(unlimited), 0u);
  EXPECT_EQ(IncomingSpeedLimits::of(0, "42"), std::nullopt);

  // One second short of the 300 s for which a load counts as fresh.
  wall.advance(std::chrono::seconds(299));
  ASSERT_TRUE(pump(IncomingSpeedLimits::refresh()));
  EXPECT_EQ(server->requestCount("GET", "/shares/incoming"), 1u) << "still fresh";

  // 299 + 2 = 301 s since the load, so the next refresh has to ask again.
  wall.advance(std::chrono::seconds(2));
  // The fault serves a single 500, so the refresh after it succeeds. The failed refresh still
  // completes its future, which is why the pump is expected to succeed as well.
  server->setFault("GET", "/shares/incoming", RouteFault{.status = 500, .times = 1});
  ASSERT_TRUE(pump(IncomingSpeedLimits::refresh()));
  EXPECT_EQ(server->requestCount("GET", "/shares/incoming"), 2u);
  EXPECT_EQ(IncomingSpeedLimits::of(share, "42"), (SpeedLimitValue{.downloadKbps = 2000})) << "a failed load keeps them";
  // The clock has not moved since the failure. A third request can therefore only come from the
  // stamp still being the one of the first load.
  ASSERT_TRUE(pump(IncomingSpeedLimits::refresh()));
  EXPECT_EQ(server->requestCount("GET", "/shares/incoming"), 3u) << "a failed load stamps no freshness";

  MyAPI::_clearTokensForAccountChange();
  server->clearRequests();
  ASSERT_TRUE(pump(IncomingSpeedLimits::refresh()));
  EXPECT_TRUE(server->requests().empty()) << "signed out: nothing to load";
  EXPECT_EQ(IncomingSpeedLimits::of(share, "42"), (SpeedLimitValue{.downloadKbps = 2000})) << "signing out keeps them";
  // The notifier is static while the listener refers to a local counter, so it has to go before
  // the counter does.
  IncomingSpeedLimits::limits().removeListener(listener);
}

}  // namespace
}  // namespace korvel::app
