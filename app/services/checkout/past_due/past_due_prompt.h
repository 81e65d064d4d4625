#pragma once

// PastDuePrompt: which of the account's services the past-due prompt offers help for. A
// candidate is a paid service of the account's own whose billing issue is "past_due" (not a
// guest or corporate service, not an outside server, nothing of the free tier); it becomes
// an entry when a past-due gateway subscription covers it and that subscription can be
// rebound or its renewal paid once (only while the renewal page can be opened:
// `canOpenRenewalPage`). Entries that can be rebound come first, each group in
// the order of the services.
//
//   std::vector<PastDueEntry> entries =
//       PastDuePrompt::entries(services, subscriptions, ServiceRenewalAction::canOpenPage());

#include <optional>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/checkout/past_due/past_due_entry.h"
#include "app/services/checkout/recurring/recurring_subscription.h"

namespace korvel::app {

class PastDuePrompt {
 public:
  static bool isCandidate(const ActiveService& service);
  static std::vector<PastDueEntry> entries(const ActiveServiceList& services,
                                           const std::vector<RecurringSubscription>& subscriptions,
                                           bool canOpenRenewalPage);
  // The first past-due subscription managed by the gateway that covers the service (as its
  // service, its renewal service or one of its services); none when none does.
  static std::optional<RecurringSubscription> _subscriptionOf(const ActiveService& service,
                                                              const std::vector<RecurringSubscription>& subscriptions);
};

}  // namespace korvel::app
