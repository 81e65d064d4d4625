/*
 * Answers the preference, notification and announcement routes from one JSON record in the shared
 * state. A request is matched by route, then checked for its bearer token, and then served under
 * the state lock from the record that notificationRecord returns, seeded on first use. Handlers
 * change items in place through references and pointers into that record, so the lock has to stay
 * held until the answer is built. Unread counts are worked out from the items on request, so there
 * is no counter to keep in step.
 */
#include "testing/backend/service_api/notification_routes.h"

#include <string>

#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "notifications";

// These keys also decide what a PUT can change, because the route drops keys that are not already
// stored.
json::Json defaultPreferences() {
  return {{"enabled", true},   {"onboarding", true}, {"checkout", true},    {"renewal", true},
          {"reengagement", true}, {"frequency", "normal"}, {"quiet_hours", true}, {"email_enabled", true}};
}

json::Json notification(long long id, const char* title, const char* body, const std::string& createdAt) {
  return {{"id", id},   {"title", title},     {"body", body},
          {"created_at", createdAt}, {"read_at", nullptr}, {"hidden", false}};
}

json::Json announcement(long long id, json::Json titles, const char* body, const std::string& publishedAt,
                        const char* kind, bool popup) {
  return {{"id", id},           {"kind", kind},          {"popup", popup},     {"titles", std::move(titles)},
          {"body", body}, {"published_at", publishedAt}, {"read_at", nullptr}, {"hidden", false},
          {"clicked", false},    {"dismissed", false}};
}

// An item as a test gives it, with the keys the routes keep filled in.
json::Json kept(json::Json item) {
  // unreadOf and feed read "hidden" as a boolean without checking it, so a missing or mistyped
  // flag is replaced here: "hidden": "yes" becomes false.
  for (const char* flag : {"hidden", "clicked", "dismissed"}) {
    if (!item.contains(flag) || !item[flag].is_boolean()) item[flag] = false;
  }
  // A given read_at is kept, so a test can hand in items that are already read; null is what
  // counts as unread.
  if (!item.contains("read_at")) item["read_at"] = nullptr;
  return item;
}

// Hidden items do not count even when unread: of three items, one hidden and one with a read_at,
// the result is 1.
int unreadOf(const json::Json& list) {
  int unread = 0;
  for (const json::Json& item : list) {
    if (!item["hidden"].get<bool>() && item["read_at"].is_null()) ++unread;
  }
  return unread;
}

// Ids are compared as decimal text, so "0501" does not match 501 and a path segment that is no
// number finds nothing. The pointer leads into the list: use it under the lock and before the
// array changes size.
json::Json* find(json::Json& list, const std::string& id) {
  for (json::Json& item : list) {
    if (std::to_string(item["id"].get<long long>()) == id) return &item;
  }
  return nullptr;
}

std::string nowText(const ServiceApiState& state) { return time::formatIso8601(state.clock().wallNow()); }

BackendAnswer feed(const json::Json& list, const char* key, const std::string& language) {
  json::Json shown = json::Json::array();
  for (const json::Json& item : list) {
    if (!item["hidden"].get<bool>()) shown.push_back(feedItem(item, language));
  }
  return success({{key, std::move(shown)}, {"unread", unreadOf(list)}});
}

// A preferences body whose known keys have their types.
bool validPreferences(const json::Json& body) {
  // Absent keys pass, so a partial or empty object is valid. Unknown keys pass too and are dropped
  // when the body is stored.
  for (const char* flag : {"enabled", "onboarding", "checkout", "renewal", "reengagement", "quiet_hours", "email_enabled"}) {
    if (auto it = body.find(flag); it != body.end() && !it->is_boolean()) return false;
  }
  if (auto it = body.find("frequency"); it != body.end()) {
    if (!it->is_string()) return false;
    const std::string f = it->get<std::string>();
    if (f != "frequent" && f != "normal" && f != "rare") return false;
  }
  return true;
}

}  // namespace

json::Json& notificationRecord(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  // "prefs" marks the record as seeded, since the three parts are written together. Lists replaced
  // later through setItems therefore stay replaced, even by an empty one.
  if (!mine.contains("prefs")) {
    const StoryDates& story = state.story();
    mine["prefs"] = defaultPreferences();
    // The seeds have fixed ids and do not draw on the state's id counter, so a test can address
    // /notifications/501/read directly. Both start unread.
    mine["notifications"] = json::Json::array({
        notification(501, "Amsterdam server renewed", "Your Amsterdam server runs until next month",
                     story.at(-2, "T09:00:00Z")),
        notification(502, "New IP address", "Your Amsterdam server has a new address", story.at(-1, "T18:30:00Z")),
    });
    // The title languages differ on purpose of the fallback in feedItem: with lang=zh, 71 shows
    // its Chinese title while 72 and 73 show the English one.
    mine["announcements"] = json::Json::array({
        announcement(71, {{"en", "Faster servers"}, {"ru", "Быстрые серверы"}, {"zh", "更快的服务器"}},
                     "Our servers in Amsterdam and Frankfurt now carry twice the traffic.", story.at(-90, "T08:00:00Z"),
                     "news", false),
        announcement(72, {{"en", "Winter offer"}, {"ru", "Зимнее предложение"}},
                     "A year of VPN for the price of ten months, until the end of the month.",
                     story.at(-30, "T08:00:00Z"), "offer", false),
        announcement(73, {{"en", "New locations"}}, "Oslo and Paris are open: pick them in the location list.",
                     story.at(-14, "T08:00:00Z"), "news", false),
    });
  }
  return mine;
}

json::Json feedItem(const json::Json& item, const std::string& language) {
  // The edits are made on a copy, so the stored item keeps its "hidden" flag and its titles in the
  // other languages.
  json::Json shown = item;
  shown.erase("hidden");
  // Items with a plain "title" pass through unchanged, whatever the language. An item with
  // "titles" needs an "en" entry, which is read when the language is missing.
  if (auto titles = item.find("titles"); titles != item.end()) {
    shown["title"] = titles->contains(language) ? (*titles)[language] : (*titles)["en"];
    shown.erase("titles");
  }
  return shown;
}

std::optional<BackendAnswer> NotificationRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool prefs = request.route == "/account/notification-settings";
  const bool notifications = request.route == "/notifications";
  const bool announcements = request.route == "/announcements";
  const auto readOne = matchRoute("/notifications/{}/read", request.route);
  // The second placeholder takes any word, so a misspelt action still belongs to this module and
  // gets the 400 below.
  const auto touch = matchRoute("/announcements/{}/{}", request.route);
  // This comes before the token check, so that a route of another module yields nullopt and not a
  // refusal.
  if (!prefs && !notifications && !announcements && !readOne && !touch) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  if (prefs && request.method == "PUT") {
    const std::optional<json::Json> body = requestObject(request);
    // The whole body is checked before anything is stored: {"enabled": false, "frequency":
    // "daily"} is refused and leaves "enabled" as it was.
    if (!body || !validPreferences(*body)) return refusal(422, "validation_error", "Invalid notification settings");
    auto lock = lockState(state);
    json::Json& stored = notificationRecord(state, lock)["prefs"];
    for (const auto& [key, value] : body->items()) {
      if (stored.contains(key)) stored[key] = value;
    }
    return success(stored);
  }
  auto lock = lockState(state);
  json::Json& mine = notificationRecord(state, lock);
  if (prefs && request.method == "GET") return success(mine["prefs"]);
  if (notifications && request.method == "GET") return feed(mine["notifications"], "notifications", "en");
  if (announcements && request.method == "GET") {
    std::string language = request.queryValue("lang");
    if (language.empty()) language = "en";
    return feed(mine["announcements"], "announcements", language);
  }
  if (readOne && request.method == "POST") {
    json::Json* item = find(mine["notifications"], (*readOne)[0]);
    if (item == nullptr) return refusal(404, "notification_not_found", "No such notification");
    // Only the first read sets the time; repeating the call keeps it and answers the same count.
    if ((*item)["read_at"].is_null()) (*item)["read_at"] = nowText(state);
    return success({{"unread", unreadOf(mine["notifications"])}});
  }
  if (touch && request.method == "POST") {
    const std::string action = (*touch)[1];
    // The action is checked before the id, so an unknown action on an unknown id answers 400, not
    // 404.
    if (action != "read" && action != "clicked" && action != "dismissed") {
      return refusal(400, "invalid_action", "Unknown announcement action");
    }
    json::Json* item = find(mine["announcements"], (*touch)[0]);
    if (item == nullptr) return refusal(404, "announcement_not_found", "No such announcement");
    // Clicking or dismissing also marks the announcement read, so each of the three actions lowers
    // the unread count of an unread, visible item.
    if ((*item)["read_at"].is_null()) (*item)["read_at"] = nowText(state);
    if (action == "clicked") (*item)["clicked"] = true;
    if (action == "dismissed") (*item)["dismissed"] = true;
    return success({{"unread", unreadOf(mine["announcements"])}});
  }
  return refusal(405, "method_not_allowed", "Method not allowed");
}

json::Json NotificationRoutes::preferences(ServiceApiState& state) {
  auto lock = lockState(state);
  // The result is copied out while the lock is still held, so the caller can use it without one.
  return notificationRecord(state, lock)["prefs"];
}

json::Json NotificationRoutes::items(ServiceApiState& state, const char* kind) {
  auto lock = lockState(state);
  return notificationRecord(state, lock)[kind];
}

void NotificationRoutes::setItems(ServiceApiState& state, const char* kind, const json::Json& items) {
  auto lock = lockState(state);
  json::Json list = json::Json::array();
  for (const json::Json& item : items) list.push_back(kept(item));
  notificationRecord(state, lock)[kind] = std::move(list);
}

}  // namespace korvel::testing::backend
