#pragma once

// NotificationRoutes: the account's notification preferences, server notifications and
// announcements in the test backend, kept in the shared state (what one call changed, the
// next call sees: saved preferences are what the next read answers, a notification marked
// read stays read). All answers are in the envelope; all routes need a bearer token.
//
//   GET  /account/notification-settings   the preferences
//   PUT  /account/notification-settings   {enabled, onboarding, checkout, renewal, reengagement,
//                                          frequency, quiet_hours, email_enabled}: each given
//                                          key replaces the stored one; a wrong type 422
//   GET  /notifications                   {"notifications": [...], "unread"}
//   POST /notifications/{id}/read         {"unread"}; 404 for an unknown id
//   GET  /announcements?lang=en|ru|zh     {"announcements": [...], "unread"} in that language
//                                         (each with "kind", "popup" and "published_at")
//   POST /announcements/{id}/{read|clicked|dismissed}   {"unread"}
//
// Items hidden through the inbox routes are left out of the feeds.

#include <optional>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class NotificationRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls: the stored preferences; the notification or announcement items as kept
  // (with "hidden", "read_at", "clicked", "dismissed").
  static json::Json preferences(ServiceApiState& state);
  static json::Json items(ServiceApiState& state, const char* kind);
  // Replaces the kept "notifications" or "announcements" (items in their feed form; an
  // announcement's "title" may be "titles" by language); "hidden", "read_at", "clicked" and
  // "dismissed" default to not set.
  static void setItems(ServiceApiState& state, const char* kind, const json::Json& items);
};

// The record shared by the notification and inbox routes: "prefs", "notifications" and
// "announcements", seeded on first use. Hold the state's lock.
json::Json& notificationRecord(ServiceApiState& state, const ServiceApiState::Lock& lock);
// An item as a feed shows it, in a language ("title" of that language, else English).
json::Json feedItem(const json::Json& item, const std::string& language);

}  // namespace korvel::testing::backend
