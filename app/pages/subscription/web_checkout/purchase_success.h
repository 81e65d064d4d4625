#pragma once

// The end of a purchase: the success overlay (a check mark above "successful_purchased") that
// closes itself after 3 seconds, then the subscription page closes with true and the user is
// back where the purchase started. Before it shows, the remembered promo link is cleared when
// a valid promo was used and the reminders are told that the checkout finished. A purchase
// that started a trial shows the trial's confirmation page instead, which the user closes.
//
//   co_await showPurchaseSuccessAndGoHome(page, revision, isCurrent, "gateway");
//   co_await showPurchaseSuccessAndGoHome(page, revision, isCurrent, std::nullopt, TrialActivation{offer});

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr const char* kPurchaseSuccessRoute = "Successful purchased";
inline constexpr const char* kPurchaseSuccessKey = "purchase-success";
inline constexpr std::chrono::seconds kPurchaseSuccessShown{3};

// The purchase started a trial: the trial's offer on the page, none for a trial the store
// gave without one.
struct TrialActivation {
  std::optional<TrialOffer> offer;
};

toolkit::async::Task<void> showPurchaseSuccessAndGoHome(std::shared_ptr<SubscriptionPageState> page, int revision,
                                                        CurrencyTest isCurrent,
                                                        std::optional<std::string> invite = std::nullopt,
                                                        std::optional<TrialActivation> trial = std::nullopt);

}  // namespace korvel::app
