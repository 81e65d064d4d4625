// The reconnect hold in the app's HTTP stack: the API clients' adapter, the transport the
// process-wide overrides make, and the overrides themselves.

#include <gtest/gtest.h>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_adapter.h"
#include "app/services/connection/hold/reconnect_hold_http_client.h"
#include "app/services/connection/hold/reconnect_hold_http_overrides.h"
#include "app/services/connection/hold/tests/reconnect_hold_fixture.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using Hold = ReconnectHold;

constexpr const char* kUrl = "https://api.korvelvpn.test/api/services/active";

class ReconnectHoldTransportTest : public testing::ReconnectHoldTest {
 protected:
  ~ReconnectHoldTransportTest() override { http::HttpOverrides::setCurrent(nullptr); }

  http::RequestOptionsPtr request(const char* url = kUrl) {
    auto options = std::make_shared<http::RequestOptions>();
    options->path = url;
    return options;
  }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(ReconnectHoldTransportTest, TheAdapterMarksAWaitingRequestAndSendsItWhenTheHoldEnds) {
  fake->on("GET", kUrl, http::FakeReply::json(200, {{"status", "success"}}));
  ReconnectHoldAdapter adapter(fake);

  // No hold: straight through, unmarked.
  auto plain = request();
  EXPECT_EQ(await(adapter.fetch(plain, "", {})).statusCode, 200);
  EXPECT_FALSE(Hold::wasHeld(plain->extra));

  ASSERT_EQ(arm(), 1);
  auto held = request();
  auto answer = adapter.fetch(held, "", {});
  executor.advance(20s);
  EXPECT_FALSE(answer.isReady());
  EXPECT_TRUE(Hold::wasHeld(held->extra));
  EXPECT_EQ(fake->requests().size(), 1u) << "not sent while held";
  settle(Hold::release(1));
  EXPECT_EQ(await(answer).statusCode, 200);
  EXPECT_EQ(fake->requests().size(), 2u);

  // The owner's own request goes at once, unmarked.
  ASSERT_EQ(arm(), 2);
  auto own = request();
  auto ownAnswer = Hold::bypass([&] { return adapter.fetch(own, "", {}); }, 2);
  EXPECT_EQ(await(ownAnswer).statusCode, 200);
  EXPECT_FALSE(Hold::wasHeld(own->extra));
}

TEST_F(ReconnectHoldTransportTest, ARequestCancelledWhileHeldStopsWaitingAndGoesOnCancelled) {
  ReconnectHoldAdapter adapter(fake);
  ASSERT_EQ(arm(), 1);
  toolkit::async::CancelToken cancel;
  auto answer = adapter.fetch(request(), "", cancel);
  executor.advance(5s);
  cancel.cancel("left the page");
  runLoop();
  ASSERT_TRUE(answer.isReady()) << "the hold is still live, the wait ended";
  ASSERT_TRUE(answer.hasError());
  const http::HttpException* failure = http::asHttpException(answer.error());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->kind(), http::FailureKind::cancelled);
}

TEST_F(ReconnectHoldTransportTest, AFailureAfterAHoldCameDuringTheFlightIsMarkedEvenWhenItEndedAgain) {
  fake->on("GET", kUrl, http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket).after(3s));
  ReconnectHoldAdapter adapter(fake);

  struct Case {
    const char* name;
    bool armDuringFlight;
    bool releaseBeforeFailure;
    bool marked;
  };
  const Case cases[] = {
      {"no hold at all", false, false, false},
      {"a hold armed and released during the flight", true, true, true},
      {"a hold live at the failure", true, false, true},
  };
  for (const Case& c : cases) {
    settle(Hold::releaseAll());
    auto options = request();
    auto answer = adapter.fetch(options, "", {});
    executor.advance(1s);
    std::optional<int> token;
    if (c.armDuringFlight) token = arm();
    if (c.releaseBeforeFailure) settle(Hold::release(*token));
    executor.advanceUntil([&] { return answer.isReady(); }, 10s);
    ASSERT_TRUE(answer.hasError()) << c.name;
    EXPECT_EQ(http::asHttpException(answer.error())->kind(), http::FailureKind::connectionError) << c.name;
    EXPECT_EQ(Hold::wasHeld(options->extra), c.marked) << c.name;
  }
}

TEST_F(ReconnectHoldTransportTest, TheOverridesPutEveryTransportUnderTheGateOnce) {
  ReconnectHoldHttpOverrides::install();
  ReconnectHoldHttpOverrides::install();
  auto installed = std::dynamic_pointer_cast<ReconnectHoldHttpOverrides>(http::HttpOverrides::current());
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->previous(), nullptr) << "installing twice leaves one wrapping layer";

  auto made = std::dynamic_pointer_cast<ReconnectHoldHttpClient>(http::createHttpAdapter(executor));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<http::CurlHttpAdapter>(made->inner()), nullptr);
}

// Overrides installed before the app's: their transports and proxy rules stay underneath.
class EarlierOverrides final : public http::HttpOverrides {
 public:
  explicit EarlierOverrides(std::shared_ptr<http::FakeHttpAdapter> fake) : fake(std::move(fake)) {}
  std::shared_ptr<http::HttpClientAdapter> createAdapter(toolkit::async::Executor&, const http::CurlAdapterSettings&) override {
    return fake->transport();
  }
  std::string findProxy(const std::string&, const Environment&) override { return "PROXY 10.9.9.9:3128"; }
  std::shared_ptr<http::FakeHttpAdapter> fake;
};

TEST_F(ReconnectHoldTransportTest, TheTransportsTheOverridesMakeWaitAtTheGateAndTheProxyIsTheHoldsFirst) {
  fake->on("GET", kUrl, http::FakeReply::json(200, {{"status", "success"}}));
  http::HttpOverrides::setCurrent(std::make_shared<EarlierOverrides>(fake));
  ReconnectHoldHttpOverrides::install();
  http::HttpClient client({}, http::createHttpAdapter(executor));

  ASSERT_EQ(arm(), 1);
  auto answer = client.get(kUrl);
  executor.advance(30s);
  EXPECT_FALSE(answer.isReady());
  EXPECT_TRUE(fake->requests().empty());
  settle(Hold::release(1));
  EXPECT_EQ(await(answer).statusCode, 200);

  EXPECT_EQ(http::processProxyFor(kUrl), "http://10.9.9.9:3128") << "the earlier overrides' choice";
  Hold::setCheckWindow(true);
  Hold::checkProxy = "127.0.0.1:8899";
  EXPECT_EQ(Hold::bypassCheck([] { return toolkit::async::makeReadyFuture(http::processProxyFor(kUrl)); }).value(),
            "http://127.0.0.1:8899")
      << "the check zone's proxy first";
}

TEST_F(ReconnectHoldTransportTest, TheGatedTransportStopsWaitingWhenCancelled) {
  ReconnectHoldHttpClient transport(fake);
  const int gate = Hold::openAppGate();
  toolkit::async::CancelToken cancel;
  auto answer = transport.fetch(request(), "", cancel);
  executor.advance(2s);
  EXPECT_FALSE(answer.isReady());
  cancel.cancel("closed");
  runLoop();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(http::asHttpException(answer.error())->kind(), http::FailureKind::cancelled);
  Hold::closeAppGate(gate);
}

TEST_F(ReconnectHoldTransportTest, AStreamedReadWaitsAtTheGateAsAFetchDoes) {
  fake->on("GET", kUrl, http::FakeReply::json(200, {{"status", "success"}}));
  ReconnectHoldHttpClient transport(fake);
  const int gate = Hold::openAppGate();
  auto answer = transport.stream(request(), "", {});
  executor.advance(2s);
  EXPECT_FALSE(answer.isReady());
  EXPECT_TRUE(fake->requests().empty());
  Hold::closeAppGate(gate);
  runLoop();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value().statusCode, 200);
  ASSERT_NE(answer.value().body, nullptr);
}

}  // namespace
}  // namespace korvel::app
