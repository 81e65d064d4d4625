// Over real TLS against the local test backend: the signed-in device lists the account's
// sessions as the backend keeps them, signs others out (their tokens are refused after),
// starts and polls a device link, and signs out.

#include <gtest/gtest.h>

#include "app/services/account/device_links.h"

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
#include "testing/backend/service_api/account/session_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace http = toolkit::http;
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
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s", std::string("rt-fixture-0001"));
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
  backend::ServiceApiState& state = server->serviceApi().state();
  const std::string account = server->settings().testAccountClientId;
  const backend::IssuedSession phone = backend::SessionRoutes::addSession(
      state, server->settings(), account,
      json::Json{{"device_name", "Pixel 8"}, {"platform", "android"}, {"app_version", "2.0.1+310"}, {"ip", "198.51.100.7"},
                 {"login_method", "qr"}});
  const backend::IssuedSession tv = backend::SessionRoutes::addSession(
      state, server->settings(), account, json::Json{{"device_name", nullptr}, {"platform", "androidtv"}, {"last_seen_at", "soon"}});
  const backend::IssuedSession stranger =
      backend::SessionRoutes::addSession(state, server->settings(), "c-other", json::Json::object());

  DataOrFailure<std::vector<AccountSession>> listed = wait(MyAPI::getAccountSessions());
  ASSERT_TRUE(listed.isSuccess()) << listed.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u) << "the list is asked for with a fresh token";
  const std::vector<AccountSession>& sessions = *listed.data();
  ASSERT_EQ(sessions.size(), 3u) << "the account's own sessions only";
  EXPECT_TRUE(sessions[0].current) << "the refreshed token's session is this device's";
  EXPECT_EQ(sessions[1].id, phone.sessionId);
  EXPECT_FALSE(sessions[1].current);
  EXPECT_EQ(sessions[1].deviceName, "Pixel 8");
  EXPECT_EQ(sessions[1].appVersion, "2.0.1+310");
  EXPECT_EQ(sessions[1].ip, "198.51.100.7");
  EXPECT_EQ(sessions[1].loginMethod, "qr");
  EXPECT_TRUE(sessions[1].createdAt);
  EXPECT_FALSE(sessions[2].deviceName) << "no name";
  EXPECT_FALSE(sessions[2].lastSeenAt) << "an unreadable time";

  // Signing one device out: its token is refused from then on.
  EXPECT_TRUE(wait(MyAPI::revokeAccountSession(phone.sessionId)).isSuccess());
  EXPECT_FALSE(backend::SessionRoutes::isSignedIn(state, server->settings(), phone.sessionId));
  http::Options withPhone = MyAPI::_options();
  withPhone.headers.set("Authorization", "Bearer " + phone.accessToken);
  Future<http::Response> asPhone = MyAPI::_http().get(ApiEndpoint::current() + "/account/sessions", withPhone);
  ASSERT_TRUE(pump(asPhone));
  try {
    ADD_FAILURE() << "answered " << asPhone.value().statusCode;
  } catch (const http::HttpException& e) {
    EXPECT_EQ(e.statusCode(), 401);
  }

  // Refused: an unknown session, another account's, and this device's own.
  for (std::int64_t id : {std::int64_t{99999}, std::int64_t{stranger.sessionId}, sessions[0].id}) {
    DataOrFailure<> refused = wait(MyAPI::revokeAccountSession(id));
    EXPECT_FALSE(refused.isSuccess()) << id;
  }
  EXPECT_TRUE(backend::SessionRoutes::isSignedIn(state, server->settings(), stranger.sessionId));

  DataOrFailure<int> others = wait(MyAPI::revokeOtherAccountSessions());
  ASSERT_TRUE(others.isSuccess()) << others.message().value_or("");
  EXPECT_EQ(*others.data(), 1) << "the TV";
  EXPECT_FALSE(backend::SessionRoutes::isSignedIn(state, server->settings(), tv.sessionId));
  DataOrFailure<std::vector<AccountSession>> after = wait(MyAPI::getAccountSessions());
  ASSERT_TRUE(after.isSuccess()) << after.message().value_or("");
  ASSERT_EQ(after.data()->size(), 1u);
  EXPECT_TRUE((*after.data())[0].current);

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
  EXPECT_TRUE(DeviceLinks::_valid(start->userCode)) << start->userCode;
  EXPECT_EQ(start->interval, std::chrono::seconds(2));
  EXPECT_EQ(wait(MyAPI::pollDeviceLink(attempt, start->linkId, "secret")), "pending");
}

}  // namespace
}  // namespace korvel::app
