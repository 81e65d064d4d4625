#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/features/nopay/auth/nopay_auth_binding.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Completer;

TEST(NopayAuthBindingTest, SignInPathsAndTheirKinds) {
  struct Case {
    const char* path;
    std::optional<NopayAuthMethod> method;
  };
  const Case cases[] = {
      {"/api/sign-in", NopayAuthMethod::emailLogin},
      {"/api/sign-in//", NopayAuthMethod::emailLogin},
      {"/api/sign-in/extra", std::nullopt},
      {"/api/signup/", NopayAuthMethod::emailSignup},
      {"/api/oauth/apple/mobile", NopayAuthMethod::apple},
      {"/api/oauth/google/desktop/", NopayAuthMethod::google},
      {"/api/oauth/github/desktop", std::nullopt},
      {"/api/oauth/google/web", std::nullopt},
      {"/api/oauth/google", std::nullopt},
      {"/api/refresh-token", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NopayAuthBinding::methodOf(c.path), c.method) << c.path;
  EXPECT_EQ(wireName(NopayAuthMethod::emailSignup), "email_signup");
}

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

TEST_F(NopayAuthHeadersTest, OnlySignInRequestsCarryTheTrialHeaderAndOwnHeadersStay) {
  int asked = 0;
  NopayAuthHeadersInterceptor::setHeaderSource([&asked] {
    ++asked;
    return toolkit::async::makeReadyFuture(http::Headers{{"X-Nopay-Trial", "42:s"}});
  });
  struct Case {
    const char* url;
    bool carries;
  };
  const Case cases[] = {
      {"https://api.korvelvpn.test/api/sign-in", true},
      {"https://api.korvelvpn.test/api/sign-in/?next=home", true},
      {"https://api.korvelvpn.test/api/oauth/apple/desktop", true},
      {"https://api.korvelvpn.test/api/oauth/other/desktop", false},
      {"https://api.korvelvpn.test/api/health", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sent(c.url).value("X-Nopay-Trial"), c.carries ? std::optional<std::string>("42:s") : std::nullopt)
        << c.url;
  }
  EXPECT_EQ(asked, 3) << "the source is asked for sign-in requests only";
  EXPECT_EQ(sent("https://api.korvelvpn.test/api/signup", {{"X-Nopay-Trial", "own"}}).values("X-Nopay-Trial"),
            std::vector<std::string>{"own"})
      << "a header the request carries is never replaced";
}

TEST_F(NopayAuthHeadersTest, AnEmptySlotALateSourceAndAFailingSourceAddNothing) {
  EXPECT_FALSE(NopayAuthHeadersInterceptor::hasHeaderSource());
  EXPECT_FALSE(sent("https://api.korvelvpn.test/api/sign-in").contains("X-Nopay-Trial"));

  Completer<http::Headers> late;
  NopayAuthHeadersInterceptor::setHeaderSource([late] { return late.future(); });
  const time::MonoTime start = clock.now();
  EXPECT_FALSE(sent("https://api.korvelvpn.test/api/sign-in").contains("X-Nopay-Trial"));
  EXPECT_EQ(clock.now() - start, NopayAuthBinding::kHeaderWait) << "the sign-in waits 2 s, no longer";

  NopayAuthHeadersInterceptor::setHeaderSource([] {
    return toolkit::async::makeFailedFuture<http::Headers>(std::make_exception_ptr(std::runtime_error("store down")));
  });
  EXPECT_FALSE(sent("https://api.korvelvpn.test/api/sign-in").contains("X-Nopay-Trial"));
  NopayAuthHeadersInterceptor::setHeaderSource([]() -> toolkit::async::Future<http::Headers> {
    throw std::runtime_error("no store");
  });
  EXPECT_FALSE(sent("https://api.korvelvpn.test/api/sign-in").contains("X-Nopay-Trial"));
  EXPECT_TRUE(unhandled.empty()) << unhandled.front();
}

}  // namespace
}  // namespace korvel::app
