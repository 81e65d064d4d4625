#pragma once

// SignedInTlsTest: the local HTTPS backend over real TLS with the app's API client pointed at
// it (every built-in host reaches it, and the endpoint has chosen its base), preferences in
// memory, and the session signed in as `kOwner` with an access token valid for an hour; all
// undone when the test ends. Fixtures that configure more of the app do so in their SetUp
// after this one's, and undo it in their TearDown before calling this one's.
//
//   class MyTlsTest : public testing::SignedInTlsTest {};
//   TEST_F(MyTlsTest, ...) { ... MyAPI ... pump(answer) ... }

#include <chrono>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "platform/toolkit/async/task.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app::testing {

class SignedInTlsTest : public korvel::testing::backend::RealTlsTest {
 protected:
  static inline const std::string kOwner = "1001";

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    ApiEndpoint::setContext(backendEndpointContext(executor, *server, address));
    Preferences::setStorage(nullptr);
    MyAPI::_adoptTokens(accessTokenOf(kOwner, std::chrono::hours(1)), "rt-1");
    settleEndpointChoice();
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    MyAPI::_http().close(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  // Runs the loop until the call is done and gives its result (the limit is a safety bound).
  template <class T>
  T wait(toolkit::async::Task<T> task) {
    toolkit::async::Future<T> f = task.future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // The endpoint chooses among its bases (every one of them this backend) before the test
  // begins, and every probe of that race has landed: otherwise the race of the test's first
  // call takes the first base that answers and a losing probe may reach the backend after a
  // request of the test's own. The backend's record starts empty.
  void settleEndpointChoice() {
    const std::size_t probes = ApiEndpoint::candidates().size();
    const toolkit::async::Future<std::string> chosen = ApiEndpoint::select();
    ASSERT_TRUE(pump(chosen));
    if (probes > 1) {
      ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/health") >= probes; }));
    }
    server->clearRequests();
  }

  // SetUp went through (the backend started): the fixture's own TearDown has work to do.
  bool active = false;
};

}  // namespace korvel::app::testing
