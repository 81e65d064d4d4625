#pragma once

// Saving a split intent: after a purchase or a best-location choice, which exits the new
// route's countries take and whether home-country traffic goes direct, POSTed to
// "/split-tunneling/intent" through locationSplitRequest. The caller's test is required and
// strict.
//
//   bool saved = co_await setSplitIntent(scope, /*homeDirect=*/true, alive,
//                                        {.entryServiceId = entry, .rules = {{.country = "DE", .exitServiceId = exit}}});
//
// A test drive carried over into the purchase adds "origin": "nopay_carryover" and its
// headers; when the backend refuses that with 400, the intent is sent once more without the
// origin and those headers. The outcome is reported only by the result and the event
// "split_intent_saved" ("home_direct", "rules", "ok", "reason" "http" on failure,
// "origin_retry" after the repeat); no event once the account or the caller moved on. Never
// throws.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/split_intent/nopay_carryover_session.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// One country of the intent and the exit its traffic takes.
struct SplitIntentRule {
  std::string country;
  std::optional<std::string> exitPackageId;
  std::optional<std::string> exitServiceId;
};

struct SplitIntentOptions {
  std::optional<std::string> entryServiceId;
  std::optional<std::string> entryPackageId;
  std::optional<std::string> exitServiceId;
  std::optional<std::string> exitPackageId;
  std::optional<NopayCarryoverSession> nopayCarryover;
  std::vector<SplitIntentRule> rules;
};

toolkit::async::Task<bool> setSplitIntent(AccountRequestScope scope, bool homeDirect, CurrencyTest isCurrent,
                                          SplitIntentOptions options = {});

// The intent body: "home_direct"; "origin" with a carry-over; the entry and exit ids given;
// "rules" when there are any, each {"country", "exit_service_id", "exit_package_id"} with
// the ids given.
json::Json splitIntentBody(bool homeDirect, const SplitIntentOptions& options);

// The failure reason the event reports for an error of the save: "http".
std::string splitIntentFailureReason(const std::exception_ptr& error);

// Sends "split_intent_saved".
void splitIntentEvent(bool homeDirect, int ruleCount, bool ok, bool originRetry,
                      std::optional<std::string> reason = std::nullopt);

}  // namespace korvel::app
