#pragma once

// HomeServiceSelectionState: how the selected service was chosen. Whether the customer chose
// it, the wait for a service bought a moment ago (its timer and whether it was called off) and
// the token of the latest selection from a push (services/home_service_selection.cpp,
// home_push_select.cpp).

#include <memory>
#include <optional>

#include "platform/toolkit/async/timer.h"

namespace korvel::app {

struct HomeServiceSelectionState {
  bool _customerChoseService = false;
  std::optional<toolkit::async::Timer> _purchaseHoldTimer;
  bool _purchaseHoldCancelled = false;
  std::shared_ptr<int> _pushSelectToken;
};

}  // namespace korvel::app
