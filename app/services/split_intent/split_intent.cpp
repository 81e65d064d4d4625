/*
 * Posts the split intent and reports the outcome as a bool and at most one event. sendIntent turns
 * exceptions into values, so setSplitIntent can examine a failure, decide on a repeat and still
 * finish with false. The body is built once, and the repeat sends that same body with its origin
 * removed. A success is reported without another currency check, a failure only while the scope
 * and the caller's test still hold.
 */
#include "app/services/split_intent/split_intent.h"

#include <utility>

#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/split_intent/location_split_request.h"

namespace korvel::app {

namespace {

constexpr const char* kIntentSuffix = "/intent";
constexpr int kBadRequest = 400;

// Needs a rejection that carries status 400; a lost connection or a failed refresh raises another
// type and gives false.
bool refusedAsBadRequest(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const SplitRequestRejected& e) {
    return e.status() == kBadRequest;
  } catch (...) {
    return false;
  }
}

// One POST of the intent; the error it raised, or none.
toolkit::async::Task<std::exception_ptr> sendIntent(AccountRequestScope scope, CurrencyTest isCurrent, json::Json body,
                                                    toolkit::http::Headers headers) {
  std::exception_ptr error;
  try {
    toolkit::async::Task<json::Json> sending = locationSplitRequest(
        kIntentSuffix, std::move(scope), std::move(isCurrent),
        {.body = std::move(body), .headers = std::move(headers), .method = std::string("POST")});
    co_await sending;
  } catch (...) {
    error = std::current_exception();
  }
  co_return error;
}

}  // namespace

// The dumped text keeps the order of these assignments and the body test compares it, so moving
// one changes the result.
json::Json splitIntentBody(bool homeDirect, const SplitIntentOptions& options) {
  json::Json body = json::Json::object();
  body["home_direct"] = homeDirect;
  if (options.nopayCarryover) body["origin"] = "nopay_carryover";
  if (options.entryServiceId) body["entry_service_id"] = *options.entryServiceId;
  if (options.entryPackageId) body["entry_package_id"] = *options.entryPackageId;
  if (options.exitServiceId) body["exit_service_id"] = *options.exitServiceId;
  if (options.exitPackageId) body["exit_package_id"] = *options.exitPackageId;
  if (!options.rules.empty()) {
    json::Json rules = json::Json::array();
    for (const SplitIntentRule& rule : options.rules) {
      json::Json entry = json::Json::object();
      entry["country"] = rule.country;
      if (rule.exitServiceId) entry["exit_service_id"] = *rule.exitServiceId;
      if (rule.exitPackageId) entry["exit_package_id"] = *rule.exitPackageId;
      rules.push_back(std::move(entry));
    }
    body["rules"] = std::move(rules);
  }
  return body;
}

std::string splitIntentFailureReason(const std::exception_ptr& /*error*/) { return "http"; }

void splitIntentEvent(bool homeDirect, int ruleCount, bool ok, bool originRetry, std::optional<std::string> reason) {
  json::Json properties = json::Json::object();
  properties["home_direct"] = homeDirect;
  properties["rules"] = ruleCount;
  properties["ok"] = ok;
  if (reason) properties["reason"] = *reason;
  if (originRetry) properties["origin_retry"] = true;
  AppActionEvents::send("split_intent_saved", properties);
}

toolkit::async::Task<bool> setSplitIntent(AccountRequestScope scope, bool homeDirect, CurrencyTest isCurrent,
                                          SplitIntentOptions options) {
  // Captures by reference, so scope and isCurrent are copied into the sends below; moving them
  // there would leave later checks testing moved-from objects.
  const auto current = [&scope, &isCurrent] { return scope.isCurrent() && isCurrent && isCurrent(); };
  const int ruleCount = static_cast<int>(options.rules.size());
  json::Json body = splitIntentBody(homeDirect, options);
  toolkit::http::Headers carryoverHeaders;
  if (options.nopayCarryover) carryoverHeaders = options.nopayCarryover->headers();

  // The body is copied here because a repeat may still need it.
  toolkit::async::Task<std::exception_ptr> first = sendIntent(scope, isCurrent, body, std::move(carryoverHeaders));
  std::exception_ptr error = co_await first;
  bool originRetry = false;
  // A 403, or a 400 without a carry-over, goes straight to the failure path. The currency check
  // stops a repeat for an account that changed during the first post.
  if (error && options.nopayCarryover && refusedAsBadRequest(error) && current()) {
    // The backend may not know the carry-over: the intent itself still counts.
    originRetry = true;
    body.erase("origin");
    // The empty braces drop the carry-over headers along with the origin.
    toolkit::async::Task<std::exception_ptr> repeat = sendIntent(scope, isCurrent, std::move(body), {});
    error = co_await repeat;
  }
  if (!error) {
    splitIntentEvent(homeDirect, ruleCount, true, originRetry);
    co_return true;
  }
  // Evaluated anew after the awaits, because the account can change while a post travels.
  if (current()) splitIntentEvent(homeDirect, ruleCount, false, originRetry, splitIntentFailureReason(error));
  co_return false;
}

}  // namespace korvel::app
