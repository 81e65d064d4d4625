// Over real TLS against the local test backend: the signed-in device lists the account's
// sessions, signs others out, starts and polls a device link, and signs out.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using toolkit::async::Future;

class AccountSessionsTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    TokenRefresh::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    TokenRefresh::setContext({.session = &store});
    TokenRefresh::install();
    MyAPI::hooks().session = &store;
    // The fixture's own pair: the refresh hands out a token of the same owner.
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiJjLTEwMDEifQ.s", std::string("rt-fixture-0001"));
    storage->seed("access_token", *MyAPI::accessToken);
    storage->seed("refresh_token", "rt-fixture-0001");
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    MyAPI::_http().close(true);
    TokenRefresh::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  template <class T>
  T wait(const Future<T>& f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage,
                      .files = files,
                      .folder = [] { return std::string("/support"); }}};
  bool active = false;
};

TEST_F(AccountSessionsTlsTest, TheDevicesOfTheAccountAreListedAndSignedOut) {
  DataOrFailure<std::vector<AccountSession>> listed = wait(MyAPI::getAccountSessions());
  ASSERT_TRUE(listed.isSuccess()) << listed.message().value_or("");
  ASSERT_EQ(listed.data()->size(), 3u);
  const std::vector<AccountSession>& sessions = *listed.data();
  EXPECT_TRUE(sessions[0].current);
  EXPECT_EQ(sessions[1].id, 102) << "an id sent as text";
  EXPECT_FALSE(sessions[2].deviceName) << "a blank name";
  EXPECT_FALSE(sessions[2].lastSeenAt) << "an unreadable time";
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u) << "the list is asked for with a fresh token";

  EXPECT_TRUE(wait(MyAPI::revokeAccountSession(102)).isSuccess());
  DataOrFailure<int> others = wait(MyAPI::revokeOtherAccountSessions());
  ASSERT_TRUE(others.isSuccess()) << others.message().value_or("");
  EXPECT_EQ(*others.data(), 2);

  DataOrFailure<> out = wait(MyAPI::logout());
  EXPECT_TRUE(out.isSuccess()) << out.message().value_or("");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(storage->stored("access_token"));
}

TEST_F(AccountSessionsTlsTest, ASignedOutDeviceStartsAndPollsADeviceLink) {
  MyAPI::_clearTokensForAccountChange();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  std::optional<DeviceLinkStart> start = wait(MyAPI::startDeviceLink(attempt, "Windows PC", "secret"));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->userCode, "KRVL-7Q2M");
  EXPECT_EQ(start->interval, std::chrono::seconds(2));
  EXPECT_EQ(wait(MyAPI::pollDeviceLink(attempt, start->linkId, "secret")), "pending");
}

}  // namespace
}  // namespace korvel::app
