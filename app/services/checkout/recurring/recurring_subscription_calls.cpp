/*
 * Sends the account's recurring-subscription requests and turns the replies into typed results.
 * Each call first fixes a Bound (account scope plus the caller's test), builds a ServiceCall
 * around it and awaits callerAccountSend; after the await it asks whether the call still belongs
 * to the account before it uses the reply. Errors thrown by the POST calls go through sendFailure,
 * where the call's Reading decides which parts of the error body count. Replies go through dataOf,
 * which yields data only for HTTP 200. Resume and quantity share quantityResult, rebind and
 * checkout share linkOf, and both list reads share one request and one parser.
 */
#include "app/services/checkout/recurring/recurring_subscription_calls.h"

#include <exception>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request.h"
#include "app/services/checkout/cancel/cancel_reason_body.h"
#include "app/services/checkout/orders/create_order.h"
#include "app/services/checkout/slots/shared_vpn_failure.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Task = toolkit::async::Task<DataOrFailure<http::Response>>;
using Sent = DataOrFailure<http::Response>;

constexpr const char* kTag = "API";
// Used in both directions: accountChanged puts this code on its results, and superseded looks for
// it on the frame's answers. The text must stay equal to the frame's, or a call the frame stopped
// would be reported as an ordinary failure.
constexpr const char* kSuperseded = "account_superseded";

// How a call reads a thrown failure of its request.
enum class Reading { rebind, resume, cancel, checkout, quantity };

// What ties a call to the account it was started for. It is built once per call and asked again
// after the await, so a change in between is noticed.
struct Bound {
  AccountRequestScope scope;
  CurrencyTest isCurrent;
  // An empty test means the caller sets no condition of its own; it must not be invoked, hence the
  // check before the call. Once the scope has lapsed the caller's test is not run at all.
  bool current() const { return scope.isCurrent() && (!isCurrent || isCurrent()); }
};

// Runs as the first statement of every call, ahead of its co_await. A scope captured any later
// could already describe the next account, and the switch would go unnoticed.
Bound boundTo(const std::optional<AccountRequestScope>& scope, CurrencyTest isCurrent) {
  return {scope ? *scope : captureAccountRequestScope(MyApiAccountClient::instance()), std::move(isCurrent)};
}

// path(7, "cancel") gives "/subscriptions/recurring/7/cancel".
std::string path(std::int64_t id, const char* action) {
  return "/subscriptions/recurring/" + std::to_string(id) + "/" + action;
}

// The cause is the caller's choice: cancel and checkout pass on what was thrown, while rebind and
// the list read pass null.
template <class T>
DataOrFailure<T> accountChanged(std::exception_ptr cause) {
  return DataOrFailure<T>::failure(MyAPI::tr("promo_account_changed"), std::move(cause), kSuperseded);
}

// RecurringQuantityResult has no field for a code, so a superseded resume or quantity change is
// told apart by its text alone.
RecurringQuantityResult quantityAccountChanged() { return {.error = MyAPI::tr("promo_account_changed")}; }

// The envelope's "data" object of an HTTP 200 reply, or null.
const json::Json* dataOf(const http::Response& response) {
  // Any other status, 201 included, counts as no data. The pointer returned below leads into the
  // response, which therefore has to outlive it; the callers keep it in their own Sent.
  if (response.statusCode != 200) return nullptr;
  return json::objectMember(response.data, "data");
}

// The reply's "message" as text, or "Unexpected response".
std::string replyMessage(const http::Response& response) {
  return api_reply::message(response.data).value_or("Unexpected response");
}


// The call's own failure for an error of its send, as each call reads its refusals (the
// frame answers a failed token refresh and a superseded call itself).
std::optional<CallFailure> sendFailure(const std::exception_ptr& error, Reading reading) {
  // An exception_ptr can only be examined by throwing it again. The HttpException clause stands
  // before the general one because only it can reach the reply's body.
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpException& e) {
    // Takes the place of the body when the failure came without a reply, so the readers below need
    // no null check.
    static const json::Json kNone;
    const json::Json& body = e.response() ? e.response()->data : kNone;
    const std::optional<std::string> bodyMessage = api_reply::message(body);
    // A rebind never shows the exception's own text: it is the backend's message or the translated
    // general one, together with the body's error_code.
    if (reading == Reading::rebind) {
      return CallFailure{.message = bodyMessage.value_or(MyAPI::tr("unexpected_error")),
                         .code = json::memberTextForm(body, "error_code")};
    }
    // The special refusals of cancel and checkout are tried before the plain message, because the
    // general return further down carries no code and would lose theirs. Resume and quantity have
    // no branch of their own and go straight to that message.
    if (reading == Reading::cancel) {
      if (std::optional<std::string> limit = trialQuantityLimitFailure(body)) {
        return CallFailure{.message = std::move(*limit), .code = std::string("trial_quantity_limit")};
      }
    }
    if (reading == Reading::checkout) {
      if (std::optional<SharedVpnFailure> shared = sharedVpnFailure(body)) {
        return CallFailure{.message = shared->message, .code = shared->code};
      }
    }
    if (bodyMessage) return CallFailure{.message = *bodyMessage};
    const std::string own = e.what();
    // The text to show is never left empty: first the body's message, then the exception's own
    // text, then this fixed word.
    return CallFailure{.message = own.empty() ? std::string("HttpException") : own};
  } catch (const std::exception& e) {
    if (reading == Reading::rebind) return CallFailure{.message = MyAPI::tr("unexpected_error")};
    return CallFailure{.message = e.what()};
  } catch (...) {
    // Something thrown that is not a std::exception has no text to read.
    return CallFailure{.message = MyAPI::tr("unexpected_error")};
  }
}

// Whether the call no longer belongs to the current account: its scope or test failed, or
// the frame answered it as superseded.
bool superseded(const Sent& sent, const Bound& bound) {
  // Either sign is enough. The first catches a change that came after the frame had finished, the
  // second a call the frame itself gave up on.
  return !bound.current() || sent.code() == std::optional<std::string>(kSuperseded);
}

// Sets no body; callers that need one fill in data afterwards. The lambda copies reading, since it
// may run long after this function has returned.
ServiceCall post(std::string name, std::string where, const Bound& bound, Reading reading) {
  return ServiceCall{.name = std::move(name),
                     .path = std::move(where),
                     .method = "POST",
                     .accountScope = bound.scope,
                     .isCurrent = bound.isCurrent,
                     .mapError = [reading](const std::exception_ptr& error) { return sendFailure(error, reading); }};
}

// The order matters: the account is checked first so that nothing of a former account's reply is
// used, and message and data are dereferenced only once success or failure is known. defaultStatus
// replaces a missing status only: resume passes "resumed", quantity an empty text.
RecurringQuantityResult quantityResult(const Sent& sent, const Bound& bound, const char* defaultStatus) {
  if (superseded(sent, bound)) return quantityAccountChanged();
  if (!sent.isSuccess()) return {.error = *sent.message()};
  if (const json::Json* data = dataOf(*sent.data())) {
    RecurringQuantityResult result{.status = json::memberTextForm(*data, "status").value_or(defaultStatus)};
    result.approveUrl = json::memberTextForm(*data, "approve_url");
    return result;
  }
  return {.error = replyMessage(*sent.data())};
}

// The text member of "data" that must not be empty, or none.
std::optional<std::string> linkOf(const http::Response& response, const char* key) {
  // No data, no such member and an empty text all end as none, so callers need a single test
  // before handing out a link.
  const json::Json* data = dataOf(response);
  if (data == nullptr) return std::nullopt;
  std::optional<std::string> link = json::memberTextForm(*data, key);
  if (!link || link->empty()) return std::nullopt;
  return link;
}

// Callers pass a fixed name, at most with a count or a status; the rebind and payment links are
// not written to the log here.
void logSuccess(const std::string& name) { log::debug(kTag, "✅ [API] " + name); }

// Unlike post, this sets neither a method nor a mapError, so ServiceCall's own defaults apply to
// the list request.
ServiceCall recurringListCall(const Bound& bound) {
  ServiceCall call{.name = "recurring subscriptions",
                   .path = "/subscriptions/recurring",
                   .accountScope = bound.scope,
                   .isCurrent = bound.isCurrent};
  call.queryParameters.emplace_back("include", "store");
  return call;
}

// Every subscription object of a successful list answer.
std::vector<RecurringSubscription> recurringListOf(const Sent& sent) {
  std::vector<RecurringSubscription> list;
  const json::Json* data = dataOf(*sent.data());
  const json::Json* items = data == nullptr ? nullptr : json::presentMember(*data, "subscriptions");
  if (items == nullptr || !items->is_array()) return list;
  for (const json::Json& item : *items) {
    if (std::optional<RecurringSubscription> s = RecurringSubscription::fromJson(item)) list.push_back(std::move(*s));
  }
  logSuccess("recurring subscriptions: " + std::to_string(list.size()));
  return list;
}

}  // namespace

toolkit::async::Task<std::vector<RecurringSubscription>> getRecurringSubscriptions(GetRecurringSubscriptionsArgs args) {
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  log::debug(kTag, "📝 [API] recurring subscriptions");
  Task sending = callerAccountSend(recurringListCall(bound));
  Sent sent = co_await sending;
  // Asked before the failure check, so a failure that belongs to a former account is not logged as
  // this one's.
  if (!bound.current()) co_return std::vector<RecurringSubscription>{};
  if (!sent.isSuccess()) {
    log::debug(kTag, "⚠️ [API] getRecurringSubscriptions failed: " + redactedForLog(*sent.message()));
    co_return std::vector<RecurringSubscription>{};
  }
  co_return recurringListOf(sent);
}

// Shares the request and the parsing with getRecurringSubscriptions, so both always agree on what
// the list contains; only the endings differ.
toolkit::async::Task<DataOrFailure<std::vector<RecurringSubscription>>> readRecurringSubscriptions(
    GetRecurringSubscriptionsArgs args) {
  using List = std::vector<RecurringSubscription>;
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  log::debug(kTag, "📝 [API] recurring subscriptions");
  Task sending = callerAccountSend(recurringListCall(bound));
  Sent sent = co_await sending;
  if (!bound.current()) co_return accountChanged<List>(nullptr);
  if (!sent.isSuccess()) {
    log::debug(kTag, "⚠️ [API] getRecurringSubscriptions failed: " + redactedForLog(*sent.message()));
    co_return sent.failureAs<List>();
  }
  co_return DataOrFailure<List>::data(recurringListOf(sent));
}

toolkit::async::Task<DataOrFailure<std::string>> resubscribeRecurringSubscription(RecurringCallArgs args) {
  using Result = DataOrFailure<std::string>;
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  // The one call here that also checks before sending: a rebind that has already lapsed sends
  // nothing.
  if (!bound.current()) co_return accountChanged<std::string>(nullptr);
  ServiceCall call = post("recurring rebind", path(args.id, "resubscribe"), bound, Reading::rebind);
  call.data = json::Json::object();
  log::debug(kTag, "📝 [API] recurring rebind");
  Task sending = callerAccountSend(std::move(call));
  const Sent sent = co_await sending;
  // The rebind's account-changed result does not carry what was thrown.
  if (superseded(sent, bound)) co_return accountChanged<std::string>(nullptr);
  if (!sent.isSuccess()) co_return sent.failureAs<std::string>();
  if (std::optional<std::string> link = linkOf(*sent.data(), "redirect_url")) {
    logSuccess("recurring rebind");
    co_return Result::data(std::move(*link));
  }
  // Reached when a reply brings no usable link. The reply's own message is not shown here, whereas
  // reopenRecurringCheckout does show it.
  co_return Result::failure(MyAPI::tr("unexpected_error"));
}

toolkit::async::Task<RecurringQuantityResult> resumeRecurringSubscription(RecurringCallArgs args) {
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  log::debug(kTag, "📝 [API] recurring resume");
  Task sending = callerAccountSend(post("recurring resume", path(args.id, "resume"), bound, Reading::resume));
  const Sent sent = co_await sending;
  RecurringQuantityResult result = quantityResult(sent, bound, "resumed");
  if (result.isSuccess()) logSuccess("recurring resume: " + result.status);
  co_return result;
}

toolkit::async::Task<DataOrFailure<RecurringSubscription>> cancelRecurringSubscription(CancelRecurringSubscriptionArgs args) {
  using Result = DataOrFailure<RecurringSubscription>;
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  ServiceCall call = post("recurring cancel", path(args.id, "cancel"), bound, Reading::cancel);
  // Without a body from cancelReasonBody, data stays unset and the cancel goes out with none.
  if (std::optional<json::Json> body = cancelReasonBody(args.reason, args.comment)) call.data = std::move(*body);
  log::debug(kTag, "📝 [API] recurring cancel");
  Task sending = callerAccountSend(std::move(call));
  const Sent sent = co_await sending;
  if (superseded(sent, bound)) co_return accountChanged<RecurringSubscription>(sent.cause());
  if (!sent.isSuccess()) co_return sent.failureAs<RecurringSubscription>();
  if (const json::Json* data = dataOf(*sent.data())) {
    logSuccess("recurring cancel");
    // Dereferencing is sound because dataOf yields nothing but an object, and fromJson refuses
    // only values that are not objects.
    co_return Result::data(*RecurringSubscription::fromJson(*data));
  }
  co_return Result::failure(replyMessage(*sent.data()));
}

toolkit::async::Task<DataOrFailure<std::string>> reopenRecurringCheckout(RecurringCallArgs args) {
  using Result = DataOrFailure<std::string>;
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  log::debug(kTag, "📝 [API] recurring checkout");
  Task sending = callerAccountSend(post("recurring checkout", path(args.id, "checkout"), bound, Reading::checkout));
  const Sent sent = co_await sending;
  if (superseded(sent, bound)) co_return accountChanged<std::string>(sent.cause());
  if (!sent.isSuccess()) co_return sent.failureAs<std::string>();
  if (std::optional<std::string> link = linkOf(*sent.data(), "payment_url")) {
    logSuccess("recurring checkout");
    co_return Result::data(std::move(*link));
  }
  co_return Result::failure(replyMessage(*sent.data()));
}

toolkit::async::Task<RecurringQuantityResult> setRecurringQuantity(SetRecurringQuantityArgs args) {
  const Bound bound = boundTo(args.accountScope, std::move(args.isCurrent));
  ServiceCall call = post("recurring quantity", path(args.id, "quantity"), bound, Reading::quantity);
  // The doubled braces make an object with one key, {"quantity": 3} for 3; single braces would
  // make the array ["quantity", 3]. The number is sent as given, without a range check.
  call.data = json::Json{{"quantity", args.quantity}};
  log::debug(kTag, "📝 [API] recurring quantity");
  Task sending = callerAccountSend(std::move(call));
  const Sent sent = co_await sending;
  // A reply without a status still succeeds with an empty one, because isSuccess looks at the
  // error alone.
  RecurringQuantityResult result = quantityResult(sent, bound, "");
  if (result.isSuccess()) logSuccess("recurring quantity: " + result.status);
  co_return result;
}

}  // namespace korvel::app
