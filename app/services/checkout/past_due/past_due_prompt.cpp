/*
 * Works out which past-due services the prompt can help with and what each one can do. Services
 * are filtered first, then paired with a matching gateway subscription, and dropped if neither a
 * rebind nor a single payment is possible. Nothing is kept between calls, so the result depends
 * only on the arguments.
 */
#include "app/services/checkout/past_due/past_due_prompt.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/utils/dates/service_dates.h"

namespace korvel::app {

std::string PastDueEntry::renewalServiceId() const {
  if (subscription.renewalServiceId >= 1) return std::to_string(subscription.renewalServiceId);
  return service ? service->id() : std::string();
}

bool PastDuePrompt::isCandidate(const ActiveService& service) {
  if (service.billingIssue() != "past_due") return false;
  if (service.isGuest() || service.isExternal() || service.isFree()) return false;
  if (service.vpnTier() == "free") return false;
  const std::string_view id = service.id();
  return id != "free:saved" && id.rfind("free:", 0) != 0;
}

// The first match in list order wins. Service ids are text and subscription ids are numbers, so
// each number is compared in its decimal form: 1001 matches "1001", but not "01001".
std::optional<RecurringSubscription> PastDuePrompt::_subscriptionOf(
    const ActiveService& service, const std::vector<RecurringSubscription>& subscriptions) {
  const std::string& id = service.id();
  for (const RecurringSubscription& s : subscriptions) {
    if (s.status != "past_due" || s.managedBy != "gateway") continue;
    const bool covers = std::to_string(s.serviceId) == id || std::to_string(s.renewalServiceId) == id ||
                        std::any_of(s.serviceIds.begin(), s.serviceIds.end(),
                                    [&](std::int64_t covered) { return std::to_string(covered) == id; });
    if (covers) return s;
  }
  return std::nullopt;
}

std::vector<PastDueEntry> PastDuePrompt::entries(const ActiveServiceList& services,
                                                 const std::vector<RecurringSubscription>& subscriptions,
                                                 bool canOpenRenewalPage) {
  // Two lists put the entries that can rebind first while each group keeps the order of the
  // services. If A and C can only pay once and B can rebind, the result is B, A, C.
  std::vector<PastDueEntry> rebind;
  std::vector<PastDueEntry> once;
  for (const ActiveServicePtr& service : services) {
    if (!service || !isCandidate(*service)) continue;
    std::optional<RecurringSubscription> subscription = _subscriptionOf(*service, subscriptions);
    if (!subscription) continue;
    PastDueEntry entry{.service = service,
                       .subscription = *subscription,
                       .canRebind = subscription->needsPaymentConfirmation(),
                       .canPayOnce = subscription->canPayRenewal && canOpenRenewalPage};
    // An entry that can do both counts as a rebind when the groups are formed below.
    if (!entry.canRebind && !entry.canPayOnce) continue;
    // The service's own date (a blank may stand for the "T"), else the subscription's.
    entry.accessUntil = parseServiceDate(service->accessUntil());
    if (!entry.accessUntil) entry.accessUntil = subscription->accessUntil;
    entry.chargeNow = subscription->resubscribeChargeNow;
    entry.chargeAt = subscription->resubscribeChargeAt;
    (entry.canRebind ? rebind : once).push_back(std::move(entry));
  }
  rebind.insert(rebind.end(), std::make_move_iterator(once.begin()), std::make_move_iterator(once.end()));
  return rebind;
}

}  // namespace korvel::app
