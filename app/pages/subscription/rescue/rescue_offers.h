#pragma once

// The rescue offers after a web checkout that activated nothing: the card-binding rescue and,
// for a paired route kept from the free test drive, the downsell to a single exit. The page
// compares the account's services with the fingerprint taken before the payment page opened
// and offers each card at most once per page.
//
//   co_await rescueIfNothingActivated(page, fingerprint, stillCurrent, "closed");
//   offerBindingRescue(*page, "failed");

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Polls the account's services (BindingRescue::activatedSince, waits on the page's timers).
// Activated, no longer current or unreadable: `_awaitingPaymentReturn` is cleared and nothing
// is offered. Nothing new: while mounted, `isCurrent` and not busy, offers both rescues with
// `trigger` as the reason.
toolkit::async::Task<void> rescueIfNothingActivated(std::shared_ptr<SubscriptionPageState> page,
                                                    std::set<std::string> fingerprint, std::function<bool()> isCurrent,
                                                    std::string trigger = "closed");

// Reasons: "failed", "cancel", "external", "closed", "resume", "sbp_wait_15s".
void offerBindingRescue(SubscriptionPageState& page, const std::string& reason);
void offerNopayPairDownsellRescue(SubscriptionPageState& page, const std::string& reason);

// BindingRescue::offered for the effective checkout country, the UI language, the page's web
// method ids, forced by recurring, trial or a recurring last order.
bool bindingRescueOffered(const SubscriptionPageState& page);
// A test-drive checkout of a paired plan with a single-exit plan, the shared tariff not chosen.
bool nopayPairDownsellAvailable(const SubscriptionPageState& page);

// Completes after `delay` on a timer kept in `_rescueTimers`; disposing the page stops the
// timers, so the wait of a closed page never completes.
toolkit::async::Future<void> rescueWait(SubscriptionPageState& page, time::Duration delay);
// Stops and forgets every rescue timer (dispose calls it).
void stopRescueTimers(SubscriptionPageState& page);

}  // namespace korvel::app
