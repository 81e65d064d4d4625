#pragma once

// The inbox's world on virtual time: the app's loop and clock, preferences in memory, and
// the API client whose requests the test backend's own notification and inbox routes
// answer in process. A test can hold back the answers of one route (they then arrive after
// `delay` of virtual time) or make one route fail, and signs in and out by owner.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/features/business/business_state.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/service_api/notification_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

class InboxWorld : public AppLoopTest {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";

  InboxWorld() {
    MyAPI::reset();
    resetInbox();
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
  }
  ~InboxWorld() override {
    executor.runUntilIdle();
    MyAPI::reset();
    resetInbox();
    ApiEndpoint::setContext({});
  }

  static void resetInbox() {
    Announcements::reset();
    ServerNotifications::reset();
    InboxSync::reset();
    InboxSync::badgeWriter() = nullptr;
    ReminderLog::items().setValue({});
    BusinessState::instance().reset();
    BusinessState::instance().setPendingInvitations({});
  }

  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    korvel::testing::backend::ReceivedRequest& in = *received;
    const std::string route = r.method + " " + in.route;
    if (auto f = failing.find(route); f != failing.end() && f->second > 0) {
      --f->second;
      return toolkit::http::FakeReply::json(500, json::Json{{"status", "error"}});
    }
    std::optional<toolkit::http::FakeReply> reply;
    if (auto o = overrides.find(route); o != overrides.end()) {
      reply = toolkit::http::FakeReply::json(200, o->second);
    } else if (std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(in)) {
      reply = toolkit::http::FakeReply::json(a->status, a->body);
    } else {
      reply = toolkit::http::FakeReply::json(404, json::Json::object());
    }
    if (auto d = delays.find(route); d != delays.end()) return std::move(*reply).after(d->second);
    return std::move(*reply);
  }

  void signIn(const std::string& owner) { MyAPI::_adoptTokens(accessTokenOf(owner), "rt-" + owner); }
  void signOut() { MyAPI::_clearTokensForAccountChange(); }

  std::size_t sent(const std::string& method, const std::string& route) const {
    std::size_t n = 0;
    for (const toolkit::http::FakeRequest& r : fake->requests()) {
      if (r.method != method) continue;
      const std::string path = r.url.substr(0, r.url.find('?'));
      if (path == kBase + route) ++n;
    }
    return n;
  }
  json::Json kept(const char* kind) {
    return korvel::testing::backend::NotificationRoutes::items(backend.state(), kind);
  }
  void setItems(const char* kind, const json::Json& items) {
    korvel::testing::backend::NotificationRoutes::setItems(backend.state(), kind, items);
  }
  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  std::optional<json::Json> slot(const std::string& key) {
    const std::optional<std::string> text = prefs()->getString(key);
    if (!text) return std::nullopt;
    return json::Json::parse(*text);
  }

  // "METHOD /route" -> answers held back by that long; failures still to give.
  std::map<std::string, time::Duration> delays;
  std::map<std::string, int> failing;
  std::map<std::string, json::Json> overrides;
  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
};

}  // namespace korvel::app::testing
