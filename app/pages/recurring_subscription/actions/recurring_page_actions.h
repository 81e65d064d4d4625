#pragma once

// The recurring subscriptions page's ways to other pages: each runs only while the page is
// current, pushes the page with MyNavigator::pushToRight under its route name, waits until it
// closes and then, while the page is still current, reloads it.
//
//   _useFreeSlot(page.self());        // the location picker ordering into a free slot
//   payRenewal(page.self(), s);       // back to the renewal page, or the renewal page itself

#include <memory>

#include "app/models/active_service.h"
#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::recurring_page {

// The location picker under "Change Location Page" (free and shared slots) or "Add New
// Server Page" (one more shared slot, a new paid service); the sharing page.
toolkit::async::Task<void> _useFreeSlot(std::shared_ptr<RecurringSubscriptionPageState> page);
toolkit::async::Task<void> _useSharedSlot(std::shared_ptr<RecurringSubscriptionPageState> page);
toolkit::async::Task<void> _addSharedSlot(std::shared_ptr<RecurringSubscriptionPageState> page);
toolkit::async::Task<void> _addPaidVpn(std::shared_ptr<RecurringSubscriptionPageState> page);
toolkit::async::Task<void> _openSharing(std::shared_ptr<RecurringSubscriptionPageState> page);

// Pay the renewal of a subscription: opened from the renewal page of that very service, the
// page closes with true; otherwise the renewal page opens for the subscription's renewal
// service (forcePay) and the page reloads when it closes.
toolkit::async::Task<void> payRenewal(std::shared_ptr<RecurringSubscriptionPageState> page, RecurringSubscription s);
// The renewal page of a one-time plan's service.
toolkit::async::Task<void> renewOneTime(std::shared_ptr<RecurringSubscriptionPageState> page, std::string serviceId);
// The service history page for the whole account.
toolkit::async::Task<void> openAllServices(std::shared_ptr<RecurringSubscriptionPageState> page);
// The outside-client page for the page's service (none for the whole account).
toolkit::async::Task<void> openRireConnect(std::shared_ptr<RecurringSubscriptionPageState> page);
// A store subscription's management page in the browser.
void openStoreManagement(const RecurringSubscription& s);

}  // namespace korvel::app::recurring_page
