#pragma once

// The API client signed in as account 1001 with every request going to a test's fake
// adapter, and the inbox's two feeds fresh; undone when it goes.
//
//   std::optional<SignedInApi> api;
//   api.emplace(screen.tester().executor(), fake);   // ... api.reset();

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/utils/testing/access_token_of.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::announcement_testing {

class SignedInApi {
 public:
  SignedInApi(toolkit::async::Executor& executor, std::shared_ptr<toolkit::http::FakeHttpAdapter> fake) {
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(executor, std::move(fake)));
    MyAPI::reset();
    Announcements::reset();
    ServerNotifications::reset();
    MyAPI::_adoptTokens(app::testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
  }
  ~SignedInApi() {
    MyAPI::_http().close(true);
    MyAPI::reset();
    Announcements::reset();
    ServerNotifications::reset();
    ApiEndpoint::setContext({});
  }
  SignedInApi(const SignedInApi&) = delete;
  SignedInApi& operator=(const SignedInApi&) = delete;
};

}  // namespace korvel::app::announcement_testing
