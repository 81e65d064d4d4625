#pragma once

// RefreshingTlsTest: SignedInTlsTest with the token refresh installed over a session store
// in memory, so that a 401 is answered by a real refresh against the backend's
// "/refresh-token" (whose new token has the same owner, `kRefreshOwner`). For the calls'
// refresh-and-repeat paths:
//
//   server->setFault("GET", "/services/42/x", {.status = 401, .times = 1});
//   ... the call succeeds after one refresh ...
//   EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app::testing {

class RefreshingTlsTest : public SignedInTlsTest {
 protected:
  // The owner claim of the backend's refreshed token.
  static inline const std::string kRefreshOwner = "1001";

  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    TokenRefresh::reset();
    TokenRefresh::setContext({.session = &store});
    TokenRefresh::install();
    MyAPI::hooks().session = &store;
    MyAPI::_adoptTokens(accessTokenOf(kRefreshOwner, std::chrono::hours(1)), std::string("rt-fixture-0001"));
    storage->seed("access_token", *MyAPI::accessToken);
    storage->seed("refresh_token", "rt-fixture-0001");
  }
  void TearDown() override {
    if (active) TokenRefresh::reset();
    SignedInTlsTest::TearDown();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
};

}  // namespace korvel::app::testing
