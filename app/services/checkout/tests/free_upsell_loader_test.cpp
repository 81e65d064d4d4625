// The free tier's capabilities and upsell for the purchase route, answered in process by the
// test backend's free tier on virtual time: the upsell as the backend sends it, none without
// one, on a refusal, past the 8 s bound, signed out, or once the account it was asked for
// went.

#include "app/services/checkout/free_upsell_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/json/reader.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

json::Json js(const std::string& text) { return json::parse(text).value(); }

// Used both as the backend's answer and as the expected value, so the two cannot drift apart.
constexpr const char* kUpsell = R"({"trial_available": true, "currency": "usd", "personal_month": "$4.99",
                                    "shared_month": "$2.99", "exit_country": "DE"})";

// Capabilities with limits and an upsell, the reply the fixture starts with.
json::Json withUpsell() {
  json::Json caps = js(R"({"available": true, "limits": {"max_clients": 1, "rate_mbps": 10}})");
  caps["upsell"] = js(kUpsell);
  return caps;
}

class FreeUpsellLoaderTest : public testing::AccountTestWorld {
 protected:
  // Signing in comes first because a signed-out load asks nothing. The handler holds this, so it
  // reads fault and delay as they are when a request arrives, and a test may change them later.
  FreeUpsellLoaderTest() {
    signIn(token("owner-1"), "r1");
    free.setCapabilities(withUpsell());
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
  }

  // The endpoint's health check answers at once; the free tier's calls after `delay`.
  http::FakeReply answer(const http::FakeRequest& r) {
    // Answered before fault and delay are looked at, so a case that breaks or slows the
    // capabilities leaves the endpoint itself healthy.
    if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
    // A request that does not belong to the primary endpoint gives none here, and so ends as a
    // 404.
    std::optional<backend::ReceivedRequest> in = app::testing::backendRequestOf(r, kPrimary);
    std::optional<backend::BackendAnswer> a = in ? free.answer(*in) : std::nullopt;
    // A set fault replaces the backend's answer; without either, the reply is an empty 404.
    http::FakeReply reply = fault ? *fault : a ? http::FakeReply::json(a->status, a->body)
                                               : http::FakeReply::json(404, json::Json::object());
    return std::move(reply).after(delay);
  }

  // Counts the capabilities reads alone; health checks go to another path and do not show up here.
  std::size_t asked() const { return fake->requestCount("GET", url("/free-vpn/capabilities")); }

  backend::FreeVpnBackend free{backend::BackendSettings{}};
  std::optional<http::FakeReply> fault;
  time::Duration delay{0};
};

TEST_F(FreeUpsellLoaderTest, TheUpsellOfTheCapabilitiesWithItsSums) {
  // Compared through fromJson on the same text, so the loader must neither drop nor change a field
  // on the way.
  const std::optional<FreeUpsell> upsell = await(loadFreeUpsell());
  ASSERT_TRUE(upsell);
  EXPECT_EQ(upsell, FreeUpsell::fromJson(js(kUpsell)));
  EXPECT_EQ(upsell->personalMonthSum(), std::optional<std::string>("$4.99")) << "gateway checkout keeps the sums";
  EXPECT_TRUE(upsell->trialAvailable);
  EXPECT_EQ(asked(), 1u);
}

TEST_F(FreeUpsellLoaderTest, NothingKnownGivesNone) {
  struct Case {
    const char* name;
    json::Json capabilities;
    std::optional<http::FakeReply> fault;
    time::Duration delay;
  };
  const std::vector<Case> cases = {
      {"capabilities without an upsell", js(R"({"available": true})"), std::nullopt, 0s},
      {"an upsell that is no object", js(R"({"available": true, "upsell": "soon"})"), std::nullopt, 0s},
      {"a refusal", withUpsell(), http::FakeReply::json(503, js(R"({"error_code": "free_unavailable"})")), 0s},
      {"a success without data", withUpsell(), http::FakeReply::json(200, js(R"({"status": "success"})")), 0s},
      {"no answer", withUpsell(), http::FakeReply::failure(http::FailureKind::connectionError), 0s},
      {"an answer after the bound", withUpsell(), std::nullopt, kFreeCapabilitiesBound + 1s},
  };
  // The cases share one fixture, so each sets the capabilities, the fault and the delay anew, and
  // nothing carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free.setCapabilities(c.capabilities);
    fault = c.fault;
    delay = c.delay;
    toolkit::async::Future<std::optional<FreeUpsell>> loading = loadFreeUpsell();
    // Even with a delay of 0 s the load is not finished until the executor runs.
    EXPECT_FALSE(loading.isReady());
    // Time moves exactly to the bound. In the last case the answer comes 1 s later, so the load
    // can be ready here only because the bound ended it.
    executor.advance(kFreeCapabilitiesBound);
    ASSERT_TRUE(loading.isReady()) << "answered within the bound";
    EXPECT_EQ(loading.value(), std::nullopt);
    // Lets a late answer arrive within its own case, where it would show up as an unhandled error
    // if the finished load could not take it.
    executor.advance(1min);
  }
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(unhandled.empty()) << unhandled.front();
}

TEST_F(FreeUpsellLoaderTest, AnAnswerJustWithinTheBoundCounts) {
  // With a bound of 8 s the answer comes at 7 s, and the clock below moves to that moment and no
  // further.
  delay = kFreeCapabilitiesBound - 1s;
  toolkit::async::Future<std::optional<FreeUpsell>> loading = loadFreeUpsell();
  executor.advance(kFreeCapabilitiesBound - 1s);
  ASSERT_TRUE(loading.isReady());
  EXPECT_TRUE(loading.value());
}

TEST_F(FreeUpsellLoaderTest, SignedOutNothingIsAsked) {
  // The reset signs the account out. The fake context is then put in place again, so that a
  // request would reach the fake and be counted.
  MyAPI::reset();
  ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
  EXPECT_EQ(await(loadFreeUpsell()), std::nullopt);
  EXPECT_EQ(asked(), 0u);
}

TEST_F(FreeUpsellLoaderTest, ACapabilitiesReadForAScopeThatWentGivesNone) {
  // Long enough for the account to change while the request is still open.
  delay = 2s;
  toolkit::async::Task<std::optional<FreeVpnCapabilities>> reading =
      _freeCapabilities(captureAccountRequestScope(MyApiAccountClient::instance()));
  // The scope was captured for owner-1 in the call above. This sign-in makes it outdated before
  // the answer at 2 s, which the 3 s step then passes.
  signIn(token("owner-2"), "r2");
  executor.advance(3s);
  ASSERT_TRUE(reading.future().isReady());
  EXPECT_EQ(reading.future().value(), std::nullopt);

  // Its own account's read is the capabilities as sent.
  toolkit::async::Task<std::optional<FreeVpnCapabilities>> own =
      _freeCapabilities(captureAccountRequestScope(MyApiAccountClient::instance()));
  // The delay is still 2 s, so the second read needs its own 3 s step.
  executor.advance(3s);
  ASSERT_TRUE(own.future().isReady());
  ASSERT_TRUE(own.future().value());
  EXPECT_TRUE(own.future().value()->available);
  EXPECT_EQ(own.future().value()->upsell, FreeUpsell::fromJson(js(kUpsell)));
}

}  // namespace
}  // namespace korvel::app
