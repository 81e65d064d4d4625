#pragma once

// StoreRefusal: why an app store did not take a purchase — its kind ("launch_refused",
// "platform_exception", "stream_error", "canceled", or "store_offer_unavailable", which the
// subscription page sets itself), the store's error detail and the time from the start of the
// checkout to the refusal.

#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct StoreRefusal {
  std::string kind;
  std::optional<std::string> detail;
  time::Duration elapsed{};

  friend bool operator==(const StoreRefusal&, const StoreRefusal&) = default;
};

}  // namespace korvel::app
