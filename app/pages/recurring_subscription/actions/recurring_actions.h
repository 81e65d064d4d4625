#pragma once

// What the user does on the recurring subscriptions page.
//
// Actions on one subscription run one at a time in the action frame: refused while another
// runs (`_busyId`), each raises `_actionGeneration` (so older continuations and polls stop),
// marks its card busy for the length of its request (`_run`) and continues afterwards only
// while the page is current and its generation is still the newest. A failure is the page
// message as an error with a notice (the account revision noted when the action started).
//
//   _resume(page.self(), subscription);
//   _cancel(page.self(), subscription);          // cancel-reason dialog, then the request
//   _payAgain(page.self(), subscription);        // payment page in the browser, then a poll
//
// Page actions open another page (location picker, sharing, renewal, history) and reload the
// page, replacing actions, when it closes while the page is still current.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/cancel_reason.h"
#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::recurring_page {

using RecurringPagePtr = std::shared_ptr<RecurringSubscriptionPageState>;

// The user-action event with "subscription_id", "ok", "error": "status" when not ok, then the
// extras (which may overwrite those).
void _track(const std::string& event, const RecurringSubscription& s, bool ok,
            const json::Json& extras = json::Json::object());

toolkit::async::Task<void> _resume(RecurringPagePtr page, RecurringSubscription s);
toolkit::async::Task<void> _cancel(RecurringPagePtr page, RecurringSubscription s);
toolkit::async::Task<void> _closePending(RecurringPagePtr page, RecurringSubscription s);
toolkit::async::Task<void> _payAgain(RecurringPagePtr page, RecurringSubscription s);
toolkit::async::Task<void> _applyQuantity(RecurringPagePtr page, RecurringSubscription s);
toolkit::async::Task<void> _confirmPayment(RecurringPagePtr page, RecurringSubscription s);
toolkit::async::Task<void> _cancelService(RecurringPagePtr page, RecurringSubscription s, std::int64_t serviceId);
toolkit::async::Task<void> _openService(RecurringPagePtr page, RecurringSubscription s, std::int64_t serviceId);

// Stores the quantity chosen in a pending subscription's selector (ignored while its card is
// busy).
void chooseQuantity(RecurringSubscriptionPageState& page, const RecurringSubscription& s, int quantity);

// The support request a cancel choice asks help for: the category of its reason and the
// prefilled text ("cancel_offer_request", the reason's label, the services, the comment).
struct RetentionSupportRequest {
  std::string category;
  std::string text;
};
RetentionSupportRequest retentionSupportRequest(const RecurringSubscriptionPageState& page,
                                                const CancelReasonChoice& choice,
                                                const std::vector<std::int64_t>& serviceIds);

}  // namespace korvel::app::recurring_page
