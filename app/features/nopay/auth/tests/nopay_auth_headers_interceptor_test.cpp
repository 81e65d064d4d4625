#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Completer;

class NopayAuthHeadersTest : public testing::AppLoopTest {
 protected:
  NopayAuthHeadersTest() {
    fake->setHandler([](const http::FakeRequest&) { return http::FakeReply::json(200, {{"status", "success"}}); });
    client.setAdapter(fake);
    client.addInterceptor(std::make_shared<NopayAuthHeadersInterceptor>());
  }
  ~NopayAuthHeadersTest() override { NopayAuthHeadersInterceptor::setHeaderSource(nullptr); }

  // The headers the request to `url` went out with.
  http::Headers sent(const std::string& url, http::Headers own = {}) {
    fake->clearRequests();
    (void)settle(client.post(url, {}, http::Options{.headers = std::move(own)}));
    EXPECT_EQ(fake->requests().size(), 1u);
    return fake->requests().empty() ? http::Headers() : fake->requests().back().headers;
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  http::HttpClient client;
};

TEST_F(NopayAuthHeadersTest, SignInRequestsCarryTheBoundTestDrivesHeaders) {
  NopayAuthHeadersInterceptor::setHeaderSource(
      [] { return std::optional(toolkit::async::makeReadyFuture(http::Headers{{"X-Nopay-Session", "s-1"}})); });
  struct Case {
    const char* url;
    bool carries;
  };
  const Case cases[] = {
      {"https://api.korvelvpn.test/api/sign-in", true},
      {"https://api.korvelvpn.test/api/signup", true},
      {"https://api.korvelvpn.test/api/oauth/google/desktop", true},
      {"https://api.korvelvpn.test/api/sign-in?next=home", true},
      {"https://api.korvelvpn.test/api/health", false},
      {"https://api.korvelvpn.test/api/sign-in/extra", false},
      {"https://api.korvelvpn.test/api/refresh-token", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sent(c.url).value("X-Nopay-Session"), c.carries ? std::optional<std::string>("s-1") : std::nullopt)
        << c.url;
  }
  EXPECT_EQ(sent("https://api.korvelvpn.test/api/sign-in", {{"X-Nopay-Session", "own"}}).values("X-Nopay-Session"),
            std::vector<std::string>{"own"})
      << "a header the request carries is never replaced";
}

TEST_F(NopayAuthHeadersTest, WithoutABoundTestDriveEveryRequestGoesOnUnchanged) {
  EXPECT_FALSE(NopayAuthHeadersInterceptor::hasHeaderSource());
  const http::Headers plain = sent("https://api.korvelvpn.test/api/sign-in");
  NopayAuthHeadersInterceptor::setHeaderSource([] { return std::optional<toolkit::async::Future<http::Headers>>(); });
  EXPECT_EQ(sent("https://api.korvelvpn.test/api/sign-in"), plain);
}

TEST_F(NopayAuthHeadersTest, HeadersLaterThanTwoSecondsAreNotWaitedFor) {
  Completer<http::Headers> late;
  NopayAuthHeadersInterceptor::setHeaderSource([late] { return std::optional(late.future()); });
  const time::MonoTime start = clock.now();
  const http::Headers headers = sent("https://api.korvelvpn.test/api/sign-in");
  EXPECT_FALSE(headers.contains("X-Nopay-Session"));
  EXPECT_EQ(clock.now() - start, NopayAuthHeadersInterceptor::kHeaderWait);
}

}  // namespace
}  // namespace korvel::app
