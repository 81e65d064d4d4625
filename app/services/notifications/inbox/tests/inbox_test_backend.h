#pragma once

// What the inbox's worlds share, the services' and the inbox page's: the app's inbox state
// made fresh, and the test backend's own notification and inbox routes answering a fake
// adapter's requests in process. A route ("METHOD /route") can have its answers held back by
// a span of virtual time, fail a number of times, or be answered by the test instead.
//
//   fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
//   delays["GET /notifications"] = 2s;   failing["POST /inbox/read-all"] = 1;
//   overrides["GET /notifications"] = answering({{"status", "success"}, {"data", ...}});

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/services/business/business_state.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/service_api/notification_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

// The inbox's stores, its synchronisation, the reminder log and its account tracking, and
// the company state as a fresh process has them (after MyAPI::reset).
inline void resetInboxState() {
  ReminderAccount::reset();
  Announcements::reset();
  ServerNotifications::reset();
  InboxSync::reset();
  InboxSync::badgeWriter() = nullptr;
  ReminderLog::items().setValue({});
  BusinessState::instance().reset();
  BusinessState::instance().setPendingInvitations({});
}

class InboxBackendRoutes {
 public:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  using Request = korvel::testing::backend::ReceivedRequest;
  // A route's own answer (a success, status 200) for the request.
  using Override = std::function<json::Json(const Request&)>;

  // The same answer to every request of the route.
  static Override answering(json::Json body) {
    return [body = std::move(body)](const Request&) { return body; };
  }

  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<Request> received = backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    Request& in = *received;
    const std::string route = r.method + " " + in.route;
    if (auto f = failing.find(route); f != failing.end() && f->second > 0) {
      --f->second;
      return toolkit::http::FakeReply::json(500, json::Json{{"status", "error"}});
    }
    std::optional<toolkit::http::FakeReply> reply;
    if (auto o = overrides.find(route); o != overrides.end()) {
      reply = toolkit::http::FakeReply::json(200, o->second(in));
    } else if (std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(in)) {
      reply = toolkit::http::FakeReply::json(a->status, a->body);
    } else {
      reply = toolkit::http::FakeReply::json(404, json::Json::object());
    }
    if (auto d = delays.find(route); d != delays.end()) return std::move(*reply).after(d->second);
    return std::move(*reply);
  }

  // How many requests of `method` to `route` (below the base, without the query) `fake` saw.
  static std::size_t sentTo(const toolkit::http::FakeHttpAdapter& fake, const std::string& method,
                            const std::string& route) {
    std::size_t n = 0;
    for (const toolkit::http::FakeRequest& r : fake.requests()) {
      if (r.method == method && r.url.substr(0, r.url.find('?')) == kBase + route) ++n;
    }
    return n;
  }

  // The items of a feed ("announcements", "notifications") as the backend keeps them.
  json::Json kept(const char* kind) { return korvel::testing::backend::NotificationRoutes::items(backend.state(), kind); }
  void setItems(const char* kind, const json::Json& items) {
    korvel::testing::backend::NotificationRoutes::setItems(backend.state(), kind, items);
  }

  std::map<std::string, time::Duration> delays;
  std::map<std::string, int> failing;
  std::map<std::string, Override> overrides;
  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
};

}  // namespace korvel::app::testing
