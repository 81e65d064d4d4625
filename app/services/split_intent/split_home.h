#pragma once

// The split home: what the backend knows of the account's home country for the location
// split, in the UI language: GET "/split-tunneling/intent?lang=<code>" through
// locationSplitRequest. The whole reply, or none on any failure (a superseded account
// included). The caller's test is required and strict.
//
//   std::optional<json::Json> home = co_await getSplitHome("de", scope, alive);

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<std::optional<json::Json>> getSplitHome(std::string languageCode, AccountRequestScope scope,
                                                              CurrencyTest isCurrent);

}  // namespace korvel::app
