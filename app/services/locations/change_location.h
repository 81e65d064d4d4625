#pragma once

// changeLocation: moves a service of the account to another city and package group,
// POST "<base>/services/<id>/change-location" as the caller's account request, with the body
// {"city_id" (only when given), "group_id", "ru_open_check": true, "accept_closed": true (only
// when the caller accepts a location closed for users in Russia)}.
//
//   DataOrFailure<> moved = co_await changeLocation({.acceptClosed = false, .accountScope = scope,
//       .cityId = "ams", .groupId = "nl", .isCurrent = mounted, .serviceId = id});
//   if (moved.code() == RuClosedAnswer::kCode) offer(std::any_cast<RuClosedAnswer>(moved.details()));
//
// Before any request: "service_id is required" (empty id), "service_id is invalid" (an id
// that may not stand in a path), the translated "please_select_location_and_package" (empty
// group). A refusal of a location closed for users in Russia fails with the translated
// "ru_closed_title", code "location_not_open_from_russia" and the RuClosedAnswer as details;
// other refusals carry the body's "error_code" as code. A call that stopped being current
// answers "account_superseded".

#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ChangeLocationArgs {
  bool acceptClosed = false;
  AccountRequestScope accountScope;
  // May be empty: the group's own choice of city.
  std::string cityId;
  std::string groupId;
  // Empty counts as current.
  CurrencyTest isCurrent;
  std::string serviceId;
};

toolkit::async::Task<DataOrFailure<>> changeLocation(ChangeLocationArgs args);

}  // namespace korvel::app
