#include "app/features/nopay/identity/nopay_binding_headers.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"
#include "app/features/nopay/identity/nopay_carryover_capture.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

const std::string kSecret = "Ab-_0123456789abcdefghijklmnopqrstuvwxyzABC";

class NopayBindingHeadersTest : public testing::AppLoopTest {
 protected:
  ~NopayBindingHeadersTest() override { NopayAuthHeadersInterceptor::setHeaderSource(nullptr); }

  void storeTrial(std::optional<std::int64_t> savedAt) {
    NopayStoredTrial t{.trialId = 42, .trialSecret = kSecret, .savedAt = savedAt};
    storage->seed(NopayTrialStore::kTrialKey, t.toJsonText());
  }
  std::optional<std::string> sentHeader() {
    auto binding = std::make_shared<NopayBindingHeaders>(std::make_shared<NopayTrialStore>(storage), &clock);
    return await(binding->forAuth()).value("X-Nopay-Trial");
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
};

// The stored trial's age by the device's clock: 8 days is still sent, a millisecond more not.
TEST_F(NopayBindingHeadersTest, AStoredTrialIsSentForEightDays) {
  const std::int64_t now = time::toUnixMillis(clock.wallNow());
  const std::int64_t eightDays = 691'200'000;
  struct Case {
    const char* name;
    std::optional<std::int64_t> savedAt;
    bool sent;
  };
  const Case cases[] = {
      {"exactly 8 days", now - eightDays, true},
      {"8 days and 1 ms", now - eightDays - 1, false},
      {"no saved time", std::nullopt, true},
      {"saved just now", now, true},
  };
  for (const Case& c : cases) {
    storeTrial(c.savedAt);
    EXPECT_EQ(sentHeader(), c.sent ? std::optional<std::string>("42:" + kSecret) : std::nullopt) << c.name;
  }
  storage->seed(NopayTrialStore::kTrialKey, "");
  EXPECT_EQ(sentHeader(), std::nullopt) << "no stored trial";
}

// Start-up's wiring: the interceptor of a real client sends the stored trial with a sign-in.
TEST_F(NopayBindingHeadersTest, InstalledTheSignInCarriesTheStoredTrial) {
  storeTrial(std::nullopt);
  NopayBindingHeaders::install(std::make_shared<NopayBindingHeaders>(std::make_shared<NopayTrialStore>(storage), &clock));
  auto fake = http::FakeHttpAdapter::create(executor);
  fake->setHandler([](const http::FakeRequest&) { return http::FakeReply::json(200, {{"status", "success"}}); });
  http::HttpClient client;
  client.setAdapter(fake);
  client.addInterceptor(std::make_shared<NopayAuthHeadersInterceptor>());
  (void)settle(client.post("https://api.korvelvpn.test/api/sign-in", {}));
  ASSERT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(fake->requests()[0].headers.value("X-Nopay-Trial"), "42:" + kSecret);
}

TEST(NopayCarryoverCaptureTest, OnlyTheExpectedTrialInItsIssuedForm) {
  const NopayTrialCredentials good{42, kSecret};
  struct Case {
    const char* name;
    std::optional<NopayTrialCredentials> credentials;
    std::optional<std::int64_t> expected;
    bool captured;
  };
  const Case cases[] = {
      {"the expected trial", good, 42, true},
      {"trial id 0", NopayTrialCredentials{0, kSecret}, 0, false},
      {"42 characters", NopayTrialCredentials{42, kSecret.substr(1)}, 42, false},
      {"a character outside the alphabet", NopayTrialCredentials{42, kSecret.substr(1) + "="}, 42, false},
      {"another trial expected", good, 41, false},
      {"nothing expected", good, std::nullopt, false},
      {"no credentials", std::nullopt, 42, false},
  };
  for (const Case& c : cases) {
    const auto session = captureNopayCarryover(c.credentials, c.expected);
    EXPECT_EQ(session.has_value(), c.captured) << c.name;
    if (session) {
      EXPECT_EQ(session->headers(), (http::Headers{{"X-Nopay-Trial", "42:" + kSecret}}));
    }
  }
}

}  // namespace
}  // namespace korvel::app
