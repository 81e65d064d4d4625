#pragma once

// The end of a purchase: the success overlay (a check mark above "successful_purchased") that
// closes itself after 3 seconds, then the subscription page closes with true and the user is
// back where the purchase started. Before it shows, the remembered promo link is cleared when
// a valid promo was used and the reminders are told that the checkout finished.
//
//   co_await showPurchaseSuccessAndGoHome(page, revision, isCurrent, "gateway");

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr const char* kPurchaseSuccessRoute = "Successful purchased";
inline constexpr const char* kPurchaseSuccessKey = "purchase-success";
inline constexpr std::chrono::seconds kPurchaseSuccessShown{3};

toolkit::async::Task<void> showPurchaseSuccessAndGoHome(std::shared_ptr<SubscriptionPageState> page, int revision,
                                                        CurrencyTest isCurrent,
                                                        std::optional<std::string> invite = std::nullopt);

}  // namespace korvel::app
