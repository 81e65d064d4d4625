/*
 * Works on the record the notification routes keep in the shared state, holding the state lock for
 * the whole answer. Hiding and restoring only flip an item's "hidden" flag, which the hidden list
 * then filters on, so nothing is moved or deleted.
 */
#include "testing/backend/service_api/inbox_routes.h"

#include <algorithm>
#include <string>

#include "lib/time/iso8601.h"
#include "testing/backend/service_api/notification_routes.h"

namespace korvel::testing::backend {

namespace {

// The hidden items of one page, and whether the list goes on.
json::Json hiddenPage(const json::Json& list, std::size_t page, const std::string& language, bool& more) {
  // Filters first and cuts the page afterwards, so pages count hidden items only. With 45 hidden,
  // page 1 shows the items at 20 to 39 and more follow; page 2 shows the last five.
  json::Json hidden = json::Json::array();
  for (const json::Json& item : list) {
    if (item["hidden"].get<bool>()) hidden.push_back(feedItem(item, language));
  }
  json::Json shown = json::Json::array();
  const std::size_t from = page * InboxRoutes::kPageSize;
  for (std::size_t i = from; i < hidden.size() && i < from + InboxRoutes::kPageSize; ++i) shown.push_back(hidden[i]);
  // Adds to what the caller passes in, so one flag covers both lists: it must start false, and
  // "has_more" stays true while either list goes on.
  more = more || hidden.size() > from + InboxRoutes::kPageSize;
  return shown;
}

// The highest id wherever it stands in the list, or "0" for an empty one.
std::string throughId(const json::Json& list) {
  long long top = 0;
  for (const json::Json& item : list) top = std::max(top, item["id"].get<long long>());
  return std::to_string(top);
}

}  // namespace

std::optional<BackendAnswer> InboxRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool hidden = request.route == "/inbox/hidden";
  const bool readAll = request.route == "/inbox/read-all";
  const auto change = matchRoute("/inbox/{}/{}/{}", request.route);
  if (!hidden && !readAll && !change) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  auto lock = lockState(state);
  json::Json& mine = notificationRecord(state, lock);

  if (hidden && request.method == "GET") {
    std::string language = request.queryValue("lang");
    if (language.empty()) language = "en";
    // Pages count from 0, as the app asks for them.
    std::size_t page = 0;
    try {
      // A missing, non-numeric or overflowing page makes stoll throw and leaves page 0; a negative
      // one is raised to 0. The upper bound keeps the multiplication by the page size small.
      page = static_cast<std::size_t>(std::clamp<long long>(std::stoll(request.queryValue("page")), 0, 100000));
    } catch (...) {
    }
    bool more = false;
    json::Json announcements = hiddenPage(mine["announcements"], page, language, more);
    json::Json notifications = hiddenPage(mine["notifications"], page, language, more);
    return success({{"announcements", std::move(announcements)},
                    {"notifications", std::move(notifications)},
                    {"has_more", more}});
  }
  if (readAll && request.method == "POST") {
    const std::string now = time::formatIso8601(state.clock().wallNow());
    for (const char* kind : {"announcements", "notifications"}) {
      for (json::Json& item : mine[kind]) {
        // Items read earlier keep their own time; the newly read ones share the receipt's.
        if (item["read_at"].is_null()) item["read_at"] = now;
      }
    }
    return success({{"version", 1},
                    {"read_at", now},
                    {"announcement_through_id", throughId(mine["announcements"])},
                    {"notification_through_id", throughId(mine["notifications"])},
                    {"announcement_unread", 0},
                    {"notification_unread", 0}});
  }
  if (change && request.method == "POST") {
    const std::string& kind = (*change)[0];
    const std::string& verb = (*change)[2];
    if ((kind != "push" && kind != "announcement") || (verb != "hide" && verb != "restore")) {
      return refusal(404, "not_found", "No such route");
    }
    // The path says "push" where the record says "notifications".
    json::Json& list = mine[kind == "push" ? "notifications" : "announcements"];
    for (json::Json& item : list) {
      // Ids are compared as text, so a path id that isn't a number simply finds nothing and ends
      // in the 404.
      if (std::to_string(item["id"].get<long long>()) == (*change)[1]) {
        item["hidden"] = verb == "hide";
        return success({{"hidden", verb == "hide"}});
      }
    }
    return refusal(404, "inbox_item_not_found", "No such inbox item");
  }
  // Reached by a known route with the wrong method, after the bearer check.
  return refusal(405, "method_not_allowed", "Method not allowed");
}

}  // namespace korvel::testing::backend
