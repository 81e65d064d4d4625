#pragma once

// ChangeLocationRoute: what the location picker opens with for a new order (the destination
// app_route::changeLocation).

#include <memory>
#include <optional>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

class NopayLocationSource;

struct ChangeLocationRoute {
  // The account the page belongs to and the test that it still does; unset: captured when
  // the page starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
  // The page looks for the best location as soon as it opens.
  bool findBestOnOpen = false;
  // The test drive's locations in place of the account's.
  std::shared_ptr<NopayLocationSource> nopaySource;
};

}  // namespace korvel::app
