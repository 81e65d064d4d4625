#pragma once

// The entry city of a paired service: which cities it may enter through, and the change of
// city, both account requests. A change too soon after the last one fails with the code
// "entry_city_cooldown" and the seconds to wait (std::int64_t) as the failure's details.
//
//   DataOrFailure<ServiceEntryCitiesState> cities = co_await getServiceEntryCities({.serviceId = "42"});
//   DataOrFailure<ChangeEntryCityResult> changed = co_await changeServiceEntryCity({.serviceId = "42", .city = " LED "});
//   if (changed.code() == "entry_city_cooldown") wait(std::any_cast<std::int64_t>(changed.details()));

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/change_entry_city_result.h"
#include "app/models/service_entry_cities.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetEntryCitiesArgs {
  std::string serviceId;
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// GET "/services/<id>/entry-cities". A success whose "data" is no object reads as an empty
// one; a refusal's "error_code" is the failure's code.
toolkit::async::Task<DataOrFailure<ServiceEntryCitiesState>> getServiceEntryCities(GetEntryCitiesArgs args);

struct ChangeEntryCityArgs {
  std::string serviceId;
  // Sent trimmed and in lower case.
  std::string city;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// POST "/services/<id>/entry-city" with {"city": the city}.
toolkit::async::Task<DataOrFailure<ChangeEntryCityResult>> changeServiceEntryCity(ChangeEntryCityArgs args);

// The wait of a cooldown refusal in whole seconds: the body's "retry_after_seconds" (a
// number's whole part, else its text as a whole number), else the "retry-after" header,
// else the first "<digits> second" in the message; only values above 0.
std::optional<std::int64_t> entryCityCooldownSeconds(const std::optional<std::string>& retryAfter,
                                                     const std::string& message, const json::Json& retryAfterSeconds);

}  // namespace korvel::app
