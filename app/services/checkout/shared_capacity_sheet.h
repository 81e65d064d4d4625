#pragma once

// The shared-capacity sheet: shown when a shared order was refused because the pool has too
// few seats; the user retries, picks another city or closes it.
//
//   SharedCapacityResult choice = co_await showSharedCapacitySheet(context, answer, false);
//   if (choice.choice == SharedCapacityChoice::retry) ...

#include <optional>

#include "app/services/checkout/subscription_slot_order.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

enum class SharedCapacityChoice { retry, anotherCity, close, canceled };

struct SharedCapacityResult {
  SharedCapacityChoice choice = SharedCapacityChoice::close;
  // A retry with fewer seats.
  std::optional<int> seats;
};

// Shows the sheet as a modal bottom sheet (buttons keyed "shared-capacity-retry",
// "shared-capacity-another-city" and "shared-capacity-close"); dismissing it gives close.
// `offerFewerSeats`: whether taking fewer seats may be offered.
toolkit::async::Future<SharedCapacityResult> showSharedCapacitySheet(toolkit::ui::BuildContext& context,
                                                                     SharedCapacityAnswer answer,
                                                                     bool offerFewerSeats);

}  // namespace korvel::app
