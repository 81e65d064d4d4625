/*
 * Sends the inbox requests for a hidden page, for hide or restore and for read-all, and turns a
 * failed request into none or false. The account scope is tested before sending and again after
 * the reply, so an answer that arrives after an account change is dropped. The first two build
 * their options with inboxOptions and fetch directly; read-all takes its scope from the caller and
 * goes through _callerAccountRequest.
 */
#include "app/services/notifications/server_calls/inbox_calls.h"

#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr time::Duration kInboxSendTimeout = std::chrono::seconds(10);
constexpr time::Duration kHiddenReceiveTimeout = std::chrono::seconds(15);
constexpr time::Duration kHideReceiveTimeout = std::chrono::seconds(10);
constexpr time::Duration kReadAllReceiveTimeout = std::chrono::seconds(15);
// Caps the replies to hide, restore and read-all at 16384 bytes; a hidden page is capped by
// kInboxFeedBytes instead.
constexpr std::size_t kInboxReplyBytes = 16 * 1024;

// Keeps the order and leaves out entries that Item::fromJson turns down, so one bad entry does not
// cost the page: five entries with one refused give four items.
template <class Item>
std::vector<Item> itemsOf(const json::Json& list) {
  std::vector<Item> items;
  for (const json::Json& entry : list) {
    if (std::optional<Item> item = Item::fromJson(entry)) items.push_back(std::move(*item));
  }
  return items;
}

// The options of a scoped inbox request without refresh; throws when the scope is stale.
http::RequestOptionsPtr inboxOptions(const AccountRequestScope& scope, std::string method, std::string url,
                                     time::Duration receiveTimeout, std::size_t maxBytes) {
  http::RequestOptionsPtr options =
      _accountOptions(scope, {.receiveTimeout = receiveTimeout, .sendTimeout = kInboxSendTimeout});
  options->method = std::move(method);
  options->path = std::move(url);
  options->maxResponseBytes = maxBytes;
  return options;
}

}  // namespace

Task<std::optional<HiddenInboxPage>> fetchHiddenInbox(int accountRevision, std::string language, int page) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance(), accountRevision);
  if (!scope.isCurrent()) co_return std::nullopt;
  // The options are built inside the try as well, because inboxOptions throws if the scope has
  // gone stale; that too becomes none.
  try {
    const std::string url =
        text::withQuery(ApiEndpoint::current() + "/inbox/hidden", {{"lang", language}, {"page", std::to_string(page)}});
    http::RequestOptionsPtr options = inboxOptions(scope, "GET", url, kHiddenReceiveTimeout, kInboxFeedBytes);
    Future<http::Response> sent = MyAPI::_http().fetch(options);
    const http::Response response = co_await sent;
    if (!scope.isCurrent() || response.statusCode != 200 || !response.data.is_object()) co_return std::nullopt;
    auto data = response.data.find("data");
    if (data == response.data.end() || !data->is_object()) co_return std::nullopt;
    auto announcements = data->find("announcements");
    auto notifications = data->find("notifications");
    // Both lists must be present as arrays, though they may be empty. A reply with only one of
    // them is refused whole, so a missing list is not taken for an empty one.
    if (announcements == data->end() || !announcements->is_array() || notifications == data->end() ||
        !notifications->is_array()) {
      co_return std::nullopt;
    }
    HiddenInboxPage result;
    result.announcements = itemsOf<Announcement>(*announcements);
    result.notifications = itemsOf<ServerNotification>(*notifications);
    auto more = data->find("has_more");
    // A missing has_more, or one that is not a boolean, counts as false. The type is tested first
    // because get<bool> throws on a string, and the catch below would then lose the whole page.
    result.hasMore = more != data->end() && more->is_boolean() && more->get<bool>();
    co_return result;
  } catch (...) {
  }
  co_return std::nullopt;
}

Task<bool> setInboxHidden(std::string kind, std::int64_t id, bool hide, int accountRevision) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance(), accountRevision);
  // kind is put into the URL path without encoding, so only these two words get through.
  if (id <= 0 || (kind != "push" && kind != "announcement")) co_return false;
  if (!scope.isCurrent()) co_return false;
  try {
    // For kind push, id 42 and hide set, the path ends in /inbox/push/42/hide; with hide false it
    // ends in /inbox/push/42/restore.
    const std::string url = ApiEndpoint::current() + "/inbox/" + kind + "/" + std::to_string(id) +
                            (hide ? "/hide" : "/restore");
    http::RequestOptionsPtr options = inboxOptions(scope, "POST", url, kHideReceiveTimeout, kInboxReplyBytes);
    Future<http::Response> sent = MyAPI::_http().fetch(options);
    const http::Response response = co_await sent;
    // False is no proof that the server left the item as it was: the account may have changed
    // during the wait, or the reply may have been lost after the server acted.
    co_return scope.isCurrent() && response.statusCode == 200;
  } catch (...) {
  }
  co_return false;
}

Task<std::optional<InboxReadAllReceipt>> markInboxAllRead(AccountRequestScope scope) {
  if (!scope.isCurrent() || !MyAPI::accessToken) co_return std::nullopt;
  try {
    AccountCallerRequest request;
    request.path = ApiEndpoint::current() + "/inbox/read-all";
    request.method = "POST";
    request.data = json::Json::object();
    request.receiveTimeout = kReadAllReceiveTimeout;
    request.maxResponseBytes = kInboxReplyBytes;
    // The request is moved, but scope is not, because it is tested again after the reply.
    Task<http::Response> sent = _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
    const http::Response response = co_await sent;
    if (!scope.isCurrent() || response.statusCode != 200 || !response.data.is_object()) co_return std::nullopt;
    auto data = response.data.find("data");
    if (data == response.data.end()) co_return std::nullopt;
    // Only the presence of data is tested here; its shape is left to fromJson.
    co_return InboxReadAllReceipt::fromJson(*data);
  } catch (...) {
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
