#pragma once

// CheckoutBreadcrumb: what the app remembers of a checkout the user opened and may not have
// finished: when, which kind ("web" in the browser, "store"), the service it is for, the
// price and currency shown, and whether it starts a free trial.
//
//   json::Json j = crumb.toJson();   // {"started_at", "kind", ["service_id"], ["price"], ["currency"], "free_trial"}
//   std::optional<CheckoutBreadcrumb> back = CheckoutBreadcrumb::fromJson(j);

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct CheckoutBreadcrumb {
  time::WallTime startedAt;
  std::string kind = "store";
  std::optional<std::string> serviceId;
  std::optional<std::string> price;
  std::optional<std::string> currency;
  bool freeTrial = false;

  // "started_at" in UTC; the optional texts only when set.
  json::Json toJson() const;
  // None unless "started_at" reads as a date-time; "kind" defaults to "store", the flag is
  // true only for true.
  static std::optional<CheckoutBreadcrumb> fromJson(const json::Json& value);

  friend bool operator==(const CheckoutBreadcrumb&, const CheckoutBreadcrumb&) = default;
};

}  // namespace korvel::app
