/*
 * Reads the two feeds through one template and marks single items through one POST helper, with
 * failures ending as none. Feeds run under an account request scope, marks under a guard that
 * compares the account revision and the token's owner; each is tested again once the answer is in.
 * The public functions choose the paths, list keys and log names, and the two marking functions
 * also check the id, the token and, for announcements, the action before anything is sent.
 */
#include "app/services/notifications/server_calls/server_feed_calls.h"

#include <exception>
#include <limits>
#include <type_traits>
#include <utility>

#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr time::Duration kFeedReceiveTimeout = std::chrono::seconds(15);
constexpr time::Duration kMarkTimeout = std::chrono::seconds(10);
constexpr std::size_t kMarkReplyBytes = 16 * 1024;

// A malformed answer, reported in the debug line like any other failure.
class MalformedFeed : public toolkit::async::AppException {
 public:
  explicit MalformedFeed(std::string what) : AppException("MalformedFeed", std::move(what)) {}
};

// Accepts only a JSON integer that fits an int; text such as "2" gives none. Unsigned values are
// read as such first, because one above the signed 64-bit range would not survive the signed read.
// 3000000000 is above 2147483647 and gives none instead of a wrapped count. A negative value
// passes here, and fetchFeed refuses it when the caller gave a scope.
std::optional<int> unreadOf(const json::Json& data) {
  auto unread = data.find("unread");
  if (unread == data.end() || !unread->is_number_integer()) return std::nullopt;
  if (unread->is_number_unsigned()) {
    const std::uint64_t n = unread->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(n);
  }
  const std::int64_t n = unread->get<std::int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

// One feed: its items and unread count, or none. `logName` starts the debug line.
template <class Item, class Feed>
Task<std::optional<Feed>> fetchFeed(std::optional<AccountRequestScope> given, std::string path,
                                    std::vector<std::pair<std::string, std::string>> query, const char* listKey,
                                    const char* logName) {
  // The token is looked at only when no scope was given; a given scope is judged by its own test
  // below.
  if (!given && !MyAPI::accessToken) co_return std::nullopt;
  const bool strict = given.has_value();
  const AccountRequestScope scope = given ? *given : captureAccountRequestScope(MyApiAccountClient::instance());
  if (!scope.isCurrent()) co_return std::nullopt;
  std::exception_ptr error;
  try {
    AccountCallerRequest request;
    request.path = ApiEndpoint::current() + path;
    request.queryParameters = std::move(query);
    request.receiveTimeout = kFeedReceiveTimeout;
    request.maxResponseBytes = kInboxFeedBytes;
    Task<http::Response> sent = _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
    const http::Response response = co_await sent;
    const json::Json& body = response.data;
    if (response.statusCode != 200 || !body.is_object()) throw MalformedFeed("no 200 object");
    auto data = body.find("data");
    if (data == body.end() || !data->is_object()) throw MalformedFeed("no data object");
    auto list = data->find(listKey);
    // Comes before the completeness check, so an incomplete answer for a replaced account is
    // reported as superseded, not as malformed.
    if (!scope.isCurrent()) throw AccountRequestSuperseded();
    const bool isList = list != data->end() && list->is_array();
    const std::optional<int> unread = unreadOf(*data);
    if (strict && (!isList || !unread || *unread < 0)) throw MalformedFeed("incomplete feed");
    Feed feed;
    std::vector<Item> items;
    if (isList) {
      // An announcement without a publication time is dated when it was read, on the app's clock.
      const toolkit::async::Executor* executor = toolkit::async::Executor::current();
      // Taken once before the loop, so all undated announcements of one answer share the same
      // time. Without a current executor there is no such time.
      const std::optional<time::MicroTime> readTime =
          executor ? std::optional(time::toMicroTime(executor->clock().wallNow())) : std::nullopt;
      for (const json::Json& entry : *list) {
        std::optional<Item> item;
        // Only the announcement reader takes the read time. The test must be constexpr so that the
        // branch for the other item type is not compiled.
        if constexpr (std::is_same_v<Item, Announcement>) {
          item = Item::fromJson(entry, readTime);
        } else {
          item = Item::fromJson(entry);
        }
        // An unreadable entry is skipped without failing the feed, even when the caller gave a
        // scope.
        if (item) items.push_back(std::move(*item));
      }
    }
    // Counts the kept items only. With three entries of which one does not read and one is already
    // read, the fallback count is 1.
    int unreadItems = 0;
    for (const Item& item : items) unreadItems += item.unread() ? 1 : 0;
    feed.unread = unread ? *unread : unreadItems;
    if constexpr (std::is_same_v<Feed, ServerNotificationsFeed>) {
      feed.notifications = std::move(items);
    } else {
      feed.announcements = std::move(items);
    }
    co_return feed;
  } catch (...) {
    error = std::current_exception();
  }
  logCallFailure(logName, "fetch failed: " + toolkit::async::describe(error));
  co_return std::nullopt;
}

// One marking call for the item: the new unread count, or none.
Task<std::optional<int>> markTask(std::string path, std::string logName, std::string logWhat, CurrencyTest guard) {
  std::exception_ptr error;
  try {
    http::Options options;
    options.method = "POST";
    options.headers = MyAPI::_options().headers;
    options.headers.set("Authorization", "Bearer " + MyAPI::accessToken.value_or(""));
    options.sendTimeout = kMarkTimeout;
    options.receiveTimeout = kMarkTimeout;
    options.maxResponseBytes = kMarkReplyBytes;
    // The guard is copied into the request and not moved, because it is called again below once
    // the answer is in.
    options.extra[kInboxOwnerGuardMark] = guard;
    Future<http::Response> sent = MyAPI::_http().request(ApiEndpoint::current() + path, {}, std::move(options));
    const http::Response response = co_await sent;
    // The refusals here and below give none without a debug line; only a thrown failure is logged.
    if (!guard() || response.statusCode != 200 || !response.data.is_object()) co_return std::nullopt;
    auto data = response.data.find("data");
    if (data == response.data.end() || !data->is_object()) co_return std::nullopt;
    co_return unreadOf(*data);
  } catch (...) {
    error = std::current_exception();
  }
  logCallFailure(logName, logWhat + " failed: " + toolkit::async::describe(error));
  co_return std::nullopt;
}

}  // namespace

// Revision and owner are captured by value at the call, while the returned test reads the current
// ones each time. The owner is compared and not the token itself, so a new token of the same owner
// still passes.
CurrencyTest inboxOwnerGuard() {
  const int revision = MyAPI::accountRevision().value();
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  return [revision, owner] {
    return MyAPI::accountRevision().value() == revision && MyAPI::_accessTokenOwner(MyAPI::accessToken) == owner;
  };
}

// The list key and log name are passed as plain pointers into a task that outlives this call. They
// must be string literals or other text that lasts as long as the task.
Task<std::optional<ServerNotificationsFeed>> fetchServerNotifications(FetchServerNotificationsArgs args) {
  return fetchFeed<ServerNotification, ServerNotificationsFeed>(std::move(args.accountScope), "/notifications", {},
                                                                "notifications", "notifications");
}

Task<std::optional<AnnouncementsFeed>> fetchAnnouncements(FetchAnnouncementsArgs args) {
  return fetchFeed<Announcement, AnnouncementsFeed>(std::move(args.accountScope), "/announcements",
                                                    {{"lang", args.language}}, "announcements", "announcements");
}

Task<std::optional<int>> markServerNotificationRead(std::int64_t id) {
  // Taken before the send, so a change of account during the wait makes the answer none.
  CurrencyTest guard = inboxOwnerGuard();
  if (id <= 0 || !MyAPI::accessToken) co_return std::nullopt;
  Task<std::optional<int>> marked =
      markTask("/notifications/" + std::to_string(id) + "/read", "notifications", "read", std::move(guard));
  co_return co_await marked;
}

Task<std::optional<int>> touchAnnouncement(std::int64_t id, std::string action) {
  CurrencyTest guard = inboxOwnerGuard();
  // The action becomes part of the request path, so only these three words may pass; "opened" ends
  // here with none.
  const bool known = action == "read" || action == "clicked" || action == "dismissed";
  if (id <= 0 || !known || !MyAPI::accessToken) co_return std::nullopt;
  Task<std::optional<int>> touched =
      markTask("/announcements/" + std::to_string(id) + "/" + action, "announcements", action, std::move(guard));
  co_return co_await touched;
}

}  // namespace korvel::app
