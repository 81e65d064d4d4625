#pragma once

// The inbox's world on virtual time: the app's loop and clock, preferences in memory, and
// the API client whose requests the test backend's own notification and inbox routes
// answer in process. A test can hold back the answers of one route (they then arrive after
// `delay` of virtual time) or make one route fail, and signs in and out by owner.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

class InboxWorld : public AppLoopTest, protected InboxBackendRoutes {
 protected:
  InboxWorld() {
    MyAPI::reset();
    resetInboxState();
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
  }
  ~InboxWorld() override {
    executor.runUntilIdle();
    MyAPI::reset();
    resetInboxState();
    ApiEndpoint::setContext({});
  }

  void signIn(const std::string& owner) { MyAPI::_adoptTokens(accessTokenOf(owner), "rt-" + owner); }
  void signOut() { MyAPI::_clearTokensForAccountChange(); }

  std::size_t sent(const std::string& method, const std::string& route) const { return sentTo(*fake, method, route); }
  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  std::optional<json::Json> slot(const std::string& key) {
    const std::optional<std::string> text = prefs()->getString(key);
    if (!text) return std::nullopt;
    return json::Json::parse(*text);
  }

  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
};

}  // namespace korvel::app::testing
