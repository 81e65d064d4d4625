#pragma once

// The purchase entry's flow: where an entry (a tab, a trial, a term, a promo code, an invoice
// to resume, a service to renew, an exit to buy, a free-tier route) lands the user. The root
// state installs it as the opener of openPurchaseEntry:
//
//   setPurchaseEntryOpener(&openPurchaseEntryFlow);
//   co_await openPurchaseEntry(context, entry, "home");
//
// In order: the promo link and the entry's promo code are kept as the pending promo code;
// nobody signed in: the sign-in screen first ("login_required", "login_declined" when it
// gives no sign-in); a renewal opens the renewal page (ServiceRenewalAction::openPage) of the
// entry's service, or of the service a renewal means (_serviceToRenew), else returns to the
// first screen ("renewal_list"); an
// unpaid order that matches (_unpaidOrder) reopens that order ("pending"); a trial opens the
// change-location page with the trial offer ("trial"; "trial_unavailable" without one); the
// free tab opens the free tier page when the account has a free configuration
// ("free_manage"), the free tab of the purchase ("free") when the free tier is ready or not
// known, else the personal order ("free_unavailable" first); otherwise the change-location
// page for the tab ("shared", "order"). Each route taken is the app action
// "purchase_entry_opened" with the caller's source. Whenever the screen leaves the tree
// during a wait, the flow ends without a word.

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/suspended_service.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/purchase_entry.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

inline constexpr const char* kPurchaseEntryOpenedEvent = "purchase_entry_opened";
inline constexpr std::chrono::seconds kRenewableServicesBound{8};

toolkit::async::Future<void> openPurchaseEntryFlow(toolkit::ui::BuildContext& context, const PurchaseEntry& entry,
                                                   const std::string& source,
                                                   const std::optional<std::string>& promoLink);

// The unpaid order an entry resumes, from the account's pending orders: by the entry's
// invoice when it has one; else the first order of the entry's tier (shared or not), of its
// term when it has one, and not one made for an exit's entry when the entry has a promo code.
std::optional<PendingOrder> unpaidOrderFor(const PurchaseEntry& entry, const std::vector<PendingOrder>& orders);
// The same over the account's pending orders, read within kPendingOrderLookupBound; a failure
// or the time-out gives none.
toolkit::async::Task<std::optional<PendingOrder>> _unpaidOrder(PurchaseEntry entry);

// The service a renewal link without a service id means: the suspended service to restore
// first (the earliest restore-until date, services without one last), else the paid active
// service whose paid-until text sorts first (empty ones last), leaving out guest, corporate
// and free-tier services and blank ids.
std::optional<std::string> suspendedServiceToRenew(const std::vector<SuspendedService>& services);
std::optional<std::string> activeServiceToRenew(const ActiveServiceList& services);
toolkit::async::Task<std::optional<std::string>> _serviceToRenew();

}  // namespace korvel::app
